/*
 * Checks QtFileOpener, which opens an existing regular file through QDesktopServices as a local
 * file URL and reports whether it did. The fixture registers a UrlCatcher as the handler for file
 * URLs, so nothing reaches the desktop, and removes it again afterwards. The tests cover a file
 * that exists, inputs that are rejected, a call from a worker that the main thread's event loop
 * serves, and a call after shutDown that must be answered false without the loop.
 */
#include "gui/common/QtFileOpener.h"

#include <chrono>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QTest>
#include <QUrl>

#include "support/TemporaryDirectory.h"
#include "support/gui/EventWaits.h"

namespace postwick::gui {
namespace {

// Stands in for the desktop: receives what would be opened.
class UrlCatcher final : public QObject {
    Q_OBJECT

public:
    // Every URL handed over, in order of arrival.
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class QtFileOpenerTest : public ::testing::Test {
protected:
    // "open" is looked up by name as a slot, which is why UrlCatcher has Q_OBJECT and the moc
    // output is included at the end.
    QtFileOpenerTest() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open"); }
    ~QtFileOpenerTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    UrlCatcher m_catcher;
    test::TemporaryDirectory m_folder;
};

TEST_F(QtFileOpenerTest, Open_ExistingFile_OpensItsLocalUrl)
{
    // The space and the '#' in the name must survive the conversion to a URL and back.
    const auto path = m_folder / "label #1.pdf";
    std::ofstream(path) << "%PDF-1.4";

    QtFileOpener opener;
    EXPECT_TRUE(opener.open(path.string()));
    ASSERT_EQ(m_catcher.urls.size(), 1);
    EXPECT_TRUE(m_catcher.urls.front().isLocalFile());
    EXPECT_EQ(m_catcher.urls.front().toLocalFile().toStdString(), path.string());
}

TEST_F(QtFileOpenerTest, Open_NoSuchFileOrNotAFile_ReturnsFalseAndOpensNothing)
{
    QtFileOpener opener;
    // An empty path, a missing file, a folder and a web address must each be refused.
    for (const std::string& path : {std::string(), (m_folder / "missing.pdf").string(), m_folder.path().string(),
                                    std::string("https://example.com/label.pdf")}) {
        EXPECT_FALSE(opener.open(path)) << path;
    }
    // A refused path must not reach the handler at all.
    EXPECT_TRUE(m_catcher.urls.empty());
}

TEST_F(QtFileOpenerTest, Open_FromAWorker_TheMainThreadOpensItAndAnswers)
{
    const auto path = m_folder / "label.png";
    std::ofstream(path) << "PNG";
    QtFileOpener opener;
    // The worker blocks inside open until the main thread answers, so the test turns the event
    // loop while it waits.
    std::future<bool> opened = std::async(std::launch::async, [&] { return opener.open(path.string()); });
    ASSERT_TRUE(
        test::waitForEvent([&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(opened.get());
    ASSERT_EQ(m_catcher.urls.size(), 1);
    EXPECT_EQ(m_catcher.urls.front().toLocalFile().toStdString(), path.string());
}

TEST_F(QtFileOpenerTest, Open_FromAWorkerAfterShutDown_AnsweredAtOnceWithoutTheMainLoop)
{
    const auto path = m_folder / "label.png";
    std::ofstream(path) << "PNG";
    QtFileOpener opener;
    opener.shutDown();
    // The main thread does not turn its event loop here, as after quitting.
    std::future<bool> opened = std::async(std::launch::async, [&] { return opener.open(path.string()); });
    // Waits up to 30 seconds without turning the event loop, as after quitting.
    const bool answered = opened.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!answered) {
        // Lets the worker go, so that the test ends and reports.
        (void)test::waitForEvent([&] { return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    ASSERT_TRUE(answered);
    EXPECT_FALSE(opened.get());
    // Runs any open that may have been posted, to show that none reached the handler.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_catcher.urls.empty());
}

} // namespace
} // namespace postwick::gui

#include "QtFileOpenerTest.moc"
