#include "core/portal/ScanEcho.h"

#include <algorithm>
#include <utility>

namespace postwick::portal {

void ScanEcho::expect(const std::shared_ptr<TextEditor>& editor, const std::string& characters, std::size_t offset)
{
    if (editor) {
        m_expected.push_back({&watch(editor), characters, offset});
    }
}

void ScanEcho::stopExpecting()
{
    m_expected.clear();
}

void ScanEcho::forgetBefore(std::size_t offset)
{
    m_forgottenBefore = offset;
    for (const auto& watched : m_watched) {
        std::erase_if(watched->landings, [&](const Landing& landing) { return landing.offset < offset; });
    }
}

void ScanEcho::takeBack()
{
    std::vector<std::unique_ptr<Watched>> watched = std::move(m_watched);
    clear();
    // Our own removals are no change to follow.
    for (const auto& entry : watched) {
        entry->subscription.reset();
    }
    for (const auto& entry : watched) {
        // Only what still reads as the key goes, whatever happened to the editor meanwhile.
        const std::string text = entry->editor->text();
        std::vector<Landing>& landings = entry->landings;
        std::erase_if(landings, [&](const Landing& landing) {
            return landing.begin + landing.characters.size() > text.size() ||
                   text.compare(landing.begin, landing.characters.size(), landing.characters) != 0;
        });
        // A mark of replaced text comes before a key at the same place.
        std::stable_sort(landings.begin(), landings.end(), [](const Landing& a, const Landing& b) {
            return a.begin < b.begin || (a.begin == b.begin && a.characters.empty() && !b.characters.empty());
        });
        // Keys side by side go in one change, the last first so that the places before stay put.
        struct Range {
            std::size_t begin;
            std::size_t end;
            std::string replaced;
        };
        std::vector<Range> ranges;
        for (const Landing& landing : landings) {
            const std::size_t end = landing.begin + landing.characters.size();
            if (!ranges.empty() && ranges.back().end == landing.begin) {
                ranges.back().end = end;
                ranges.back().replaced += landing.replaced;
            }
            else {
                ranges.push_back({landing.begin, end, landing.replaced});
            }
        }
        for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
            if (range->end > range->begin || !range->replaced.empty()) {
                entry->editor->replace(range->begin, range->end, range->replaced);
            }
        }
    }
}

void ScanEcho::clear()
{
    m_expected.clear();
    m_watched.clear();
    m_forgottenBefore = 0;
}

ScanEcho::Watched& ScanEcho::watch(const std::shared_ptr<TextEditor>& editor)
{
    for (const auto& watched : m_watched) {
        if (watched->editor == editor || watched->editor->sameAs(*editor)) {
            return *watched;
        }
    }
    auto watched = std::make_unique<Watched>();
    watched->editor = editor;
    Watched* entry = watched.get();
    watched->subscription = editor->watch([this, entry](const TextEdit& edit) { onEdit(*entry, edit); });
    m_watched.push_back(std::move(watched));
    return *entry;
}

void ScanEcho::onEdit(Watched& watched, const TextEdit& edit)
{
    if (!edit.changes()) {
        return;
    }
    // The first key on its way here that types what the change added is that key; keys for this
    // editor before it never arrived.
    const auto arrived = std::find_if(m_expected.begin(), m_expected.end(), [&](const Expected& expected) {
        return expected.watched == &watched && expected.characters == edit.added;
    });
    const bool keyOfTheBurst = arrived != m_expected.end() && arrived->offset >= m_forgottenBefore;

    const std::size_t removedEnd = edit.position + edit.removed.size();
    // What a key of the burst typed over of earlier keys: their characters, which are no text of
    // the clerk's, and the text they had replaced, which is.
    std::vector<Overrun> overrun;
    std::vector<Landing> landings;
    for (Landing& landing : watched.landings) {
        const std::size_t end = landing.begin + landing.characters.size();
        if (end <= edit.position) {
            landings.push_back(std::move(landing));
        }
        else if (landing.begin >= removedEnd) {
            landing.begin = landing.begin - edit.removed.size() + edit.added.size();
            landings.push_back(std::move(landing));
        }
        else {
            // What the change removed of the key is gone; what it left either side stays the key's.
            // The text the key replaced stays where the key began, whatever took its first characters.
            if (keyOfTheBurst) {
                overrun.push_back({std::max(landing.begin, edit.position), std::min(end, removedEnd),
                                   landing.begin >= edit.position ? landing.replaced : std::string()});
            }
            if (landing.begin < edit.position) {
                landings.push_back({landing.begin, landing.characters.substr(0, edit.position - landing.begin),
                                    landing.offset, std::move(landing.replaced)});
            }
            else if (!keyOfTheBurst && !landing.replaced.empty()) {
                landings.push_back({edit.position, {}, landing.offset, std::move(landing.replaced)});
            }
            if (end > removedEnd) {
                landings.push_back({edit.position + edit.added.size(),
                                    landing.characters.substr(removedEnd - landing.begin),
                                    landing.offset,
                                    {}});
            }
        }
    }

    if (arrived != m_expected.end()) {
        if (keyOfTheBurst) {
            landings.push_back({edit.position, edit.added, arrived->offset, clerksText(edit, std::move(overrun))});
        }
        const auto next = std::remove_if(m_expected.begin(), std::next(arrived),
                                         [&](const Expected& expected) { return expected.watched == &watched; });
        m_expected.erase(next, std::next(arrived));
    }
    watched.landings = std::move(landings);
}

std::string ScanEcho::clerksText(const TextEdit& edit, std::vector<Overrun> overrun)
{
    // Text a key replaced goes before that key's characters, and a mark of replaced text before
    // a key at the same place, as takeBack() puts them.
    std::stable_sort(overrun.begin(), overrun.end(), [](const Overrun& a, const Overrun& b) {
        return a.begin < b.begin || (a.begin == b.begin && a.end == a.begin && b.end != b.begin);
    });
    std::string text;
    std::size_t at = edit.position;
    for (const Overrun& key : overrun) {
        if (key.begin > at) {
            text += edit.removed.substr(at - edit.position, key.begin - at);
        }
        text += key.replaced;
        at = std::max(at, key.end);
    }
    return text + edit.removed.substr(at - edit.position);
}

} // namespace postwick::portal
