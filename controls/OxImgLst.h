#pragma once
// The component pack's image list: stored in forms as a "Bitmap" property holding the image
// count and one BMP file image per image (masks are not stored: each image's bottom-left pixel
// colour is transparent when read back).

#include "platform/gui/ImageList.h"

class TOxImageList : public TImageList
{
public:
    using TImageList::TImageList;

    void DefineProperties(TFiler& Filer) override;
    std::string ClassName() const override { return "TOxImageList"; }

    // The "Bitmap" value: the count, then each image rendered onto a fresh bitmap, as BMP.
    void WriteData(TStream& Stream) const;
    // Appends the stored images; raises EReadError "Failed to load OxImageList" when the list
    // then does not hold exactly the stored count, keeping what was added.
    void ReadData(TStream& Stream);
    // Same count and, when not empty, the same "Bitmap" bytes; false for a null list.
    bool Equal(const TOxImageList* Other) const;
};
