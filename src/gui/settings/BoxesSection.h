#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QWidget>

#include "gui/settings/BoxesModel.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace postwick::gui::settings {

// "Custom Boxes (ULINE SKUs)": the box list with plus and minus, and the editor of the
// derived box (name and inside dimensions), or the intro text when there is none.
class BoxesSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoxesSection)

public:
    explicit BoxesSection(BoxesModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    BoxesModel& m_model;
    QListWidget* m_list = nullptr;
    QToolButton* m_remove = nullptr;
    QWidget* m_editor = nullptr;
    QLabel* m_intro = nullptr;
    std::vector<std::pair<QLineEdit*, BoxesModel::BoxField>> m_fields;
    std::vector<std::tuple<std::string, std::string, std::string>> m_rows;
    std::string m_editingID;
};

} // namespace postwick::gui::settings
