#include "app/OxDragObject.h"

#include "controls/OxTree.h"

TCursor TOxDragObject::GetDragCursor(bool Accepted, int X, int Y)
{
    // The dragged control is a tree view when its widget is one, whichever interface it shows.
    if (const auto* tree = dynamic_cast<const TCustomOxTree*>(&Control())) {
        if (Accepted || tree->GetItemAtY(Y) != nullptr)
            return tree->DragCursor();
        return crNoDrop;
    }
    return TDragObject::GetDragCursor(Accepted, X, Y);
}
