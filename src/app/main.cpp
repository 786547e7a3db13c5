#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Northvale"));
    QCoreApplication::setApplicationName(QStringLiteral("Postwick"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Postwick"));
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
