/*
 * Sits between the return-address editor and the sender store. It reads profiles and the default
 * id from the store and keeps only the list's chosen id itself. Edits go back by copying the whole
 * profile list, changing one entry and storing the list again. Store changes reach listeners
 * through the observer registered in the constructor, re-sent as changed(). select() and remove()
 * emit changed() themselves, because the chosen id lives only here. The two fallback strings are
 * kept in the settings under their own keys, apart from the store.
 */
#include "gui/settings/ProfilesModel.h"

#include <algorithm>

#include "core/platform/Settings.h"
#include "core/stores/SenderStore.h"

namespace postwick::gui::settings {

ProfilesModel::ProfilesModel(stores::SenderStore& senders, platform::Settings& settings, QObject* parent)
    : QObject(parent)
    , m_senders(senders)
    , m_settings(settings)
{
    // The id is kept so the destructor can unregister; the lambda captures this, so it must not
    // outlive the model.
    m_observer = m_senders.addObserver([this] { Q_EMIT changed(); });
}

ProfilesModel::~ProfilesModel()
{
    m_senders.removeObserver(m_observer);
}

const std::vector<stores::SenderProfile>& ProfilesModel::profiles() const
{
    return m_senders.profiles();
}

bool ProfilesModel::isDefault(const std::string& id) const
{
    return m_senders.defaultID() == id;
}

std::optional<std::string> ProfilesModel::derivedID() const
{
    return m_editingProfileID ? m_editingProfileID : m_senders.defaultID();
}

std::optional<stores::SenderProfile> ProfilesModel::editingProfile() const
{
    const auto id = derivedID();
    if (!id) {
        return std::nullopt;
    }
    const auto& list = m_senders.profiles();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const stores::SenderProfile& profile) { return profile.id == *id; });
    if (found == list.end()) {
        return std::nullopt;
    }
    return *found;
}

void ProfilesModel::select(std::optional<std::string> id)
{
    // Equal ids, including both empty, return without a signal, so reselecting the same row causes
    // no refresh.
    if (id == m_editingProfileID) {
        return;
    }
    m_editingProfileID = std::move(id);
    Q_EMIT changed();
}

void ProfilesModel::add()
{
    const stores::SenderProfile added = m_senders.add();
    // The new profile becomes the chosen one, so the editor opens on it.
    select(added.id);
}

bool ProfilesModel::canRemove() const
{
    // At least two profiles are needed, so the last remaining profile can never be removed.
    return m_senders.profiles().size() >= 2;
}

void ProfilesModel::remove()
{
    const auto id = derivedID();
    if (!id || !canRemove()) {
        return;
    }
    m_senders.remove(*id);
    // The choice moves to the store's default as it stands after the removal, so the removed id is
    // not kept.
    m_editingProfileID = m_senders.defaultID();
    Q_EMIT changed();
}

void ProfilesModel::makeDefault()
{
    if (const auto profile = editingProfile()) {
        m_senders.setDefaultID(profile->id);
    }
}

template <typename Edit>
void ProfilesModel::write(const std::string& id, Edit edit)
{
    // The edit works on a copy of the list, and the whole list is then replaced. An id not found
    // returns before the store is touched.
    auto list = m_senders.profiles();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const stores::SenderProfile& profile) { return profile.id == id; });
    if (found == list.end()) {
        return;
    }
    edit(*found);
    m_senders.setProfiles(std::move(list));
}

void ProfilesModel::setName(const std::string& id, const QString& name)
{
    write(id, [&](stores::SenderProfile& profile) { profile.name = name.toStdString(); });
}

void ProfilesModel::setAddressField(const std::string& id, AddressField field, const QString& value)
{
    // The member pointer picks which string of the address is written; for example,
    // &ShippoAddress::city writes the city.
    write(id, [&](stores::SenderProfile& profile) { profile.address.*field = value.toStdString(); });
}

QString ProfilesModel::fallbackEmail() const
{
    // An unset key reads as an empty string.
    return QString::fromStdString(m_settings.stringValue(fallbackEmailKey).value_or(std::string{}));
}

QString ProfilesModel::fallbackPhone() const
{
    return QString::fromStdString(m_settings.stringValue(fallbackPhoneKey).value_or(std::string{}));
}

void ProfilesModel::setFallbackEmail(const QString& email)
{
    m_settings.setValue(fallbackEmailKey, email.toStdString());
}

void ProfilesModel::setFallbackPhone(const QString& phone)
{
    m_settings.setValue(fallbackPhoneKey, phone.toStdString());
}

} // namespace postwick::gui::settings
