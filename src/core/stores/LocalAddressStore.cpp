/*
 * Keeps postal contacts in a SQLite table in the data folder and hands results to callers through
 * the main queue. The constructor opens the database and creates the schema; on failure it logs,
 * keeps the message and holds no database, so reads return nothing and writes throw. Writes
 * (upsert, remove, merge) go straight to the database and then recount, which posts the new row
 * count to the main queue and notifies observers there. Merge splits one-line addresses into
 * street, city, state and ZIP and skips contacts matching stored ones. A plist address file is
 * read into contacts after its size and shape are checked.
 */
#include "core/stores/LocalAddressStore.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <plist/plist.h>
#include <unicode/uchar.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Executor.h"
#include "core/platform/SystemLog.h"
#include "core/shipping/StateAbbreviations.h"
#include "core/stores/PropertyListGuard.h"
#include "core/stores/Statement.h"
#include "core/stores/Transaction.h"
#include "core/text/Case.h"
#include "core/text/Characters.h"
#include "core/text/Trim.h"
#include "core/text/Uuid.h"

namespace postwick::stores {

namespace {

constexpr const char* kSqlErrorPrefix = "Postwick address SQL error: ";

// An address file far beyond any desk's address book is refused before it is parsed: the
// parser would take memory and time without bound (see PropertyListGuard). Half a million
// values (some 20,000 entries of a dozen keys) parse in well under a second; a binary file may
// expand to no more text than the largest XML file read holds.
constexpr std::uintmax_t kEndiciaMaxBytes = 32 * 1024 * 1024;
constexpr PropertyListGuard::Limits kEndiciaLimits{
    .maxNodes = 500'000, .maxTextBytes = kEndiciaMaxBytes, .maxDepth = 64};

// The name index uses NOCASE to match the ORDER BY name COLLATE NOCASE in rows(); IF NOT EXISTS
// makes running this on every open harmless.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS addresses ("
                                "uuid TEXT PRIMARY KEY, name TEXT, company TEXT, street1 TEXT, street2 TEXT, "
                                "city TEXT, state TEXT, zip TEXT, country TEXT, label TEXT, phone TEXT, email TEXT);"
                                "CREATE INDEX IF NOT EXISTS idx_addresses_name ON addresses(name COLLATE NOCASE);";

constexpr const char* kSelect = "SELECT uuid, name, company, street1, street2, city, state, zip, country, label, "
                                "phone, email FROM addresses";

// Inserts a new row or, when the uuid already exists, overwrites every other column with the new
// values, so one statement serves both creating and editing.
constexpr const char* kUpsert =
    "INSERT INTO addresses (uuid, name, company, street1, street2, city, state, zip, country, label, phone, email) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(uuid) DO UPDATE SET "
    "name = excluded.name, company = excluded.company, street1 = excluded.street1, street2 = excluded.street2, "
    "city = excluded.city, state = excluded.state, zip = excluded.zip, country = excluded.country, "
    "label = excluded.label, phone = excluded.phone, email = excluded.email";

// Only tells whether a key is stored; store() uses it to decide whether the id must be turned into
// canonical form.
constexpr const char* kKeyLookup = "SELECT 1 FROM addresses WHERE uuid = ?";

// Two contacts count as duplicates when name, first street line and ZIP match ignoring case; the
// separators keep the fields apart. Example: "Ann", "1 Main St", "02134" gives "ann|1 main
// st|02134".
std::string duplicateKey(const PostalContact& contact)
{
    return text::lower(contact.name + "|" + contact.street1 + "|" + contact.zip);
}

std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Pieces are trimmed and empty ones dropped: "1 Main St, , Boston" gives two pieces. When
        // no comma is left, find returns npos, comma - start wraps to a huge count, and substr
        // clamps it to the end of the text.
        std::string piece = text::trimmed(text.substr(start, comma - start), text::TrimSet::Whitespace);
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
        }
        if (comma == std::string::npos) {
            return pieces;
        }
        start = comma + 1;
    }
}

// Splits at white space, working on code points so that multi-byte white space also splits, and
// trims punctuation from each word's ends; a word made only of punctuation is dropped. Example:
// "Boston, MA." gives "Boston" and "MA".
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> result;
    std::u32string current;
    const auto finish = [&] {
        if (!current.empty()) {
            std::string word = text::trimmed(text::toUtf8(current), text::TrimSet::Punctuation);
            if (!word.empty()) {
                result.push_back(std::move(word));
            }
            current.clear();
        }
    };
    for (char32_t c : text::toUtf32(text)) {
        if (text::isWhitespace(c)) {
            finish();
        }
        else {
            current.push_back(c);
        }
    }
    finish();
    return result;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            result += separator;
        }
        result += parts[i];
    }
    return result;
}

