#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::invoice {

// The portal side of the New Label sidebar: waiting for a scan or loading, the scan status,
// a field to look an invoice up by number, and the last invoice loaded. Everything it shows
// comes from the application state; portal text is shown as plain text.
class QuillonInvoicePane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuillonInvoicePane)
public:
    explicit QuillonInvoicePane(state::AppState& state, QWidget* parent = nullptr);
    ~QuillonInvoicePane() override;

private:
    // Hands the field's text, exactly as typed, to the scan road and empties the field.
    void lookup();
    void showBusy();
    void showStatus();
    void showInvoice();
    void updateLookUp();
    void onBusyChanged();
    void onInvoiceChanged();
    // A hand-off from the address book puts another person on the form: the invoice is no
    // longer the form's, although the state keeps it (for its customs suggestion).
    void onDraftFilled();

    state::AppState& m_state;
    QLabel* m_icon = nullptr;
    QLabel* m_headline = nullptr;
    QProgressBar* m_spinner = nullptr;
    QLineEdit* m_manual = nullptr;
    QPushButton* m_lookUp = nullptr;
    QLabel* m_status = nullptr;
    QVBoxLayout* m_invoiceArea = nullptr;
    QGroupBox* m_invoiceBox = nullptr;
    // From a look-up's start until its invoice arrives or it ends.
    bool m_loading = false;
    // The state's last invoice is not the one on the form: a look-up has started since, or the
    // address book has handed over another person.
    bool m_invoiceHidden = false;
};

} // namespace postwick::gui::invoice
