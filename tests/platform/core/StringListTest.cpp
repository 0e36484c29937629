/*
 * Checks that list changes call OnChanging before and OnChange after, that bad indexes raise
 * EListError, and that text splits into lines.
 */
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"

#include <gtest/gtest.h>

namespace {

TEST(StringList, EveryChangeNotifiesOnceAndUpdatesBatch)
{
    TStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&](TStringList*) { ++changing; };
    list.OnChange = [&](TStringList*) { ++changed; };
    list.Add("a");
    list.Insert(0, "b");
    list.SetStrings(1, "c");
    list.Delete(0);
    EXPECT_EQ(changing, 4);
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Strings(0), "c");

    // The batch raises each event once: OnChanging on entry (4 to 5), OnChange from EndUpdate.
    list.BeginUpdate();
    list.Add("d");
    list.Add("e");
    EXPECT_EQ(changed, 4);
    list.EndUpdate();
    EXPECT_EQ(changed, 5);
    EXPECT_EQ(changing, 5);
}

TEST(StringList, BadIndexRaisesAndChangesNothing)
{
    TStringList list;
    list.Add("a");
    EXPECT_THROW(list.Strings(1), EListError);
    // Inserting at Count, here 1, would append; 2 is out of range.
    EXPECT_THROW(list.Insert(2, "x"), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    EXPECT_EQ(list.Count(), 1);
}

TEST(StringList, TextSplitsAndJoinsLines)
{
    TStringList list;
    // "\r\n" is one break, not two.
    list.SetText("one\r\ntwo\nthree\rfour");
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Strings(3), "four");
    EXPECT_EQ(list.Text(), "one\r\ntwo\r\nthree\r\nfour\r\n");
}

} // namespace