// The state names keyed the way an address's words are looked up, without the punctuation
// at each word's ends: "u.s. virgin islands" as "u.s virgin islands".
const std::unordered_map<std::string, std::string>& stateCodesByWords()
{
    // Built once, on first use; C++ guarantees the static is initialised once even with concurrent
    // callers. When two names give the same words, emplace keeps the first.
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> byWords;
        for (const auto& [name, code] : shipping::stateAbbreviations()) {
            byWords.emplace(joined(words(name), " "), code);
        }
        return byWords;
    }();
    return table;
}

// Counts user-perceived characters rather than bytes, so an accented letter counts once; each must
// begin with an alphabetic code point. "MA" passes, "M1" and "MAS" fail.
bool isTwoLetters(const std::string& word)
{
    const auto clusters = text::characters(word);
    if (clusters.size() != 2) {
        return false;
    }
    for (const auto& cluster : clusters) {
        const std::u32string points = text::toUtf32(cluster);
        if (points.empty() || u_isalpha(static_cast<UChar32>(points.front())) == 0) {
            return false;
        }
    }
    return true;
}

// A missing key or a value that is not a string gives empty text, so an entry with unexpected
// types yields blank fields. The reported length is used, so an embedded NUL does not cut the text
// short.
std::string plistText(plist_t dictionary, const char* key)
{
    plist_t value = plist_dict_get_item(dictionary, key);
    if (value == nullptr || plist_get_node_type(value) != PLIST_STRING) {
        return {};
    }
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(value, &length);
    return text != nullptr ? std::string(text, length) : std::string{};
}

// Stands in for \s in the pattern: Unicode white space.
bool isRegexSpace(char32_t c)
{
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

// Uses the Unicode decimal-digit category, so digits of other scripts also pass. True for empty
// text, but callers always pass exactly four or five code points.
bool isDecimalDigits(std::u32string_view text)
{
    for (const char32_t c : text) {
        if (u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER) {
            return false;
        }
    }
    return true;
}

struct PlaceAndZip {
    std::string place;
    std::string zip;
};

// A place, optional white space and a ZIP code (five digits, optionally "-" and four more)
// ending the text: what ^(.*?)\s*(\d{5}(?:-\d{4})?)$ matches, taken off the end by hand
// so that long runs of blanks cost linear time.
std::optional<PlaceAndZip> splitPlaceAndZip(std::string_view tail)
{
    const std::u32string points = text::toUtf32(tail);
    std::u32string_view rest(points);
    // "$" also matches before one line break that ends the text.
    if (rest.ends_with(U"\r\n")) {
        rest.remove_suffix(2);
    }
    else if (!rest.empty() && text::isLineBreak(rest.back())) {
        rest.remove_suffix(1);
    }
    std::size_t zipLength = 0;
    // The longer ZIP+4 form is tried first. Example: "Boston MA 02134-1234" gives zip
    // "02134-1234"; in "Boston MA 1234-5678" the ten-character tail starts with a space and the
    // last five hold "-", so neither form matches.
    if (rest.size() >= 10 && rest[rest.size() - 5] == U'-' && isDecimalDigits(rest.substr(rest.size() - 10, 5)) &&
        isDecimalDigits(rest.substr(rest.size() - 4))) {
        zipLength = 10;
    }
    else if (rest.size() >= 5 && isDecimalDigits(rest.substr(rest.size() - 5))) {
        zipLength = 5;
    }
    else {
        return std::nullopt;
    }
    const std::u32string_view zip = rest.substr(rest.size() - zipLength);
    std::u32string_view place = rest.substr(0, rest.size() - zipLength);
    // The lazy .*? leaves the white space before the ZIP to \s*, so it is dropped from the place.
    while (!place.empty() && isRegexSpace(place.back())) {
        place.remove_suffix(1);
    }
    // "." never crosses a line break.
    for (const char32_t c : place) {
        if (text::isLineBreak(c)) {
            return std::nullopt;
        }
    }
    return PlaceAndZip{text::toUtf8(place), text::toUtf8(zip)};
}

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};

