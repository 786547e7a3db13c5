/*
 * Keeps the custom box list in memory and in a JSON file. The constructor loads the list once.
 * Each mutator changes m_profiles, notifies observers through m_observers, then saves the whole
 * list. m_fileUnreadable carries a failed load over to the first save, which moves the unreadable
 * file aside before writing. Save errors go to the optional handler rather than to the caller.
 */
#include "core/stores/BoxStore.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/platform/AppPaths.h"
#include "core/shipping/JsonRecordReader.h"
#include "core/text/Uuid.h"

namespace postwick::stores {

using shipping::BoxProfile;

namespace {

// Ids are UUIDs in either case; an id that is not one matches only itself.
bool sameId(std::string_view a, std::string_view b)
{
    const auto uuidA = text::parseUuid(a);
    const auto uuidB = text::parseUuid(b);
    // Two ids such as "abc" and "ABC" that are not UUIDs compare as raw text and so differ.
    return uuidA && uuidB ? *uuidA == *uuidB : a == b;
}

} // namespace

BoxStore::BoxStore(std::filesystem::path file)
    : m_file(std::move(file))
{
    try {
        // readFile giving no bytes leaves the list empty without setting m_fileUnreadable.
        if (const auto bytes = platform::AppPaths::readFile(m_file)) {
            m_profiles = shipping::JsonRecordReader::parse<std::vector<BoxProfile>>(*bytes, "the box list");
        }
    }
    catch (const Error&) {
        // Drops any profiles that had already been decoded so that a partly read file never shows.
        m_profiles.clear();
        m_fileUnreadable = true;
    }
}

const BoxProfile* BoxStore::find(std::string_view id) const
{
    const auto it =
        std::find_if(m_profiles.begin(), m_profiles.end(), [&](const BoxProfile& box) { return sameId(box.id, id); });
    // The pointer points into m_profiles and is invalidated by setProfiles, add or remove.
    return it == m_profiles.end() ? nullptr : &*it;
}

void BoxStore::setProfiles(std::vector<BoxProfile> profiles)
{
    m_profiles = std::move(profiles);
    // Observers hear of the change before the save, so they see the new list even when the save
    // then fails.
    changed();
    save();
}

BoxProfile BoxStore::add()
{
    BoxProfile box = BoxProfile::newBox();
    m_profiles.push_back(box);
    changed();
    save();
    return box;
}

void BoxStore::remove(std::string_view id)
{
    // Every match is removed, because an id may appear more than once after a hand-edited or
    // merged file.
    std::erase_if(m_profiles, [&](const BoxProfile& box) { return sameId(box.id, id); });
    changed();
    save();
}

void BoxStore::changed()
{
    m_observers.notify();
}

ChangeNotifier::ObserverId BoxStore::addObserver(ChangeNotifier::Observer observer)
{
    return m_observers.add(std::move(observer));
}

void BoxStore::removeObserver(ChangeNotifier::ObserverId id)
{
    m_observers.remove(id);
}

void BoxStore::save()
{
    try {
        if (m_fileUnreadable) {
            // The old file is kept only once; clearing the flag lets later saves write over the
            // file normally.
            platform::AppPaths::moveAside(m_file);
            m_fileUnreadable = false;
        }
        platform::AppPaths::createPrivateFolder(m_file.parent_path());
        // Written compactly; the replace handler turns invalid UTF-8 into replacement characters
        // instead of throwing mid-dump.
        platform::AppPaths::writeAtomically(
            m_file, nlohmann::json(m_profiles).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    catch (const Error& error) {
        // With no handler set, a failed save is silently dropped.
        if (m_saveFailed) {
            m_saveFailed(error);
        }
    }
}

} // namespace postwick::stores
