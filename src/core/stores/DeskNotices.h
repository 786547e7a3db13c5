#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/stores/ChangeNotifier.h"
#include "core/stores/JsonStoreFile.h"

namespace postwick::stores {

// What the desk is told about one label purchase, until the clerk has it.
struct DeskNotice {
    // The purchase it is about (its rate: a rate is bought by one press only); a newer word
    // about the same purchase takes the older one's place.
    std::string key;
    std::string text;
    // Plain news (green); otherwise it asks the clerk to act.
    bool ok = false;
    // How the word names its purchase ("Ann Lee (invoice 12345)"), and the same with the time of
    // the purchase: where two lines name their purchases alike, both show the timed form, so that
    // no two read the same. Empty in a word that names no purchase.
    std::string subject;
    std::string timedSubject;
    // The mailing-log row (its transaction) the word asks the clerk to print or refund: printing
    // that row from My Mailing Log, or refunding it, is what the word asked. Empty: neither.
    std::string row;
    // What the word says once its row is printed, when it still asks for something (a refund of
    // one of two labels; the same as `text` when that is all it asks); none: the print ends it.
    std::optional<std::string> printedText;
    // A word that asks for its row's customs documents (a FedEx commercial invoice) as well as
    // its label: which of them are still to print, and what it says while only one is left. It
    // goes once both are printed.
    struct Documents {
        bool label = true;
        bool customs = true;
        std::string labelLeftText;
        std::string customsLeftText;

        friend bool operator==(const Documents&, const Documents&) = default;
    };
    std::optional<Documents> documents;

    friend bool operator==(const DeskNotice&, const DeskNotice&) = default;
};

// The words about purchases that the desk has not yet closed, kept in "desk_notices.json" in
// the data folder and saved whole on every change, so that a close or a kill loses none. One
// line per purchase, in the order first said. Main thread only.
class DeskNotices final {
public:
    // A file that could not be read: where it is now.
    struct Unread {
        std::filesystem::path file;
        // Moved aside; else it could not be, and stays where it was (nothing overwrites it).
        bool movedAside = false;
    };

    // Loads the file; one that does not decode is moved aside and the board starts empty.
    explicit DeskNotices(std::filesystem::path file);
    // Writes what the disk did not take (saveUnsaved).
    ~DeskNotices();
    DeskNotices(const DeskNotices&) = delete;
    DeskNotices& operator=(const DeskNotices&) = delete;

    [[nodiscard]] const std::vector<DeskNotice>& notices() const noexcept { return m_notices; }
    // Says the word: in place of the one said before about the same purchase, else on a new
    // line. False when the disk did not take it (it is shown for this run all the same).
    bool say(DeskNotice notice);
    // What it asked is done; nothing when no word is kept for the key.
    bool close(const std::string& key);
    // The clerk closed the word shown: nothing when a newer word has taken its place since.
    bool close(const DeskNotice& shown);
    // The row of that transaction was printed, or refunded, from My Mailing Log: the words that
    // asked for it are done (one that still asks for a refund stays, in its printed form).
    bool rowPrinted(const std::string& transaction);
    bool rowRefunded(const std::string& transaction);
    // The row's customs documents were printed from My Mailing Log.
    bool rowCustomsPrinted(const std::string& transaction);
    // Writes the words the disk did not take when they were said (a full disk), as every later
    // change does; true when none wait.
    bool saveUnsaved();

    // The file found at the start that could not be read; nothing when it was read or absent.
    [[nodiscard]] const std::optional<Unread>& unread() const noexcept { return m_unread; }
    // What the error log says of it.
    [[nodiscard]] static std::string unreadText(const Unread& unread);

    [[nodiscard]] const std::filesystem::path& file() const noexcept { return m_file.path(); }
    ChangeNotifier::ObserverId addObserver(ChangeNotifier::Observer observer);
    void removeObserver(ChangeNotifier::ObserverId id);

private:
    bool closeWhere(const std::function<bool(const DeskNotice&)>& which);
    // What a print of one of the row's documents did to a word about the row.
    enum class Printed { NotAsked, Changed, Ended };
    bool printed(const std::string& transaction, const std::function<Printed(DeskNotice&)>& change);
    bool persist();
    void changed();
    // The word shows the timed form of its subject where another line's subject is the same; so
    // do those lines.
    void setApart(DeskNotice& notice);

    JsonStoreFile m_file;
    std::vector<DeskNotice> m_notices;
    std::optional<Unread> m_unread;
    // The file lacks the last change.
    bool m_unsaved = false;
    ChangeNotifier m_observers;
};

} // namespace postwick::stores
