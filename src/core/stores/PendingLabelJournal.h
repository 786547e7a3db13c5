#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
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
// in the data folder, kept until the row is in the log. Main thread only, except where said.
class PendingLabelJournal final {
public:
    static constexpr const char* folderName = "pending_labels";

    explicit PendingLabelJournal(const platform::AppPaths& paths);

    [[nodiscard]] const std::filesystem::path& folder() const noexcept { return m_folder; }
    // The file that keeps the row of this transaction.
    [[nodiscard]] std::filesystem::path fileOf(const ShipmentRecord& record) const;

    // A kept row that cannot be read, or that the log refuses whatever its state: its file is
    // moved aside (<name>.corrupt-<time>), or, when even that fails, left where it is and passed
    // over for the rest of this run. Either way the label is told about once.
    struct SetAside {
        // From the row, or failing that from the file's name; empty when neither tells.
        std::string transactionID;
        std::string tracking;
        std::string reason;
        // Where the file is now.
        std::filesystem::path file;
    };
    using SetAsideReport = std::function<void(const SetAside&)>;

    // Writes the row, label and customs bytes included, atomically and 0600, and waits until it
    // is on the disk: a row kept survives a power cut. The row of the same transaction is
    // replaced. A row whose texts are not all UTF-8 is not written. Touches only the row's file
    // and is safe on any thread. Throws SystemError.
    void keep(const ShipmentRecord& record) const;
    // Throws SystemError when the folder cannot be read.
    [[nodiscard]] bool empty() const;
    // Stores every kept row, oldest first, removing its file only once the row is in the log
    // (stored now, or already there, taking the kept customs document it lacks). Only files
    // named as fileOf() names them are read. Each file is handled on its own: one that cannot be
    // read or decoded, or whose row the log refuses, is set aside and reported, and the others go
    // on. When the log itself cannot take a row (busy, unusable) the rest stay kept and its error
    // is thrown; SystemError when the folder cannot be read.
    void storeInto(ShipmentLog& log, std::chrono::milliseconds busyWait, const SetAsideReport& report);

    // Purchases sent to the carrier whose labels are not yet recorded and printed, one
    // "rq-<uuid>.request" file each beside the kept rows (which never read them). These touch
    // only their own files and are safe on any thread.
    static constexpr const char* requestSuffix = ".request";
    // The entry with a new file of its own, not written yet.
    [[nodiscard]] RequestedLabel newRequest(RequestedLabel entry) const;
    // Writes the entry to its file atomically and 0600, without waiting for the disk (a
    // purchase must not wait for it): it is there at once for a later run, and survives a power
    // cut once syncRequest() has returned. Throws SystemError.
    void writeRequest(const RequestedLabel& entry) const;
    void syncRequest(const RequestedLabel& entry) const;
    // An entry that cannot be read or decoded: moved aside to `file`, or, when that failed,
    // still at `file`.
    struct DamagedRequest {
        std::filesystem::path file;
        bool movedAside = false;
    };
    // The entries written, oldest first: only regular files named rq-<UUID>.request, as
    // newRequest() names them (not a link, not a file of another name). A file that cannot be
    // read or decoded is moved aside and named in `damaged`. Throws SystemError when the
    // folder cannot be listed (a missing folder holds no entry).
    [[nodiscard]] std::vector<RequestedLabel> requests(std::vector<DamagedRequest>& damaged) const;
    // Removes the entry's file; one already gone is no error. Throws SystemError.
    void dropRequest(const RequestedLabel& entry) const;

private:
    [[nodiscard]] std::vector<std::filesystem::path> files() const;
    void setAside(const std::filesystem::path& file, SetAside aside, const SetAsideReport& report);

    std::filesystem::path m_folder;
    // Files set aside that could not be moved: not read again in this run.
    std::set<std::filesystem::path> m_passedOver;
};

} // namespace postwick::stores
