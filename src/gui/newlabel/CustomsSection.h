#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace postwick::gui::newlabel {

class NewLabelModel;

// "Customs Declaration (International)": what the parcel holds, its value, quantity and signer.
class CustomsSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomsSection)

public:
    explicit CustomsSection(NewLabelModel& model, QWidget* parent = nullptr);
    ~CustomsSection() override = default;

private:
    void showCustoms();

    NewLabelModel& m_model;
    QComboBox* m_contents;
    QLineEdit* m_signer;
    QLabel* m_caption;
};

} // namespace postwick::gui::newlabel
