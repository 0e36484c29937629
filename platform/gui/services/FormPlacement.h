#pragma once
// Keeps a window's position, size and maximised state in the settings: restored on request
// (before the window is first shown) and saved whenever the window is hidden or closed.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class TFormPlacement : public QObject
{
    Q_OBJECT
public:
    // The values go below Key in the subkey Section ("Software\Tavrik\Pardolin\MainForm").
    TFormPlacement(QWidget* Form, const QString& Key, const QString& Section);

    QString Key() const { return FKey; }
    QString Section() const { return FSection; }

    // Returns whether a stored placement was applied. A placement that no screen shows enough of
    // keeps its size, centred on the primary screen. Settings that cannot be read change nothing.
    bool RestoreFormPlacement();
    // Raises ERegistryException when the settings cannot be written.
    void SaveFormPlacement();

    // The part of Rect that a screen must show for a stored placement to be used as it is.
    static bool IsVisibleOnSomeScreen(const QRect& Rect);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QString SubKey() const;

    QPointer<QWidget> FForm;
    QString FKey;
    QString FSection;
};
