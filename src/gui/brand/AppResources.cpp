/*
 * Finds named images in one folder, trying .svg before .png, and decodes them at a bounded size
 * into a cache keyed by name and whole pixel size. Folder and cache sit in one function-local
 * static shared by every call; setting a new folder empties the cache so no image from the old
 * folder is handed out.
 */
#include "gui/brand/AppResources.h"

#include <array>
#include <cmath>
#include <unordered_map>

#include <QFileInfo>
#include <QImageReader>

namespace postwick::gui::brand {
namespace {

struct ImageStore {
    QString folder = QStringLiteral(":/images");
    std::unordered_map<QString, QImage> cache;
};

ImageStore& store()
{
    static ImageStore instance;
    return instance;
}

} // namespace

std::optional<QString> AppResources::image(const QString& name)
{
    // Empty names and names with a slash are refused, so a lookup stays inside the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) {
        return std::nullopt;
    }
    static constexpr std::array extensions{".svg", ".png"};
    for (const char* extension : extensions) {
        const QString path = store().folder + QLatin1Char('/') + name + QLatin1String(extension);
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<QImage> AppResources::nsImage(const QString& name, double maxPixel)
{
    if (!std::isfinite(maxPixel) || maxPixel < 1) {
        return std::nullopt;
    }
    // The key uses the floor, so 63.2 and 63.9 share "icon@63" and one decoded image; decoding
    // uses this whole size too.
    const auto whole = static_cast<long long>(std::floor(maxPixel));
    const QString key = name + QLatin1Char('@') + QString::number(whole);
    auto& cache = store().cache;
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    const auto path = image(name);
    if (!path) {
        return std::nullopt;
    }
    QImageReader reader(*path);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty()) {
        return std::nullopt;
    }
    // A drawing is rendered at the size asked for; a bitmap is only ever made smaller.
    const bool vector = reader.format() == "svg";
    // A 200x100 PNG asked for at 64 gives limit 64, scale 0.32 and a 64x32 target; asked for at
    // 500 the limit stays 200, so it decodes at 200x100.
    const double limit =
        vector ? static_cast<double>(whole) : std::min<double>(whole, std::max(natural.width(), natural.height()));
    const double scale = limit / std::max(natural.width(), natural.height());
    // Each side is at least one pixel, so a very thin image does not round to zero.
    const QSize target(std::max(1, static_cast<int>(std::lround(natural.width() * scale))),
                       std::max(1, static_cast<int>(std::lround(natural.height() * scale))));
    reader.setScaledSize(target);
    QImage decoded = reader.read();
    if (decoded.isNull()) {
        return std::nullopt;
    }
    cache.emplace(key, decoded);
    return decoded;
}

std::size_t AppResources::cachedImageCount()
{
    return store().cache.size();
}

void AppResources::setFolder(const QString& folder)
{
    store().folder = folder;
    store().cache.clear();
}

} // namespace postwick::gui::brand
