#pragma once

#include "gui/common/FileDialogs.h"

namespace postwick::gui {

// QFileDialog, opened window-modal with open() and awaited.
class QtFileDialogs final : public FileDialogs {
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title, QStringList filters,
                                                               QString startFolder) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString title, QString proposedName,
                                                               QStringList filters, QString defaultSuffix) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> chooseFolder(QWidget* parent, QString title,
                                                                   QString startFolder) override;
};

} // namespace postwick::gui
