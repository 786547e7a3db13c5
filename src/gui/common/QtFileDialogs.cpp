#include "gui/common/QtFileDialogs.h"

#include <QFileDialog>
#include <QPointer>

#include "gui/common/DialogResult.h"

namespace postwick::gui {

namespace {

// Shows the dialog and waits for it to finish; the chosen path, or nothing when it was
// cancelled or destroyed meanwhile (its parent window closed).
QCoro::Task<std::optional<QString>> run(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->setWindowModality(dialog->parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    const std::optional<int> result = co_await dialogResult(dialog);
    if (!guard) {
        co_return std::nullopt;
    }
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        co_return std::nullopt;
    }
    co_return chosen.constFirst();
}

} // namespace

QCoro::Task<std::optional<QString>> QtFileDialogs::openFile(QWidget* parent, QString title, QStringList filters,
                                                            QString startFolder)
{
    auto* dialog = new QFileDialog(parent, title, startFolder);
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
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(proposedName);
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
    auto* dialog = new QFileDialog(parent, title, startFolder);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    co_return co_await run(dialog);
}

} // namespace postwick::gui
