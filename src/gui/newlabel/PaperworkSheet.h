#pragma once

#include <QDialog>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLayout;

namespace postwick::gui::newlabel {

class NewLabelModel;

// "International Paperwork": confirms the contents and invoice number of a USPS parcel abroad
// before its rates are fetched. Escape and closing mean Cancel.
class PaperworkSheet final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaperworkSheet)

public:
    explicit PaperworkSheet(NewLabelModel& model, QWidget* parent = nullptr);
    ~PaperworkSheet() override = default;

Q_SIGNALS:
    // Get Rates was pressed; the sheet has closed.
    void getRatesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A row of the button and its text in a label of its own.
    [[nodiscard]] QLayout* besideItsText(QAbstractButton* button, const QString& text);
    void showState();

    NewLabelModel& m_model;
    QLabel* m_explanation;
    QButtonGroup* m_types;
    QLabel* m_subtotal;
    QCheckBox* m_print;
};

} // namespace postwick::gui::newlabel
