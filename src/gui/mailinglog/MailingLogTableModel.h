#pragma once

#include <QAbstractTableModel>

namespace postwick::gui::mailinglog {

class MailingLogModel;

// The records of a mailing-log screen as table rows, newest first; the columns of the list.
class MailingLogTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailingLogTableModel)

public:
    static constexpr int dateColumn = 0;
    static constexpr int columns = 10;

    explicit MailingLogTableModel(const MailingLogModel& model, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

    // The records were replaced.
    void reset();

private:
    const MailingLogModel& m_model;
};

} // namespace postwick::gui::mailinglog
