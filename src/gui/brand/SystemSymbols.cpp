/*
 * Maps symbol names to icon resource names through a fixed table, and turns a symbol into a tinted
 * pixmap at a screen's pixel ratio. pixmap looks the name up with resourceName, loads that
 * resource at the device pixel size, then recolours it, keeping only the icon's shape.
 */
#include "gui/brand/SystemSymbols.h"

#include <array>
#include <cmath>
#include <utility>

#include <QPainter>

#include "gui/brand/AppResources.h"

namespace postwick::gui::brand {
namespace {

// Symbol name, our icon's resource name.
constexpr auto symbolIcons = std::to_array<std::pair<const char*, const char*>>({
    {"plus.square.on.square", "symbol-squares-plus"},
    {"list.bullet.rectangle", "symbol-list-rectangle"},
    {"cloud", "symbol-cloud"},
    {"gearshape", "symbol-gear"},
    {"doc.text.viewfinder", "symbol-document-viewfinder"},
    {"rectangle.portrait.and.arrow.right", "symbol-sign-out"},
    {"qrcode.viewfinder", "symbol-qrcode-viewfinder"},
    {"sidebar.left", "symbol-sidebar-left"},
    {"person.crop.circle.badge.plus", "symbol-person-badge-plus"},
    {"globe", "symbol-globe"},
    {"scalemass", "symbol-scalemass"},
    {"exclamationmark.triangle", "symbol-exclamation-triangle"},
    {"arrow.triangle.2.circlepath", "symbol-arrows-circle"},
    {"printer.fill", "symbol-printer-fill"},
    {"checkmark.circle.fill", "symbol-checkmark-circle-fill"},
    {"exclamationmark.triangle.fill", "symbol-exclamation-triangle-fill"},
    {"magnifyingglass", "symbol-magnifyingglass"},
    {"xmark.circle.fill", "symbol-xmark-circle-fill"},
    {"books.vertical", "symbol-books-vertical"},
    {"square.and.arrow.down", "symbol-square-arrow-down"},
    {"plus", "symbol-plus"},
    {"pencil", "symbol-pencil"},
    {"trash", "symbol-trash"},
    {"doc.on.doc", "symbol-documents"},
    {"safari", "symbol-compass"},
    {"square.and.arrow.up", "symbol-share"},
    {"printer", "symbol-printer"},
    {"arrow.uturn.backward.circle", "symbol-refund"},
    {"globe.americas.fill", "symbol-globe-americas-fill"},
});

} // namespace

std::optional<QString> SystemSymbols::resourceName(const QString& symbol)
{
    // This is a linear scan with exact comparison, so "printer" and "printer.fill" are separate
    // entries and a prefix never matches.
    for (const auto& [name, resource] : symbolIcons) {
        if (symbol == QLatin1String(name)) {
            return QString::fromLatin1(resource);
        }
    }
    return std::nullopt;
}

QPixmap SystemSymbols::pixmap(const QString& symbol, int points, const QColor& color, qreal devicePixelRatio)
{
    const auto resource = resourceName(symbol);
    if (!resource) {
        // An unknown symbol, like a resource that fails to load below, gives a null pixmap.
        return {};
    }
    // Example: 19 points at ratio 1.5 asks for ceil(28.5) = 29 pixels, so a fractional size is
    // rounded up, never down.
    const auto drawn = AppResources::nsImage(*resource, std::ceil(points * devicePixelRatio));
    if (!drawn) {
        return {};
    }
    QImage tinted = drawn->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceIn keeps each pixel's alpha from the icon and takes its colour from the fill. The
    // shape survives in the new colour, and a translucent colour fades it further.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    painter.end();
    QPixmap result = QPixmap::fromImage(tinted);
    // The ratio makes the device-sized image draw at the requested logical size.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace postwick::gui::brand
