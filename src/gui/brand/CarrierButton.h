#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QString>

namespace postwick::gui::brand {

// A 140 × 37 picture tile that picks a carrier: the named image fitted in, grey and faded
// when disabled, an optional badge over it, and an outline that marks the selected tile.
// A carrier name, when given, is drawn over the picture (above the badge), legible also on a
// faded tile; a badge wider than the tile widens the tile rather than being cut. In a row
// without room for it the tile narrows, its picture scaled down with it.
class CarrierButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarrierButton)

public:
    CarrierButton(QString image, bool selected, bool disabled, std::optional<QString> badge,
                  std::function<void()> action = {}, QWidget* parent = nullptr);

    [[nodiscard]] bool selected() const noexcept { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] bool hasPicture() const noexcept { return !m_picture.isNull(); }
    [[nodiscard]] const std::optional<QString>& badge() const noexcept { return m_badge; }
    void setCarrierName(const QString& name);
    // The 140 × 37 tile, wider for a badge that needs it.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room the badge needs across the tile, its insets included; 0 without one.
    [[nodiscard]] int badgeWidth() const;

    QImage m_picture;
    bool m_selected;
    std::optional<QString> m_badge;
    QString m_name;
};

} // namespace postwick::gui::brand
