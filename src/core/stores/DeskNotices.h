#pragma once

#include <filesystem>
#include <functional>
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

    friend bool operator==(const DeskNotice&, const DeskNotice&) = default;
};

// The words about purchases that the desk has not yet closed, kept in "desk_notices.json" in
// the data folder and saved whole on every change, so that a close or a kill loses none. One
// line per purchase, in the order first said. Main thread only.
class DeskNotices final {
public:
    // Loads the file; one that does not decode is moved aside and the board starts empty.
    explicit DeskNotices(std::filesystem::path file);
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

    [[nodiscard]] const std::filesystem::path& file() const noexcept { return m_file.path(); }
    ChangeNotifier::ObserverId addObserver(ChangeNotifier::Observer observer);
    void removeObserver(ChangeNotifier::ObserverId id);

private:
    bool closeWhere(const std::function<bool(const DeskNotice&)>& which);
    bool persist();

    JsonStoreFile m_file;
    std::vector<DeskNotice> m_notices;
    ChangeNotifier m_observers;
};

} // namespace postwick::stores
