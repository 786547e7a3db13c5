// postwick-sandbox: local stand-ins on 127.0.0.1 for tests and scripts/run.
// Prints one line "<service> <port>" for each stand-in, then "ready", and serves
// until it is stopped (SIGTERM/SIGINT) or its standard input closes with --exit-on-eof.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <httplib.h>
#include <unistd.h>

#include "Sandbox.h"

namespace postwick::sandbox {

std::vector<RegisteredService>& registeredServices()
{
    static std::vector<RegisteredService> services;
    return services;
}

ServiceRegistration::ServiceRegistration(std::string name, StartService start)
{
    registeredServices().push_back({std::move(name), std::move(start)});
}

} // namespace postwick::sandbox

namespace {

postwick::sandbox::Options parseOptions(int argc, char** argv)
{
    postwick::sandbox::Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            continue;
        }
        auto eq = arg.find('=');
        if (eq == std::string::npos) {
            options.values[arg.substr(2)] = "1";
        }
        else {
            options.values[arg.substr(2, eq - 2)] = arg.substr(eq + 1);
        }
    }
    if (auto host = options.values.find("host"); host != options.values.end()) {
        options.host = host->second;
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace postwick::sandbox;
    const Options options = parseOptions(argc, argv);
    // Block the stop signals before any server thread starts, so only sigwait() sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    httplib::Server health;
    health.Get("/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    const int healthPort = health.bind_to_any_port(options.host);
    if (healthPort <= 0) {
        std::cerr << "postwick-sandbox: cannot bind " << options.host << '\n';
        return 1;
    }
    std::thread healthThread([&] { health.listen_after_bind(); });
    std::cout << "sandbox " << healthPort << std::endl;

    for (const auto& service : registeredServices()) {
        const int port = service.start(options);
        if (port <= 0) {
            std::cerr << "postwick-sandbox: cannot start " << service.name << '\n';
            // Not a return: the running health server thread would end the process in std::terminate.
            std::_Exit(1);
        }
        std::cout << service.name << ' ' << port << std::endl;
    }
    std::cout << "ready" << std::endl;

    if (options.values.count("exit-on-eof") != 0) {
        // The parent holds our standard input; when it goes away, so do we.
        std::thread([] {
            char c;
            while (::read(STDIN_FILENO, &c, 1) > 0) {
            }
            std::_Exit(0);
        }).detach();
    }
    int received = 0;
    sigwait(&signals, &received);
    std::_Exit(0);
}
