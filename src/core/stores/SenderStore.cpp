/*
 * Keeps the return-address profiles and which one is the default, read from a JSON file in the
 * data folder and written back after each change. The constructor reads the file and sets aside
 * one that does not decode. When no profile is left, it builds a first one from the older sender
 * settings or else from the deployment's seed address. Changes go through setProfiles or
 * setDefaultID, which notify observers and, once loading is over, save the whole list. A failed
 * save leaves memory as it is.
 */
#include "core/stores/SenderStore.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/Settings.h"
#include "core/shipping/JsonRecordReader.h"
#include "core/text/Uuid.h"

namespace postwick::stores {

namespace {

constexpr const char* kFileName = "sender_profiles.json";

// The file's top object.
struct ProfileFile {
    std::vector<SenderProfile> profiles;
    std::optional<std::string> defaultID;

    static ProfileFile decode(const shipping::JsonRecordReader& reader)
    {
        // The profile list must be present. defaultID may be absent, but when present it must
        // parse as a UUID, and the parsed form is what is kept.
        ProfileFile file{.profiles = reader.required<std::vector<SenderProfile>>("profiles"), .defaultID = {}};
        if (const auto id = reader.optional<std::string>("defaultID")) {
            file.defaultID = text::parseUuid(*id);
            if (!file.defaultID) {
                reader.failAt("defaultID", "is not a UUID");
            }
        }
        return file;
    }
};

std::filesystem::path fileIn(const platform::AppPaths& paths)
{
    try {
        return paths.dataFile(kFileName);
    }
    catch (const Error&) {
        // No folder: saves fail quietly and the profiles live in memory for this run.
        return paths.dataRoot() / "Postwick" / kFileName;
    }
}

shipping::ShippoAddress addressFromOlderSettings(const platform::Settings& settings)
{
    const auto text = [&settings](const char* key) { return settings.stringValue(key).value_or(""); };
    shipping::ShippoAddress address;
    address.name = text("sender.name");
    address.company = text("sender.company");
    address.street1 = text("sender.street1");
    address.street2 = text("sender.street2");
    address.city = text("sender.city");
    address.state = text("sender.state");
    address.zip = text("sender.zip");
    // No country is read from the older settings; US is always set.
    address.country = "US";
    address.phone = text("sender.phone");
    address.email = text("sender.email");
    return address;
}

shipping::ShippoAddress seedAddress(const platform::DeploymentConfig& config)
{
    const auto& seed = config.seedReturnAddress;
    shipping::ShippoAddress address;
    address.name = seed.name;
    address.company = seed.company;
    address.street1 = seed.street1;
    address.street2 = seed.street2;
    address.city = seed.city;
    address.state = seed.state;
    address.zip = seed.zip;
    address.country = seed.country.empty() ? std::string("US") : seed.country;
    address.phone = seed.phone;
    address.email = seed.email;
    return address;
}

} // namespace

SenderStore::SenderStore(const platform::AppPaths& paths, const platform::Settings& settings,
                         const platform::DeploymentConfig& config)
    : m_file(fileIn(paths))
{
    if (const auto content = m_file.read()) {
        try {
            ProfileFile decoded = shipping::JsonRecordReader::parse<ProfileFile>(*content, "sender profiles");
            if (!decoded.profiles.empty()) {
                // A file without a default falls back to its first profile. A default that names
                // no listed profile is kept as it is, and defaultProfile() then answers with the
                // first.
                m_defaultID = decoded.defaultID ? decoded.defaultID : decoded.profiles.front().id;
                setProfiles(std::move(decoded.profiles));
            }
        }
        catch (const DecodingError&) {
            // A file that does not decode is set aside, and the store goes on as if there were
            // none, reaching the seeding below.
            m_file.setAside();
        }
    }
    if (m_profiles.empty()) {
        shipping::ShippoAddress address = addressFromOlderSettings(settings);
        // Older settings with no address give way to the deployment's seed address.
        if (address.isEmpty()) {
            address = seedAddress(config);
        }
        SenderProfile first{.id = text::newUuid(), .name = config.seedReturnProfileName, .address = address};
        // While m_loading is still true, these calls only notify; the single save is the persist()
        // at the end.
        setDefaultID(first.id);
        setProfiles({std::move(first)});
    }
    m_loading = false;
    // Saved even when the file was read unchanged, so a seeded store, or one whose file was set
    // aside, has a file at once.
    persist();
}

void SenderStore::setProfiles(std::vector<SenderProfile> profiles)
{
    m_profiles = std::move(profiles);
    changed();
}

void SenderStore::setDefaultID(std::optional<std::string> id)
{
    m_defaultID = std::move(id);
    changed();
}

std::optional<SenderProfile> SenderStore::defaultProfile() const
{
    // m_defaultID is an optional: it equals a profile's id only when it holds that text, so no
    // default matches no profile.
    const auto found = std::find_if(m_profiles.begin(), m_profiles.end(),
                                    [this](const SenderProfile& profile) { return profile.id == m_defaultID; });
    if (found != m_profiles.end()) {
        return *found;
    }
    if (!m_profiles.empty()) {
        return m_profiles.front();
    }
    return std::nullopt;
}

SenderProfile SenderStore::add()
{
    SenderProfile profile{.id = text::newUuid(), .name = "New Profile", .address = {}};
    // A copy is edited and handed to setProfiles, so the change passes through the one place that
    // notifies and saves.
    auto profiles = m_profiles;
    profiles.push_back(profile);
    setProfiles(std::move(profiles));
    return profile;
}

void SenderStore::remove(const std::string& id)
{
    // With fewer than two profiles nothing is removed, so the last profile stays.
    if (m_profiles.size() < 2) {
        return;
    }
    auto profiles = m_profiles;
    std::erase_if(profiles, [&id](const SenderProfile& profile) { return profile.id == id; });
    setProfiles(std::move(profiles));
    // Removing the default moves it to the first remaining profile; this second change notifies
    // and saves a second time.
    if (m_defaultID == id) {
        setDefaultID(m_profiles.empty() ? std::nullopt : std::optional<std::string>(m_profiles.front().id));
    }
}

void SenderStore::changed()
{
    m_observers.notify();
    if (!m_loading) {
        persist();
    }
}

void SenderStore::persist()
{
    // The whole list is written each time, and defaultID is left out when none is set, which
    // decode accepts. dump writes compact JSON and replaces invalid UTF-8 in a text instead of
    // throwing.
    nlohmann::json top{{"profiles", m_profiles}};
    if (m_defaultID) {
        top["defaultID"] = *m_defaultID;
    }
    // A failed save changes nothing in memory; the next change tries again.
    (void)m_file.write(top.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

ChangeNotifier::ObserverId SenderStore::addObserver(ChangeNotifier::Observer observer)
{
    return m_observers.add(std::move(observer));
}

void SenderStore::removeObserver(ChangeNotifier::ObserverId id)
{
    m_observers.remove(id);
}

} // namespace postwick::stores
