#include "gui/common/QtFileOpener.h"

#include <fstream>

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "support/TemporaryDirectory.h"

namespace postwick::gui {
namespace {

// Stands in for the desktop: receives what would be opened.
class UrlCatcher final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class QtFileOpenerTest : public ::testing::Test {
protected:
    QtFileOpenerTest() { QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open"); }
    ~QtFileOpenerTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    UrlCatcher m_catcher;
    test::TemporaryDirectory m_folder;
};

TEST_F(QtFileOpenerTest, Open_ExistingFile_OpensItsLocalUrl)
{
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
    for (const std::string& path : {std::string(), (m_folder / "missing.pdf").string(), m_folder.path().string(),
                                    std::string("https://example.com/label.pdf")}) {
        EXPECT_FALSE(opener.open(path)) << path;
    }
    EXPECT_TRUE(m_catcher.urls.empty());
}

} // namespace
} // namespace postwick::gui

#include "QtFileOpenerTest.moc"
