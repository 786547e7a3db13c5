#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace postwick::gui::brand {

// The navy title bar of the main window: logo, product name, version label, an optional
// subtitle, and the caller's own content at the right-hand end.
class BrandHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrandHeader)

public:
    // Takes ownership of `trailing`.
    BrandHeader(const QString& subtitle, QWidget* trailing, QWidget* parent = nullptr);

    // An empty subtitle is left out, with no gap.
    void setSubtitle(const QString& subtitle);

private:
    QLabel* m_subtitle;
};

} // namespace postwick::gui::brand
