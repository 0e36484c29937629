/*
 * Holds a picture as a 32-bit QImage and reads and writes it as an uncompressed BMP. The pixel
 * format is only a label for saving: loading sets it from the file's depth, and SaveToStream packs
 * the pixels to it, through a palette at 8 bits or fewer. A canvas, once made, draws on the same
 * image, so methods that read or replace pixels flush it first, and those that replace the image
 * also reset its clip. The file and resource loaders all end in LoadFromStream.
 */
#include "platform/gui/Bitmap.h"

#include "platform/core/FileStream.h"
#include "platform/core/MemoryStream.h"

#include <QFile>
#include <QPainter>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Offsets in a BMP count from the file's first byte, but the loader's buffer starts after these 14
// bytes, so it subtracts FileHeaderSize.
constexpr std::int32_t FileHeaderSize = 14;
constexpr std::int32_t InfoHeaderSize = 40;
constexpr std::int32_t CoreHeaderSize = 12;

// Built byte by byte, low byte first, so neither the alignment of P nor the machine's byte order
// matters.
std::uint16_t U16(const unsigned char* P)
{
    return static_cast<std::uint16_t>(P[0] | (P[1] << 8));
}

std::uint32_t U32(const unsigned char* P)
{
    return static_cast<std::uint32_t>(P[0]) | (static_cast<std::uint32_t>(P[1]) << 8) |
           (static_cast<std::uint32_t>(P[2]) << 16) | (static_cast<std::uint32_t>(P[3]) << 24);
}

void Put16(std::vector<unsigned char>& B, std::uint16_t V)
{
    B.push_back(static_cast<unsigned char>(V & 0xFF));
    B.push_back(static_cast<unsigned char>(V >> 8));
}

void Put32(std::vector<unsigned char>& B, std::uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.push_back(static_cast<unsigned char>((V >> (8 * I)) & 0xFF));
}

// Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
// words, so 32 bytes.
std::int64_t RowBytes(std::int64_t Width, int Bits)
{
    return ((Width * Bits + 31) / 32) * 4;
}

[[noreturn]] void Invalid()
{
    throw EInvalidGraphic("Bitmap image is not valid");
}

int BitsOf(TPixelFormat F)
{
    switch (F) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf24bit:
        return 24;
    // A format without a case of its own, such as pfDevice, is written with 32 bits.
    default:
        return 32;
    }
}

// The palette a palette format is written with: the image's own colours when they fit, else a
// fixed palette the pixels are mapped to by nearest colour.
std::vector<QRgb> WritePalette(const QImage& Img, int Bits)
{
    const std::size_t Cap = std::size_t{1} << Bits;
    std::vector<QRgb> Colors;
    std::map<QRgb, int> Seen;
    // The scan stops at the first colour beyond Cap, so a size of Cap + 1 means too many and a
    // large photo is not read to its end.
    for (int Y = 0; Y < Img.height() && Colors.size() <= Cap; ++Y) {
        const auto* L = reinterpret_cast<const QRgb*>(Img.constScanLine(Y));
        for (int X = 0; X < Img.width(); ++X) {
            const QRgb C = L[X] & 0xFFFFFF;
            if (Seen.emplace(C, 0).second) {
                Colors.push_back(C);
                if (Colors.size() > Cap)
                    break;
            }
        }
    }
    if (Colors.size() <= Cap) {
        // Filled up with black to the full table, because SaveToStream writes a colour count of 0,
        // which means all of them.
        Colors.resize(Cap, 0);
        return Colors;
    }
    Colors.clear();
    if (Bits == 1) {
        Colors = {0x000000, 0xFFFFFF};
    } else if (Bits == 4) {
        Colors = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                  0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    } else {
        // Six levels per channel (0, 51, up to 255) give 216 colours; 40 greys from 8 to 242 bring
        // the table to 256.
        for (int R = 0; R < 6; ++R)
            for (int G = 0; G < 6; ++G)
                for (int B = 0; B < 6; ++B)
                    Colors.push_back(qRgb(R * 51, G * 51, B * 51) & 0xFFFFFF);
        for (int I = 0; Colors.size() < 256; ++I)
            Colors.push_back(qRgb(I * 6 + 8, I * 6 + 8, I * 6 + 8) & 0xFFFFFF);
    }
    return Colors;
}

