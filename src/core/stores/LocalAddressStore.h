#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stores/AddressProvider.h"
#include "core/stores/ChangeNotifier.h"
#include "core/stores/Database.h"
#include "core/stores/MergeResult.h"
#include "core/stores/PostalContact.h"

namespace postwick::platform {
class AppPaths;
class Executor;
class SystemLog;
} // namespace postwick::platform

namespace postwick::stores {

// The local address book: "addresses.sqlite" in the data folder, one table of entries.
// Main thread only. Reads and writes run at once; `count` changes through the main queue,
// after the writing caller has returned. Failed writes throw DatabaseError.
class LocalAddressStore final : public AddressProvider {
public:
    LocalAddressStore(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::SystemLog& systemLog);
    ~LocalAddressStore() override;
    LocalAddressStore(const LocalAddressStore&) = delete;
    LocalAddressStore& operator=(const LocalAddressStore&) = delete;

    [[nodiscard]] std::string sourceName() const override { return "Postwick Address Book"; }
    // The address book is always readable.
    void requestAccess(std::function<void(AccessOutcome granted)> done) override;
    // Every stored entry, as rows("") lists them.
    void allContacts(std::function<void(ContactsOutcome)> done) override;
    // One line: the number of stored entries.
    void diagnostics(std::function<void(std::string report)> done) override;

    // False when the database could not be opened (already written to the system log);
    // the owner tells the user. Reads then give nothing and writes throw.
    [[nodiscard]] bool isUsable() const noexcept { return m_db.has_value(); }
    // Why it could not be opened (empty while it is usable).
    [[nodiscard]] const std::string& openError() const noexcept { return m_openError; }

    // Number of stored entries as last published; 0 until the first count arrives.
    [[nodiscard]] std::size_t count() const noexcept { return m_count; }
    ChangeNotifier::ObserverId addObserver(ChangeNotifier::Observer observer);
    void removeObserver(ChangeNotifier::ObserverId id);

    // Every entry when the query is empty, else those whose name, company, street1, city or
    // zip contains it (LIKE: % and _ in the query are wildcards); sorted by name, ASCII case ignored.
    [[nodiscard]] std::vector<PostalContact> rows(std::string_view query) const;
    // Inserts the entry, or replaces the one with the same id. An id already stored is the key
    // as it is; a new one must be a UUID and is stored in upper case. An empty or other id is
    // refused with DatabaseError.
    void upsert(const PostalContact& contact);
    // Deletes the entry with the contact's id; an unknown id changes nothing.
    void remove(const PostalContact& contact);
    // Bulk import in one transaction: normalises each contact, skips those whose name,
    // street1 and zip (case ignored) are already stored or came earlier in the list, and
    // stores the others as `upsert` does; a refused contact is a failure, not an import.
    [[nodiscard]] MergeResult merge(const std::vector<PostalContact>& contacts);

    // Splits an address given on one line in street1 ("12 Oak St, Springfield, IL 10001")
    // into street, city, state and ZIP; anything it does not recognise is left as it was.
    [[nodiscard]] static PostalContact normalized(PostalContact contact);

    // Endicia's address file at its usual place in the data root, when it exists.
    [[nodiscard]] static std::optional<std::filesystem::path> endiciaPlistPath(const platform::AppPaths& paths);
    // Reads Endicia's address file (XML or binary property list) into new entries, in file order.
    // Throws SystemError (unreadable), DecodingError (no property list, or one past the size,
    // value count or nesting an address book can have, naming the file) or PostwickError code 3.
    [[nodiscard]] static std::vector<PostalContact> importEndicia(const std::filesystem::path& file);

private:
    Database& database();
    void store(Statement& keyLookup, Statement& upsertStatement, const PostalContact& contact);
    void recount();

    platform::Executor& m_mainQueue;
    platform::SystemLog& m_systemLog;
    std::optional<Database> m_db;
    std::string m_openError;
    std::size_t m_count = 0;
    ChangeNotifier m_observers;
    // Work posted to the main queue does nothing once the store is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace postwick::stores
