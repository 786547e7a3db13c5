#pragma once

#include <QWidget>

class QDateEdit;
class QLabel;

namespace postwick::gui::newlabel {

class NewLabelModel;

// "Services": the extra service, the insured or declared value and the ship date.
class ServicesSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServicesSection)

public:
    explicit ServicesSection(NewLabelModel& model, QWidget* parent = nullptr);
    ~ServicesSection() override = default;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showShipDate();
    // The date range as of now; never writes the ship date.
    void refreshDateRange();
    void showWarning();

    NewLabelModel& m_model;
    QLabel* m_valueTitle;
    QDateEdit* m_shipDate;
    QWidget* m_warning;
};

} // namespace postwick::gui::newlabel