int Nearest(const std::vector<QRgb>& Palette, QRgb C)
{
    int Best = 0;
    // -1 means nothing has been compared yet. The strict comparison below keeps the lowest index
    // among equally near colours.
    long BestD = -1;
    for (std::size_t I = 0; I < Palette.size(); ++I) {
        const long DR = qRed(Palette[I]) - qRed(C), DG = qGreen(Palette[I]) - qGreen(C),
                   DB = qBlue(Palette[I]) - qBlue(C);
        const long D = DR * DR + DG * DG + DB * DB;
        if (BestD < 0 || D < BestD) {
            BestD = D;
            Best = static_cast<int>(I);
            if (D == 0)
                break;
        }
    }
    return Best;
}

} // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(std::int32_t Width, std::int32_t Height)
{
    SetSize(Width, Height);
}

TBitmap::~TBitmap() = default;

void TBitmap::FlushCanvas() const
{
    if (FCanvas)
        FCanvas->Flush();
}

TCanvas& TBitmap::Canvas()
{
    // Made on first use; until then FlushCanvas finds no canvas and does nothing.
    if (!FCanvas)
        FCanvas = std::make_unique<TCanvas>(*this);
    return *FCanvas;
}

const QImage& TBitmap::Image() const
{
    FlushCanvas();
    return FImage;
}

void TBitmap::SetImage(const QImage& Image)
{
    FlushCanvas();
    // The conversion is what lets the other methods treat each scan line as an array of QRgb.
    FImage = Image.isNull() ? QImage() : Image.convertToFormat(QImage::Format_RGB32);
    // The canvas outlives the image it was made for, so its clip must follow the new bounds.
    if (FCanvas)
        FCanvas->FBaseClip = FCanvas->FClip = {0, 0, Width(), Height()};
}

void TBitmap::SetSize(std::int32_t NewWidth, std::int32_t NewHeight)
{
    if (NewWidth < 0 || NewHeight < 0 || NewWidth > MaxBitmapDimension || NewHeight > MaxBitmapDimension)
        throw EInvalidGraphic("Invalid bitmap size");
    if (NewWidth == Width() && NewHeight == Height())
        return;
    FlushCanvas();
    QImage Img;
    if (NewWidth > 0 && NewHeight > 0) {
        Img = QImage(NewWidth, NewHeight, QImage::Format_RGB32);
        // The old picture is drawn over this fill at the top left: growing shows the fill to the
        // right and below, shrinking cuts off there.
        const TColor Fill = FCanvas ? FCanvas->BrushColor() : FFillColor;
        Img.fill(ColorToQColor(Fill));
        if (!FImage.isNull()) {
            QPainter P(&Img);
            P.drawImage(QPoint(0, 0), FImage);
        }
    }
    FImage = Img;
    if (FCanvas)
        FCanvas->FBaseClip = FCanvas->FClip = {0, 0, Width(), Height()};
}

TColor TBitmap::TransparentColor() const
{
    if (FTransparentColorSet)
        return FTransparentColor;
    if (Empty())
        return clDefault;
    // With no colour set, the bottom left pixel decides, so the answer changes when that pixel
    // does.
    return Pixel(0, Height() - 1);
}

void TBitmap::SetTransparentColor(TColor Value)
{
    FTransparentColor = Value;
    // Setting clDefault goes back to the bottom left pixel.
    FTransparentColorSet = Value != clDefault;
}

// A point outside the bitmap gives clNone, and SetPixel ignores one.
TColor TBitmap::Pixel(std::int32_t X, std::int32_t Y) const
{
    FlushCanvas();
    if (X < 0 || Y < 0 || X >= Width() || Y >= Height())
        return clNone;
    return QColorToColor(QColor::fromRgb(FImage.pixel(X, Y)));
}

void TBitmap::SetPixel(std::int32_t X, std::int32_t Y, TColor Color)
{
    FlushCanvas();
    if (X < 0 || Y < 0 || X >= Width() || Y >= Height())
        return;
    FImage.setPixel(X, Y, ColorToQColor(ColorToRGB(Color)).rgb());
}

void TBitmap::Assign(const TBitmap& Source)
{
    if (&Source == this)
        return;
    // Image() flushes the source's canvas, so what was drawn there comes along.
    SetImage(Source.Image());
    FPixelFormat = Source.FPixelFormat;
    FTransparent = Source.FTransparent;
    FTransparentColorSet = Source.FTransparentColorSet;
    FTransparentColor = Source.FTransparentColor;
}

