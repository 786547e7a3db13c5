// The scanner listener as Qt delivers keys: to the window first, then to the focused widget.
#include "gui/portal/ScanWedgeListener.h"

#include <functional>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/ManualOneShotScheduler.h"

namespace postwick::gui::portal {
namespace {

using namespace std::chrono_literals;

// Where a click puts an editor's cursor at `position` in the text it shows now, and the widget
// that takes the click.
std::pair<QWidget*, QPoint> clickPlace(QWidget* editor, int position)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        QTextCursor cursor(plain->document());
        cursor.setPosition(position);
        return {plain->viewport(), plain->cursorRect(cursor).center()};
    }
    auto* line = qobject_cast<QLineEdit*>(editor);
    // The middle of the stretch of the field that puts the cursor there.
    const int y = line->height() / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < line->width(); ++x) {
        if (line->cursorPositionAt(QPoint(x, y)) == position) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    EXPECT_GE(first, 0) << "no place in the field puts the cursor at " << position;
    return {line, QPoint((first + last) / 2, y)};
}

void setTextOf(QWidget* editor, const QString& text)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        plain->setPlainText(text);
        return;
    }
    qobject_cast<QLineEdit*>(editor)->setText(text);
}

QString textOf(QWidget* editor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        return plain->toPlainText();
    }
    return qobject_cast<QLineEdit*>(editor)->text();
}

QString selectedTextOf(QWidget* editor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        return plain->textCursor().selectedText();
    }
    return qobject_cast<QLineEdit*>(editor)->selectedText();
}

int cursorOf(QWidget* editor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        return plain->textCursor().position();
    }
    return qobject_cast<QLineEdit*>(editor)->cursorPosition();
}

class ScanWedgeListenerTest : public ::testing::Test {
protected:
    ScanWedgeListenerTest()
    {
        listener.onScan = [this](const std::string& text) { scans.push_back(text); };
        listener.onNoise = [this](const std::string& text) { noise.push_back(text); };
        listener.start();
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        password = new QLineEdit;
        password->setEchoMode(QLineEdit::Password);
        layout->addWidget(field);
        layout->addWidget(password);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Every key at once after the one before, as a scanner types; then Return.
    void burst(const std::string& text)
    {
        clock.advance(2s);
        for (const char c : text) {
            QTest::keyClick(window.windowHandle(), c);
        }
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    }

    platform::FakeClock clock{platform::TimePoint{} + 1000h};
    platform::ManualOneShotScheduler scheduler;
    platform::ManualExecutor executor;
    ScanWedgeListener listener{"nv.example", clock, scheduler, executor};
    std::vector<std::string> scans;
    std::vector<std::string> noise;
    QWidget window;
    QLineEdit* field = nullptr;
    QLineEdit* password = nullptr;
};

TEST_F(ScanWedgeListenerTest, Scan_FieldFocused_TakenBackThroughTheEditingPath)
{
    field->setFocus();
    field->setText(QStringLiteral("before "));
    int changes = 0;
    QObject::connect(field, &QLineEdit::textChanged, [&] { ++changes; });
    burst("https://nv.example/i12345");
    EXPECT_EQ(scans, std::vector<std::string>{"https://nv.example/i12345"});
    EXPECT_EQ(field->text(), QStringLiteral("before "));
    // In went the first character, out it went again.
    EXPECT_EQ(changes, 2);
}

TEST_F(ScanWedgeListenerTest, PasswordField_KeysNeverWeighed)
{
    password->setFocus();
    burst("https://nv.example/i12345");
    EXPECT_TRUE(scans.empty());
    EXPECT_EQ(password->text(), QStringLiteral("https://nv.example/i12345"));
}

TEST_F(ScanWedgeListenerTest, AutoRepeatAndPopups_PassUntouched)
{
    field->setFocus();
    clock.advance(2s);
    QTest::keyClick(window.windowHandle(), 'a');
    // A held key repeats fast; the repeats are no burst.
    for (int i = 0; i < 12; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
        QCoreApplication::sendEvent(window.windowHandle(), &repeat);
    }
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("aaaaaaaaaaaaa"));
    EXPECT_TRUE(noise.empty());

