/*
 * Keeps the desk's notices in memory and mirrors them to one JSON file. The constructor decodes
 * the file; a file that fails to decode is set aside and the board starts empty, and `m_unread`
 * records where that file now is. `say()` first runs `setApart()` so that clashing subjects switch
 * to their timed forms, then replaces the notice with the same key or appends a new one. The close
 * and row methods remove or rewrite notices and then call `changed()`, which rewrites the whole
 * list and notifies observers. A failed write only sets `m_unsaved`, which `saveUnsaved()` and the
 * destructor try again.
 */
#include "core/stores/DeskNotices.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

namespace postwick::stores {

namespace {

std::vector<DeskNotice> decode(const std::string& content)
{
    // `parse`, `at` and `get` throw on malformed text, on missing keys or on wrong types, and the
    // constructor's catch then drops the whole list, so no partly read board is kept.
    const nlohmann::json top = nlohmann::json::parse(content);
    std::vector<DeskNotice> notices;
    for (const nlohmann::json& item : top.at("notices")) {
        DeskNotice notice{
            .key = item.at("key").get<std::string>(),
            .text = item.at("text").get<std::string>(),
            .ok = item.at("ok").get<bool>(),
        };
        // Absent from the words of older versions.
        notice.subject = item.value("subject", std::string());
        notice.timedSubject = item.value("timedSubject", std::string());
        notice.row = item.value("row", std::string());
        // An absent key and a JSON null both decode as none, which matches `persist()` leaving the
        // key out when the value is unset.
        if (const auto printed = item.find("printedText"); printed != item.end() && !printed->is_null()) {
            notice.printedText = printed->get<std::string>();
        }
        if (const auto documents = item.find("documents"); documents != item.end() && !documents->is_null()) {
            notice.documents = DeskNotice::Documents{
                .label = documents->at("label").get<bool>(),
                .customs = documents->at("customs").get<bool>(),
                .labelLeftText = documents->at("labelLeftText").get<std::string>(),
                .customsLeftText = documents->at("customsLeftText").get<std::string>(),
            };
        }
        notices.push_back(std::move(notice));
    }
    return notices;
}

// The first mention of `from` in `text` reads `to`; a text that shows it already stays as it is.
void rename(std::string& text, const std::string& from, const std::string& to)
{
    // Only the first occurrence changes. For example, "Ann Lee needs a label" renamed from "Ann
    // Lee" to "Ann Lee 10:04" becomes "Ann Lee 10:04 needs a label"; a text that lacks `from` is
    // left alone.
    if (const auto at = text.find(from); at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
}

// Every text the word may come to say.
std::vector<std::string*> textsOf(DeskNotice& notice)
{
    // The pointers point into `notice` and stay valid only while that notice is neither moved nor
    // erased, so callers use them at once.
    std::vector<std::string*> texts{&notice.text};
    if (notice.printedText) {
        texts.push_back(&*notice.printedText);
    }
    if (notice.documents) {
        texts.push_back(&notice.documents->labelLeftText);
        texts.push_back(&notice.documents->customsLeftText);
    }
    return texts;
}

// One of the documents the word asks for was printed: it says what is left; false when nothing
// is, and the word goes.
bool takeOff(DeskNotice& notice, bool DeskNotice::Documents::*document)
{
    // Precondition: `notice.documents` is set; both callers check this before calling.
    DeskNotice::Documents& documents = *notice.documents;
    documents.*document = false;
    if (!documents.label && !documents.customs) {
        return false;
    }
    // If the label is still to print, the customs documents were the ones printed, so the text
    // becomes `labelLeftText`; otherwise it becomes `customsLeftText`.
    notice.text = documents.label ? documents.labelLeftText : documents.customsLeftText;
    return true;
}

} // namespace

DeskNotices::DeskNotices(std::filesystem::path file)
    : m_file(std::move(file))
{
    const auto content = m_file.read();
    if (content) {
        try {
            m_notices = decode(*content);
        }
        catch (const std::exception&) {
            // Not a board this program wrote: kept aside rather than overwritten by the next word.
            m_notices.clear();
            m_file.setAside();
        }
    }
    // A file that could not be read or decoded is said, with where it went.
    if (m_file.waitsToMoveAside()) {
        m_unread = Unread{m_file.path(), false};
    }
    else if (m_file.movedTo()) {
        m_unread = Unread{*m_file.movedTo(), true};
    }
}

DeskNotices::~DeskNotices()
{
    (void)saveUnsaved();
}

bool DeskNotices::saveUnsaved()
{
    // With nothing pending this returns true without touching the disk; otherwise it rewrites the
    // whole list.
    return !m_unsaved || persist();
}

std::string DeskNotices::unreadText(const Unread& unread)
{
    const std::string where = unread.movedAside ? "their file was moved aside to "
                                                : "their file could not be moved aside either, and stays at ";
    return "The desk's words about label purchases could not be read; " + where + unread.file.string() +
           ". Look in My Mailing Log for labels still to print or refund.";
}

void DeskNotices::setApart(DeskNotice& notice)
{
    // A notice with no subject, or with no distinct timed form, has nothing to switch to.
    if (notice.subject.empty() || notice.subject == notice.timedSubject) {
        return;
    }
    bool alike = false;
    for (DeskNotice& kept : m_notices) {
        // Only notices under other keys are compared, so an older word about the same purchase,
        // which this one replaces, never forces the timed form. Example: a kept notice and a new
        // one both named "Ann Lee (invoice 12345)" both end up showing their timed subjects.
        if (kept.key != notice.key && kept.subject == notice.subject) {
            alike = true;
            for (std::string* text : textsOf(kept)) {
                rename(*text, kept.subject, kept.timedSubject);
            }
        }
    }
    if (alike) {
        for (std::string* text : textsOf(notice)) {
            rename(*text, notice.subject, notice.timedSubject);
        }
    }
}

bool DeskNotices::say(DeskNotice notice)
{
    setApart(notice);
    // A match is replaced in place, so the line keeps the position where it was first said.
    const auto same = std::find_if(m_notices.begin(), m_notices.end(),
                                   [&notice](const DeskNotice& kept) { return kept.key == notice.key; });
    if (same != m_notices.end()) {
        // An identical word causes no rewrite and no notification, but a save still pending is
        // retried, so the result still tells whether the file is current.
        if (*same == notice) {
            return saveUnsaved();
        }
        *same = std::move(notice);
    }
    else {
        m_notices.push_back(std::move(notice));
    }
    const bool written = persist();
    // Observers are notified even when the write failed, because the notice still shows for this
    // run.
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
    // `erase_if` returns how many it removed; zero means no write and no notification.
    // `close(shown)` compares whole notices, so a notice replaced since it was shown no longer
    // matches.
    if (std::erase_if(m_notices, which) == 0) {
        return false;
    }
    changed();
    return true;
}

bool DeskNotices::rowPrinted(const std::string& transaction)
{
    return printed(transaction, [](DeskNotice& notice) {
        // A word that asks for a refund only, or for customs documents only, stays as it is.
        if (notice.printedText == notice.text || (notice.documents && !notice.documents->label)) {
            return Printed::NotAsked;
        }
        if (notice.documents) {
            return takeOff(notice, &DeskNotice::Documents::label) ? Printed::Changed : Printed::Ended;
        }
        if (notice.printedText) {
            notice.text = *notice.printedText;
            return Printed::Changed;
        }
        return Printed::Ended;
    });
}

bool DeskNotices::rowCustomsPrinted(const std::string& transaction)
{
    return printed(transaction, [](DeskNotice& notice) {
        if (!notice.documents || !notice.documents->customs) {
            return Printed::NotAsked;
        }
        return takeOff(notice, &DeskNotice::Documents::customs) ? Printed::Changed : Printed::Ended;
    });
}

bool DeskNotices::printed(const std::string& transaction, const std::function<Printed(DeskNotice&)>& change)
{
    // Notices with no row have an empty `row`, so an empty transaction would otherwise match every
    // one of them.
    if (transaction.empty()) {
        return false;
    }
    bool done = false;
    // The list is rebuilt in order rather than erased in place, so `change` can rewrite a notice
    // and decide whether it ends in a single pass; ended notices are not carried over.
    std::vector<DeskNotice> left;
    for (DeskNotice& notice : m_notices) {
        const Printed printed = notice.row == transaction ? change(notice) : Printed::NotAsked;
        // The flag becomes true for any matched notice that changed or ended.
        done = done || printed != Printed::NotAsked;
        if (printed != Printed::Ended) {
            left.push_back(std::move(notice));
        }
    }
    m_notices = std::move(left);
    if (done) {
        changed();
    }
    return done;
}

bool DeskNotices::rowRefunded(const std::string& transaction)
{
    if (transaction.empty() ||
        std::erase_if(m_notices, [&transaction](const DeskNotice& kept) { return kept.row == transaction; }) == 0) {
        return false;
    }
    changed();
    return true;
}

void DeskNotices::changed()
{
    (void)persist();
    m_observers.notify();
}

bool DeskNotices::persist()
{
    // The JSON takes the shape `decode` reads, with optional keys left out when empty or unset so
    // that they decode back to their defaults.
    nlohmann::json list = nlohmann::json::array();
    for (const DeskNotice& notice : m_notices) {
        nlohmann::json item{{"key", notice.key}, {"text", notice.text}, {"ok", notice.ok}};
        if (!notice.subject.empty()) {
            item["subject"] = notice.subject;
            item["timedSubject"] = notice.timedSubject;
        }
        if (!notice.row.empty()) {
            item["row"] = notice.row;
        }
        if (notice.printedText) {
            item["printedText"] = *notice.printedText;
        }
        if (notice.documents) {
            item["documents"] = {{"label", notice.documents->label},
                                 {"customs", notice.documents->customs},
                                 {"labelLeftText", notice.documents->labelLeftText},
                                 {"customsLeftText", notice.documents->customsLeftText}};
        }
        list.push_back(std::move(item));
    }
    // Bytes that are not UTF-8 (a carrier's words) are written as U+FFFD rather than lost.
    m_unsaved =
        !m_file.write(nlohmann::json{{"notices", list}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return !m_unsaved;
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