void TBitmap::Mask(TColor Color)
{
    FlushCanvas();
    if (Empty())
        return;
    // The top byte is left out of the comparison, so only the colour counts. Matching pixels turn
    // white and all others black.
    const QRgb Key = ColorToQColor(ColorToRGB(Color)).rgb() & 0xFFFFFF;
    for (int Y = 0; Y < Height(); ++Y) {
        auto* L = reinterpret_cast<QRgb*>(FImage.scanLine(Y));
        for (int X = 0; X < Width(); ++X)
            L[X] = (L[X] & 0xFFFFFF) == Key ? 0xFFFFFFFFu : 0xFF000000u;
    }
    // Only the label changes: the pixels stay 32 bits wide in memory, and two colours fit a 1-bit
    // palette exactly when saved.
    FPixelFormat = pf1bit;
}

// Reads one image from the stream's current position. The bitmap changes only at SetImage, after
// every check has passed, so a failed load leaves the old picture, though the stream has moved on.
void TBitmap::LoadFromStream(TStream& Stream)
{
    unsigned char FH[FileHeaderSize];
    Stream.ReadBuffer(FH, FileHeaderSize);
    if (FH[0] != 'B' || FH[1] != 'M')
        Invalid();
    const std::uint32_t FileSize = U32(FH + 2);
    const std::uint32_t OffBits = U32(FH + 10);
    // The least is 14 + 12 = 26 bytes, so Data holds at least the 12 bytes that the shortest
    // header's fields are read from.
    if (FileSize < static_cast<std::uint32_t>(FileHeaderSize + CoreHeaderSize))
        Invalid();
    const std::int64_t Rest = static_cast<std::int64_t>(FileSize) - FileHeaderSize;
    // The file header's size decides how much belongs to this image; it cannot be more than the
    // stream still holds.
    if (Rest > Stream.Remaining())
        throw EReadError();
    if (Rest > INT32_MAX)
        Invalid();
    std::vector<unsigned char> Data(static_cast<std::size_t>(Rest));
    Stream.ReadBuffer(Data.data(), static_cast<std::int32_t>(Rest));

    const std::uint32_t HeaderSize = U32(Data.data());
    std::int64_t Width = 0, Height = 0;
    int Bits = 0;
    std::uint32_t Compression = 0, ClrUsed = 0;
    int EntrySize = 4;
    // The short header has unsigned 16-bit sizes, so it cannot be top-down, and its palette
    // entries are 3 bytes with no filler.
    if (HeaderSize == static_cast<std::uint32_t>(CoreHeaderSize)) {
        Width = U16(Data.data() + 4);
        Height = U16(Data.data() + 6);
        if (U16(Data.data() + 8) != 1)
            Invalid();
        Bits = U16(Data.data() + 10);
        EntrySize = 3;
    } else if ((HeaderSize == 40 || HeaderSize == 52 || HeaderSize == 56 || HeaderSize == 108 ||
                HeaderSize == 124) &&
               HeaderSize <= Data.size()) {
        // Read as signed: a negative height marks rows stored from the top down.
        Width = static_cast<std::int32_t>(U32(Data.data() + 4));
        Height = static_cast<std::int32_t>(U32(Data.data() + 8));
        if (U16(Data.data() + 12) != 1)
            Invalid();
        Bits = U16(Data.data() + 14);
        Compression = U32(Data.data() + 16);
        ClrUsed = U32(Data.data() + 32);
    } else {
        Invalid();
    }
    if (Compression != 0)
        Invalid();
    if (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)
        Invalid();
    const bool TopDown = Height < 0;
    // The 64-bit Height lets even -2^31 be negated without overflow; the limit below then refuses
    // it.
    if (TopDown)
        Height = -Height;
    if (Width < 0 || Width > MaxBitmapDimension || Height > MaxBitmapDimension)
        Invalid();

    std::vector<QRgb> Palette;
    std::size_t Pos = HeaderSize;
    if (Bits <= 8) {
        const std::uint32_t Full = 1u << Bits;
        // A count of 0 stands for the full table, such as 16 entries at 4 bits.
        const std::uint32_t Entries = ClrUsed == 0 ? Full : ClrUsed;
        if (Entries > Full)
            Invalid();
        if (Pos + static_cast<std::size_t>(Entries) * EntrySize > Data.size())
            throw EReadError();
        // Entries are stored blue, green, red, so the bytes are taken in reverse.
        for (std::uint32_t I = 0; I < Entries; ++I, Pos += EntrySize)
            Palette.push_back(qRgb(Data[Pos + 2], Data[Pos + 1], Data[Pos]));
        // A pixel may hold any index up to Full - 1. With 10 colours at 4 bits, indexes 10 to 15
        // become black instead of reading past the table.
        Palette.resize(Full, qRgb(0, 0, 0));
    }
    // Pixels start at the file header's offset when it is given, else right after the palette.
    std::int64_t PixelStart = static_cast<std::int64_t>(Pos);
    if (OffBits != 0) {
        // A 24-bit file with a 40-byte header usually gives 54, and 54 - 14 = 40 is the first byte
        // after the header in Data.
        PixelStart = static_cast<std::int64_t>(OffBits) - FileHeaderSize;
        if (PixelStart < static_cast<std::int64_t>(HeaderSize))
            Invalid();
    }
    const std::int64_t Stride = RowBytes(Width, Bits);
    // Checked once for all rows, so the pixel loops need no bounds checks of their own.
    if (PixelStart + Stride * Height > static_cast<std::int64_t>(Data.size()))
        throw EReadError();

    QImage Img;
    if (Width > 0 && Height > 0) {
        Img = QImage(static_cast<int>(Width), static_cast<int>(Height), QImage::Format_RGB32);
        for (std::int64_t Row = 0; Row < Height; ++Row) {
            const unsigned char* Src = Data.data() + PixelStart + Row * Stride;
            // Rows normally run from the bottom up: at height 3, stored row 0 goes to Y 2.
            const int Y = static_cast<int>(TopDown ? Row : Height - 1 - Row);
            auto* Dst = reinterpret_cast<QRgb*>(Img.scanLine(Y));
            for (std::int64_t X = 0; X < Width; ++X) {
                QRgb C = 0;
                switch (Bits) {
                case 1:
                    // The leftmost pixel is in the highest bit: X 10 is in byte 1, shifted right
                    // by 7 - 2 = 5.
                    C = Palette[(Src[X / 8] >> (7 - X % 8)) & 1];
                    break;
                case 4:
                    // An even X takes the high half of the byte, an odd one the low half.
                    C = Palette[(Src[X / 2] >> (X % 2 ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    C = Palette[Src[X]];
                    break;
                case 16: {
                    const std::uint16_t V = U16(Src + X * 2);
                    // Five bits per channel, red highest, stretched to 0..255: 31 becomes 255 and
                    // 16 becomes 16 * 255 / 31 = 131.
                    C = qRgb(((V >> 10) & 31) * 255 / 31, ((V >> 5) & 31) * 255 / 31, (V & 31) * 255 / 31);
                    break;
                }
                case 24:
                    C = qRgb(Src[X * 3 + 2], Src[X * 3 + 1], Src[X * 3]);
                    break;
                default:
                    C = qRgb(Src[X * 4 + 2], Src[X * 4 + 1], Src[X * 4]);
                    break;
                }
                // The top byte is set to opaque; a 32-bit file's fourth byte is not used.
                Dst[X] = C | 0xFF000000u;
            }
        }
    }
    SetImage(Img);
    switch (Bits) {
    case 1:
        FPixelFormat = pf1bit;
        break;
    case 4:
        FPixelFormat = pf4bit;
        break;
    case 8:
        FPixelFormat = pf8bit;
        break;
    case 24:
        FPixelFormat = pf24bit;
        break;
    case 32:
        FPixelFormat = pf32bit;
        break;
    default:
        // Only 16 bits gets here. It has no label of its own, so BitsOf writes such an image back
        // with 32 bits.
        FPixelFormat = pfDevice;
        break;
    }
}

void TBitmap::SaveToStream(TStream& Stream) const
{
    const QImage& Img = Image();
    const int Bits = BitsOf(FPixelFormat);
    const std::int64_t W = Width(), H = Height();
    const std::int64_t Stride = RowBytes(W, Bits);
    std::vector<QRgb> Palette;
    if (Bits <= 8)
        Palette = WritePalette(Img, Bits);
    // At 8 bits this is 14 + 40 + 256 * 4 = 1078; without a palette it is 54.
    const std::uint32_t OffBits =
        static_cast<std::uint32_t>(FileHeaderSize + InfoHeaderSize + Palette.size() * 4);
    const std::uint32_t ImageSize = static_cast<std::uint32_t>(Stride * H);

    std::vector<unsigned char> B;
    B.reserve(OffBits + ImageSize);
    B.push_back('B');
    B.push_back('M');
    Put32(B, OffBits + ImageSize);
    Put32(B, 0);
    Put32(B, OffBits);
    Put32(B, InfoHeaderSize);
    Put32(B, static_cast<std::uint32_t>(W));
    // A positive height says bottom-up, which the row loop below must match by starting at the
    // last row.
    Put32(B, static_cast<std::uint32_t>(H));
    Put16(B, 1);
    Put16(B, static_cast<std::uint16_t>(Bits));
    Put32(B, 0); // uncompressed
    Put32(B, ImageSize);
    // Two resolutions, then the colours used and the important ones; 0 used means a full table,
    // which WritePalette supplies.
    Put32(B, 0);
    Put32(B, 0);
    Put32(B, 0);
    Put32(B, 0);
    for (QRgb C : Palette) {
        B.push_back(static_cast<unsigned char>(qBlue(C)));
        B.push_back(static_cast<unsigned char>(qGreen(C)));
        B.push_back(static_cast<unsigned char>(qRed(C)));
        B.push_back(0);
    }
    // emplace keeps the first index of a repeated colour, so the black that fills up a palette
    // does not displace a real black entry before it.
    std::map<QRgb, int> Index;
    for (std::size_t I = 0; I < Palette.size(); ++I)
        Index.emplace(Palette[I] & 0xFFFFFF, static_cast<int>(I));
    auto IndexOf = [&](QRgb C) {
        C &= 0xFFFFFF;
        auto It = Index.find(C);
        if (It != Index.end())
            return It->second;
        const int N = Nearest(Palette, C);
        // Remembered, so the palette is searched only once for each colour missing from it.
        Index.emplace(C, N);
        return N;
    };
    for (std::int64_t Row = H - 1; Row >= 0; --Row) {
        const auto* L = reinterpret_cast<const QRgb*>(Img.constScanLine(static_cast<int>(Row)));
        // Starts zeroed for every row: the 1-bit and 4-bit cases only add bits with |=, and the
        // padding stays 0.
        std::vector<unsigned char> Line(static_cast<std::size_t>(Stride), 0);
        for (std::int64_t X = 0; X < W; ++X) {
            const QRgb C = L[X];
            switch (Bits) {
            case 1:
                // The reverse of the loader's shift: index 1 at X 10 sets bit 5 (0x20) of byte 1.
                Line[X / 8] |= static_cast<unsigned char>(IndexOf(C) << (7 - X % 8));
                break;
            case 4:
                Line[X / 2] |= static_cast<unsigned char>(IndexOf(C) << (X % 2 ? 0 : 4));
                break;
            case 8:
                Line[X] = static_cast<unsigned char>(IndexOf(C));
                break;
            case 24:
                Line[X * 3] = static_cast<unsigned char>(qBlue(C));
                Line[X * 3 + 1] = static_cast<unsigned char>(qGreen(C));
                Line[X * 3 + 2] = static_cast<unsigned char>(qRed(C));
                break;
            default:
                Line[X * 4] = static_cast<unsigned char>(qBlue(C));
                Line[X * 4 + 1] = static_cast<unsigned char>(qGreen(C));
                Line[X * 4 + 2] = static_cast<unsigned char>(qRed(C));
                break;
            }
        }
        B.insert(B.end(), Line.begin(), Line.end());
    }
    Stream.WriteBuffer(B.data(), static_cast<std::int32_t>(B.size()));
}

void TBitmap::LoadFromFile(const std::string& FileName)
{
    TFileStream S(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(S);
}

void TBitmap::SaveToFile(const std::string& FileName) const
{
    TFileStream S(FileName, fmCreate);
    SaveToStream(S);
    // Closed by hand because Close raises when the system reports a failed write, while the
    // destructor would ignore it.
    S.Close();
}

void TBitmap::LoadFromResourceName(const AnsiString& Name)
{
    // Bitmaps of this program live under ":/bitmaps"; the tree's glyphs under ":/glyphs".
    QFile F;
    // A name that is empty or has a slash is not tried at all and ends in EResNotFound; the check
    // keeps the lookup inside the two folders.
    if (!Name.empty() && Name.find('/') == AnsiString::npos) {
        for (const char* Prefix : {":/bitmaps/", ":/glyphs/"}) {
            F.setFileName(QString::fromLatin1(Prefix) + AnsiToQString(Name) + QStringLiteral(".bmp"));
            if (F.open(QIODevice::ReadOnly))
                break;
        }
    }
    if (!F.isOpen())
        throw EResNotFound("Resource " + Name + " not found");
    const QByteArray Bytes = F.readAll();
    TMemoryStream S;
    S.WriteBuffer(Bytes.constData(), static_cast<std::int32_t>(Bytes.size()));
    // LoadFromStream reads from the current position, which the write left at the end.
    S.SetPosition(0);
    LoadFromStream(S);
}
