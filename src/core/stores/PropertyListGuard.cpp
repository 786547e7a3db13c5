/*
 * Judges, before any parse, whether a property list stays within node, text and depth limits once
 * expanded. Bytes that start with the binary magic go to BinaryWalk. It reads the trailer and then
 * walks the object graph depth first from the root, memoising each object's node count, text bytes
 * and height, so a shared object is walked once yet charged at every reference to it. Any other
 * bytes go to XmlWalk, one forward scan that skips declarations, comments and the DOCTYPE, pairs
 * opening and closing tags, counts value elements and tracks open arrays and dictionaries. Each
 * walk stops at the first limit crossed and returns that verdict.
 */
#include "core/stores/PropertyListGuard.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace postwick::stores {

namespace {

using Verdict = PropertyListGuard::Verdict;
using Limits = PropertyListGuard::Limits;

constexpr std::string_view kBinaryMagic = "bplist00";

// The trailer is the last 32 bytes: the offset size at byte 6, the reference size at byte 7, then
// the object count, the root index and the offset table's start as 8-byte big-endian numbers.
constexpr std::size_t kTrailerSize = 32;

// Big-endian unsigned number of `width` bytes; as libplist reads it, only the last eight
// bytes of a wider one count.
std::uint64_t readBigEndian(std::string_view bytes, std::uint64_t at, std::uint64_t width)
{
    // For a 16-byte width at offset 100, reading moves to 108 and takes 8 bytes, so the high eight
    // bytes are ignored.
    if (width > 8) {
        at += width - 8;
        width = 8;
    }
    std::uint64_t value = 0;
    // A width of 0 gives 0; a width of 2 over the bytes 0x01 0x02 gives 258.
    for (std::uint64_t i = 0; i < width; ++i) {
        value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Follows the object table from the root the way libplist's binary reader does, visiting each
// object once and adding up what every reference to it costs. Anything libplist would refuse
// part-way (after expanding what came before) is refused here as a whole.
class BinaryWalk final {
public:
    BinaryWalk(std::string_view bytes, const Limits& limits)
        : m_bytes(bytes)
        , m_limits(limits)
    {
    }

    Verdict run()
    {
        const std::uint64_t size = m_bytes.size();
        // Fewer bytes than the magic plus the trailer cannot hold a single object.
        if (size < kBinaryMagic.size() + kTrailerSize) {
            return Verdict::Unreadable;
        }
        const std::uint64_t trailer = size - kTrailerSize;
        m_offsetSize = static_cast<unsigned char>(m_bytes[trailer + 6]);
        m_refSize = static_cast<unsigned char>(m_bytes[trailer + 7]);
        m_objectCount = readBigEndian(m_bytes, trailer + 8, 8);
        const std::uint64_t root = readBigEndian(m_bytes, trailer + 16, 8);
        m_table = readBigEndian(m_bytes, trailer + 24, 8);
        // Checked before any table read: the sizes and the count are non-zero, the root is one of
        // the objects, the table lies after the magic and before the trailer, and objectCount
        // offsets of offsetSize bytes fit in it. For example, a 100-byte file has its trailer at
        // 68, so a table at 60 with offsetSize 2 has room for at most 4 objects.
        if (m_objectCount == 0 || m_offsetSize == 0 || m_refSize == 0 || root >= m_objectCount ||
            m_table < kBinaryMagic.size() || m_table >= trailer || m_objectCount > (trailer - m_table) / m_offsetSize) {
            return Verdict::Unreadable;
        }
        // Every object of a list is a value of it at least once.
        if (m_objectCount > m_limits.maxNodes) {
            return Verdict::TooManyNodes;
        }
        // One slot per object, all starting Unvisited; the root is visited at depth 1.
        m_objects.assign(m_objectCount, Object{});
        return visit(root, 1);
    }

private:
    // Open marks an object on the current path from the root, and Done marks one whose totals
    // below are final.
    enum class State : std::uint8_t { Unvisited, Open, Done };
    struct Object {
        State state = State::Unvisited;
        std::uint32_t height = 0;
        std::uint64_t nodes = 0;
        std::uint64_t text = 0;
    };

    static constexpr unsigned kData = 0x40;
    static constexpr unsigned kAsciiString = 0x50;
    static constexpr unsigned kUtf16String = 0x60;
    static constexpr unsigned kArray = 0xA0;
    static constexpr unsigned kSet = 0xC0;
    static constexpr unsigned kDict = 0xD0;

    // The length an object's marker gives (when its low half is 0xF, an integer object after
    // it does), moving position past the integer; nothing when that runs past the table.
    [[nodiscard]] std::optional<std::uint64_t> length(unsigned char marker, std::uint64_t& position) const
    {
        // A low nibble below 15 is the count itself; for example, marker 0xA3 is an array of
        // three.
        const std::uint64_t count = marker & 0x0FU;
        if (count != 0x0F) {
            return count;
        }
        if (position >= m_table) {
            return std::nullopt;
        }
        const auto sizeMarker = static_cast<unsigned char>(m_bytes[position]);
        // The size marker must be an integer (high nibble 1), and its low nibble n gives 2^n
        // bytes; for example, 0x11 means a two-byte length, which must end before the offset
        // table.
        const std::uint64_t width = std::uint64_t{1} << (sizeMarker & 0x0FU);
        ++position;
        if ((sizeMarker & 0xF0U) != 0x10U || width > m_table - position) {
            return std::nullopt;
        }
        position += width;
        return readBigEndian(m_bytes, position - width, width);
    }

    // Recursion stops at maxDepth + 1 levels.
    Verdict visit(std::uint64_t index, std::size_t depth)
    {
        // The root is depth 1, so a value at depth maxDepth passes and one a level below it is
        // TooDeep.
        if (depth > m_limits.maxDepth) {
            return Verdict::TooDeep;
        }
        Object& object = m_objects[index];
        // An object met again while still open refers to one of its own ancestors, and is refused
        // as Unreadable.
        if (object.state == State::Open) {
            return Verdict::Unreadable;
        }
        if (object.state == State::Done) {
            // An object already measured is not walked again, but its height still counts from
            // where it is reached: height 3 met at depth 5 reaches level 7. The caller adds its
            // nodes and text.
            return depth + object.height - 1 > m_limits.maxDepth ? Verdict::TooDeep : Verdict::Fits;
        }
        object.state = State::Open;
        // The object's offset is read from slot index of the offset table, which run() checked
        // fits, and must land between the magic and the table.
        const std::uint64_t offset = readBigEndian(m_bytes, m_table + index * m_offsetSize, m_offsetSize);
        if (offset < kBinaryMagic.size() || offset >= m_table) {
            return Verdict::Unreadable;
        }
        const auto marker = static_cast<unsigned char>(m_bytes[offset]);
        const unsigned type = marker & 0xF0U;
        // Every object counts as one node of height 1. Objects other than data, strings and
        // containers add nothing more, and their bodies are not read.
        std::uint64_t nodes = 1;
        std::uint64_t text = 0;
        std::uint32_t height = 1;
        std::uint64_t position = offset + 1;
        if (type == kData || type == kAsciiString || type == kUtf16String) {
            const auto count = length(marker, position);
            if (!count) {
                return Verdict::Unreadable;
            }
            // libplist turns each UTF-16 unit into up to three bytes of UTF-8.
            const std::uint64_t bytesPerUnit = type == kUtf16String ? 3 : 1;
            // The check divides instead of multiplying, so a huge count cannot overflow. With
            // maxTextBytes 30, a UTF-16 string may have at most 10 units.
            if (*count > m_limits.maxTextBytes / bytesPerUnit) {
                return Verdict::TooMuchText;
            }
            text = *count * bytesPerUnit;
        }
        else if (type == kArray || type == kSet || type == kDict) {
            const auto found = length(marker, position);
            if (!found) {
                return Verdict::Unreadable;
            }
            const std::uint64_t count = *found;
            // The number of whole references that fit between here and the offset table.
            const std::uint64_t room = (m_table - position) / m_refSize;
            // A dictionary lists count keys and then count values, so it has 2*count references.
            // When count alone exceeds room, room+1 is used, which fails the check below without
            // computing a 2*count that could overflow.
            const std::uint64_t references = type == kDict ? (count > room ? room + 1 : count * 2) : count;
            if (references > room) {
                return Verdict::Unreadable;
            }
            for (std::uint64_t i = 0; i < references; ++i) {
                const std::uint64_t child = readBigEndian(m_bytes, position + i * m_refSize, m_refSize);
                if (child >= m_objectCount) {
                    return Verdict::Unreadable;
                }
                // The first child that does not fit ends the whole walk with its verdict; an early
                // return leaves objects Open, but the walk is then over.
                if (const Verdict verdict = visit(child, depth + 1); verdict != Verdict::Fits) {
                    return verdict;
                }
                // A child's totals are added at each reference to it, so a string shared by 1000
                // entries adds its bytes 1000 times, as the expansion would.
                nodes += m_objects[child].nodes;
                if (nodes > m_limits.maxNodes) {
                    return Verdict::TooManyNodes;
                }
                text += m_objects[child].text;
                if (text > m_limits.maxTextBytes) {
                    return Verdict::TooMuchText;
                }
                // A container is one taller than its tallest child; an empty one keeps height 1.
                height = std::max(height, m_objects[child].height + 1);
            }
        }
        // Totals are stored only once every child has fit, so a later reference can reuse them
        // through the Done branch above.
        object.state = State::Done;
        object.nodes = nodes;
        object.text = text;
        object.height = height;
        return Verdict::Fits;
    }

    std::string_view m_bytes;
    Limits m_limits;
    std::uint64_t m_offsetSize = 0;
    std::uint64_t m_refSize = 0;
    std::uint64_t m_objectCount = 0;
    std::uint64_t m_table = 0;
    std::vector<Object> m_objects;
};

// Reads the elements of an XML property list with the same rules libplist's reader uses to
// skip what is not an element (declarations, comments, the DOCTYPE, quoted attribute values,
// text and CDATA inside values). A construct outside those rules is refused rather than guessed.
class XmlWalk final {
public:
    XmlWalk(std::string_view bytes, const Limits& limits)
        : m_text(bytes)
        , m_limits(limits)
    {
    }

    Verdict run()
    {
        consume("\xEF\xBB\xBF");
        // Each pass skips blanks and handles one construct that must start with '<'; text outside
        // a value is refused.
        for (;;) {
            skipBlanks();
            if (atEnd()) {
                // The input may end only after every opened tag has been closed.
                return m_open.empty() ? Verdict::Fits : Verdict::Unreadable;
            }
            if (!consume("<")) {
                return Verdict::Unreadable;
            }
            Verdict verdict = Verdict::Fits;
            if (consume("?")) {
                // A processing instruction may hide "?>" inside quotes, so quoted parts are
                // skipped; a comment ends at the first "-->".
                verdict = skipPast("?>", true);
            }
            else if (consume("!--")) {
                verdict = skipPast("-->", false);
            }
            else if (consume("!DOCTYPE")) {
                verdict = skipDoctype();
            }
            else if (lookingAt("!")) {
                // Any other "<!" construct, such as CDATA outside a value, is refused.
                return Verdict::Unreadable;
            }
            else {
                verdict = element();
            }
            if (verdict != Verdict::Fits) {
                return verdict;
            }
        }
    }

private:
    [[nodiscard]] bool atEnd() const { return m_pos >= m_text.size(); }
    [[nodiscard]] bool lookingAt(std::string_view what) const { return m_text.substr(m_pos).starts_with(what); }
    bool consume(std::string_view what)
    {
        if (!lookingAt(what)) {
            return false;
        }
        m_pos += what.size();
        return true;
    }
    void skipBlanks()
    {
        while (!atEnd() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n')) {
            ++m_pos;
        }
    }
    // Past the closing quote of a quoted part that starts at m_pos.
    Verdict skipQuoted()
    {
        // Finds the next '"' after the opening one at m_pos; no escape inside is considered.
        const std::size_t close = m_text.find('"', m_pos + 1);
        if (close == std::string_view::npos) {
            return Verdict::Unreadable;
        }
        m_pos = close + 1;
        return Verdict::Fits;
    }
    Verdict skipPast(std::string_view end, bool quotesHide)
    {
        while (!atEnd()) {
            if (consume(end)) {
                return Verdict::Fits;
            }
            if (quotesHide && m_text[m_pos] == '"') {
                if (skipQuoted() != Verdict::Fits) {
                    return Verdict::Unreadable;
                }
                continue;
            }
            ++m_pos;
        }
        return Verdict::Unreadable;
    }
    Verdict skipDoctype()
    {
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c == '"') {
                if (skipQuoted() != Verdict::Fits) {
                    return Verdict::Unreadable;
                }
            }
            else if (c == '[') {
                // An internal subset in brackets runs to the first "]>" outside quotes.
                return skipPast("]>", true);
            }
            else if (c == '>') {
                ++m_pos;
                return Verdict::Fits;
            }
            else {
                ++m_pos;
            }
        }
        return Verdict::Unreadable;
    }

    // One tag after its "<".
    Verdict element()
    {
        const bool closing = consume("/");
        const std::size_t nameStart = m_pos;
        // The name ends at a blank, '/', '<' or '>'; for example, "<dict/>" gives "dict".
        while (!atEnd() && std::string_view(" \t\r\n/<>").find(m_text[m_pos]) == std::string_view::npos) {
            ++m_pos;
        }
        const std::string name(m_text.substr(nameStart, m_pos - nameStart));
        // Attributes are passed over up to '>', and quoted values hide any '>' or '<' in them.
        while (!atEnd() && m_text[m_pos] != '>') {
            if (m_text[m_pos] == '<') {
                return Verdict::Unreadable;
            }
            if (m_text[m_pos] == '"') {
                if (skipQuoted() != Verdict::Fits) {
                    return Verdict::Unreadable;
                }
                continue;
            }
            ++m_pos;
        }
        if (atEnd()) {
            return Verdict::Unreadable;
        }
        // A '/' just before '>' makes the tag self-closing, as in <true/> or <array/>.
        const bool empty = m_text[m_pos - 1] == '/';
        ++m_pos;
        if (closing) {
            // A closing tag must match the innermost open one, so <dict></array> is refused.
            if (m_open.empty() || m_open.back() != name) {
                return Verdict::Unreadable;
            }
            m_open.pop_back();
            // The plist wrapper never raised the depth, so closing it leaves the depth alone.
            if (name != "plist") {
                --m_depth;
            }
            return Verdict::Fits;
        }
        static constexpr std::array<std::string_view, 3> containers{"plist", "array", "dict"};
        static constexpr std::array<std::string_view, 8> values{"key",  "string", "integer", "real",
                                                                "date", "data",   "true",    "false"};
        const bool container = std::find(containers.begin(), containers.end(), name) != containers.end();
        // Only the three container names and the eight value names are accepted; any other element
        // is refused.
        if (!container && std::find(values.begin(), values.end(), name) == values.end()) {
            return Verdict::Unreadable;
        }
        // The <plist> wrapper holds the values; it is none of them.
        if (name == "plist") {
            if (!empty) {
                m_open.push_back(name);
            }
            return Verdict::Fits;
        }
        // Every value element counts one node, including each key and each self-closing one.
        if (++m_nodes > m_limits.maxNodes) {
            return Verdict::TooManyNodes;
        }
        if (empty) {
            return Verdict::Fits;
        }
        // A non-empty element would sit one level below the open containers. With maxDepth 2 and
        // two arrays open, m_depth + 1 is 3, and the element is refused.
        if (m_depth + 1 > m_limits.maxDepth) {
            return Verdict::TooDeep;
        }
        if (container) {
            m_open.push_back(name);
            ++m_depth;
            return Verdict::Fits;
        }
        // A scalar value is read through to its closing tag here, not left to the main loop.
        return valueText(name);
    }

    // The text of a value up to its closing tag, with comments and CDATA in it. Its length
    // stands for the text libplist keeps (entities and base64 only get shorter).
    Verdict valueText(const std::string& name)
    {
        const std::size_t start = m_pos;
        for (;;) {
            // Inside a value only '<' can start something that matters; the text between is
            // counted but not examined.
            const std::size_t open = m_text.find('<', m_pos);
            if (open == std::string_view::npos) {
                return Verdict::Unreadable;
            }
            m_pos = open + 1;
            if (consume("!--")) {
                if (skipPast("-->", false) != Verdict::Fits) {
                    return Verdict::Unreadable;
                }
            }
            else if (consume("![CDATA[")) {
                if (skipPast("]]>", false) != Verdict::Fits) {
                    return Verdict::Unreadable;
                }
            }
            else if (consume("/")) {
                // The closing tag must name this value, with blanks allowed before '>'; any other
                // tag inside a value is refused.
                if (!consume(name)) {
                    return Verdict::Unreadable;
                }
                skipBlanks();
                if (!consume(">")) {
                    return Verdict::Unreadable;
                }
                // The count runs from the value's start to the '<' of its closing tag, comments
                // and CDATA markers included. For example, <string>abc</string> adds 3, summed
                // over the whole document.
                m_textBytes += open - start;
                return m_textBytes > m_limits.maxTextBytes ? Verdict::TooMuchText : Verdict::Fits;
            }
            else {
                return Verdict::Unreadable;
            }
        }
    }

    std::string_view m_text;
    Limits m_limits;
    std::size_t m_pos = 0;
    std::uint64_t m_nodes = 0;
    std::uint64_t m_textBytes = 0;
    std::size_t m_depth = 0; // open arrays and dictionaries
    std::vector<std::string> m_open;
};

} // namespace

PropertyListGuard::Verdict PropertyListGuard::check(std::string_view bytes, const Limits& limits)
{
    // Only a leading binary magic selects the binary walk; all other bytes, including empty input,
    // are read as XML.
    if (bytes.starts_with(kBinaryMagic)) {
        return BinaryWalk(bytes, limits).run();
    }
    return XmlWalk(bytes, limits).run();
}

} // namespace postwick::stores
