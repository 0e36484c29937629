#pragma once
// The About box: the program's name and icon, links to its home page and to its author.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TOxURLLabel;

// Where the About box's links lead unless the settings "HomePageURL" and "AuthorMailURL" of the
// program's key say otherwise.
inline constexpr const char* DefaultHomePageURL = "https://pardolin.example.org/";
inline constexpr const char* DefaultAuthorMailURL = "mailto:author@pardolin.example.org";

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* Parent = nullptr);

    QFrame* Panel;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    TOxURLLabel* HomePageLabel;
    QLabel* OrLabel;
    TOxURLLabel* MailLabel;
    QLabel* BuiltWithLabel;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
};
