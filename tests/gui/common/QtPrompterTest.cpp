/*
 * Checks QtPrompter, which shows each platform::Alert as a modal QMessageBox and calls back with
 * the index of the pressed button. Alerts shown together appear one at a time: the second box
 * opens only after the first is answered. Boxes are found among the visible top-level widgets. The
 * tests check button order and default, the icon, text shown as plain text, and that an alert
 * requested from a worker thread is shown and answered on the main thread.
 */
#include "gui/common/QtPrompter.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>

namespace postwick::gui {
namespace {

using platform::Alert;
using platform::AlertStyle;

std::vector<QMessageBox*> openBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only message boxes that are visible count.
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

QMessageBox* waitForOneBox()
{
    // Gives nullptr if exactly one box does not appear within qWaitFor's time.
    if (!QTest::qWaitFor([] { return openBoxes().size() == 1; })) {
        return nullptr;
    }
    return openBoxes().front();
}

// The buttons as the user sees them, left to right.
std::vector<QString> buttonsLeftToRight(QMessageBox* box)
{
    auto buttons = box->buttons();
    // Sorting by each button's x offset inside the box gives the on-screen order, whatever order
    // buttons() lists them in.
    std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
    });
    std::vector<QString> texts;
    for (auto* button : buttons) {
        texts.push_back(button->text());
    }
    return texts;
}

QAbstractButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (auto* button : box->buttons()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

TEST(QtPrompterTest, Show_TwoAlerts_OneAtATimeInOrderWithPressedIndex)
{
    QtPrompter prompter;
    std::vector<std::pair<std::string, int>> answers;
    prompter.show({AlertStyle::Warning, "First", "", {"Print", "Skip", "Cancel"}},
                  [&](int button) { answers.emplace_back("first", button); });
    // An empty button list is expected to give a single OK button.
    prompter.show({AlertStyle::Critical, "Second", "", {}},
                  [&](int button) { answers.emplace_back("second", button); });

    QMessageBox* first = waitForOneBox();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "First");
    EXPECT_TRUE(first->isModal());
    EXPECT_EQ(buttonsLeftToRight(first), (std::vector<QString>{"Print", "Skip", "Cancel"}));
    // The first button listed becomes the default.
    EXPECT_EQ(first->defaultButton()->text(), "Print");
    // Skip is the second listed, so its index 1 is what the callback must receive.
    buttonNamed(first, "Skip")->click();

    // The first box has closed and the second has taken its place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openBoxes().size() == 1 && openBoxes().front()->text() == "Second"; }));
    QMessageBox* second = openBoxes().front();
    EXPECT_EQ(second->icon(), QMessageBox::Critical);
    EXPECT_EQ(buttonsLeftToRight(second), (std::vector<QString>{"OK"}));
    // Escape on a box whose only button is OK is expected to answer 0.
    QTest::keyClick(second, Qt::Key_Escape);

    ASSERT_TRUE(QTest::qWaitFor([] { return openBoxes().empty(); }));
    // Answers arrive in the order the alerts were shown, each with its pressed index.
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, int>>{{"first", 1}, {"second", 0}}));
}

TEST(QtPrompterTest, Show_MarkupInTexts_ShownAsPlainText)
{
    QtPrompter prompter;
    bool done = false;
    prompter.show({AlertStyle::Informational, "<b>Invoice</b>", "<a href=\"https://example.com\">notes</a>", {"OK"}},
                  [&](int) { done = true; });

    QMessageBox* box = waitForOneBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // "qt_msgbox_informativelabel" is the object name QMessageBox gives its informative-text
    // label.
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->text(), "<a href=\"https://example.com\">notes</a>");
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    box->defaultButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
}

TEST(QtPrompterTest, Show_FromWorkerThread_AlertAndAnswerOnMainThread)
{
    QtPrompter prompter;
    QThread* answeredOn = nullptr;
    // show is called on a plain std::thread and returns; the worker is joined before any box is on
    // screen.
    std::thread worker([&] {
        prompter.show({AlertStyle::Warning, "From a worker", "", {"OK"}},
                      [&](int) { answeredOn = QThread::currentThread(); });
    });
    worker.join();

    QMessageBox* box = waitForOneBox();
    ASSERT_NE(box, nullptr);
    box->defaultButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answeredOn != nullptr; }));
    // The callback must run on the application's main thread, not the worker's thread.
    EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
}

} // namespace
} // namespace postwick::gui
