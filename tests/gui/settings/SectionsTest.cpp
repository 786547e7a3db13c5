// The scale, diagnostics and carriers sections.
#include <string>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "core/platform/CapturingSystemLog.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/MemorySettings.h"
#include "core/scale/FakeHidDeviceSource.h"
#include "gui/brand/ComingSoonBadge.h"
#include "gui/common/Theme.h"
#include "gui/scale/USBScale.h"
#include "gui/settings/CarriersSection.h"
#include "gui/settings/ContactsDiagnostics.h"
#include "gui/settings/DiagnosticsModel.h"
#include "gui/settings/DiagnosticsSection.h"
#include "gui/settings/ScaleSection.h"
#include "support/gui/EventWaits.h"
#include "support/gui/ScriptedFileDialogs.h"

namespace postwick::gui::settings {

// Holds each diagnostics run until the test hands it a report.
class GatedDiagnostics final : public QObject, public ContactsDiagnostics {
    Q_OBJECT

public:
    // Counts the call, then suspends until finish emits released; the coroutine resumes with the
    // signal's report as its result. This lets a test decide when a run ends and what it returns.
    QCoro::Task<QString> run() override
    {
        ++runs;
        co_return co_await qCoro(this, &GatedDiagnostics::released);
    }
    [[nodiscard]] QString folderInUse() const override
    {
        // Returns the contacts.folder setting when set, else a fixed path; the section shows that
        // path first and uses it as the dialog's start folder.
        const auto chosen = settings.stringValue("contacts.folder");
        return chosen ? QString::fromStdString(*chosen) : QStringLiteral("/home/desk/.local/share/contacts");
    }
    // Emitting released resumes the run that is waiting on the signal.
    void finish(const QString& report) { Q_EMIT released(report); }

    // The same object's settings are handed to the model, so a folder the model writes is what
    // folderInUse reads.
    platform::MemorySettings settings;
    int runs = 0;

Q_SIGNALS:
    void released(const QString& report);
};

namespace {

using postwick::scale::FakeHidDeviceSource;

// The fake source lists the scale under this path, and its reports and open failures are keyed by
// it.
const std::string scalePath = "/dev/hidraw4";

class ScaleSectionTest : public ::testing::Test {
protected:
    // One poll by the watcher, then runAll runs on the manual executor whatever that poll queued,
    // so the section sees the change before the checks.
    void round()
    {
        scale.watcher().pollOnce();
        executor.runAll();
    }
    [[nodiscard]] QLabel* label(const char* name) const
    {
        auto* found = section.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    [[nodiscard]] bool shown(const char* name) const { return label(name)->isVisibleTo(&section); }

    platform::ManualExecutor executor;
    platform::CapturingSystemLog log;
    FakeHidDeviceSource source;
    // Members are built in declaration order; the scale needs the executor, log and source
    // declared above it, and the section needs the scale.
    gui::scale::USBScale scale{executor, log, source};
    ScaleSection section{scale};
};

TEST_F(ScaleSectionTest, PlugWeighMoveUnplug_SectionFollowsTheScale)
{
    // Before any poll the section shows the not-connected text and draws the symbol in the
    // secondary text colour.
    EXPECT_TRUE(shown("scaleNotConnectedLabel"));
    EXPECT_EQ(label("scaleNotConnectedLabel")->text(),
              QStringLiteral("No HID scale detected. Plug in the USB scale and it will appear here automatically."));
    EXPECT_EQ(label("scaleSymbolLabel")->palette().color(QPalette::WindowText), Theme::secondaryText());
    EXPECT_FALSE(shown("scaleUnreadableLabel"));

    // A scale listed with an empty name appears as "USB Scale" with a green symbol; until a report
    // arrives, the weight reads "—" and the status "settling…".
    source.setListing({FakeHidDeviceSource::scale(scalePath, "")});
    round();
    EXPECT_FALSE(shown("scaleNotConnectedLabel"));
    EXPECT_EQ(label("scaleSymbolLabel")->palette().color(QPalette::WindowText), Theme::green());
    EXPECT_EQ(label("scaleNameLabel")->text(), QStringLiteral("USB Scale"));
    EXPECT_EQ(label("scaleWeightLabel")->text(), QStringLiteral("—"));
    EXPECT_EQ(label("scaleStabilityLabel")->text(), QStringLiteral("settling…"));

    // Given this report, the section shows a weight of "1 lb 14.0 oz" and the status "stable".
    source.queueReport(scalePath, {3, 4, 11, 0, 30, 0});
    round();
    EXPECT_EQ(label("scaleWeightLabel")->text(), QStringLiteral("1 lb 14.0 oz"));
    EXPECT_EQ(label("scaleStabilityLabel")->text(), QStringLiteral("stable"));

    // This second report sets the status back to settling, while the weight label keeps the last
    // weight shown.
    source.queueReport(scalePath, {3, 3, 11, 0, 31, 0});
    round();
    EXPECT_EQ(label("scaleStabilityLabel")->text(), QStringLiteral("settling…"));
    EXPECT_EQ(label("scaleWeightLabel")->text(), QStringLiteral("1 lb 14.0 oz"));

    // An empty listing counts as unplugged: the not-connected text returns and the name label
    // hides.
    source.setListing({});
    round();
    EXPECT_TRUE(shown("scaleNotConnectedLabel"));
    EXPECT_FALSE(shown("scaleNameLabel"));
}

TEST_F(ScaleSectionTest, NamedScaleAndUnopenableOne_NameAndHint)
{
    source.setListing({FakeHidDeviceSource::scale(scalePath, "Dymo M10")});
    // The device is listed but cannot be opened, so the section treats it as not connected and
    // adds the hint about reading it.
    source.failOpen(scalePath, "Permission denied");
    round();
    EXPECT_TRUE(shown("scaleNotConnectedLabel"));
    EXPECT_TRUE(shown("scaleUnreadableLabel"));
    EXPECT_EQ(label("scaleUnreadableLabel")->text(),
              QStringLiteral("A USB scale is attached but Postwick can't read it — install the udev rule in "
                             "packaging/udev (see its README)."));
}

class DiagnosticsSectionTest : public ::testing::Test {
protected:
    GatedDiagnostics diagnostics;
    // The model is given the gated object both as its diagnostics and, through its settings, as
    // its settings store.
    DiagnosticsModel model{diagnostics, diagnostics.settings};
    test::ScriptedFileDialogs dialogs;
    DiagnosticsSection section{model, dialogs, QStringLiteral("Dana Whitfield")};