    // Keys for an open menu never reach the listener.
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    menu.popup(window.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    burst("ABCDEFGHIJKL");
    EXPECT_TRUE(noise.empty());
    menu.close();
}

TEST_F(ScanWedgeListenerTest, TextEditors_RecognisedBehindTheirWidgets)
{
    QSpinBox spin;
    QDateEdit date;
    QComboBox editable;
    editable.setEditable(true);
    QComboBox fixed;
    QPlainTextEdit plain;
    QTextEdit rich;
    EXPECT_NE(QtFocusedEditor::editorOf(&spin), nullptr);
    EXPECT_NE(QtFocusedEditor::editorOf(&date), nullptr);
    EXPECT_EQ(QtFocusedEditor::editorOf(&editable), editable.lineEdit());
    EXPECT_EQ(QtFocusedEditor::editorOf(&fixed), nullptr);
    EXPECT_EQ(QtFocusedEditor::editorOf(&plain), &plain);
    EXPECT_EQ(QtFocusedEditor::editorOf(&rich), &rich);
    EXPECT_EQ(QtFocusedEditor::editorOf(&window), nullptr);
}

TEST_F(ScanWedgeListenerTest, FastHandTyping_HeldKeysArriveWhole)
{
    field->setFocus();
    clock.advance(2s);
    for (const char c : std::string("hello")) {
        QTest::keyClick(window.windowHandle(), c);
    }
    EXPECT_EQ(field->text(), QStringLiteral("h"));
    // Backspace is no collected key: the held keys go first, then it.
    QTest::keyClick(window.windowHandle(), Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("hell"));
    // Gone when their editor is.
    clock.advance(2s);
    for (const char c : std::string("xyz")) {
        QTest::keyClick(window.windowHandle(), c);
    }
    field->setReadOnly(true);
    scheduler.advance(1s);
    executor.runAll();
    EXPECT_EQ(field->text(), QStringLiteral("hellx"));
}

// Whatever acts on the field right after fast typing sees every key typed: the held keys
// reach it before the click, the focus change or the shortcut.
TEST_F(ScanWedgeListenerTest, FastHandTyping_ClickFocusChangeOrShortcut_ActsOnTheWholeText)
{
    // Takes no focus: the press alone must give the keys back.
    auto* button = new QPushButton(QStringLiteral("Act"));
    button->setFocusPolicy(Qt::NoFocus);
    window.layout()->addWidget(button);
    QString seen;
    // Goes first, and the connections with it: the window outlives this case.
    const QObject scope;
    QObject::connect(button, &QPushButton::pressed, &scope, [&] { seen = field->text(); });
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &window);
    QObject::connect(&shortcut, &QShortcut::activated, &scope, [&] { seen = field->text(); });
    // A field commits its value as the focus leaves it.
    QObject::connect(field, &QLineEdit::editingFinished, &scope, [&] { seen = field->text(); });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        const char* name;
        std::function<void()> act;
    };
    for (const Case& c :
         {Case{"press on a button",
               [&] {
                   QTest::mousePress(window.windowHandle(), Qt::LeftButton, {},
                                     button->mapTo(&window, button->rect().center()));
                   QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {},
                                       button->mapTo(&window, button->rect().center()));
               }},
          Case{"focus moved", [&] { password->setFocus(Qt::TabFocusReason); }},
          Case{"shortcut", [&] { QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier); }}}) {
        SCOPED_TRACE(c.name);
        field->clear();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        seen.clear();
        clock.advance(2s);
        for (const char key : std::string("9x6x3")) {
            QTest::keyClick(window.windowHandle(), key);
            clock.advance(20ms);
        }
        ASSERT_EQ(field->text(), QStringLiteral("9"));
        c.act();
        EXPECT_EQ(seen, QStringLiteral("9x6x3"));
        EXPECT_EQ(field->text(), QStringLiteral("9x6x3"));
        EXPECT_TRUE(scans.empty());
    }
    // A scan typed into the field after all that is still taken as one.
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    burst("https://nv.example/i12345");
    EXPECT_EQ(scans, std::vector<std::string>{"https://nv.example/i12345"});
    EXPECT_EQ(field->text(), QStringLiteral("9x6x3"));
}

