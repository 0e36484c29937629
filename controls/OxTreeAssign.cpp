// Copying another tree's settings onto this one.

#include "controls/OxTree.h"

namespace {

// TOxTree is tested before TCustomOxTree so that the more specific name wins. A class derived from
// TOxTree is also reported as "TOxTree"; only an object that is no tree gives its own meta-object
// name.
std::string TreeClassName(const QObject& Object)
{
    if (dynamic_cast<const TOxTree*>(&Object))
        return "TOxTree";
    if (dynamic_cast<const TCustomOxTree*>(&Object))
        return "TCustomOxTree";
    return Object.metaObject()->className();
}

} // namespace

void TCustomOxTree::Assign(const TPersistent& Source)
{
    // A persistent object is never a tree: the platform's refusal.
    throw EConvertAssignError("Cannot assign a " + Source.ClassName() + " to a " + TreeClassName(*this) +
                              ".");
}

void TCustomOxTree::Assign(const QObject& Source)
{
    const auto* from = dynamic_cast<const TCustomOxTree*>(&Source);
    if (!from)
        throw EConvertAssignError("Cannot assign a " + TreeClassName(Source) + " to a " +
                                  TreeClassName(*this) + ".");
    // Leaves before the lock is taken, so assigning a tree to itself causes no refresh.
    if (from == this)
        return;
    const TCustomOxTree& source = *from;
    // Setters called below that take a lock of their own only raise the count, so the refresh
    // waits for the release at the end.
    TOxTreeLock lock(this);
    FBkColor = source.FBkColor;
    FTextColor = source.FTextColor;
    FShowButtons = source.FShowButtons;
    FShowLines = source.FShowLines;
    FShowImages = source.FShowImages;
    FShowRoot = source.FShowRoot;
    FLineHintMode = source.FLineHintMode;
    // The frame is the border's whole effect here; applying it changes nothing else.
    SetBorderStyle(source.FBorderStyle);
    FDoInplaceEdit = source.FDoInplaceEdit;
    FHorizontalLines = source.FHorizontalLines;
    FVerticalLines = source.FVerticalLines;
    FScrollTracking = source.FScrollTracking;
    FTracking = source.FTracking;
    FOwnerDrawByColumn = source.FOwnerDrawByColumn;
    FOwnerDrawMask = source.FOwnerDrawMask;
    FDragTrgDrawMode = source.FDragTrgDrawMode;
    // With automatic height on, the copied height is provisional: EndUpdate works it out again
    // from this tree's own font and images.
    FAutoLineHeight = source.FAutoLineHeight;
    FLineHeight = source.FLineHeight;

    SetShowColumns(source.ShowColumns());
    SetHeaderHotTrack(source.FHeaderHotTrack);
    SetTopIndex(source.FTopIndex);

    // The fields above were written without their setters, so the flags are raised here by hand;
    // -1 makes EndUpdate measure the width again when no columns are shown.
    ContentWidth = -1;
    UpdatePending = true;
    CountDirty = true;
    RowsDirty = true;
    RepaintAll = true;
    lock.Release();
}
