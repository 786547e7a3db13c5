#pragma once

#include <cstddef>
#include <optional>

#include <QColor>
#include <QImage>
#include <QString>

namespace postwick::gui::brand {

// The application's pictures: our own artwork compiled into the program as Qt resources,
// handed out by name, and decoded copies at a bounded size, cached by name and whole pixel
// size for the life of the process. Main thread only.
class AppResources final {
public:
    AppResources() = delete;

    // The resource path of the named image (":/images/<name>.svg", or ".png"), or nothing.
    [[nodiscard]] static std::optional<QString> image(const QString& name);
    // The named image decoded with its larger side at most maxPixel pixels (finite and
    // positive); cached as "<name>@<whole maxPixel>". A missing or unreadable image gives
    // nothing and is looked for again next time.
    [[nodiscard]] static std::optional<QImage> nsImage(const QString& name, double maxPixel);
    // How many decoded images the cache holds.
    [[nodiscard]] static std::size_t cachedImageCount();

    // Reads images from another folder from now on and empties the cache (tests).
    static void setFolder(const QString& folder);
};

} // namespace postwick::gui::brand