// A click in the middle of a scan gives the keys held so far to the field clicked from: once
// the burst proves a scan, they go back out of it, wherever the click took the focus, and the
// scan is taken whole. The field clicked into keeps its text, though it ends as the scan begins.
TEST_F(ScanWedgeListenerTest, ClickInTheMiddleOfAScan_TheScanStaysWholeAndNoFieldKeepsAPiece)
{
    auto* other = new QLineEdit;
    window.layout()->addWidget(other);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string link = "https://nv.example/i12345";
    struct Case {
        const char* name;
        QLineEdit* clicked;
    };
    for (const Case& c : {Case{"click into another field", other}, Case{"click into the same field", field}}) {
        SCOPED_TRACE(c.name);
        scans.clear();
        field->setText(QStringLiteral("before "));
        other->setText(QStringLiteral("Ann Smith"));
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        clock.advance(2s);
        const std::size_t clickAt = std::string("https://nv.ex").size();
        for (std::size_t i = 0; i < link.size(); ++i) {
            if (i == clickAt) {
                QTest::mouseClick(c.clicked, Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([&] { return c.clicked->hasFocus(); }));
            }
            QTest::keyClick(window.windowHandle(), link[i]);
        }
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        EXPECT_EQ(scans, std::vector<std::string>{link});
        EXPECT_EQ(field->text(), QStringLiteral("before "));
        EXPECT_EQ(other->text(), QStringLiteral("Ann Smith"));
    }
}

// A click into the field being scanned into, anywhere, in the middle of a scan: the keys held
// so far reach the field, the next key lands at the click, and the scan still takes back every
// character it typed and nothing the clerk did.
TEST_F(ScanWedgeListenerTest, ClickInTheScannedField_AnywhereInIt_TheFieldKeepsOnlyTheClerksText)
{
    window.resize(480, window.height());
    auto* notes = new QPlainTextEdit;
    window.layout()->addWidget(notes);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::string link = "https://nv.example/i12345";
    const std::string beforeClick = "https://nv.ex";
    struct Case {
        const char* name;
        std::string clerks;
        int clickAt;
    };
    const Case cases[] = {
        {"empty field, click at the start of the scan", "", 0},
        {"empty field, click in the middle of the scan", "", 6},
        {"empty field, click at the end of the scan", "", 13},
        {"after the clerk's text, click at its start", "Coins", 0},
        {"after the clerk's text, click at the start of the scan", "Coins", 5},
        {"after the clerk's text, click in the middle of the scan", "Coins", 11},
        {"after the clerk's text, click at the end of the scan", "Coins", 18},
    };
    for (QWidget* editor : {static_cast<QWidget*>(field), static_cast<QWidget*>(notes)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(editor->metaObject()->className()) + ": " + c.name);
            scans.clear();
            // The clerk aims at the text the field will show when the click lands: the held
            // keys reach it first.
            setTextOf(editor, QString::fromStdString(c.clerks + beforeClick));
            const auto [target, point] = clickPlace(editor, c.clickAt);
            setTextOf(editor, QString());
            editor->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
            // The clerk's own words, typed by hand well before the scan.
            clock.advance(2s);
            for (const char key : c.clerks) {
                QTest::keyClick(window.windowHandle(), key);
                clock.advance(200ms);
            }
            clock.advance(1500ms);
            for (const char key : beforeClick) {
                QTest::keyClick(window.windowHandle(), key);
            }
            // A click takes a moment: the next scanner key is no fast one.
            clock.advance(100ms);
            QTest::mouseClick(target, Qt::LeftButton, {}, point);
            ASSERT_EQ(cursorOf(editor), c.clickAt);
            for (const char key : link.substr(beforeClick.size())) {
                QTest::keyClick(window.windowHandle(), key);
            }
            QTest::keyClick(window.windowHandle(), Qt::Key_Return);
            EXPECT_EQ(scans, std::vector<std::string>{link});
            EXPECT_EQ(textOf(editor), QString::fromStdString(c.clerks));
        }
    }
}

