#pragma once
// A label that looks like a hyperlink (underlined, pure blue, a pointing-hand cursor) and opens
// its URL through the shell when clicked. Like a link in a browser it is also reached with Tab
// and followed with Enter or Space.

#include "platform/core/AnsiString.h"
#include "platform/gui/Cursors.h"

#include <QLabel>

#include <functional>

// The id under which the hyperlink cursor is kept in the application's cursor table.
inline constexpr TCursor crURLCursor = 1458;

class TOxURLLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TOxURLLabel(QWidget* Parent = nullptr);
    TOxURLLabel(const QString& Caption, QWidget* Parent = nullptr);

    const AnsiString& URL() const { return FURL; }
    void SetURL(const AnsiString& Value) { FURL = Value; }
    // The caption; the label sizes itself to it.
    void SetCaption(const QString& Value);

    std::function<void(TOxURLLabel* Sender)> OnClick;

    // The label's click: OnClick, then GotoURL.
    virtual void Click();
    // Opens URL when the label is enabled; a disabled label does nothing.
    void GotoURL();

    // The program's "URLCURSOR" cursor resource: a 32 by 32 two-colour image whose XPM header
    // carries the hot spot. A pointing hand of the platform when the program has none.
    static QCursor LoadURLCursor();

protected:
    virtual void DoClick();
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    AnsiString FURL;
    bool FPressed = false;
};
