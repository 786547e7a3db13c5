#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace postwick::gui::newlabel {

class NewLabelModel;

// "Mailing Details": packaging, service class, weight with the scale, and the inside size.
class PackageSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackageSection)

public:
    explicit PackageSection(NewLabelModel& model, QWidget* parent = nullptr);
    ~PackageSection() override = default;

private:
    void showClasses();
    void showClass();
    void showScale();
    void showSize();

    NewLabelModel& m_model;
    QComboBox* m_class;
    QLabel* m_flatRateNote;
    QPushButton* m_weigh;
    QLabel* m_scaleStatus;
    QLabel* m_sizeTitle;
    QWidget* m_sizeRow;
    QLabel* m_sizeHint;
};

} // namespace postwick::gui::newlabel
