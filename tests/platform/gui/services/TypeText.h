#pragma once
// Types text into a widget as key events carrying the characters. QTest::keyClicks maps each
// character to a key code and only knows ASCII; text beyond it arrives here as typed text.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

inline void TypeText(QWidget* Widget, const QString& Text)
{
    for (const QChar c : Text) {
        const int key = c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Widget, &press);
        QApplication::sendEvent(Widget, &release);
    }
}
