#pragma once

#include <QStyledItemDelegate>

namespace postwick::gui::masterlog {

// Draws the Date/Time cell: "TEST" in bold orange before the date of a test label.
class MasterLogDateDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MasterLogDateDelegate)

public:
    static constexpr int gap = 4;

    explicit MasterLogDateDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace postwick::gui::masterlog
