#pragma once
// A list of equally sized images, each with a transparency mask, drawn in one of four styles.
// Change links tell their owners (controls showing the images) about every change.

#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Color.h"
#include "platform/gui/Filer.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

class TImageList;

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };

// Registered with an image list; OnChange runs on every change of it. A link unregisters itself
// when destroyed, and a list clears the links' Sender when it is destroyed first.
class TChangeLink
{
public:
    TChangeLink() = default;
    ~TChangeLink();
    TChangeLink(const TChangeLink&) = delete;
    TChangeLink& operator=(const TChangeLink&) = delete;

    TImageList* Sender() const { return FSender; }
    std::function<void(TImageList& Sender)> OnChange;
    // Runs when the list is destroyed while the link is registered.
    std::function<void(TImageList& Sender)> OnDestroy;

private:
    friend class TImageList;
    TImageList* FSender = nullptr;
};

class TImageList : public TPersistent
{
public:
    explicit TImageList(std::int32_t Width = 16, std::int32_t Height = 16);
    ~TImageList() override;

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    // Changing the size empties the list.
    void SetWidth(std::int32_t Value);
    void SetHeight(std::int32_t Value);
    void SetSize(std::int32_t Width, std::int32_t Height);
    std::int32_t Count() const { return static_cast<std::int32_t>(FImages.size()); }

    TDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TDrawingStyle Value);
    // Background for dsNormal (clNone: transparent) and blend colour of dsFocus/dsSelected
    // (clNone or clDefault: the highlight colour).
    TColor BkColor() const { return FBkColor; }
    void SetBkColor(TColor Value);
    TColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor Value);

    // Cuts Image into as many images of the list's width as it holds (none when it is
    // narrower) and adds them; Mask (may be null) marks transparent pixels white, as Mask()
    // makes them. Returns the index of the first image added, -1 when none was.
    std::int32_t Add(const TBitmap& Image, const TBitmap* Mask);
    // As Add, with the pixels of MaskColor transparent.
    std::int32_t AddMasked(const TBitmap& Image, TColor MaskColor);
    void Delete(std::int32_t Index);
    void Clear();

    // The image at (X, Y) in the drawing style; an index outside the list draws nothing.
    void Draw(TCanvas& Canvas, std::int32_t X, std::int32_t Y, std::int32_t Index, bool Enabled = true) const;
    // Sets Image to the list's size and draws the image through its mask onto it (pixels under
    // the mask keep what the bitmap held: its canvas brush colour when it was new).
    void GetBitmap(std::int32_t Index, TBitmap& Image) const;
    // The image with transparent pixels as alpha 0 (ARGB32).
    QImage ImageAt(std::int32_t Index) const;

    void RegisterChanges(TChangeLink* Link);
    void UnRegisterChanges(TChangeLink* Link);

    void Assign(const TPersistent& Source) override;

protected:
    // Tells every registered link.
    virtual void Change();

private:
    std::int32_t FWidth;
    std::int32_t FHeight;
    std::vector<QImage> FImages;
    std::vector<TChangeLink*> FLinks;
    TDrawingStyle FDrawingStyle = dsNormal;
    TColor FBkColor = clNone;
    TColor FBlendColor = clNone;
};
