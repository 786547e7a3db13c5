// main() of every GUI test binary: an offscreen QApplication, then GoogleTest.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery only lists names; it needs no display and no engine.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    // The tests' screen, unless the caller chose a platform (to watch the windows, say).
    setenv("QT_QPA_PLATFORM", POSTWICK_TEST_SCREEN, 0);
    if (geteuid() == 0) {
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("NorthvaleTests"));
    QCoreApplication::setApplicationName(QStringLiteral("PostwickTests"));
    return RUN_ALL_TESTS();
}
