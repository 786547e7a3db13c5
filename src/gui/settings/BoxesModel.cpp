/*
 * Tracks the box editor's selection over the shared BoxStore: the store holds the profiles, and
 * this object holds only the id the user picked. derivedID resolves that id, else the first
 * profile's id; editingBox turns it into a copy of the profile, or nothing. Both store changes and
 * selection changes are reported through the single changed signal.
 */
#include "gui/settings/BoxesModel.h"

#include "core/stores/BoxStore.h"

namespace postwick::gui::settings {

BoxesModel::BoxesModel(stores::BoxStore& boxes, QObject* parent)
    : QObject(parent)
    , m_boxes(boxes)
{
    // The observer captures this, so its id is kept for the destructor to remove it.
    m_observer = m_boxes.addObserver([this] { Q_EMIT changed(); });
}

BoxesModel::~BoxesModel()
{
    m_boxes.removeObserver(m_observer);
}

const std::vector<shipping::BoxProfile>& BoxesModel::boxes() const
{
    return m_boxes.profiles();
}

std::optional<std::string> BoxesModel::derivedID() const
{
    if (m_editingBoxID) {
        // A chosen id is returned even if the store no longer has it; editingBox then yields
        // nothing.
        return m_editingBoxID;
    }
    if (m_boxes.profiles().empty()) {
        return std::nullopt;
    }
    return m_boxes.profiles().front().id;
}

std::optional<shipping::BoxProfile> BoxesModel::editingBox() const
{
    const auto id = derivedID();
    const shipping::BoxProfile* box = id ? m_boxes.find(*id) : nullptr;
    return box ? std::optional(*box) : std::nullopt;
}

void BoxesModel::select(std::optional<std::string> id)
{
    // Reselecting the current id emits nothing.
    if (id == m_editingBoxID) {
        return;
    }
    m_editingBoxID = std::move(id);
    Q_EMIT changed();
}

void BoxesModel::add()
{
    const shipping::BoxProfile added = m_boxes.add();
    select(added.id);
}

bool BoxesModel::canRemove() const
{
    return !m_boxes.profiles().empty();
}

void BoxesModel::remove()
{
    const auto id = derivedID();
    if (!id) {
        return;
    }
    m_boxes.remove(*id);
    // After a removal, the selection falls to the first remaining box, or to none.
    m_editingBoxID =
        m_boxes.profiles().empty() ? std::nullopt : std::optional<std::string>(m_boxes.profiles().front().id);
    Q_EMIT changed();
}

void BoxesModel::setField(const std::string& id, BoxField field, const QString& value)
{
    // Copies the whole list, sets one field through the member pointer and writes the list back.
    // When no box has this id, nothing is written.
    auto list = m_boxes.profiles();
    for (auto& box : list) {
        if (box.id == id) {
            box.*field = value.toStdString();
            m_boxes.setProfiles(std::move(list));
            return;
        }
    }
}

} // namespace postwick::gui::settings
