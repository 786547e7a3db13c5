#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace postwick::test {

// This test program started again to run one of its own cases in a process of its own (and a
// process group of its own: a kill takes what it started along), with variables added to its
// environment. The child writes lines to the parent through reportLine (a descriptor of its
// own, so the test's own output stays where it goes). The child is killed and reaped when the
// object goes.
class ChildTestProcess final {
public:
    // `variables` are "NAME=value" texts that replace the parent's of the same name.
    ChildTestProcess(const std::string& testName, const std::vector<std::string>& variables);
    ~ChildTestProcess();
    ChildTestProcess(const ChildTestProcess&) = delete;
    ChildTestProcess& operator=(const ChildTestProcess&) = delete;

    [[nodiscard]] pid_t pid() const noexcept { return m_pid; }
    // The next line the child reported; nothing when it ended first or the limit passed.
    [[nodiscard]] std::optional<std::string> readLine(std::chrono::milliseconds limit);
    // Whether the child is still running (not yet ended).
    [[nodiscard]] bool running() const;
    // Waits for the child's end: its wait status (waitpid's), or nothing when the limit passed.
    [[nodiscard]] std::optional<int> waitForExit(std::chrono::milliseconds limit);

    // In the child: whether this process is such a child (the report descriptor is given).
    [[nodiscard]] static bool isChild();
    // In the child: writes one line to the parent.
    static void reportLine(const std::string& line);

private:
    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_reports = -1;
    std::string m_buffered;
};

} // namespace postwick::test
