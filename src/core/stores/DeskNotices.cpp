#include "core/stores/DeskNotices.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

namespace postwick::stores {

namespace {

std::vector<DeskNotice> decode(const std::string& content)
{
    const nlohmann::json top = nlohmann::json::parse(content);
    std::vector<DeskNotice> notices;
    for (const nlohmann::json& item : top.at("notices")) {
        notices.push_back(DeskNotice{
            .key = item.at("key").get<std::string>(),
            .text = item.at("text").get<std::string>(),
            .ok = item.at("ok").get<bool>(),
        });
    }
    return notices;
}

} // namespace

DeskNotices::DeskNotices(std::filesystem::path file)
    : m_file(std::move(file))
{
    const auto content = m_file.read();
    if (!content) {
        return;
    }
    try {
        m_notices = decode(*content);
    }
    catch (const std::exception&) {
        // Not a board this program wrote: kept aside rather than overwritten by the next word.
        m_notices.clear();
        m_file.setAside();
    }
}

bool DeskNotices::say(DeskNotice notice)
{
    const auto same = std::find_if(m_notices.begin(), m_notices.end(),
                                   [&notice](const DeskNotice& kept) { return kept.key == notice.key; });
    if (same != m_notices.end()) {
        if (*same == notice) {
            return true;
        }
        *same = std::move(notice);
    }
    else {
        m_notices.push_back(std::move(notice));
    }
    const bool written = persist();
    m_observers.notify();
    return written;
}

bool DeskNotices::close(const std::string& key)
{
    return closeWhere([&key](const DeskNotice& kept) { return kept.key == key; });
}

bool DeskNotices::close(const DeskNotice& shown)
{
    return closeWhere([&shown](const DeskNotice& kept) { return kept == shown; });
}

bool DeskNotices::closeWhere(const std::function<bool(const DeskNotice&)>& which)
{
    if (std::erase_if(m_notices, which) == 0) {
        return false;
    }
    (void)persist();
    m_observers.notify();
    return true;
}

bool DeskNotices::persist()
{
    nlohmann::json list = nlohmann::json::array();
    for (const DeskNotice& notice : m_notices) {
        list.push_back({{"key", notice.key}, {"text", notice.text}, {"ok", notice.ok}});
    }
    // Bytes that are not UTF-8 (a carrier's words) are written as U+FFFD rather than lost.
    return m_file.write(
        nlohmann::json{{"notices", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

ChangeNotifier::ObserverId DeskNotices::addObserver(ChangeNotifier::Observer observer)
{
    return m_observers.add(std::move(observer));
}

void DeskNotices::removeObserver(ChangeNotifier::ObserverId id)
{
    m_observers.remove(id);
}

} // namespace postwick::stores
