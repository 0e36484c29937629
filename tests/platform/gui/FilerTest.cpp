/*
 * Checks how a persistent object declares named binary properties, and how they are written, read
 * back and asked about. TSample's DefineProperties serves every direction: each declaration
 * carries a reader, a writer and a flag saying whether there is data, and the filer passed in
 * decides which of them matter. The test goes through the free read and write functions first,
 * then hands the object to a property writer directly.
 */
#include "platform/gui/Filer.h"

#include "platform/core/MemoryStream.h"

#include <gtest/gtest.h>

namespace {

// Two binary properties: "Data" holds the text when there is one, "Mark" is always written.
class TSample : public TPersistent
{
public:
    std::string Text;
    std::string ClassName() const override { return "TSample"; }
    void DefineProperties(TFiler& Filer) override
    {
        Filer.DefineBinaryProperty(
            "Data",
            [this](TStream& S) {
                // The string gets its size before the read, because ReadBuffer fills storage that
                // must already exist; "xyz" makes it 3.
                Text.assign(static_cast<std::size_t>(S.Remaining()), '\0');
                S.ReadBuffer(Text.data(), static_cast<std::int32_t>(Text.size()));
            },
            [this](TStream& S) { S.WriteBuffer(Text.data(), static_cast<std::int32_t>(Text.size())); },
            !Text.empty() && Filer.Ancestor() == nullptr);
        Filer.DefineBinaryProperty(
            "Mark", [](TStream&) {}, [](TStream& S) { S.WriteBuffer("M", 1); }, true);
    }
};

} // namespace

TEST(Filer, WritesReadsAndAsksAboutData)
{
    TSample A;
    std::string Bytes;
    EXPECT_FALSE(WriteBinaryProperty(A, "Data", Bytes)) << "no data, nothing written";
    A.Text = "abc";
    ASSERT_TRUE(WriteBinaryProperty(A, "Data", Bytes));
    EXPECT_EQ(Bytes, "abc");
    // A is passed as its own ancestor, so Ancestor() is not null and the flag is false although
    // Text is "abc".
    EXPECT_FALSE(WriteBinaryProperty(A, "Data", Bytes, &A)) << "the ancestor decides here";

    TPropertyWriter W;
    A.DefineProperties(W);
    EXPECT_EQ(W.Values().size(), 2u);
    EXPECT_EQ(W.Value("Mark"), "M");

    TSample B;
    EXPECT_TRUE(ReadBinaryProperty(B, "Data", "xyz"));
    EXPECT_EQ(B.Text, "xyz");
    EXPECT_FALSE(ReadBinaryProperty(B, "Other", "1")) << "nobody defines it";
    try {
        B.Assign(A);
        FAIL() << "no exception";
    } catch (const EConvertAssignError& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a TSample to a TSample.");
    }
}
