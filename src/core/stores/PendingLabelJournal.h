#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

#include "core/stores/RequestedLabel.h"
#include "core/stores/ShipmentRecord.h"

namespace postwick::platform {
class AppPaths;
}

namespace postwick::stores {

class ShipmentLog;

// The rows of bought labels that the mailing log could not take when they were bought (another
// connection held it, a write was refused): one JSON file per transaction in "pending_labels"
// in the data folder, kept until the row is in the log. Main thread only.
class PendingLabelJournal final {
public:
    static constexpr const char* folderName = "pending_labels";

    explicit PendingLabelJournal(const platform::AppPaths& paths);

    [[nodiscard]] const std::filesystem::path& folder() const noexcept { return m_folder; }
    // The file that keeps the row of this transaction.
    [[nodiscard]] std::filesystem::path fileOf(const ShipmentRecord& record) const;

    // Writes the row, label and customs bytes included, atomically and 0600; the row of the
    // same transaction is replaced. Throws SystemError.
    void keep(const ShipmentRecord& record);
    [[nodiscard]] bool empty() const;
    // Stores every kept row, oldest first, removing its file only once the row is in the log
    // (stored now, or already there under its transaction id). Stops at the first row the log
    // does not take and throws its error. A file that does not decode is moved aside.
    void storeInto(ShipmentLog& log, std::chrono::milliseconds busyWait);

    // Purchases sent to the carrier whose rows are not stored yet, one "rq-<uuid>.request" file
    // each beside the kept rows (which never read them). These touch only their own files and
    // are safe on any thread.
    static constexpr const char* requestSuffix = ".request";
    // The entry with a new file of its own, not written yet.
    [[nodiscard]] RequestedLabel newRequest(RequestedLabel entry) const;
    // Writes the entry to its file atomically and 0600, without waiting for the disk (a
    // purchase must not wait for it): it is there at once for a later run, and survives a power
    // cut once syncRequest() has returned. Throws SystemError.
    void writeRequest(const RequestedLabel& entry) const;
    void syncRequest(const RequestedLabel& entry) const;
    // The entries written, oldest first. A file that cannot be read or decoded is moved aside
    // and named in `damaged`.
    [[nodiscard]] std::vector<RequestedLabel> requests(std::vector<std::filesystem::path>& damaged) const;
    // Removes the entry's file; one already gone is no error. Throws SystemError.
    void dropRequest(const RequestedLabel& entry) const;

private:
    [[nodiscard]] std::vector<std::filesystem::path> files() const;

    std::filesystem::path m_folder;
};

} // namespace postwick::stores
