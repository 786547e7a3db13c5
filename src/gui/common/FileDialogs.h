#pragma once

#include <optional>

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

class QWidget;

namespace postwick::gui {

// The file and folder choosers, modal to the window of parent and awaited without a nested
// event loop. Each gives the chosen path, or nothing when the user cancelled.
// Filters are Qt name filters ("Mail log (*.csv *.tsv)"); an empty list offers every file.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> openFile(QWidget* parent, QString title,
                                                                       QStringList filters, QString startFolder) = 0;
    // defaultSuffix (without the dot) is added to a name typed without one.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>>
    saveFile(QWidget* parent, QString title, QString proposedName, QStringList filters, QString defaultSuffix) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> chooseFolder(QWidget* parent, QString title,
                                                                           QString startFolder) = 0;
};

} // namespace postwick::gui
