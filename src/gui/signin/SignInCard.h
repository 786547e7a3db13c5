#pragma once

#include <QWidget>

namespace postwick::gui::signin {

// The sign-in screen's white card with rounded corners. It keeps the light appearance inside
// the dark application: its palette reaches its rows whatever the application's palette is
// when it is built, which a style sheet on it would stop.
class SignInCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInCard)

public:
    static constexpr qreal cornerRadius = 12;

    explicit SignInCard(QWidget* parent = nullptr);

    // The light appearance's colours over `palette`.
    [[nodiscard]] static QPalette lightPalette(QPalette palette);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace postwick::gui::signin
