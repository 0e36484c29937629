/*
 * Checks a list of equally sized images: how wide bitmaps are cut up on adding, how images are
 * drawn through their masks, and how change links hear of changes. Strip paints the source
 * bitmaps, whose white first column becomes transparent when white is the mask colour. Drawing
 * then shows whether the mask, background colour and blend colour are honoured, since columns 0
 * and 1 of an image must come out differently.
 */
#include "platform/gui/ImageList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// W x 4 pixels: red with a white first column.
TBitmap& Strip(TBitmap& B, int W)
{
    B.SetSize(W, 4);
    B.Canvas().SetBrushColor(clRed);
    B.Canvas().FillRect({0, 0, W, 4});
    B.Canvas().SetBrushColor(clWhite);
    B.Canvas().FillRect({0, 0, 1, 4});
    return B;
}

} // namespace

TEST(ImageList, AddCutsBitmapsIntoImagesOfTheListsWidth)
{
    TImageList L(4, 4);
    TBitmap B;
    // Nine columns hold two images of four, and the ninth is dropped; the result is the index of
    // the first image added.
    EXPECT_EQ(L.AddMasked(Strip(B, 9), clWhite), 0);
    EXPECT_EQ(L.Count(), 2) << "two whole images in nine columns";
    EXPECT_EQ(L.AddMasked(Strip(B, 3), clWhite), -1) << "narrower than one image";
    EXPECT_EQ(L.Add(Strip(B, 4), nullptr), 2);
    EXPECT_EQ(L.Count(), 3);
    EXPECT_EQ(qAlpha(L.ImageAt(0).pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(L.ImageAt(1).pixel(0, 0)), 255) << "the second image starts at column 4";
    EXPECT_EQ(qAlpha(L.ImageAt(2).pixel(0, 0)), 255) << "no mask: opaque";
    EXPECT_TRUE(L.ImageAt(3).isNull());
    L.Delete(0);
    EXPECT_EQ(L.Count(), 2);
    EXPECT_THROW(L.Delete(2), EInvalidGraphic);
}

TEST(ImageList, GetBitmapDrawsThroughTheMask)
{
    TImageList L(4, 4);
    TBitmap B;
    L.AddMasked(Strip(B, 4), clWhite);
    TBitmap Out;
    // The brush is set before the call because GetBitmap fills the new surface with it before
    // drawing the image.
    Out.Canvas().SetBrushColor(clLime);
    L.GetBitmap(0, Out);
    EXPECT_EQ(Out.Width(), 4);
    EXPECT_EQ(Out.Pixel(0, 0), clLime) << "masked pixels keep the new bitmap's colour";
    EXPECT_EQ(Out.Pixel(1, 0), clRed);

    TBitmap Surface(6, 4);
    Surface.Canvas().SetBrushColor(clBlue);
    Surface.Canvas().FillRect({0, 0, 6, 4});
    L.Draw(Surface.Canvas(), 2, 0, 0);
    EXPECT_EQ(Surface.Pixel(2, 0), clBlue);
    EXPECT_EQ(Surface.Pixel(3, 0), clRed);
    L.Draw(Surface.Canvas(), 0, 0, 5); // outside the list: nothing
    EXPECT_EQ(Surface.Pixel(0, 0), clBlue);

    L.SetBkColor(clBlack);
    L.Draw(Surface.Canvas(), 2, 0, 0);
    EXPECT_EQ(Surface.Pixel(2, 0), clBlack) << "dsNormal with a background colour";
    L.SetDrawingStyle(dsSelected);
    L.SetBlendColor(clBlue);
    L.Draw(Surface.Canvas(), 2, 0, 0);
    // Halfway between red (255, 0, 0) and blue (0, 0, 255) is 127.5 in both channels, cut down to
    // 127.
    EXPECT_EQ(Surface.Pixel(3, 0), RGBColor(127, 0, 127)) << "half way to the blend colour";
}

TEST(ImageList, ChangeLinks)
{
    // The list is on the heap so that it can be destroyed while Link is still alive to hear of it.
    auto L = std::make_unique<TImageList>(4, 4);
    int Changes = 0, Destroyed = 0;
    TChangeLink Link;
    Link.OnChange = [&Changes](TImageList&) { ++Changes; };
    Link.OnDestroy = [&Destroyed](TImageList&) { ++Destroyed; };
    L->RegisterChanges(&Link);
    EXPECT_EQ(Link.Sender(), L.get());
    TBitmap B;
    L->AddMasked(Strip(B, 8), clWhite);
    L->SetDrawingStyle(dsFocus);
    L->SetDrawingStyle(dsFocus);
    L->SetSize(8, 8);
    EXPECT_EQ(L->Count(), 0) << "a new size empties the list";
    // One notice for the add, though it brought two images, one for the first dsFocus and one for
    // the new size; setting dsFocus again gives none.
    EXPECT_EQ(Changes, 3);
    {
        TChangeLink Other;
        L->RegisterChanges(&Other);
    } // unregisters itself
    L->Clear();
    L->AddMasked(Strip(B, 8), clWhite);
    // Clearing a list that is already empty gives no notice, so only the add counts.
    EXPECT_EQ(Changes, 4);
    L.reset();
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(Link.Sender(), nullptr);
}
