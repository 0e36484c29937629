/*
 * Shows local HTML help pages in a top-level window with its own small toolbar. Requests for the
 * contents page and for a numbered topic both become a file name derived from the stored help file
 * and meet in ShowPage, which loads the page or puts a notice in its place. FShown records which
 * of the two happened, and Source depends on it.
 */
#include "platform/gui/services/HelpWindow.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

THelpWindow::THelpWindow(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    auto* tools = new QToolBar(this);
    ContentsAction = tools->addAction(QStringLiteral("Contents"), this, &THelpWindow::ShowContents);
    BackAction = tools->addAction(QStringLiteral("Back"));
    ForwardAction = tools->addAction(QStringLiteral("Forward"));
    Browser = new QTextBrowser(this);
    Browser->setOpenExternalLinks(true);
    connect(BackAction, &QAction::triggered, Browser, &QTextBrowser::backward);
    connect(ForwardAction, &QAction::triggered, Browser, &QTextBrowser::forward);
    connect(Browser, &QTextBrowser::backwardAvailable, BackAction, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardAction, &QAction::setEnabled);
    // The history starts empty and no signal has come yet, so both are disabled by hand.
    BackAction->setEnabled(false);
    ForwardAction->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(Browser);
    resize(560, 480);
    // The program ends with its main window, even while help is open.
    setAttribute(Qt::WA_QuitOnClose, false);
}

QUrl THelpWindow::PageUrl(const QString& File)
{
    // A resource path such as ":/help/a.html" becomes "qrc:/help/a.html".
    if (File.startsWith(QLatin1String(":/")))
        return QUrl(QStringLiteral("qrc") + File);
    return QUrl::fromLocalFile(QFileInfo(File).absoluteFilePath());
}

QString THelpWindow::TopicFile(const QString& HelpFile, std::int32_t Context)
{
    const QString name = QStringLiteral("topic%1.html").arg(Context);
    // With context 12, "help/index.html" gives "help/topic12.html" and a bare "index.html" gives
    // "topic12.html".
    const qsizetype slash = HelpFile.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? name : HelpFile.left(slash + 1) + name;
}

void THelpWindow::ShowContents()
{
    ShowPage(FHelpFile);
}

void THelpWindow::ShowTopic(std::int32_t Context)
{
    ShowPage(TopicFile(FHelpFile, Context));
}

void THelpWindow::ShowPage(const QString& File)
{
    if (File.isEmpty() || !QFile::exists(File)) {
        FShown = QUrl();
        Browser->setHtml(QStringLiteral("<p>The help page <b>%1</b> cannot be found.</p>"
                                        "<p>The setting \"HelpFile\" names the help's contents page.</p>")
                             .arg(File.toHtmlEscaped()));
        return;
    }
    FShown = PageUrl(File);
    Browser->setSource(FShown);
}

QUrl THelpWindow::Source() const
{
    // Links, Back and Forward move the browser without going through ShowPage, so the current page
    // is asked of the browser, not taken from FShown.
    return FShown.isEmpty() ? QUrl() : Browser->source();
}
