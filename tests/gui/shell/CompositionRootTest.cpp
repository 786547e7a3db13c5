#include "app/CompositionRoot.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace postwick::app {
namespace {

TEST(CompositionRootTest, UnusableLogAndAddressBook_NamedInTheStartUpAlert)
{
    test::TemporaryDirectory dir;
    const std::string data = (dir / "data").string();
    const std::string config = (dir / "no-config.json").string();
    test::ScopedEnvironment dataHome("XDG_DATA_HOME", data.c_str());
    test::ScopedEnvironment configFile("POSTWICK_CONFIG", config.c_str());
    // No Secret Service: the user's own keyring stays out of reach.
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // Folders where the databases should be: neither can be opened.
    std::filesystem::create_directories(dir / "data" / "Postwick" / "mailing_log.sqlite");
    std::filesystem::create_directories(dir / "data" / "Postwick" / "addresses.sqlite");

    CompositionRoot root(dir.path());
    ASSERT_EQ(root.problems().size(), 2u);
    root.start();

    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
                alert = box;
            }
        }
        return alert != nullptr;
    }));
    const QString text = alert->informativeText();
    EXPECT_TRUE(text.contains(QStringLiteral("The mailing log (mailing_log.sqlite in the data folder)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The address book (addresses.sqlite in the data folder)")))
        << text.toStdString();
    alert->close();
}

} // namespace
} // namespace postwick::app
