/*
 * Helpers that make fonts and labels for dialogs with fixed coordinates, then fit the dialog
 * around its children.
 */
#include "app/FormTools.h"

#include "platform/gui/Font.h"

#include <QDialog>
#include <QLabel>

QFont FormFont(const AnsiString& Name, int Height, bool Bold)
{
    TFont font;
    font.SetName(Name);
    font.SetHeight(Height);
    font.SetStyle(Bold ? TFontStyles{fsBold} : TFontStyles{0});
    return font.ToQFont();
}

QLabel* PlaceLabel(QWidget* Parent, const QString& Caption, int Left, int Top)
{
    auto* label = new QLabel(Caption, Parent);
    label->setTextFormat(Qt::PlainText);
    label->move(Left, Top);
    label->adjustSize();
    return label;
}

QLabel* PlaceLabelRightAligned(QWidget* Parent, const QString& Caption, int Right, int Top, int Height)
{
    auto* label = new QLabel(Caption, Parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured after the text format is set; with Right 200, a hint of 60 puts the left edge at
    // 140.
    const int width = label->sizeHint().width();
    label->setGeometry(Right - width, Top, width, Height);
    return label;
}

void SetClientSize(QDialog* Form, int Width, int Height)
{
    QRect used(0, 0, Width, Height);
    // Direct children only, as deeper widgets have coordinates relative to their own parents. Call
    // this once the children are placed: the fixed size does not follow later moves.
    for (QWidget* child : Form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        used = used.united(child->geometry());
    Form->setFixedSize(used.width(), used.height());
}
