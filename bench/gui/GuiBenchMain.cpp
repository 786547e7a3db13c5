// The main() of every GUI benchmark: an offscreen QApplication around Google Benchmark.
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

int main(int argc, char** argv)
{
    // An overwrite flag of 0 keeps any platform the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (geteuid() == 0) {
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
    // Qt requires this attribute to be set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("NorthvaleBench"));
    QCoreApplication::setApplicationName(QStringLiteral("PostwickBench"));
    // Google Benchmark parses its flags after QApplication has taken out the ones it recognises.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
