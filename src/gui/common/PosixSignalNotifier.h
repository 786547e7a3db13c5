#pragma once

#include <csignal>
#include <initializer_list>
#include <utility>
#include <vector>

#include <QObject>

class QSocketNotifier;

namespace postwick::gui {

// Turns POSIX signals (a session ending, Ctrl+C in a terminal) into a Qt signal on the main
// thread. The handler only writes the signal's number to a pipe that the event loop watches,
// which is all a signal handler may safely do; the rest runs as an ordinary event. One lives
// at a time in a process; the handlers it replaced come back when it goes.
class PosixSignalNotifier final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosixSignalNotifier)

public:
    // Throws SystemError when the pipe or a handler cannot be set up.
    explicit PosixSignalNotifier(std::initializer_list<int> numbers, QObject* parent = nullptr);
    ~PosixSignalNotifier() override;

Q_SIGNALS:
    void received(int number);

private:
    void readPending();
    void restore() noexcept;

    std::vector<std::pair<int, struct sigaction>> m_previous;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace postwick::gui
