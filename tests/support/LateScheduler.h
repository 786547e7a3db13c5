#pragma once

// A print scheduler that takes a job and answers late: a relay in front of the test run's
// cupsd that passes every request through and, once a request carries a given text, holds
// back the scheduler's answers on that connection for good.

#include <atomic>
#include <string>
#include <thread>

namespace postwick::test {

class LateScheduler final {
public:
    enum class Mode {
        // The whole job reaches the scheduler; only its answer is held back.
        AnswerLate,
        // The job's bytes stop where the text begins: the scheduler has a job it never gets
        // the rest of.
        StopHalfway,
    };

    // Relays to the scheduler CUPS_SERVER names (its socket); the text marks the job.
    LateScheduler(std::string marker, Mode mode);
    ~LateScheduler();
    LateScheduler(const LateScheduler&) = delete;
    LateScheduler& operator=(const LateScheduler&) = delete;

    // "127.0.0.1:<port>", for CUPS_SERVER.
    [[nodiscard]] std::string address() const;
    // Whether a request carried the marker.
    [[nodiscard]] bool sawMarker() const noexcept { return m_sawMarker; }
    // Whether the job is where the mode leaves it: whole at the scheduler, whose answer came and
    // went no further (AnswerLate), or begun there with the rest never to come (StopHalfway).
    [[nodiscard]] bool holdsTheJob() const noexcept { return m_holdsTheJob; }

private:
    void serve();

    std::string m_marker;
    Mode m_mode;
    std::string m_upstream;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    unsigned m_port = 0;
    std::atomic<bool> m_sawMarker{false};
    std::atomic<bool> m_holdsTheJob{false};
    std::thread m_thread;
};

} // namespace postwick::test
