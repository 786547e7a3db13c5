#pragma once

#include <QString>

#include "gui/common/FileDialogs.h"

class QFileDialog;

namespace postwick::gui {

// QFileDialog, opened window-modal with open() and awaited. Without a folder from the caller
// a dialog starts in the folder of the last file chosen in this run, or in the user's home
// (never in the program's working folder).
class QtFileDialogs final : public FileDialogs {
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title, QStringList filters,
                                                               QString startFolder) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> saveFile(QWidget* parent, QString title, QString proposedName,
                                                               QStringList filters, QString defaultSuffix) override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> chooseFolder(QWidget* parent, QString title,
                                                                   QString startFolder) override;

private:
    [[nodiscard]] QString startIn(const QString& startFolder) const;
    QCoro::Task<std::optional<QString>> run(QFileDialog* dialog);

    QString m_lastFolder;
};

} // namespace postwick::gui
