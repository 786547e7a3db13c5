#include "gui/common/QtFileDialogs.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QFileDialog>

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

} // namespace
} // namespace postwick::gui
