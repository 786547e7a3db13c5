#pragma once

#include <QStyledItemDelegate>

namespace postwick::gui::mailinglog {

class MailingLogModel;

// The Date/Time cell: the refund badge above a line of the globe (abroad), "TEST" and the date.
class DateTimeDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateTimeDelegate)

public:
    explicit DateTimeDelegate(const MailingLogModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Over the globe, its help text; elsewhere the cell's own.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The column width that shows the longest cell whole in that font: globe, "TEST" and a
    // date with a two-digit hour and its AM/PM.
    [[nodiscard]] static int columnWidth(const QFont& font);

private:
    const MailingLogModel& m_model;
};

} // namespace postwick::gui::mailinglog
