// The update server stand-in ("updates", plain http on loopback): serves the files of a
// folder the test fills (--updates-root=DIR; a fresh temporary folder otherwise) under
// /files/<name>. Switches per request, in the query:
//   status=N [&body=TEXT]  answer N with that body (empty without it)
//   chunked=1              send the body chunked, without a Content-Length
//   throttle=MS            pause MS milliseconds after every 4 KiB
//   hold=N                 send the first N bytes, then wait for POST /__control/release (the k-th
//                          answer to reach its hold goes on at the k-th release, even one made earlier)
// /hop/<n>/<name> redirects n times (302, relative) before serving /files/<name>; each hop's
// answer carries "len" bytes of body (?len=K, default 0), so its Content-Length is K.
// /away?to=URL redirects to any address. GET /__control/requests lists every request
// ("METHOD /path?query"), oldest first.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "Sandbox.h"

namespace postwick::sandbox {
namespace {

struct UpdatesState {
    std::filesystem::path root;
    std::mutex mutex;
    std::condition_variable released;
    std::uint64_t releases = 0;
    std::uint64_t holdsReached = 0; // each held answer waits for the release of its own number
    std::vector<std::string> requests;
};

std::string describe(const httplib::Request& req)
{
    std::string query;
    for (const auto& [name, value] : req.params) {
        query += (query.empty() ? "?" : "&") + name + "=" + value;
    }
    return req.method + " " + req.path + query;
}

void serveFile(UpdatesState& state, const std::string& name, const httplib::Request& req, httplib::Response& res)
{
    if (req.has_param("status")) {
        res.status = std::stoi(req.get_param_value("status"));
        res.set_content(req.get_param_value("body"), "text/plain");
        return;
    }
    const std::filesystem::path file = state.root / name;
    if (name.empty() || name.find("..") != std::string::npos || !std::filesystem::is_regular_file(file)) {
        res.status = 404;
        res.set_content("Not Found", "text/plain");
        return;
    }
    std::ifstream in(file, std::ios::binary);
    auto bytes = std::make_shared<std::string>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int throttle = req.has_param("throttle") ? std::stoi(req.get_param_value("throttle")) : 0;
    const std::size_t hold = req.has_param("hold") ? std::stoull(req.get_param_value("hold")) : bytes->size();
    const bool chunked = req.get_param_value("chunked") == "1";
    if (req.method == "HEAD" && chunked) {
        res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
            sink.done();
            return true;
        });
        return;
    }
    if (req.method == "HEAD" || (throttle == 0 && hold >= bytes->size() && !chunked)) {
        res.set_content(*bytes, "application/octet-stream");
        return;
    }
    UpdatesState* shared = &state; // lives as long as the server
    auto ticket = std::make_shared<std::uint64_t>(0);
    // Writes the next piece from offset and moves offset past it.
    auto send = [shared, bytes, throttle, hold, ticket](std::size_t& offset, httplib::DataSink& sink) {
        if (offset >= hold) {
            std::unique_lock lock(shared->mutex);
            if (*ticket == 0) {
                *ticket = ++shared->holdsReached;
            }
            shared->released.wait(lock, [&] { return shared->releases >= *ticket; });
        }
        std::size_t size = std::min<std::size_t>(4096, bytes->size() - offset);
        if (offset < hold) {
            size = std::min(size, hold - offset);
        }
        if (!sink.write(bytes->data() + offset, size)) {
            return false;
        }
        offset += size;
        if (throttle > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(throttle));
        }
        return true;
    };
    if (chunked) {
        auto offset = std::make_shared<std::size_t>(0);
        res.set_chunked_content_provider("application/octet-stream",
                                         [send, offset, bytes](std::size_t, httplib::DataSink& sink) {
                                             if (*offset >= bytes->size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             return send(*offset, sink);
                                         });
        return;
    }
    res.set_content_provider(
        bytes->size(), "application/octet-stream",
        [send](std::size_t offset, std::size_t, httplib::DataSink& sink) { return send(offset, sink); });
}

int startUpdates(const Options& options)
{
    auto state = std::make_shared<UpdatesState>();
    state->root = options.get("updates-root");
    if (state->root.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "postwick-updates-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return -1;
        }
        state->root = pattern;
    }
    auto server = std::make_shared<httplib::Server>();
    // Noted as they arrive: a held answer is still seen.
    server->set_pre_routing_handler([state](const httplib::Request& req, httplib::Response&) {
        if (req.path.rfind("/__control/", 0) != 0) {
            const std::lock_guard lock(state->mutex);
            state->requests.push_back(describe(req));
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server->Get(R"(/files/(.+))", [state](const httplib::Request& req, httplib::Response& res) {
        serveFile(*state, req.matches[1], req, res);
    });
    server->Get(R"(/hop/(\d+)/(.+))", [state](const httplib::Request& req, httplib::Response& res) {
        const int left = std::stoi(req.matches[1]);
        const std::string name = req.matches[2];
        std::string query;
        for (const auto& [key, value] : req.params) {
            query += (query.empty() ? "?" : "&") + key + "=" + value;
        }
        res.status = 302;
        res.set_header("Location", (left > 1 ? "/hop/" + std::to_string(left - 1) + "/" : "/files/") + name + query);
        const std::size_t length = req.has_param("len") ? std::stoull(req.get_param_value("len")) : 0;
        res.set_content(std::string(length, 'r'), "text/plain");
    });
    server->Get("/away", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", req.get_param_value("to"));
    });
    server->Get("/__control/requests", [state](const httplib::Request&, httplib::Response& res) {
        const std::lock_guard lock(state->mutex);
        res.set_content(nlohmann::json(state->requests).dump(), "application/json");
    });
    server->Post("/__control/release", [state](const httplib::Request&, httplib::Response& res) {
        {
            const std::lock_guard lock(state->mutex);
            ++state->releases;
        }
        state->released.notify_all();
        res.set_content("{}", "application/json");
    });
    const int port = server->bind_to_any_port(options.host);
    if (port <= 0) {
        return -1;
    }
    std::thread([server] { server->listen_after_bind(); }).detach();
    return port;
}

const ServiceRegistration updatesRegistration("updates", startUpdates);

} // namespace
} // namespace postwick::sandbox
