// Edit boxes: change, character, spin and focus-loss rules.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <cmath>

#include "platform/gui/edit_box.h"
#include "platform/gui/form_window.h"

namespace {

// Each test gets its own window with two boxes parented to it. The change and spin handlers only
// record into the fixture, so a test can compare exact counts and the order of the steps.
struct EditBoxFixture : ::testing::Test {
    QWidget window;
    gui::EditBox* box = new gui::EditBox(&window);
    // Exists to take the focus away from box, which is what triggers the focus-loss rules.
    gui::EditBox* other = new gui::EditBox(&window);
    int changes = 0;
    std::vector<int> spins;

    void SetUp() override {
        other->move(0, 30);
        box->SetChangeHandler([this] { ++changes; });
        box->SetSpinHandler([this](int step) { spins.push_back(step); });
        window.show();
        // A failed ASSERT here makes gtest skip the test body, so no test runs against a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
    }
};

TEST_F(EditBoxFixture, CodeWriteRaisesChangeOnceEvenWhenTextIsUnchanged) {
    box->SetTextFromCode("160");
    EXPECT_EQ(changes, 1);
    // Writing the same text still counts. QLineEdit's own textChanged signal stays silent when the
    // text does not change, so the handler can't rest on that signal alone.
    box->SetTextFromCode("160");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(box->text(), "160");
}

TEST_F(EditBoxFixture, ChangeHandlerReadsTheNewTextAndMayWriteNested) {
    QStringList seen;
    box->SetChangeHandler([&] {
        // The text is noted before the nested write, which gives "1" and then "2". The nested call
        // finds "2", fails the comparison below and so ends the recursion.
        seen << box->text();
        if (box->text() == "1") box->SetTextFromCode("2");  // nested write raises at once
    });
    box->SetTextFromCode("1");
    EXPECT_EQ(seen, (QStringList{"1", "2"}));
}

TEST_F(EditBoxFixture, TypingRaisesChangeOncePerCharacter) {
    QTest::keyClicks(box, "abc");
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(box->text(), "abc");
}

TEST_F(EditBoxFixture, NoChangeWhileEventsAreHeld) {
    {
        // The hold covers just this block. The count is read after it has ended, so a change made
        // during a hold is dropped, not raised late on release.
        gui::HoldEvents hold;
        box->SetTextFromCode("x");
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(box->text(), "x");
}

TEST_F(EditBoxFixture, CharacterHandlerDropsAndReplaces) {
    // The handler's result is the character that gets inserted, with 0 meaning none. For "axbx"
    // the a turns into A, both x are dropped and b passes, which gives "Ab" and two changes: a
    // dropped character raises none.
    box->SetCharHandler([](int ch) {
        if (ch == 'x') return 0;         // dropped
        if (ch == 'a') return int('A');  // replaced
        return ch;
    });
    QTest::keyClicks(box, "axbx");
    EXPECT_EQ(box->text(), "Ab");
    EXPECT_EQ(changes, 2);
}

TEST_F(EditBoxFixture, NumericBoxesTakeOnlyTheirCharacters) {
    struct Case {
        gui::EditBox::Mode mode;
        const char* typed;
        const char* kept;
    };
    // The filter looks at single characters, not at the number they form. Integer32 loses the a
    // and the point of "1a2.3-" but keeps the minus at the end, giving "123-". Double also keeps
    // the point, and drops both a and e.
    const Case cases[] = {
        {gui::EditBox::Integer32, "1a2.3-", "123-"},
        {gui::EditBox::Double, "1a2.3-e", "12.3-"},
        {gui::EditBox::Text, "1a.", "1a."},
    };
    for (const Case& c : cases) {
        // Empties what the previous row left behind, so the result holds this row's characters
        // alone.
        box->clear();
        box->setMode(c.mode);
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(box->text(), c.kept) << c.typed;
    }
}

TEST_F(EditBoxFixture, PastedTextMustHoldOnlyTheBoxsCharacters) {
    struct Case {
        gui::EditBox::Mode mode;
        const char* pasted;
        const char* kept;
    };
    // Unlike typing, a paste is taken whole or not at all: "12ab" leaves an Integer32 box empty
    // instead of leaving "12". The e of "3e5" is refused in a Double box just as it is when typed.
    const Case cases[] = {
        {gui::EditBox::Integer32, "12ab", ""}, {gui::EditBox::Integer32, "-120", "-120"},
        {gui::EditBox::Integer32, "1.5", ""},  {gui::EditBox::Double, "30.5", "30.5"},
        {gui::EditBox::Double, "3e5", ""},     {gui::EditBox::Text, "12ab", "12ab"},
    };
    for (const Case& c : cases) {
        box->setMode(c.mode);
        box->SetTextFromCode("");
        // paste() reads the application's clipboard, so each row has to fill it first.
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        box->paste();
        EXPECT_EQ(box->text(), c.kept) << c.pasted;
    }
    // What the program writes is taken as it is.
    box->setMode(gui::EditBox::Integer32);
    box->SetTextFromCode("12.9");
    EXPECT_EQ(box->text(), "12.9");
}

TEST_F(EditBoxFixture, EnterGoesThroughTheCharacterHandler) {
    std::vector<int> chars;
    // Return arrives as character 13. The handler answers 0 for it, the same result that drops an
    // ordinary character.
    box->SetCharHandler([&](int ch) {
        chars.push_back(ch);
        return ch == 13 ? 0 : ch;
    });
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(chars, std::vector<int>{13});
}

TEST_F(EditBoxFixture, FocusLossNormalisesNumbers) {
    struct Case {
        gui::EditBox::Mode mode;
        const char* text;
        const char* normal;
    };
    // The leading part that reads as a number is kept: "1-2" becomes 1 and "12.9" is cut to 12,
    // not rounded. Zero and a lone minus become empty text, values beyond 32 bits stop at the
    // nearest limit, and a Text box keeps its leading zeros.
    const Case cases[] = {
        {gui::EditBox::Integer32, "0012", "12"},
        {gui::EditBox::Integer32, "0", ""},
        {gui::EditBox::Integer32, "-", ""},
        {gui::EditBox::Integer32, "12.9", "12"},
        {gui::EditBox::Integer32, "99999999999", "2147483647"},
        {gui::EditBox::Integer32, "-99999999999", "-2147483648"},
        {gui::EditBox::Double, "30.50", "30.5"},
        {gui::EditBox::Double, "0.0", ""},
        {gui::EditBox::Double, "1-2", "1"},
        {gui::EditBox::Text, "0012", "0012"},
    };
    for (const Case& c : cases) {
        box->setMode(c.mode);
        box->SetTextFromCode(c.text);
        // The previous row left the focus in the other box. Without taking it back, the move below
        // would be no focus loss and the text would stay as written.
        box->setFocus();
        QApplication::processEvents();
        other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(box->text(), c.normal) << c.text;
    }
}

TEST_F(EditBoxFixture, ConversionsSaturate) {
    box->SetTextFromCode("99999999999");
    EXPECT_EQ(box->IntValue(), 2147483647);
    box->SetTextFromCode("-1e300");
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not give an int constant.
    EXPECT_EQ(box->IntValue(), -2147483647 - 1);
    // 1e400 lies above the largest double, about 1.8e308, and is read as infinity.
    box->SetTextFromCode("1e400");
    EXPECT_TRUE(std::isinf(box->DoubleValue()));
}

TEST_F(EditBoxFixture, SpinArrowsOnlyReport) {
    box->setMode(gui::EditBox::Integer32);
    box->setSpinArrows(true);
    box->SetTextFromCode("160");
    // The write above has raised a change. Starting again from zero lets the last check prove that
    // spinning raises none.
    changes = 0;
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Down);
    auto buttons = window.findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (QToolButton* b : buttons) {
        EXPECT_TRUE(b->isVisible());
        // Both sides are in window pixels, since box is a direct child of the window.
        EXPECT_GE(b->mapTo(&window, QPoint(0, 0)).x(), box->geometry().right());  // beside the box
        b->click();
    }
    EXPECT_EQ(spins.size(), 4u);
    EXPECT_EQ(spins[0], 1);
    EXPECT_EQ(spins[1], -1);
    // findChildren promises nothing here about which arrow comes first, so only the sum of one
    // step up and one step down is checked.
    EXPECT_EQ(spins[2] + spins[3], 0);
    EXPECT_EQ(box->text(), "160");
    EXPECT_EQ(changes, 0);
}

TEST_F(EditBoxFixture, WithoutSpinArrowsUpKeyDoesNotSpin) {
    // Arrows are off until setSpinArrows(true). The spin handler is installed by SetUp, so an
    // empty list means the key was not reported.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_TRUE(spins.empty());
}

TEST_F(EditBoxFixture, FocusHandlerRunsOnFocus) {
    // SetUp has already focused box. The focus must leave it first, or the later setFocus would
    // change nothing and the handler would not run.
    other->setFocus();
    QApplication::processEvents();
    int focus = 0;
    box->SetFocusHandler([&] { ++focus; });
    box->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(focus, 1);
}

}  // namespace
