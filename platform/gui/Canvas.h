#pragma once
// A drawing surface as the controls use it: brush, pen and font, GDI-style rectangles, edges,
// lines and text, over a QPainter on a widget (inside its paint event) or on a bitmap.
// A TCanvasRecorder in scope records every operation of every canvas for tests.

#include "platform/core/AnsiString.h"
#include "platform/gui/Color.h"
#include "platform/gui/Font.h"
#include "platform/gui/Geometry.h"

#include <QPainter>
#include <QPalette>

#include <cstdint>
#include <memory>
#include <vector>

class QPaintDevice;
class TBitmap;

enum TBrushStyle { bsSolid, bsClear };
enum TPenStyle { psSolid, psDot, psClear };

// DrawText flags (the Windows values).
inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;

// DrawEdge edges and borders (the Windows values).
inline constexpr unsigned BDR_RAISEDOUTER = 0x0001;
inline constexpr unsigned BDR_SUNKENOUTER = 0x0002;
inline constexpr unsigned BDR_RAISEDINNER = 0x0004;
inline constexpr unsigned BDR_SUNKENINNER = 0x0008;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
inline constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
inline constexpr unsigned BF_LEFT = 0x0001;
inline constexpr unsigned BF_TOP = 0x0002;
inline constexpr unsigned BF_RIGHT = 0x0004;
inline constexpr unsigned BF_BOTTOM = 0x0008;
inline constexpr unsigned BF_TOPLEFT = BF_TOP | BF_LEFT;
inline constexpr unsigned BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT;
inline constexpr unsigned BF_RECT = BF_TOPLEFT | BF_BOTTOMRIGHT;
inline constexpr unsigned BF_MIDDLE = 0x0800;

enum class TDrawKind { FillRect, FrameRect, FocusRect, Line, Text, Edge, Bitmap, Invert };

// One operation a canvas performed, in the canvas's own coordinates.
struct TDrawRecord
{
    TDrawKind Kind = TDrawKind::FillRect;
    const QPaintDevice* Device = nullptr;
    TRect R;                // the rectangle drawn into (the clipped one for Bitmap)
    TPoint From, To;        // Line: from, to (the end point is not drawn)
    AnsiString Text;        // Text: the text as given (before any ellipsis)
    TColor Color = clBlack; // FillRect/FrameRect: brush; Line: pen; Text: font colour
    TFontStyles Style = 0;  // Text: the font style
    unsigned Flags = 0;     // Text: DT_ flags; Edge: BF_ flags
    unsigned Edge = 0;      // Edge: BDR_ bits
};

// Records what every canvas draws while it exists; the newest recorder wins.
class TCanvasRecorder
{
public:
    TCanvasRecorder();
    ~TCanvasRecorder();
    TCanvasRecorder(const TCanvasRecorder&) = delete;
    TCanvasRecorder& operator=(const TCanvasRecorder&) = delete;

    std::vector<TDrawRecord> Records;

    void Clear() { Records.clear(); }
    // The records of one kind, optionally only those drawn on Device.
    std::vector<TDrawRecord> OfKind(TDrawKind Kind, const QPaintDevice* Device = nullptr) const;

    static TCanvasRecorder* Current();

private:
    TCanvasRecorder* FPrevious;
};

class TCanvas
{
public:
    // A canvas for a widget's paint event; Clip is the area to repaint.
    TCanvas(QPaintDevice& Device, const TRect& Clip);
    // A canvas drawing on a bitmap (kept open until the bitmap needs its pixels).
    explicit TCanvas(TBitmap& Bitmap);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(TColor Value)
    {
        FBrushColor = Value;
        FBrushStyle = bsSolid;
    }
    TBrushStyle BrushStyle() const { return FBrushStyle; }
    void SetBrushStyle(TBrushStyle Value) { FBrushStyle = Value; }
    TColor PenColor() const { return FPenColor; }
    void SetPenColor(TColor Value) { FPenColor = Value; }
    TPenStyle PenStyle() const { return FPenStyle; }
    void SetPenStyle(TPenStyle Value) { FPenStyle = Value; }
    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }

    // The area drawing reaches (the paint event's region, or the whole bitmap).
    TRect ClipRect() const { return FClip; }
    // Narrows drawing to R within the current clip; RestoreClip widens it again.
    void SetClipRect(const TRect& R);
    void RestoreClip();

    void FillRect(const TRect& R);
    void FrameRect(const TRect& R);
    // The dotted frame drawn by inverting every other pixel; drawing it twice removes it.
    void DrawFocusRect(const TRect& R);
    // Inverts every pixel of R.
    void InvertRect(const TRect& R);
    // The raised or sunken 3-D edges of a button face (BDR_ and BF_ flags); R is not changed.
    void DrawEdge(const TRect& R, unsigned Edge, unsigned Flags);

    TPoint PenPos() const { return FPenPos; }
    void MoveTo(std::int32_t X, std::int32_t Y);
    // A line from the pen position to (X, Y), the end point excluded; the pen moves there.
    void LineTo(std::int32_t X, std::int32_t Y);

    // Texts on one line show each line break (CR LF, CR or LF) as one space: the line is not
    // broken, and its words do not run together where Qt would draw the break as nothing.
    std::int32_t TextWidth(const AnsiString& Text) const;
    std::int32_t TextHeight(const AnsiString& Text) const;
    void TextOut(std::int32_t X, std::int32_t Y, const AnsiString& Text);
    // Text in R with DT_ flags, drawn in the font colour on a transparent background.
    // With DT_CALCRECT nothing is drawn and R's right and bottom become the text's extent.
    void DrawText(const AnsiString& Text, TRect& R, unsigned Flags);

    // The bitmap at (X, Y); with its Transparent flag set its transparent colour is skipped.
    void Draw(std::int32_t X, std::int32_t Y, const TBitmap& Bitmap);
    // Copies Source's rectangle SourceRect of Bitmap into Dest, stretched when sizes differ.
    void CopyRect(const TRect& Dest, const TBitmap& Bitmap, const TRect& SourceRect);
    // A QImage at (X, Y) as is (alpha blended).
    void DrawImage(std::int32_t X, std::int32_t Y, const QImage& Image, bool Record = true);
    // Pixels of Image where Mask is white are combined with the surface by bitwise AND, the
    // others are copied.
    void DrawAndMasked(std::int32_t X, std::int32_t Y, const QImage& Image, const QImage& Mask);

    const QPalette& Palette() const;
    QPaintDevice* Device() const { return FDevice; }
    // The painter, opened on demand; drawing through it bypasses the recorder.
    QPainter& Painter();
    // Ends the painter so that the device's pixels can be read or resized.
    void Flush();

private:
    friend class TBitmap;
    void Record(TDrawRecord Rec) const;
    bool Ready();
    QColor Q(TColor Color) const;
    void ApplyClip();

    QPaintDevice* FDevice;
    TBitmap* FBitmap = nullptr;
    std::unique_ptr<QPainter> FPainter;
    TRect FClip;
    TRect FBaseClip;
    TColor FBrushColor = clWhite;
    TBrushStyle FBrushStyle = bsSolid;
    TColor FPenColor = clBlack;
    TPenStyle FPenStyle = psSolid;
    TPoint FPenPos;
    TFont FFont;
    QPalette FPalette;
};

// Text as it shows on one line: each line break (CR LF, CR or LF) becomes one space.
QString OneLineText(const QString& Text);
