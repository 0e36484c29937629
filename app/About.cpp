/*
 * Builds a fixed-size dialog from hand-placed widgets, with two links whose targets stored
 * settings can replace. The constructor lays everything out from top to bottom, because the
 * panel's height, the OK button's place and the dialog's size each depend on what was placed
 * before. Showing the box centres it and gives OK the focus; OK and a plain Esc both end in
 * accept().
 */
#include "app/About.h"

#include "app/FormTools.h"
#include "controls/OxURLLabel.h"
#include "platform/gui/services/Registry.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// Returns the trimmed setting, or Default when the key does not open, the value is blank or does
// not convert to 8-bit text, or the registry throws.
AnsiString LinkSetting(const QString& Name, const char* Default)
{
    try {
        TRegistry registry;
        if (registry.OpenKey(QStringLiteral("Software\\Tavrik\\Pardolin"), false)) {
            const QString value = registry.ReadString(Name).trimmed();
            if (const auto text = TryQStringToAnsi(value); text && !text->empty())
                return *text;
        }
    } catch (const ERegistryException&) {
        // Unreadable settings leave the links where they lead by default.
    }
    return Default;
}

// Centres Label horizontally in Parent at height Top.
void CentreHorizontally(QLabel* Label, int ParentWidth, int Top)
{
    Label->adjustSize();
    Label->move((ParentWidth - Label->width()) / 2, Top);
}

} // namespace

TAboutBox::TAboutBox(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("About"));
    // A dialog frame with no title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Set before the labels exist: they inherit it and are sized to their text at once.
    setFont(FormFont("MS Sans Serif", -11));

    Panel = new QFrame(this);
    Panel->setFrameShape(QFrame::Panel);
    Panel->setFrameShadow(QFrame::Sunken);
    Panel->setLineWidth(1);
    const int panelWidth = 281;
    int panelHeight = 169;

    ProgramIcon = new QLabel(Panel);
    // The picture is a built-in resource, so InitAppResources must have run; the main window calls
    // it before making this box.
    ProgramIcon->setPixmap(QIcon(QStringLiteral(":/icons/pardolin-32.png")).pixmap(32, 32));
    ProgramIcon->setGeometry(16, 16, 32, 32);

    ProductName = PlaceLabel(Panel, QStringLiteral("Pardolin 1.0"), 112, 16);
    ProductName->setFont(FormFont("Times New Roman", -16, true));
    // PlaceLabel measured the caption in the inherited font, so the new font needs a second fit.
    ProductName->adjustSize();

    HomePageLabel = new TOxURLLabel(Panel);
    HomePageLabel->SetCaption(QStringLiteral("Visit Pardolin's Homepage"));
    HomePageLabel->SetURL(LinkSetting(QStringLiteral("HomePageURL"), DefaultHomePageURL));
    HomePageLabel->move(88, 88);
    OrLabel = new QLabel(QStringLiteral("or"), Panel);
    OrLabel->setAlignment(Qt::AlignCenter);
    OrLabel->adjustSize();
    OrLabel->move(144, 104);
    MailLabel = new TOxURLLabel(Panel);
    MailLabel->SetCaption(QStringLiteral("Write a letter to the author"));
    MailLabel->SetURL(LinkSetting(QStringLiteral("AuthorMailURL"), DefaultAuthorMailURL));
    MailLabel->move(88, 120);

    BuiltWithLabel = new QLabel(QStringLiteral("Built with OxPack"), Panel);
    BuiltWithLabel->setFont(FormFont("MS Sans Serif", -13, true));
    QPalette green = BuiltWithLabel->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    BuiltWithLabel->setPalette(green);
    BuiltWithLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    BuiltWithLabel->adjustSize();
    // Along the bottom edge, below the mail link even when a font made that one taller.
    panelHeight = std::max(panelHeight, MailLabel->geometry().bottom() + 4 + BuiltWithLabel->height() + 2);
    // With the mail link's bottom at 132 and this label 16 high, 132 + 4 + 16 + 2 = 154 stays
    // below 169, so the label's top is 169 - 2 - 16 = 151.
    CentreHorizontally(BuiltWithLabel, panelWidth, panelHeight - 2 - BuiltWithLabel->height());
    Panel->setGeometry(8, 8, panelWidth, panelHeight);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(118, Panel->geometry().bottom() + 10, 65, 26);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::accept);
    // Must come last, since it measures the panel and button as placed: a panel grown by 10 moves
    // the button's lower edge from 212 to 222, and the dialog becomes 222 high.
    SetClientSize(this, 298, 213);
}

void TAboutBox::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The main window shows the same box again each time, so a link could still hold the focus.
    OKButton->setFocus(Qt::OtherFocusReason);
}

void TAboutBox::keyPressEvent(QKeyEvent* Event)
{
    // The OK button is also the cancel button: Esc closes the box as OK does.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        // Runs the connected accept(); the base class would reject the dialog instead.
        OKButton->click();
        return;
    }
    QDialog::keyPressEvent(Event);
}
