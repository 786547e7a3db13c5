#pragma once

#include <QCoro/QCoroTask>

#include <QWidget>

#include "core/platform/Settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;

namespace postwick::gui::signin {
class SignInCard;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::signin {

// The sign-in screen shown while no one is signed in: the staff-portal account, the
// password, "Remember me", the last sign-in's error, and the sign-in button. When saved
// credentials exist it fills them in and asks for the run's one automatic sign-in, once,
// when it is built (at launch and after Sign Out), not each time it is shown.
class LoginView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginView)

public:
    explicit LoginView(state::AppState& state, QWidget* parent = nullptr);
    ~LoginView() override;

    static constexpr const char* emailKey = "postwick.email";
    static constexpr const char* rememberKey = "quillon.remember";
    // Shown when an invoice scan lands in a sign-in field.
    static constexpr const char* scanRefusedText = "Sign in first, then scan the invoice.";

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> fillSavedCredentials();
    void refresh();
    // The box shows the stored setting, which the sign-in sequence and Sign Out also write.
    void showRemember();
    void signIn();
    void showScanNote(bool shown);
    [[nodiscard]] bool canSignIn() const;

    state::AppState& m_state;
    SignInCard* m_card;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QCheckBox* m_remember;
    QLabel* m_error;
    QLabel* m_scanNote;
    QPushButton* m_signIn;
    QProgressBar* m_spinner;
    platform::Settings::ObserverId m_rememberObserver = 0;
};

} // namespace postwick::gui::signin
