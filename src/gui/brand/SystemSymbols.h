#pragma once

#include <optional>

#include <QColor>
#include <QPixmap>
#include <QString>

namespace postwick::gui::brand {

// The symbols the screens are described with ("gearshape") stand for our own icons, drawn
// in one colour and tinted where they are shown. Main thread only.
class SystemSymbols final {
public:
    SystemSymbols() = delete;

    // The image resource that draws the symbol, or nothing for a symbol we have no icon for.
    [[nodiscard]] static std::optional<QString> resourceName(const QString& symbol);
    // The symbol `points` logical pixels high in the colour (alpha kept), at the ratio of the
    // screen; a null pixmap for an unknown symbol.
    [[nodiscard]] static QPixmap pixmap(const QString& symbol, int points, const QColor& color,
                                        qreal devicePixelRatio = 1.0);
};

} // namespace postwick::gui::brand