// The items of an array in order. libplist finds an item by its index by walking the array
// from its start, so the items are read once with an iterator instead.
std::vector<plist_t> arrayItems(plist_t array)
{
    plist_array_iter raw = nullptr;
    plist_array_new_iter(array, &raw);
    // A null iterator is treated as out of memory.
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    // Released with free once the items are read, whether the function returns or throws.
    const std::unique_ptr<void, decltype(&std::free)> iterator(raw, &std::free);
    std::vector<plist_t> items;
    items.reserve(plist_array_get_size(array));
    for (;;) {
        plist_t item = nullptr;
        // The array is done when no further item comes back.
        plist_array_next_item(array, raw, &item);
        if (item == nullptr) {
            return items;
        }
        items.push_back(item);
    }
}

} // namespace

LocalAddressStore::LocalAddressStore(const platform::AppPaths& paths, platform::Executor& mainQueue,
                                     platform::SystemLog& systemLog)
    : m_mainQueue(mainQueue)
    , m_systemLog(systemLog)
{
    // Declared outside the try so that the log line can name the path; if dataFile itself throws,
    // it is still empty.
    std::filesystem::path file;
    try {
        file = paths.dataFile("addresses.sqlite");
        m_db.emplace(file);
    }
    catch (const Error& error) {
        m_systemLog.write("Postwick: cannot open address store at " + file.string());
        m_openError = error.what();
        // Without a database the store stays usable: rows() returns nothing and writes throw from
        // database().
        return;
    }
    try {
        m_db->exec(kSchema);
    }
    catch (const DatabaseError& error) {
        m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
        m_openError = error.what();
        // A database whose table could not be created is dropped, so every later call takes the
        // same no-database path.
        m_db.reset();
        return;
    }
    // Publishes the starting count, which observers see only after the main queue runs the posted
    // work.
    recount();
}

LocalAddressStore::~LocalAddressStore() = default;

ChangeNotifier::ObserverId LocalAddressStore::addObserver(ChangeNotifier::Observer observer)
{
    return m_observers.add(std::move(observer));
}

void LocalAddressStore::removeObserver(ChangeNotifier::ObserverId id)
{
    m_observers.remove(id);
}

// Access is always granted; the answer still arrives later on the main queue, like the other
// asynchronous results, and not at all if the store is gone by then.
void LocalAddressStore::requestAccess(std::function<void(AccessOutcome granted)> done)
{
    m_mainQueue.post([alive = std::weak_ptr<int>(m_lifetime), done = std::move(done)] {
        if (!alive.expired()) {
            done(AccessOutcome(true));
        }
    });
}

void LocalAddressStore::allContacts(std::function<void(ContactsOutcome)> done)
{
    // The rows are read when the posted work runs, not at the call; the lambda holds a raw this,
    // and the expired check skips the work once the store has been destroyed.
    m_mainQueue.post([this, alive = std::weak_ptr<int>(m_lifetime), done = std::move(done)] {
        if (!alive.expired()) {
            done(ContactsOutcome(rows("")));
        }
    });
}

void LocalAddressStore::diagnostics(std::function<void(std::string report)> done)
{
    m_mainQueue.post([this, alive = std::weak_ptr<int>(m_lifetime), done = std::move(done)] {
        if (!alive.expired()) {
            // Counts by reading every row, so its cost grows with the address book.
            done(sourceName() + ": " + std::to_string(rows("").size()) + " addresses");
        }
    });
}

// The entry point for writes: a store that failed to open reports a DatabaseError here, while
// rows() returns an empty list instead.
Database& LocalAddressStore::database()
{
    if (!m_db) {
        throw DatabaseError("The address book could not be opened.");
    }
    return *m_db;
}

// An empty query lists every row; otherwise ?1 is bound once and used for all five columns, so
// "main" finds rows whose name, company, first street, city or ZIP contain it. % and _ in the
// query are passed through and act as LIKE wildcards.
std::vector<PostalContact> LocalAddressStore::rows(std::string_view query) const
{
    std::vector<PostalContact> result;
    if (!m_db) {
        return result;
    }
    std::string sql = kSelect;
    if (!query.empty()) {
        sql += " WHERE name LIKE ?1 OR company LIKE ?1 OR street1 LIKE ?1 OR city LIKE ?1 OR zip LIKE ?1";
    }
    sql += " ORDER BY name COLLATE NOCASE";
    auto statement = m_db->prepare(sql);
    if (!query.empty()) {
        std::string pattern = "%";
        pattern += query;
        pattern += '%';
        statement.bindText(1, pattern);
    }
    while (statement.step()) {
        result.push_back(PostalContact{
            // A row without a key cannot be addressed again; it is listed under a new id.
            .id = statement.isNull(0) ? text::newUuid() : statement.columnText(0),
            .name = statement.columnText(1),
            .company = statement.columnText(2),
            .street1 = statement.columnText(3),
            .street2 = statement.columnText(4),
            .city = statement.columnText(5),
            .state = statement.columnText(6),
            .zip = statement.columnText(7),
            .country = statement.columnText(8),
            .label = statement.columnText(9),
            .phone = statement.columnText(10),
            .email = statement.columnText(11),
        });
    }
    return result;
}

