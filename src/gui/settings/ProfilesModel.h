#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "core/shipping/ShippoAddress.h"
#include "core/stores/ChangeNotifier.h"
#include "core/stores/SenderProfile.h"

namespace postwick::platform {
class Settings;
}

namespace postwick::stores {
class SenderStore;
}

namespace postwick::gui::settings {

// The return-address section: which profile the editor shows, the list's actions, the
// editor's writes into the store and the two sender fallbacks. The profile in the editor is
// derived: the one chosen in the list, else the store's default. Main thread only.
class ProfilesModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfilesModel)

public:
    static constexpr const char* fallbackEmailKey = "sender.fallbackEmail";
    static constexpr const char* fallbackPhoneKey = "sender.fallbackPhone";
    // An editor field: the profile's name, or one field of its address.
    using AddressField = std::string shipping::ShippoAddress::*;

    ProfilesModel(stores::SenderStore& senders, platform::Settings& settings, QObject* parent = nullptr);
    ~ProfilesModel() override;

    [[nodiscard]] const std::vector<stores::SenderProfile>& profiles() const;
    [[nodiscard]] bool isDefault(const std::string& id) const;
    // The chosen id, else the default id (which may name no profile).
    [[nodiscard]] std::optional<std::string> derivedID() const;
    // The profile the editor shows; nothing when the derived id names none.
    [[nodiscard]] std::optional<stores::SenderProfile> editingProfile() const;

    // The list's selection; nothing shows the default profile again.
    void select(std::optional<std::string> id);
    void add();
    [[nodiscard]] bool canRemove() const;
    void remove();
    void makeDefault();

    // Writes to the profile with this id as it is now; dropped when it has gone.
    void setName(const std::string& id, const QString& name);
    void setAddressField(const std::string& id, AddressField field, const QString& value);

    [[nodiscard]] QString fallbackEmail() const;
    [[nodiscard]] QString fallbackPhone() const;
    void setFallbackEmail(const QString& email);
    void setFallbackPhone(const QString& phone);

Q_SIGNALS:
    // The store's profiles or default changed, or another profile was chosen.
    void changed();

private:
    template <typename Edit>
    void write(const std::string& id, Edit edit);

    stores::SenderStore& m_senders;
    platform::Settings& m_settings;
    std::optional<std::string> m_editingProfileID;
    stores::ChangeNotifier::ObserverId m_observer = 0;
};

} // namespace postwick::gui::settings
