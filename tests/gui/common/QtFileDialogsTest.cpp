/*
 * Drives the real QFileDialog through test::answerDialog to check QtFileDialogs. saveFile must
 * give the chosen path when the dialog is accepted, and nothing when it is cancelled or its window
 * closes. Both saveFile and openFile must start in the user's home, then in the folder of the last
 * file chosen, unless the caller names a folder. The second test points HOME and the working
 * directory at temporary folders and puts the working folder back at its end.
 */
#include "gui/common/QtFileDialogs.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/RealDialogs.h"

namespace postwick::gui {
namespace {

using test::DialogAnswer;

// The real file dialog, answered the three ways it can end: the chosen path reaches the
// caller, and a cancelled dialog or one whose window went away gives nothing.
TEST(QtFileDialogsTest, SaveFile_AnsweredOrWindowClosed_ChosenPathOrNothing)
{
    const test::TemporaryDirectory dir;
    // The chosen path lies in a fresh temporary directory, so no earlier file can interfere.
    const QString chosen = QString::fromStdString((dir / "form.pdf").string());
    struct Case {
        DialogAnswer answer;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {DialogAnswer::Accept, chosen},
        {DialogAnswer::Cancel, std::nullopt},
        {DialogAnswer::CloseItsWindow, std::nullopt},
    };
    QtFileDialogs dialogs;
    for (const Case& c : cases) {
        // "unset" differs from both expected results, so a result that was never written cannot
        // pass.
        std::optional<QString> result{QStringLiteral("unset")};
        const bool ended = test::answerDialog<QFileDialog, std::optional<QString>>(
            [&](QWidget* parent) {
                return dialogs.saveFile(parent, QStringLiteral("Save"), QStringLiteral("form.pdf"), {},
                                        QStringLiteral("pdf"));
            },
            c.answer, &result, [&](QFileDialog& dialog) { dialog.selectFile(chosen); });
        ASSERT_TRUE(ended) << describe(c.answer);
        EXPECT_EQ(result, c.expected) << describe(c.answer);
    }
}

// Not the program's working folder: the user's home at first, then the folder of the last
// file chosen, for opening and saving alike.
TEST(QtFileDialogsTest, StartFolder_HomeThenTheLastFolderUsed)
{
    const test::TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "home" / "exports");
    std::filesystem::create_directories(dir / "work");
    // HOME points at the temporary home, so the starting folder can be checked exactly.
    const test::ScopedEnvironment home("HOME", (dir / "home").c_str());
    const QString workingFolder = QDir::currentPath();
    // The process's working directory moves to "work", a folder the dialogs must not start in.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString((dir / "work").string())));
    const QString homeFolder = QString::fromStdString((dir / "home").string());
    const QString exports = QString::fromStdString((dir / "home" / "exports").string());

    QtFileDialogs dialogs;
    QString shownIn;
    QString shownPath;
    const auto answer = [&](const std::function<QCoro::Task<std::optional<QString>>(QWidget*)>& start,
                            const QString& choose) {
        std::optional<QString> result;
        const bool ended = test::answerDialog<QFileDialog, std::optional<QString>>(
            start, DialogAnswer::Accept, &result, [&](QFileDialog& dialog) {
                // Records where the dialog opened and what file it had filled in before the
                // answer.
                shownIn = dialog.directory().absolutePath();
                shownPath = dialog.selectedFiles().value(0);
                dialog.selectFile(choose);
            });
        EXPECT_TRUE(ended);
        return result;
    };
    const auto save = [&](QWidget* parent) {
        // Only a suggested file name is given, with no folder, so the start folder comes from the
        // dialogs themselves.
        return dialogs.saveFile(parent, QStringLiteral("Export"), QStringLiteral("Mail Log Export.csv"), {}, {});
    };
    const auto open = [&](QWidget* parent) { return dialogs.openFile(parent, QStringLiteral("Import"), {}, {}); };

    EXPECT_EQ(answer(save, exports + "/log.csv"), exports + "/log.csv");
    EXPECT_EQ(shownIn, homeFolder);
    // The suggested name is joined to the starting folder, here the home folder.
    EXPECT_EQ(shownPath, homeFolder + "/Mail Log Export.csv");

    // Creates the file so that it can be chosen for opening.
    QFile(exports + "/log.csv").open(QIODevice::WriteOnly);
    EXPECT_EQ(answer(open, exports + "/log.csv"), exports + "/log.csv");
    // The open dialog starts where the last save chose its file.
    EXPECT_EQ(shownIn, exports);
    (void)answer(save, exports + "/again.csv");
    // A later save starts in the folder the open dialog chose last.
    EXPECT_EQ(shownPath, exports + "/Mail Log Export.csv");

    // A folder the caller names still wins.
    (void)answer([&](QWidget* parent) { return dialogs.openFile(parent, QStringLiteral("Import"), {}, homeFolder); },
                 exports + "/log.csv");
    // A folder named by the caller overrides the remembered one.
    EXPECT_EQ(shownIn, homeFolder);
    ASSERT_TRUE(QDir::setCurrent(workingFolder));
}

} // namespace
} // namespace postwick::gui
