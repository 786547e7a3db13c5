#include "core/portal/TextEdit.h"

#include <algorithm>

namespace postwick::portal {
namespace {

bool continuesCodePoint(std::string_view text, std::size_t at)
{
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U;
}

std::size_t commonPrefix(std::string_view a, std::string_view b, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    while (n > 0 && (continuesCodePoint(a, n) || continuesCodePoint(b, n))) {
        --n;
    }
    return n;
}

std::size_t commonSuffix(std::string_view a, std::string_view b, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n]) {
        ++n;
    }
    while (n > 0 && (continuesCodePoint(a, a.size() - n) || continuesCodePoint(b, b.size() - n))) {
        --n;
    }
    return n;
}

} // namespace

TextEdit TextEdit::between(std::string_view before, std::string_view after, std::size_t cursor, Selection selection)
{
    // A selection typed over (or deleted) leaves the text around it as it was and the cursor at
    // the end of what took its place.
    const auto [selected, selectedEnd] = selection;
    if (selected < selectedEnd && selectedEnd <= before.size()) {
        const std::size_t tail = before.size() - selectedEnd;
        if (after.size() >= selected + tail && cursor == after.size() - tail &&
            after.substr(0, selected) == before.substr(0, selected) &&
            after.substr(after.size() - tail) == before.substr(selectedEnd)) {
            return {selected, std::string(before.substr(selected, selectedEnd - selected)),
                    std::string(after.substr(selected, cursor - selected))};
        }
    }
    // What follows the cursor in `after` stood unchanged at the end of `before`: the change ends
    // at the cursor.
    std::size_t kept = commonSuffix(before, after, std::min(before.size(), after.size()));
    if (cursor <= after.size() && after.size() - cursor <= before.size() &&
        before.substr(before.size() - (after.size() - cursor)) == after.substr(cursor)) {
        kept = after.size() - cursor;
    }
    const std::size_t start = commonPrefix(before, after, std::min(before.size(), after.size()) - kept);
    return {start, std::string(before.substr(start, before.size() - kept - start)),
            std::string(after.substr(start, after.size() - kept - start))};
}

} // namespace postwick::portal
