#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace postwick::sandbox {

// Command-line switches of the sandbox: --name=value pairs, for every stand-in to read.
struct Options {
    std::string host = "127.0.0.1";
    std::map<std::string, std::string> values;
    [[nodiscard]] std::string get(const std::string& name, const std::string& fallback = {}) const
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// A stand-in starts its own server thread on a free loopback port and returns the port.
using StartService = std::function<int(const Options&)>;

struct ServiceRegistration {
    ServiceRegistration(std::string name, StartService start);
};

struct RegisteredService {
    std::string name;
    StartService start;
};
std::vector<RegisteredService>& registeredServices();

} // namespace postwick::sandbox
