/*
 * Saves and loads an image list as a four-byte count, lowest byte first, followed by one bitmap
 * per image. DefineProperties decides whether that value is stored at all, asking Equal when the
 * filer has an ancestor to compare with. Equal runs WriteData on both lists, so changing the
 * written bytes also changes which lists count as equal.
 */
#include "controls/OxImgLst.h"

#include "platform/core/MemoryStream.h"

#include <cstring>

namespace {

std::int32_t ReadCount(TStream& S)
{
    unsigned char B[4];
    S.ReadBuffer(B, 4);
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(B[0]) | (static_cast<std::uint32_t>(B[1]) << 8) |
        (static_cast<std::uint32_t>(B[2]) << 16) | (static_cast<std::uint32_t>(B[3]) << 24));
}

} // namespace

void TOxImageList::DefineProperties(TFiler& Filer)
{
    bool HasData = Count() > 0;
    // With an ancestor the difference decides, not the count: a list equal to the ancestor's is
    // left out, while an empty one is stored as count 0 if the ancestor has images.
    if (const TPersistent* Ancestor = Filer.Ancestor()) {
        const auto* Same = dynamic_cast<const TOxImageList*>(Ancestor);
        HasData = Same == nullptr || !Equal(Same);
    }
    Filer.DefineBinaryProperty(
        "Bitmap", [this](TStream& S) { ReadData(S); }, [this](TStream& S) { WriteData(S); }, HasData);
}

void TOxImageList::WriteData(TStream& Stream) const
{
    const std::int32_t N = Count();
    const auto U = static_cast<std::uint32_t>(N);
    const unsigned char B[4] = {static_cast<unsigned char>(U), static_cast<unsigned char>(U >> 8),
                                static_cast<unsigned char>(U >> 16), static_cast<unsigned char>(U >> 24)};
    Stream.WriteBuffer(B, 4);
    for (std::int32_t I = 0; I < N; ++I) {
        TBitmap Image;
        GetBitmap(I, Image);
        Image.SaveToStream(Stream);
    }
}

void TOxImageList::ReadData(TStream& Stream)
{
    // Images are read one at a time: a count beyond what the stream holds ends in a read error
    // at its end, with the images read so far kept.
    const std::int32_t N = ReadCount(Stream);
    for (std::int32_t I = 0; I < N; ++I) {
        TBitmap Image;
        Image.LoadFromStream(Stream);
        AddMasked(Image, Image.TransparentColor());
    }
    // Count() includes images that were there before, so the list must start empty: 2 present and
    // 3 read make 5, which raises. A negative count skips the loop and also ends here.
    if (Count() != N)
        throw EReadError("Failed to load OxImageList");
}

bool TOxImageList::Equal(const TOxImageList* Other) const
{
    if (Other == nullptr || Other->Count() != Count())
        return false;
    if (Count() == 0)
        return true;
    TMemoryStream A, B;
    WriteData(A);
    Other->WriteData(B);
    // Comparing the sizes first keeps memcmp within both buffers.
    return A.Size() == B.Size() &&
           std::memcmp(A.Memory(), B.Memory(), static_cast<std::size_t>(A.Size())) == 0;
}
