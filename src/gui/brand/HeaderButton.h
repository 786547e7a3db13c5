#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QTimer;

namespace postwick::gui::brand {

// A plain (bezel-less) button of the header bar: a 19-point symbol over a caption, 3 points
// apart, both in one colour; while busy a small spinner stands in for the symbol.
class HeaderButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeaderButton)

public:
    HeaderButton(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    [[nodiscard]] const QColor& color() const noexcept { return m_color; }
    void setBusy(bool busy);
    [[nodiscard]] bool busy() const noexcept { return m_busy; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int symbolSize = 19;
    static constexpr int gap = 3;

    QString m_symbol;
    QColor m_color = Qt::white;
    bool m_busy = false;
    int m_spinnerAngle = 0;
    QTimer* m_spinner;
};

} // namespace postwick::gui::brand
