#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "core/shipping/BoxProfile.h"
#include "core/stores/ChangeNotifier.h"

namespace postwick::stores {
class BoxStore;
}

namespace postwick::gui::settings {

// The custom-boxes section: which box the editor shows (the one chosen in the list, else the
// first), the list's actions and the editor's writes into the store. Main thread only.
class BoxesModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoxesModel)

public:
    using BoxField = std::string shipping::BoxProfile::*;

    explicit BoxesModel(stores::BoxStore& boxes, QObject* parent = nullptr);
    ~BoxesModel() override;

    [[nodiscard]] const std::vector<shipping::BoxProfile>& boxes() const;
    [[nodiscard]] std::optional<std::string> derivedID() const;
    // The box the editor shows; nothing when the derived id names none.
    [[nodiscard]] std::optional<shipping::BoxProfile> editingBox() const;

    void select(std::optional<std::string> id);
    void add();
    [[nodiscard]] bool canRemove() const;
    void remove();
    // Writes to the box with this id as it is now; dropped when it has gone.
    void setField(const std::string& id, BoxField field, const QString& value);

Q_SIGNALS:
    void changed();

private:
    stores::BoxStore& m_boxes;
    std::optional<std::string> m_editingBoxID;
    stores::ChangeNotifier::ObserverId m_observer = 0;
};

} // namespace postwick::gui::settings
