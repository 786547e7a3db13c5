#include "app/CompositionRoot.h"

#include <exception>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QMessageBox>

int main(int argc, char** argv)
{
    // QtWebEngine shares OpenGL contexts between windows; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Northvale"));
    QCoreApplication::setApplicationName(QStringLiteral("Postwick"));

    std::unique_ptr<postwick::app::CompositionRoot> root;
    try {
        root = std::make_unique<postwick::app::CompositionRoot>(
            QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    }
    catch (const std::exception& error) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Postwick"), QStringLiteral("Postwick cannot start."),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(QString::fromStdString(error.what()));
        box.exec();
        return 1;
    }
    root->start();
    return QApplication::exec();
}