// Tab into a field selects its text, and a scanner's first key types over the selection: once
// the burst proves a scan, the field holds the clerk's text again, whatever letter the
// selection begins with and however much of the text it held. A drag in the middle of the scan
// may select the scan's own keys as well, and its next key types over them: what comes back is
// the clerk's text alone.
TEST_F(ScanWedgeListenerTest, ScanOverASelection_TheFieldHoldsTheClerksTextAgain)
{
    auto* name = new QLineEdit;
    auto* notes = new QPlainTextEdit;
    window.layout()->addWidget(name);
    window.layout()->addWidget(notes);
    QWidget::setTabOrder(password, name);
    QWidget::setTabOrder(name, notes);
    // Widgets added to a shown window show a turn later; Tab passes over hidden ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->isVisible() && notes->isVisible(); }));
    const std::string link = "https://nv.example/i12345";
    const std::string upperLink = "HTTPS://NV.EXAMPLE/I12345";
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // A drag after the scan's first `afterKeys` keys, between two places of the text the editor
    // shows by then.
    struct Drag {
        std::size_t afterKeys;
        QString shown;
        int from;
        int to;
        QString selects;
    };
    struct Case {
        const char* name;
        QWidget* editor;
        QWidget* tabbedFrom;
        QString clerks;
        // Keys the clerk presses after the Tab, before the scan.
        std::vector<Key> keys;
        std::string scanned;
        QString selected;
        std::optional<Drag> drag;
    };
    const Key selectAll{Qt::Key_A, Qt::ControlModifier};
    const Key shiftLeft{Qt::Key_Left, Qt::ShiftModifier};
    const Key end{Qt::Key_End, Qt::NoModifier};
    const Case cases[] = {
        {"the whole name", name, password, "Ann Smith", {}, link, "Ann Smith", {}},
        {"a name beginning with the scan's first letter", name, password, "hello", {}, link, "hello", {}},
        {"a name beginning with it in capitals, scanned in capitals",
         name,
         password,
         "HELLO",
         {},
         upperLink,
         "HELLO",
         {}},
        {"the end of the name, chosen with Shift",
         name,
         password,
         "Ann Smith",
         {end, shiftLeft, shiftLeft, shiftLeft, shiftLeft, shiftLeft},
         link,
         "Smith",
         {}},
        {"every line of the notes", notes, name, "Coins\nGold", {selectAll}, link, "Coins\u2029Gold", {}},
        {"a drag over the name and the scan's first keys",
         name,
         password,
         "x",
         {end},
         link,
         "",
         Drag{2, "xht", 0, 3, "xht"}},
        {"a drag over the scan's keys that typed over the name",
         name,
         password,
         "Ann Smith",
         {},
         link,
         "Ann Smith",
         Drag{2, "ht", 0, 2, "ht"}},
        {"a drag from inside the name into the scan's keys",
         name,
         password,
         "Ann",
         {end},
         link,
         "",
         Drag{2, "Annht", 1, 4, "nnh"}},
        {"a drag over the notes' last line and the scan's keys",
         notes,
         name,
         "Coins\nGold",
         {{Qt::Key_End, Qt::ControlModifier}},
         link,
         "",
         Drag{2, "Coins\nGoldht", 6, 12, "Goldht"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scans.clear();
        // The clerk aims the drag at what the editor will show when it begins.
        QPoint dragFrom;
        QPoint dragTo;
        if (c.drag) {
            setTextOf(c.editor, c.drag->shown);
            const auto [target, from] = clickPlace(c.editor, c.drag->from);
            dragFrom = target->mapTo(&window, from);
            dragTo = target->mapTo(&window, clickPlace(c.editor, c.drag->to).second);
        }
        setTextOf(c.editor, c.clerks);
        c.tabbedFrom->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.tabbedFrom->hasFocus(); }));
        clock.advance(2s);
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        ASSERT_TRUE(c.editor->hasFocus());
        for (const Key& key : c.keys) {
            clock.advance(200ms);
            QTest::keyClick(window.windowHandle(), key.key, key.modifiers);
        }
        ASSERT_EQ(selectedTextOf(c.editor), c.selected);
        if (!c.drag) {
            burst(c.scanned);
        }
        else {
            clock.advance(2s);
            for (const char key : c.scanned.substr(0, c.drag->afterKeys)) {
                QTest::keyClick(window.windowHandle(), key);
            }
            QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, dragFrom);
            QTest::mouseMove(window.windowHandle(), dragTo);
            QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, dragTo);
            ASSERT_EQ(textOf(c.editor), c.drag->shown);
            ASSERT_EQ(selectedTextOf(c.editor), c.drag->selects);
            // A drag takes a moment: the scanner's next key is no fast one, and types over it.
            clock.advance(300ms);
            for (const char key : c.scanned.substr(c.drag->afterKeys)) {
                QTest::keyClick(window.windowHandle(), key);
            }
            QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        }
        EXPECT_EQ(scans, std::vector<std::string>{c.scanned});
        EXPECT_EQ(textOf(c.editor), c.clerks);
    }
}

} // namespace
} // namespace postwick::gui::portal
