#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QWidget>

#include "gui/settings/ProfilesModel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace postwick::gui::settings {

// "Return Address Profiles (From)": the profile list with plus and minus, the editor of the
// derived profile (its name, default mark and address fields) and the sender fallbacks.
class ProfilesSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfilesSection)

public:
    explicit ProfilesSection(ProfilesModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    ProfilesModel& m_model;
    QListWidget* m_list = nullptr;
    QToolButton* m_remove = nullptr;
    QWidget* m_editor = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_defaultMark = nullptr;
    QPushButton* m_makeDefault = nullptr;
    std::vector<std::pair<QLineEdit*, ProfilesModel::AddressField>> m_fields;
    std::vector<std::tuple<std::string, std::string, bool>> m_rows;
    // The profile the editor writes to, captured when it was shown.
    std::string m_editingID;
};

} // namespace postwick::gui::settings
