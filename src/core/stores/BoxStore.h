#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/shipping/BoxProfile.h"
#include "core/stores/ChangeNotifier.h"

namespace postwick::stores {

// The custom boxes, kept in "box_profiles.json" in the data folder and saved whole on every
// change. Main thread only.
class BoxStore final {
public:
    static constexpr std::string_view fileName = "box_profiles.json";

    // Loads the list; a missing file gives an empty list. A file that cannot be read or does not
    // decode also gives an empty list, and is moved aside before the next save rather than
    // being written over.
    explicit BoxStore(std::filesystem::path file);
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    [[nodiscard]] const std::vector<shipping::BoxProfile>& profiles() const noexcept { return m_profiles; }
    [[nodiscard]] const std::filesystem::path& file() const noexcept { return m_file; }
    // The box with that id, or null.
    [[nodiscard]] const shipping::BoxProfile* find(std::string_view id) const;

    // Replaces the list, tells the observers, then saves.
    void setProfiles(std::vector<shipping::BoxProfile> profiles);
    // Appends a new box ("New Box", no dimensions), saves and returns it.
    shipping::BoxProfile add();
    // Removes every box with that id, then saves (also when none had it).
    void remove(std::string_view id);

    // Each observer hears of every change of the list (the New Label screen, the packaging
    // menu and Settings all follow it).
    ChangeNotifier::ObserverId addObserver(ChangeNotifier::Observer observer);
    void removeObserver(ChangeNotifier::ObserverId id);
    // Called when a save fails; the list in memory stays as it is.
    void setSaveFailureHandler(std::function<void(const Error&)> handler) { m_saveFailed = std::move(handler); }

private:
    void changed();
    void save();

    std::filesystem::path m_file;
    std::vector<shipping::BoxProfile> m_profiles;
    bool m_fileUnreadable = false; // the file on disk did not load: keep it, never write over it
    ChangeNotifier m_observers;
    std::function<void(const Error&)> m_saveFailed;
};

} // namespace postwick::stores
