#pragma once

#include <QLabel>

namespace postwick::gui::brand {

// The small orange "Coming Soon" tag.
class ComingSoonBadge final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComingSoonBadge)

public:
    explicit ComingSoonBadge(QWidget* parent = nullptr);
};

} // namespace postwick::gui::brand
