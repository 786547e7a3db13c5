/*
 * Each chooser builds a heap dialog for its mode and hands it to run. run sets the modality,
 * awaits the dialog's result and reads the selection. A successful choice records its folder in
 * m_lastFolder. Later dialogs given no start folder open there, while it still exists, or else in
 * the home folder. saveFile always starts from that remembered folder.
 */
#include "gui/common/QtFileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "gui/common/DialogResult.h"

namespace postwick::gui {

// Shows the dialog and waits for it to finish; the chosen path, or nothing when it was
// cancelled or destroyed meanwhile (its parent window closed).
QCoro::Task<std::optional<QString>> QtFileDialogs::run(QFileDialog* dialog)
{
    // The guard turns null if the dialog is destroyed while awaited, for instance with its parent.
    QPointer<QFileDialog> guard(dialog);
    // Blocks only its parent's window when it has one, otherwise the whole application.
    dialog->setWindowModality(dialog->parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    const std::optional<int> result = co_await dialogResult(dialog);
    if (!guard) {
        co_return std::nullopt;
    }
    // The selection is read before the dialog is scheduled for deletion after the current event.
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        co_return std::nullopt;
    }
    const QFileInfo file(chosen.constFirst());
    // A chosen folder is remembered itself; a chosen file, by its containing folder.
    m_lastFolder = file.isDir() ? file.absoluteFilePath() : file.absolutePath();
    co_return chosen.constFirst();
}

QString QtFileDialogs::startIn(const QString& startFolder) const
{
    if (!startFolder.isEmpty()) {
        return startFolder;
    }
    // A remembered folder that no longer exists falls back to home.
    return !m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir() ? m_lastFolder : QDir::homePath();
}

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QWidget* parent, QString title, QStringList filters,
                                                            QString startFolder)
{
    auto* dialog = new QFileDialog(parent, title, startIn(startFolder));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
    }
    co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(QWidget* parent, QString title, QString proposedName,
                                                            QStringList filters, QString defaultSuffix)
{
    const QString folder = startIn({});
    auto* dialog = new QFileDialog(parent, title, folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Joining the proposed name to the folder preselects it there in the name field.
    dialog->selectFile(QDir(folder).filePath(proposedName));
    if (!filters.isEmpty()) {
        dialog->setNameFilters(filters);
    }
    if (!defaultSuffix.isEmpty()) {
        dialog->setDefaultSuffix(defaultSuffix);
    }
    co_return co_await run(dialog);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::chooseFolder(QWidget* parent, QString title, QString startFolder)
{
    auto* dialog = new QFileDialog(parent, title, startIn(startFolder));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    // Only folders are listed.
    dialog->setOption(QFileDialog::ShowDirsOnly);
    co_return co_await run(dialog);
}

} // namespace postwick::gui
