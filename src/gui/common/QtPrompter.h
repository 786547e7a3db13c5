#pragma once

#include <deque>
#include <functional>

#include <QObject>
#include <QPointer>

#include "core/platform/Prompter.h"

class QMessageBox;

namespace postwick::gui {

// Modal alerts as QMessageBoxes, one at a time: an alert asked for while another is open
// waits its turn. Buttons keep their order (left to right, the first is the default); Escape
// or closing the alert presses the first. Titles and messages
// are shown as plain text. show() may be called from any thread; alerts and their `done`
// run on the main thread.
class QtPrompter final : public QObject, public platform::Prompter {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtPrompter)

public:
    explicit QtPrompter(QObject* parent = nullptr);
    ~QtPrompter() override;

    void show(const platform::Alert& alert, std::function<void(int button)> done = {}) override;

private:
    struct Pending {
        platform::Alert alert;
        std::function<void(int)> done;
    };

    void enqueue(Pending pending);
    void showNext();

    std::deque<Pending> m_queue;
    QPointer<QMessageBox> m_open;
};

} // namespace postwick::gui
