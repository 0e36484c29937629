#pragma once
// The drag object of entries dragged within the main window's tree view: the view's drag cursor
// over its rows, also over a record that refuses the drop, and the no-drop cursor elsewhere.

#include "platform/gui/DragObject.h"

class TOxDragObject : public TDragObject
{
public:
    using TDragObject::TDragObject;

    // For a tree view: its DragCursor when Accepted or when row Y holds an item, else crNoDrop.
    // Any other control gets what the platform's drag object gives.
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
};
