#include <exception>
#include <memory>
#include <optional>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>

#include "app/CompositionRoot.h"
#include "app/SingleInstance.h"
#include "core/platform/AppPaths.h"
#include "gui/common/QtPrompter.h"

int main(int argc, char** argv)
{
    // QtWebEngine shares OpenGL contexts between windows; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Northvale"));
    QCoreApplication::setApplicationName(QStringLiteral("Postwick"));

    postwick::gui::QtPrompter startPrompter;
    std::optional<postwick::platform::DataFolderLock> lock;
    std::unique_ptr<postwick::app::CompositionRoot> root;
    try {
        lock = postwick::app::SingleInstance::claim(postwick::platform::AppPaths().dataFolder(), startPrompter);
        if (!lock) {
            // The alert ends the run.
            return QApplication::exec();
        }
        postwick::app::CompositionRoot::Options options;
        // Given by the update's swap script when it had to leave this version in place.
        options.updateFailed = QCoreApplication::arguments().contains(QStringLiteral("--update-failed"));
        root = std::make_unique<postwick::app::CompositionRoot>(
            QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(), options);
    }
    catch (const std::exception& error) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Postwick"), QStringLiteral("Postwick cannot start."),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(QString::fromStdString(error.what()));
        // The informative text's format is guessed apart from the main text's; the error may
        // quote a file name or a value from outside, which must never be read as markup.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
        box.exec();
        return 1;
    }
    root->start();
    return QApplication::exec();
}
