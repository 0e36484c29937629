/*
 * Checks the range test with both ends included, the extremes of negative numbers, and a memory
 * stream read back to its end.
 */
#include "base/OxTools.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(OxTools, RangeAndExtremes)
{
    EXPECT_TRUE(InRange(1, 5, 5));
    EXPECT_TRUE(InRange(1, 5, 1));
    EXPECT_FALSE(InRange(1, 5, 0));
    // Bounds given in reverse are not swapped: nothing lies between 5 and 1.
    EXPECT_FALSE(InRange(5, 1, 3));
    EXPECT_EQ(Max(-1, -7), -1);
    EXPECT_EQ(Min(-1, -7), -7);
    EXPECT_TRUE(IsWinNT());
}

TEST(DirectMemoryStream, ReadsBackWhatWasWritten)
{
    TDirectMemoryStream s;
    const char data[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    s.WriteBuffer(data, 10);
    s.Seek(0, TSeekOrigin::soBeginning);
    char back[10] = {};
    EXPECT_EQ(s.Read(back, 10), 10);
    EXPECT_EQ(std::memcmp(data, back, 10), 0);
    EXPECT_EQ(s.Read(back, 10), 0);
}

} // namespace
