/*
 * Maps cursor ids to QCursor objects and applies them to one widget or to the whole application.
 * CursorFor serves both uses: it tries the built-in ids first, then the table that SetCustomCursor
 * fills. The screen cursor sits on Qt's stack of override cursors, so each one set has to be taken
 * off again.
 */
#include "platform/gui/Cursors.h"

#include <QGuiApplication>
#include <QWidget>

#include <map>

namespace {

// A static inside the function is built on first use, so the table is ready however early a caller
// needs it.
std::map<TCursor, QCursor>& CustomCursors()
{
    static std::map<TCursor, QCursor> Table;
    return Table;
}

} // namespace

QCursor CursorFor(TCursor Id)
{
    switch (Id) {
    case crNone:
        return QCursor(Qt::BlankCursor);
    case crDefault:
    case crArrow:
        return QCursor(Qt::ArrowCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSizeNESW:
        return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case crUpArrow:
        return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
        return QCursor(Qt::WaitCursor);
    case crDrag:
        return QCursor(Qt::DragMoveCursor);
    case crNoDrop:
    case crNo:
        return QCursor(Qt::ForbiddenCursor);
    case crHSplit:
        return QCursor(Qt::SplitHCursor);
    case crVSplit:
        return QCursor(Qt::SplitVCursor);
    case crMultiDrag:
        return QCursor(Qt::DragCopyCursor);
    case crAppStart:
        return QCursor(Qt::BusyCursor);
    case crHelp:
        return QCursor(Qt::WhatsThisCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crSizeAll:
        return QCursor(Qt::SizeAllCursor);
    default:
        break;
    }
    // Negative ids without a case, such as -5, also get here; the table holds positive ids only,
    // so they end as the arrow.
    auto It = CustomCursors().find(Id);
    return It != CustomCursors().end() ? It->second : QCursor(Qt::ArrowCursor);
}

void SetCustomCursor(TCursor Id, const QCursor& Cursor)
{
    if (Id > 0)
        CustomCursors()[Id] = Cursor;
}

void SetControlCursor(QWidget& Control, TCursor Id)
{
    // Unsetting lets the widget inherit its parent's cursor, whereas CursorFor(crDefault) would
    // fix it to the arrow.
    if (Id == crDefault)
        Control.unsetCursor();
    else
        Control.setCursor(CursorFor(Id));
}

void TScreen::SetCursor(TCursor Value)
{
    if (Value == FCursor)
        return;
    const bool HasApp = QGuiApplication::instance() != nullptr;
    // The old override is popped before the new one is pushed, so going from one cursor to another
    // doesn't pile up entries.
    if (FCursor != crDefault && HasApp)
        QGuiApplication::restoreOverrideCursor();
    FCursor = Value;
    if (FCursor != crDefault && HasApp)
        QGuiApplication::setOverrideCursor(CursorFor(FCursor));
}

TScreen& Screen()
{
    static TScreen Instance;
    return Instance;
}
