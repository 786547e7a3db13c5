#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace postwick::test {

// A postwick-sandbox of the test's own: started with --exit-on-eof, its "<service> <port>"
// lines read up to "ready", stopped by its process id when the object goes. Each test
// process gets its own stand-ins, so parallel tests never share switches.
class SandboxProcess final {
public:
    explicit SandboxProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments = {});
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    // The port of a stand-in; throws std::runtime_error when the sandbox did not start it.
    [[nodiscard]] int port(const std::string& service) const;
    // "http://127.0.0.1:<port>"
    [[nodiscard]] std::string origin(const std::string& service) const;

private:
    void stop();

    pid_t m_pid = -1;
    int m_stdin = -1;
    std::map<std::string, int> m_ports;
};

} // namespace postwick::test