// Shared by upsert and merge, which prepare the two statements and pass them in; each is reset
// before binding, so a statement already stepped for an earlier contact can be used again.
void LocalAddressStore::store(Statement& keyLookup, Statement& upsertStatement, const PostalContact& contact)
{
    if (contact.id.empty()) {
        throw DatabaseError("The address has no id, so it was not saved.");
    }
    keyLookup.reset();
    keyLookup.bindText(1, contact.id);
    const bool storedKey = keyLookup.step();
    keyLookup.reset();
    // A stored key is kept exactly as it is (rows read back carry it); a new id is stored as the
    // canonical upper-case UUID, so that one entry never gets a second row under another spelling.
    std::string key = contact.id;
    if (!storedKey) {
        // Example: an id not yet stored and written in lower case is saved under its upper-case
        // form, while an id already stored in lower case is kept as is, so the upsert updates that
        // row.
        auto canonical = text::parseUuid(contact.id);
        if (!canonical) {
            throw DatabaseError("The address's id \"" + contact.id + "\" is not a UUID, so it was not saved.");
        }
        key = std::move(*canonical);
    }
    upsertStatement.reset();
    upsertStatement.bindText(1, key)
        .bindText(2, contact.name)
        .bindText(3, contact.company)
        .bindText(4, contact.street1)
        .bindText(5, contact.street2)
        .bindText(6, contact.city)
        .bindText(7, contact.state)
        .bindText(8, contact.zip)
        .bindText(9, contact.country)
        .bindText(10, contact.label)
        .bindText(11, contact.phone)
        .bindText(12, contact.email);
    upsertStatement.execute();
}

void LocalAddressStore::upsert(const PostalContact& contact)
{
    // Each call prepares fresh statements and posts a new count.
    Database& db = database();
    auto keyLookup = db.prepare(kKeyLookup);
    auto statement = db.prepare(kUpsert);
    store(keyLookup, statement, contact);
    recount();
}

void LocalAddressStore::remove(const PostalContact& contact)
{
    // Deletes by the exact stored id; an id that matches no row deletes nothing and still posts a
    // count.
    auto statement = database().prepare("DELETE FROM addresses WHERE uuid = ?");
    statement.bindText(1, contact.id);
    statement.execute();
    recount();
}

// Duplicates are found by duplicateKey against every stored row and every contact already imported
// in this call, so two identical incoming contacts are imported once. Incoming contacts are keyed
// after normalizing; stored rows as they are.
MergeResult LocalAddressStore::merge(const std::vector<PostalContact>& contacts)
{
    Database& db = database();
    std::unordered_set<std::string> keys;
    for (const auto& stored : rows("")) {
        keys.insert(duplicateKey(stored));
    }
    MergeResult result;
    {
        Transaction transaction(db);
        auto keyLookup = db.prepare(kKeyLookup);
        auto statement = db.prepare(kUpsert);
        // The 1-based place in the list, reported with each failure.
        std::size_t position = 0;
        for (const auto& incoming : contacts) {
            ++position;
            // Normalizing before keying lets a one-line address match a stored one whose street,
            // city and ZIP are already apart.
            PostalContact contact = normalized(incoming);
            std::string key = duplicateKey(contact);
            if (keys.contains(key)) {
                ++result.skipped;
                continue;
            }
            try {
                store(keyLookup, statement, contact);
            }
            catch (const DatabaseError& error) {
                // SQLite ends the whole transaction after some failures (disk full, I/O):
                // then nothing of this import is stored and the import as a whole failed.
                if (!db.inTransaction()) {
                    throw;
                }
                // Otherwise only this contact is lost; the rest of the batch goes on and is
                // committed together.
                result.failures.push_back({position, error.what()});
                continue;
            }
            // The key is added only after a successful store, so a failed contact does not block a
            // later identical one.
            keys.insert(std::move(key));
            ++result.imported;
        }
        transaction.commit();
    }
    // One count for the whole batch: observers only ever see counts through the main queue.
    recount();
    return result;
}

