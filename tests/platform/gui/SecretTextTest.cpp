/*
 * Checks that accessibility notices do not carry the text of a field that hides it, and that
 * secrets can be wiped from memory. While a guard lives, an update handler stands between Qt and
 * the accessibility bridge, and the fixture's forward hook records what that handler passes on.
 * The tests first send events to the handler by hand, then type into a secret edit and watch
 * whether a handler is installed at the time. The last test stands apart and looks into string
 * buffers directly.
 */
#include "platform/gui/SecretText.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One notice as the bridge would get it. Position stays -1 and both texts stay empty for notices
// that are not about text; the defaulted comparison lets whole lists be compared.
struct THeard
{
    QAccessible::Event Type;
    int Position;
    QString Removed;
    QString Inserted;
    bool operator==(const THeard&) const = default;
};

class SecretText : public testing::Test
{
protected:
    void SetUp() override
    {
        // The texts are copied out at once, because the events are only borrowed for the length of
        // the call. The casts rely on the event type, which is checked before each of them.
        Previous = SetSecretTextForwardHook([this](QAccessibleEvent* Event) {
            THeard heard{Event->type(), -1, {}, {}};
            if (Event->type() == QAccessible::TextInserted) {
                const auto* e = static_cast<QAccessibleTextInsertEvent*>(Event);
                heard = {Event->type(), e->changePosition(), {}, e->textInserted()};
            } else if (Event->type() == QAccessible::TextRemoved) {
                const auto* e = static_cast<QAccessibleTextRemoveEvent*>(Event);
                heard = {Event->type(), e->changePosition(), e->textRemoved(), {}};
            } else if (Event->type() == QAccessible::TextUpdated) {
                const auto* e = static_cast<QAccessibleTextUpdateEvent*>(Event);
                heard = {Event->type(), e->changePosition(), e->textRemoved(), e->textInserted()};
            }
            Heard.push_back(heard);
        });
        Hidden.setEchoMode(QLineEdit::Password);
        Nothing.setEchoMode(QLineEdit::NoEcho);
    }
    // The hook captures this fixture, so the earlier one must be back before the fixture goes.
    void TearDown() override { SetSecretTextForwardHook(Previous); }

    // The handler that the bridge's notices pass through now.
    static QAccessible::UpdateHandler CurrentHandler()
    {
        // Installing a handler returns the one it replaces, so putting in null and then the old
        // one back reads the current handler without changing it.
        const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
        QAccessible::installUpdateHandler(handler);
        return handler;
    }

    QString Mask(int Length) const
    {
        // The mask character is the style's choice, so it is asked for here rather than written
        // out as a bullet or a star.
        return QString(Length, QChar(Hidden.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &Hidden)));
    }

    TSecretTextForwardHook Previous;
    std::vector<THeard> Heard;
    QLineEdit Hidden;
    QLineEdit Shown;
    QLineEdit Nothing;
};

// The bridge hears what a password field shows, never its text; other fields and other notices
// pass as they came.
TEST_F(SecretText, GuardMasksTheTextNoticesOfAFieldThatHidesIt)
{
    ASSERT_EQ(CurrentHandler(), nullptr);
    {
        TSecretTextGuard guard;
        // A second guard inside the first must not put the handler in twice, or notices would be
        // forwarded twice.
        TSecretTextGuard nested;
        const QAccessible::UpdateHandler handler = CurrentHandler();
        ASSERT_NE(handler, nullptr);
        QAccessibleTextInsertEvent typed(&Hidden, 0, QStringLiteral("s3cret"));
        QAccessibleTextRemoveEvent removed(&Hidden, 2, QStringLiteral("cr"));
        QAccessibleTextUpdateEvent replaced(&Hidden, 0, QStringLiteral("old"), QStringLiteral("newer"));
        QAccessibleTextInsertEvent plain(&Shown, 1, QStringLiteral("visible"));
        QAccessibleTextInsertEvent unseen(&Nothing, 0, QStringLiteral("s3cret"));
        QAccessibleEvent focus(&Hidden, QAccessible::Focus);
        for (QAccessibleEvent* event : std::initializer_list<QAccessibleEvent*>{
                 &typed, &removed, &replaced, &plain, &unseen, &focus})
            handler(event);
    }
    // Six events go in and five come out: the NoEcho field shows nothing, so its notice is dropped
    // altogether. Masks keep the length, so "s3cret" becomes six mask characters and the removed
    // "cr" two.
    const std::vector<THeard> expected{
        {QAccessible::TextInserted, 0, {}, Mask(6)},
        {QAccessible::TextRemoved, 2, Mask(2), {}},
        {QAccessible::TextUpdated, 0, Mask(3), Mask(5)},
        {QAccessible::TextInserted, 1, {}, QStringLiteral("visible")},
        {QAccessible::Focus, -1, {}, {}},
    };
    EXPECT_EQ(Heard, expected);
    // The handler goes with the last guard.
    EXPECT_EQ(CurrentHandler(), nullptr);
}

// Typing into a secret edit, and setting its text, run under the guard.
TEST_F(SecretText, SecretEditTypesAndTakesTextUnderTheGuard)
{
    TSecretLineEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    std::vector<bool> guarded;
    QObject::connect(&edit, &QLineEdit::textChanged, [&guarded] { guarded.push_back(CurrentHandler() != nullptr); });
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    SetSecretText(&edit, QString());
    // Two typed keys and the clearing of the text make three changes, each of them seen with the
    // handler in place.
    EXPECT_EQ(guarded, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(CurrentHandler(), nullptr);

    // A menu's guard lasts as long as the menu.
    auto* owner = new QObject;
    GuardSecretTextWhileAlive(owner);
    EXPECT_NE(CurrentHandler(), nullptr);
    delete owner;
    EXPECT_EQ(CurrentHandler(), nullptr);
}

} // namespace

// A text only one string holds is zeroed whole, spare room included; a text another string
// shares, and a literal, are left to their holders.
TEST(WipeUnsharedText, ZeroesOnlyATextNoOtherStringHolds)
{
    QString sole = QStringLiteral("first secret");
    // Room for 64 characters makes the buffer much longer than the text, so the check below also
    // covers the part never used.
    sole.reserve(64);
    sole.append(QStringLiteral(" and more"));
    sole.remove(0, 6); // the text no longer starts where the buffer does
    WipeUnsharedText(sole);
    // The 21 characters "first secret and more" less the first 6 leave 15, and the string keeps
    // that length after wiping.
    EXPECT_EQ(sole, QString(15, QChar(0)));
    // Removing from the front only moves the start of the text, so the old characters "first " may
    // still lie before it. Stepping back over that free space reaches the true start of the
    // buffer.
    const QChar* start = sole.constData() - sole.data_ptr().freeSpaceAtBegin();
    EXPECT_TRUE(std::all_of(start, start + sole.capacity(), [](QChar c) { return c.isNull(); }));

    QString held = QString::fromLatin1("shared secret");
    // Copying a QString shares its buffer, so wiping held in place would wipe holder too.
    QString holder = held;
    WipeUnsharedText(held);
    EXPECT_EQ(holder, QStringLiteral("shared secret"));
    EXPECT_EQ(held, QStringLiteral("shared secret"));

    QString literal = QStringLiteral("literal");
    WipeUnsharedText(literal);
    EXPECT_EQ(literal, QStringLiteral("literal"));
}
