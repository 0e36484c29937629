#pragma once
// The help window: the program's HTML help in a browser with Contents, Back and Forward.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>

class QTextBrowser;
class QAction;

class THelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* Parent = nullptr);

    void SetHelpFile(const QString& HelpFile) { FHelpFile = HelpFile; }
    QString HelpFile() const { return FHelpFile; }

    // The contents page (the help file itself), the contents finder of the help.
    void ShowContents();
    // The page "topic<Context>.html" beside the contents page.
    void ShowTopic(std::int32_t Context);

    // The page shown; empty while a "not found" notice is shown instead.
    QUrl Source() const;
    static QUrl PageUrl(const QString& File);
    static QString TopicFile(const QString& HelpFile, std::int32_t Context);

    QTextBrowser* Browser;
    QAction* ContentsAction;
    QAction* BackAction;
    QAction* ForwardAction;

private:
    void ShowPage(const QString& File);

    QString FHelpFile;
    QUrl FShown;
};
