#pragma once
// A bitmap over QImage with the BMP file format: reads uncompressed 1, 4, 8, 24 and 32 bits per
// pixel (bottom-up or top-down), writes the layout Windows writes (file header, 40-byte
// information header, colour table for palette formats, rows bottom-up padded to 4 bytes).

#include "platform/core/Exception.h"
#include "platform/core/Stream.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Color.h"

#include <QImage>

#include <cstdint>
#include <memory>

// Bytes that are not a bitmap this reader understands. A read error, so that readers of stored
// properties fail in one way on any bad input.
class EInvalidGraphic : public EReadError
{
public:
    explicit EInvalidGraphic(const std::string& Message) : EReadError(Message) {}
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

class TBitmap
{
public:
    TBitmap();
    TBitmap(std::int32_t Width, std::int32_t Height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    std::int32_t Width() const { return FImage.width(); }
    std::int32_t Height() const { return FImage.height(); }
    bool Empty() const { return FImage.isNull(); }
    // Keeps the pixels that still fit; new pixels take the canvas's brush colour (white at first).
    void SetSize(std::int32_t Width, std::int32_t Height);
    void SetWidth(std::int32_t Value) { SetSize(Value, Height()); }
    void SetHeight(std::int32_t Value) { SetSize(Width(), Value); }

    // The format SaveToStream writes; pfDevice writes 32 bits per pixel.
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat Value) { FPixelFormat = Value; }

    // Drawing with Draw skips the transparent colour when set. The transparent colour is the
    // bottom-left pixel's unless one was set explicitly.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value);

    TColor Pixel(std::int32_t X, std::int32_t Y) const;
    void SetPixel(std::int32_t X, std::int32_t Y, TColor Color);

    TCanvas& Canvas();
    // The pixels (any open canvas is flushed first). Opaque ARGB32.
    const QImage& Image() const;
    void SetImage(const QImage& Image);

    void Assign(const TBitmap& Source);
    // Turns the bitmap into a two-colour mask: white where the pixel has Color, black elsewhere
    // (the Windows monochrome mask: set bits are transparent).
    void Mask(TColor Color);

    // One BMP file image from the stream's position: its file header tells how many bytes it
    // takes. Truncated data raises EReadError; anything else that is not a bitmap raises
    // EInvalidGraphic. The pixel data must all be in the stream before the image is made; the
    // image takes four bytes a pixel (at most MaxBitmapDimension on each side), however few
    // bits a pixel the file uses.
    void LoadFromStream(TStream& Stream);
    void SaveToStream(TStream& Stream) const;
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName) const;
    // A bitmap shipped as a Qt resource ":/bitmaps/<Name>.bmp" (or ":/glyphs/<Name>.bmp"); EResNotFound
    // when absent.
    void LoadFromResourceName(const AnsiString& Name);

private:
    friend class TCanvas;
    void FlushCanvas() const;

    mutable QImage FImage;
    std::unique_ptr<TCanvas> FCanvas;
    TPixelFormat FPixelFormat = pfDevice;
    bool FTransparent = false;
    bool FTransparentColorSet = false;
    TColor FTransparentColor = clDefault;
    TColor FFillColor = clWhite;
};

class EResNotFound : public Exception
{
    using Exception::Exception;
};

// The largest width or height the BMP reader accepts.
inline constexpr std::int32_t MaxBitmapDimension = 16384;
