#pragma once

#include <QStyledItemDelegate>

namespace postwick::gui::newlabel {

// A rate row: the service in bold over its transit line at the left, the price at the right.
class RateRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RateRowDelegate)

public:
    explicit RateRowDelegate(QObject* parent = nullptr);
    ~RateRowDelegate() override = default;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace postwick::gui::newlabel
