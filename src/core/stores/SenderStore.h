#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/shipping/ShippoAddress.h"
#include "core/stores/ChangeNotifier.h"
#include "core/stores/JsonStoreFile.h"
#include "core/stores/SenderProfile.h"

namespace postwick::platform {
class AppPaths;
class Settings;
struct DeploymentConfig;
} // namespace postwick::platform

namespace postwick::stores {

// The return-address profiles with the default one marked, kept in "sender_profiles.json"
// in the data folder and saved whole on every change. Main thread only.
class SenderStore final {
public:
    // Loads the file; without a usable one, builds the first profile from the older
    // `sender.*` settings, or from the installation's seed address when those are empty.
    SenderStore(const platform::AppPaths& paths, const platform::Settings& settings,
                const platform::DeploymentConfig& config);
    SenderStore(const SenderStore&) = delete;
    SenderStore& operator=(const SenderStore&) = delete;

    [[nodiscard]] const std::vector<SenderProfile>& profiles() const noexcept { return m_profiles; }
    void setProfiles(std::vector<SenderProfile> profiles);
    // May name a profile that no longer exists.
    [[nodiscard]] const std::optional<std::string>& defaultID() const noexcept { return m_defaultID; }
    void setDefaultID(std::optional<std::string> id);
    // The profile defaultID names, else the first; nothing when there are none.
    [[nodiscard]] std::optional<SenderProfile> defaultProfile() const;

    // Appends "New Profile" with an empty US address; the default stays as it was.
    SenderProfile add();
    // Removes the profile with that id, unless it is the last one; a removed default passes
    // to the first profile left.
    void remove(const std::string& id);

    [[nodiscard]] const std::filesystem::path& file() const noexcept { return m_file.path(); }
    ChangeNotifier::ObserverId addObserver(ChangeNotifier::Observer observer);
    void removeObserver(ChangeNotifier::ObserverId id);

private:
    void changed();
    void persist();

    JsonStoreFile m_file;
    std::vector<SenderProfile> m_profiles;
    std::optional<std::string> m_defaultID;
    bool m_loading = true;
    ChangeNotifier m_observers;
};

} // namespace postwick::stores