    [[nodiscard]] QPushButton* button() const
    {
        return section.findChild<QPushButton*>(QStringLiteral("runDiagnosticsPushButton"));
    }
    [[nodiscard]] QLabel* report() const
    {
        return section.findChild<QLabel*>(QStringLiteral("diagnosticsReportLabel"));
    }
    [[nodiscard]] bool spinning() const
    {
        return section.findChild<QProgressBar*>(QStringLiteral("diagnosticsProgressBar"))->isVisibleTo(&section);
    }
};

TEST_F(DiagnosticsSectionTest, Runs_IdleRunningDoneAndAgain)
{
    EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("diagnosticsHelpLabel"))->text(),
              QStringLiteral("If the address book won't load, run this and send Dana Whitfield the result (also saved "
                             "to the Error Log)."));
    EXPECT_TRUE(button()->isEnabled());
    EXPECT_EQ(button()->text(), QStringLiteral("Run Contacts Diagnostics"));
    EXPECT_FALSE(spinning());
    EXPECT_FALSE(report()->isVisibleTo(&section));

    const QString running = QStringLiteral("Running — up to ~4 minutes if layers time out…");
    // Two runs in a row. The first report contains markup, and with plain text format it must
    // appear literally.
    for (const QString& result : {QStringLiteral("Contacts auth: 3\n<b>cards</b>: 12"), QStringLiteral("second")}) {
        button()->click();
        EXPECT_FALSE(button()->isEnabled());
        EXPECT_TRUE(spinning());
        EXPECT_TRUE(report()->isVisibleTo(&section));
        EXPECT_EQ(report()->text(), running);
        // A second press while running starts nothing.
        (void)model.run();
        diagnostics.finish(result);
        // The coroutine finishes through the event loop, so the test waits until the model reports
        // it is no longer running.
        ASSERT_TRUE(test::waitForEvent([&] { return !model.running(); }));
        EXPECT_TRUE(button()->isEnabled());
        EXPECT_FALSE(spinning());
        EXPECT_EQ(report()->text(), result);
    }
    EXPECT_EQ(diagnostics.runs, 2);
    EXPECT_EQ(report()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(report()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(report()->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
}

TEST_F(DiagnosticsSectionTest, ChooseFolder_WritesTheSettingAndShowsIt)
{
    auto* folder = section.findChild<QLabel*>(QStringLiteral("contactsFolderLabel"));
    EXPECT_EQ(folder->text(), QStringLiteral("/home/desk/.local/share/contacts"));
    auto* choose = section.findChild<QPushButton*>(QStringLiteral("chooseContactsFolderPushButton"));
    // A cancelled dialog, answered with nullopt, leaves the setting unset.
    dialogs.answer(std::nullopt);
    choose->click();
    EXPECT_EQ(diagnostics.settings.value("contacts.folder"), std::nullopt);
    dialogs.answer(QStringLiteral("/srv/cards"));
    choose->click();
    // The label updates asynchronously after the second answer, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder->text() == QStringLiteral("/srv/cards"); }));
    EXPECT_EQ(diagnostics.settings.stringValue("contacts.folder"), "/srv/cards");
    ASSERT_EQ(dialogs.requests().size(), 2U);
    // Both presses open a folder dialog, and the first starts at folderInUse's fixed path.
    EXPECT_EQ(dialogs.requests()[0].kind, test::ScriptedFileDialogs::Kind::Folder);
    EXPECT_EQ(dialogs.requests()[0].startFolder, QStringLiteral("/home/desk/.local/share/contacts"));
}

TEST(CarriersSectionTest, ThreeFixedRows_DhlComingSoon)
{
    CarriersSection section;
    QStringList names;
    // findChildren returns the labels in creation order, which here is top to bottom: three
    // carrier rows and one coming-soon badge.
    for (auto* label : section.findChildren<QLabel*>(QStringLiteral("carrierNameLabel"))) {
        names.append(label->text());
    }
    EXPECT_EQ(names, (QStringList{"USPS", "FedEx", "DHL"}));
    EXPECT_EQ(section.findChildren<brand::ComingSoonBadge*>().size(), 1);
}

} // namespace
} // namespace postwick::gui::settings

#include "SectionsTest.moc"
