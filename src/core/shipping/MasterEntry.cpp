#include "core/shipping/MasterEntry.h"

#include "core/text/Case.h"
#include "core/text/Characters.h"

namespace postwick::shipping {

namespace {

// Each word (delimited by white space or line breaks) with its first character upper-cased
// and the rest lower-cased.
std::string capitalized(const std::string& text)
{
    std::string out;
    bool wordStart = true;
    for (const auto& cluster : text::characters(text)) {
        const std::u32string codePoints = text::toUtf32(cluster);
        const char32_t first = codePoints.empty() ? U'\0' : codePoints.front();
        if (text::isWhitespace(first) || text::isLineBreak(first)) {
            out += cluster;
            wordStart = true;
            continue;
        }
        out += wordStart ? text::upper(cluster) : text::lower(cluster);
        wordStart = false;
    }
    return out;
}

} // namespace

std::string MasterEntry::statusDisplay() const
{
    const std::string upper = text::upper(status);
    if (upper == "SUCCESS") {
        return "Printed";
    }
    if (upper == "REFUNDED") {
        return "Refunded";
    }
    if (upper == "REFUNDPENDING") {
        return "Refund Pending";
    }
    if (upper == "QUEUED" || upper == "WAITING") {
        return "Processing";
    }
    return capitalized(status);
}

} // namespace postwick::shipping
