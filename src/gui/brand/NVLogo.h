#pragma once

#include <QLabel>
#include <QString>

namespace postwick::gui::brand {

// The company logo at a given height, or the company name in white serif type when there
// is no usable logo image.
class NVLogo final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NVLogo)

public:
    explicit NVLogo(double height, QWidget* parent = nullptr);

    // The image resource shown, or "" when the name is shown as text.
    [[nodiscard]] const QString& shownImage() const noexcept { return m_shownImage; }

private:
    QString m_shownImage;
};

} // namespace postwick::gui::brand
