/*
 * Tests that the coroutine wrapper turns a prompter's alert into an awaited button index, once
 * with real Qt message boxes worked by hand and once with a recording prompter that answers at
 * once.
 */
#include "gui/common/AsyncPrompter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "gui/common/QtPrompter.h"
#include "support/RecordingPrompter.h"

namespace postwick::gui {
namespace {

using platform::Alert;
using platform::AlertStyle;

// The first visible message box among the top-level widgets, or null when none is open.
QMessageBox* openBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Asks for the alert and waits for the answer while `act` works the open box.
int answer(platform::Prompter& prompter, const std::function<void(QMessageBox*)>& act)
{
    std::optional<int> pressed;
    const AsyncPrompter asking(prompter);
    const Alert alert{AlertStyle::Warning, "Print?", "", {"No", "Yes", "Later"}};
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    auto ask = [&]() -> QCoro::Task<> { pressed = co_await asking.ask(alert); };
    (void)ask();
    // Gives -1 when no box opens or no answer comes within the default wait.
    if (!QTest::qWaitFor([] { return openBox() != nullptr; })) {
        return -1;
    }
    act(openBox());
    return QTest::qWaitFor([&] { return pressed.has_value(); }) ? *pressed : -1;
}

TEST(AsyncPrompterTest, Ask_QtAlertOfSeveralButtons_PressedIndexEscapeAndCloseGiveFirst)
{
    QtPrompter prompter;
    // Button 1 gives index 1, while Escape and closing the box both give 0, the first button.
    EXPECT_EQ(answer(prompter, [](QMessageBox* box) { box->buttons().at(1)->click(); }), 1);
    EXPECT_EQ(answer(prompter, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }), 0);
    EXPECT_EQ(answer(prompter, [](QMessageBox* box) { box->close(); }), 0);
}

TEST(AsyncPrompterTest, Ask_PrompterAnsweringAtOnce_ResumesWithItsAnswer)
{
    test::RecordingPrompter prompter;
    prompter.answerWith(2);
    const Alert alert{AlertStyle::Critical, "Check", "", {"A", "B", "C"}};
    // waitFor runs the task to completion; the recording prompter keeps the alert it was given.
    const int pressed = QCoro::waitFor(AsyncPrompter(prompter).ask(alert));
    EXPECT_EQ(pressed, 2);
    ASSERT_EQ(prompter.alerts().size(), 1u);
    EXPECT_EQ(prompter.alerts().front().title, "Check");
}

} // namespace
} // namespace postwick::gui