// Counts on the caller's thread; m_count and the observers change only in the work posted to the
// main queue.
void LocalAddressStore::recount()
{
    if (!m_db) {
        return;
    }
    std::size_t counted = 0;
    try {
        auto statement = m_db->prepare("SELECT COUNT(*) FROM addresses");
        if (!statement.step()) {
            // If COUNT gives no row, the published count stays as it was.
            return;
        }
        counted = static_cast<std::size_t>(statement.columnInt64(0));
    }
    catch (const DatabaseError& error) {
        // The write itself has succeeded; only the published count stays behind.
        m_systemLog.write(kSqlErrorPrefix + std::string(error.what()));
        return;
    }
    m_mainQueue.post([this, alive = std::weak_ptr<int>(m_lifetime), counted] {
        if (alive.expired()) {
            return;
        }
        m_count = counted;
        m_observers.notify();
    });
}

PostalContact LocalAddressStore::normalized(PostalContact contact)
{
    // Only a contact whose whole address sits in street1 is split: with a city or ZIP present, or
    // no comma in street1, it is returned unchanged. Example: "1 Main St, Boston, MA 02134, USA"
    // becomes street1 "1 Main St", city "Boston", state "MA", zip "02134", country "US".
    if (!contact.city.empty() || !contact.zip.empty() || contact.street1.find(',') == std::string::npos) {
        return contact;
    }
    std::vector<std::string> pieces = splitAtCommas(contact.street1);
    // At least a street piece and a place-and-ZIP piece are needed.
    if (pieces.size() < 2) {
        return contact;
    }
    bool namedUsa = false;
    {
        static const std::unordered_set<std::string> usaNames{"usa", "us", "u.s.a.", "united states",
                                                              "united states of america"};
        // A trailing piece naming the US is dropped, but a street piece and a place-and-ZIP piece
        // must still remain.
        if (usaNames.contains(text::lower(pieces.back()))) {
            namedUsa = true;
            pieces.pop_back();
            if (pieces.size() < 2) {
                return contact;
            }
        }
    }
    const std::string tail = pieces.back();
    pieces.pop_back();
    // The ZIP must end the last piece; anything else leaves the contact as it was.
    const auto match = splitPlaceAndZip(tail);
    if (!match) {
        return contact;
    }
    const std::string zip = match->zip;
    std::vector<std::string> headWords = words(match->place);

    std::string state;
    // A final two-letter word is taken as the state code without checking it against the table.
    if (!headWords.empty() && isTwoLetters(headWords.back())) {
        state = text::upper(headWords.back());
        headWords.pop_back();
    }
    else {
        const auto& names = stateCodesByWords();
        // Otherwise the last three words are tried first, then two, then one, so a multi-word
        // state name is found whole before its last word alone.
        for (std::size_t take = std::min<std::size_t>(3, headWords.size()); take > 0; --take) {
            const std::size_t first = headWords.size() - take;
            std::vector<std::string> candidate(headWords.begin() + static_cast<std::ptrdiff_t>(first), headWords.end());
            const auto found = names.find(text::lower(joined(candidate, " ")));
            if (found != names.end()) {
                state = found->second;
                headWords.resize(first);
                break;
            }
        }
        // Without a recognised state the address is not split at all.
        if (state.empty()) {
            return contact;
        }
    }

    std::string city = joined(headWords, " ");
    // When the state and ZIP filled the whole piece, the city is taken from the previous comma
    // piece, and a street piece must still remain before it.
    if (city.empty()) {
        if (pieces.size() < 2) {
            return contact;
        }
        city = pieces.back();
        pieces.pop_back();
    }
    contact.street1 = joined(pieces, ", ");
    contact.city = std::move(city);
    contact.state = std::move(state);
    contact.zip = zip;
    // A US suffix overrides an existing country; otherwise a country already set is kept.
    if (namedUsa || contact.country.empty()) {
        contact.country = "US";
    }
    return contact;
}

std::optional<std::filesystem::path> LocalAddressStore::endiciaPlistPath(const platform::AppPaths& paths)
{
    // Counts only when it is a regular file under the data root; an error from the check counts as
    // absent.
    std::filesystem::path file = paths.dataRoot() / "Endicia" / "importedAddresses.plist";
    std::error_code ignored;
    if (std::filesystem::is_regular_file(file, ignored)) {
        return file;
    }
    return std::nullopt;
}

