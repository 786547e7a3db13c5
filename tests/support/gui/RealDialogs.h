#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include "support/gui/EventWaits.h"

namespace postwick::test {

// What the person at a real dialog does once it shows.
enum class DialogAnswer { Accept, Cancel, CloseItsWindow };

[[nodiscard]] inline std::string describe(DialogAnswer answer)
{
    switch (answer) {
    case DialogAnswer::Accept:
        return "accepted";
    case DialogAnswer::Cancel:
        return "cancelled";
    case DialogAnswer::CloseItsWindow:
        return "its window closed";
    }
    return "?";
}

// The visible dialog of type T, once one shows; nullptr when none does. A dialog may come after
// a worker's or the spooler's answer: the wait is an event's (test::waitForEvent).
template <typename T>
[[nodiscard]] T* waitForVisible()
{
    T* found = nullptr;
    (void)waitForEvent([&found] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<T*>(widget); dialog != nullptr && dialog->isVisible()) {
                found = dialog;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Starts the task with a window of its own as the dialog's parent, answers the dialog of type
// T it opens (prepare runs first on an accepted one), and waits for the task to end. False
// when no dialog showed or the task did not end; otherwise the task's result is in *result.
template <typename T, typename Result>
[[nodiscard]] bool answerDialog(const std::function<QCoro::Task<Result>(QWidget* parent)>& start, DialogAnswer answer,
                                Result* result, const std::function<void(T&)>& prepare = {})
{
    auto window = std::make_unique<QWidget>();
    window->show();
    QCoro::Task<Result> task = start(window.get());
    T* dialog = waitForVisible<T>();
    if (dialog == nullptr) {
        return false;
    }
    switch (answer) {
    case DialogAnswer::Accept:
        if (prepare) {
            prepare(*dialog);
        }
        // Through QDialog: some dialogs keep their own override protected.
        static_cast<QDialog*>(dialog)->accept();
        break;
    case DialogAnswer::Cancel:
        dialog->reject();
        break;
    case DialogAnswer::CloseItsWindow:
        window.reset();
        break;
    }
    if (!waitForEvent([&task] { return task.isReady(); })) {
        return false;
    }
    *result = QCoro::waitFor(std::move(task));
    return true;
}

} // namespace postwick::test
