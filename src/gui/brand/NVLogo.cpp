/*
 * Shows a logo image scaled to a requested logical height, trying one resource name and then a
 * second. When neither gives a usable image, it falls back to white serif text, and shownImage
 * then stays empty.
 */
#include "gui/brand/NVLogo.h"

#include <cmath>

#include <QPixmap>

#include "gui/brand/AppResources.h"

namespace postwick::gui::brand {

NVLogo::NVLogo(double height, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("logoNVLogo"));
    const double maxPixel = height * 10;
    QString name = QStringLiteral("nv_logo_2");
    auto image = AppResources::nsImage(name, maxPixel);
    if (!image) {
        name = QStringLiteral("nv-logo");
        image = AppResources::nsImage(name, maxPixel);
    }
    if (image && image->width() > 2 && image->height() > 0) {
        // Drawn from the large decode at the screen's own pixel ratio, so it stays sharp.
        const qreal ratio = devicePixelRatioF();
        // Example: height 44 on a screen with ratio 2.0 scales to 88 pixels; the ratio set below
        // makes those 88 pixels fill 44 logical pixels.
        const int pixelsHigh = static_cast<int>(std::lround(height * ratio));
        QPixmap pixmap = QPixmap::fromImage(image->scaledToHeight(std::max(1, pixelsHigh), Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        setPixmap(pixmap);
        m_shownImage = name;
        setFixedSize(pixmap.deviceIndependentSize().toSize());
        return;
    }
    setTextFormat(Qt::PlainText);
    setText(QStringLiteral("Northvale"));
    QFont font(QStringLiteral("serif"));
    font.setStyleHint(QFont::Serif);
    // Example: height 44 gives a 26-pixel font (26.4 rounded).
    font.setPixelSize(static_cast<int>(std::lround(height * 0.6)));
    font.setWeight(QFont::DemiBold);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
}

} // namespace postwick::gui::brand