std::vector<PostalContact> LocalAddressStore::importEndicia(const std::filesystem::path& file)
{
    // Checks go from cheapest to costliest: size on disk, size after reading, the guard's node,
    // text and depth limits, then the parse, so an oversized file is refused before the parser
    // allocates for it.
    const std::string name = file.filename().string();
    const auto tooLarge = [&] {
        return DecodingError("The file " + name + " is over " + std::to_string(kEndiciaMaxBytes / (1024 * 1024)) +
                             " MB, too large for an address file.");
    };
    std::error_code sizeError;
    // A size that cannot be read is not an error here; the length is checked again after reading,
    // which also covers a file that grew in between.
    if (const auto size = std::filesystem::file_size(file, sizeError); !sizeError && size > kEndiciaMaxBytes) {
        throw tooLarge();
    }
    const std::optional<std::string> bytes = platform::AppPaths::readFile(file);
    if (!bytes) {
        throw SystemError("The file " + name + " doesn't exist.");
    }
    if (bytes->size() > kEndiciaMaxBytes) {
        throw tooLarge();
    }
    switch (PropertyListGuard::check(*bytes, kEndiciaLimits)) {
    case PropertyListGuard::Verdict::Fits:
        break;
    case PropertyListGuard::Verdict::TooManyNodes:
        throw DecodingError("The file " + name + " expands to more than " + std::to_string(kEndiciaLimits.maxNodes) +
                            " values, too many for an address file.");
    case PropertyListGuard::Verdict::TooMuchText:
        throw DecodingError("The file " + name + " expands to more than " +
                            std::to_string(kEndiciaLimits.maxTextBytes / (1024 * 1024)) +
                            " MB of text, too much for an address file.");
    case PropertyListGuard::Verdict::TooDeep:
        throw DecodingError("The file " + name + " nests more than " + std::to_string(kEndiciaLimits.maxDepth) +
                            " levels deep, too deep for an address file.");
    case PropertyListGuard::Verdict::Unreadable:
        throw DecodingError("That file isn't a property list.");
    }
    plist_t parsed = nullptr;
    // The cast to 32 bits cannot truncate, since the length was already held to at most 32 MB.
    plist_from_memory(bytes->data(), static_cast<std::uint32_t>(bytes->size()), &parsed);
    // Owns the parsed tree and frees it on every exit, including the throws below.
    const std::unique_ptr<void, PlistDeleter> root(parsed);
    if (root == nullptr) {
        throw DecodingError("That file isn't a property list.");
    }
    const PostwickError notAnAddressFile(3, "That file isn't an Endicia address plist.");
    if (plist_get_node_type(root.get()) != PLIST_ARRAY) {
        throw notAnAddressFile;
    }
    const std::vector<plist_t> entries = arrayItems(root.get());
    // Every item is checked before any is converted, so a file with one item that is not a
    // dictionary yields no contacts at all.
    for (plist_t entry : entries) {
        if (plist_get_node_type(entry) != PLIST_DICT) {
            throw notAnAddressFile;
        }
    }

    std::vector<PostalContact> contacts;
    for (plist_t entry : entries) {
        PostalContact contact;
        contact.name = plistText(entry, "SFAddressNameKey");
        contact.street1 = plistText(entry, "SFAddressSuiteAptKey");
        // An entry with neither a name nor a first street line is skipped instead of failing the
        // import.
        if (contact.name.empty() && contact.street1.empty()) {
            continue;
        }
        contact.company = plistText(entry, "SFAddressCompanyKey");
        contact.street2 = plistText(entry, "SFAddressStreetKey");
        contact.city = plistText(entry, "SFAddressCityKey");
        contact.state = plistText(entry, "SFAddressStateKey");
        contact.zip = plistText(entry, "SFAddressZIP5Key");
        contact.phone = plistText(entry, "SFAddressPhoneKey");
        contact.email = plistText(entry, "SFAddressEmailKey");
        const std::string country = plistText(entry, "SFAddressCountryKey");
        // An empty country, or one containing "united states" in any case, becomes "US".
        contact.country =
            country.empty() || text::lower(country).find("united states") != std::string::npos ? "US" : country;
        contact.label = "endicia";
        contacts.push_back(std::move(contact));
    }
    return contacts;
}

} // namespace postwick::stores
