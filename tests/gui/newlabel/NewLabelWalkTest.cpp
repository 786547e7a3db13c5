#include <chrono>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

#include "NewLabelViewFixture.h"
#include "core/printing/LabelPrinter.h"
#include "support/SpooledJobs.h"
#include "support/gui/ClockKeyStamps.h"

namespace postwick::gui::newlabel {

namespace {

using namespace std::chrono_literals;

// Distinct colours in a picture, enough to tell a drawn screen from a blank one.
std::size_t colourCount(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
        }
    }
    return colours.size();
}

} // namespace

// Walks through the page as a clerk would, with keys and clicks only, and keeps a picture of
// each in the build tree's screenshots folder.
class NewLabelWalkTest : public NewLabelViewFixture {
protected:
    // The pictures show the application's own colours.
    NewLabelWalkTest()
        : NewLabelViewFixture(Colours::Application)
    {
        settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
        settings.setValue("printer.documentQueue", std::string("Office_Laser"));
    }

    // Saves the window as <name>.png; fails on a blank picture or a section heading out of sight.
    void screenshot(QWidget& window, const QString& name)
    {
        QCoreApplication::processEvents();
        const QImage image = window.grab().toImage();
        EXPECT_GT(colourCount(image), 50U) << name.toStdString() << " is blank";
        const QRect shown = window.rect();
        for (const QGroupBox* box : window.findChildren<QGroupBox*>()) {
            if (box->title().isEmpty() || !box->isVisibleTo(&window)) {
                continue;
            }
            const QRect heading(box->mapTo(&window, QPoint(0, 0)), QSize(box->width(), box->fontMetrics().height()));
            EXPECT_TRUE(shown.contains(heading))
                << box->title().toStdString() << " is out of sight in " << name.toStdString();
        }
        const QDir folder(QStringLiteral(POSTWICK_SCREENSHOT_DIR));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        EXPECT_TRUE(image.save(folder.filePath(name + QStringLiteral(".png"))));
    }
};

TEST_F(NewLabelWalkTest, Domestic_ValidatePickTheSecondRateBuy_TheZebraJobAndTheLogRow)
{
    typeRecipient();
    typeParcel();
    withOpenMenu(find<QToolButton>("mailpieceToolButton"),
                 [&](QMenu& menu) { screenshot(menu, QStringLiteral("newlabel-packaging-menu")); });
    click("validatePushButton");
    ASSERT_TRUE(waitUntil([&] { return !model().busy() && !model().rates().empty(); }));
    EXPECT_EQ(find<QLabel>("validationStatusLabel")->text(), QStringLiteral("Valid ✓"));

    auto* list = find<QListView>("ratesListView");
    ASSERT_GE(list->model()->rowCount(), 2);
    const QModelIndex second = list->model()->index(1, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
    const shipping::ShippoRate chosen = model().rates()[1];
    EXPECT_EQ(model().selectedRateID(), chosen.objectId);
    screenshot(*view, QStringLiteral("newlabel-domestic-rated"));

    click("buyPushButton");
    ASSERT_TRUE(waitUntil([&] { return !model().busy() && model().banner(); }));
    EXPECT_EQ(text("bannerLabel"), QStringLiteral("Success!"));
    const auto rows = log->rows("", 100);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows.front().service, chosen.servicelevel.name.value_or(""));
    EXPECT_EQ(rows.front().status, "PRINTED");
    const auto label = log->zpl(rows.front().id);
    ASSERT_TRUE(label);
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*label, true)));
    // Ready for the next parcel.
    EXPECT_EQ(find<QLineEdit>("nameLineEdit")->text(), QString());
    EXPECT_EQ(list->model()->rowCount(), 0);
    screenshot(*view, QStringLiteral("newlabel-domestic-bought"));
}

TEST_F(NewLabelWalkTest, Abroad_GetRatesOpensThePaperwork_ItsGetRatesLoadsTheRates)
{
    typeRecipient(QStringLiteral("CA"));
    typeParcel();
    auto* getRates = find<QPushButton>("validatePushButton");
    EXPECT_EQ(getRates->text(), QStringLiteral("Get Rates"));
    QTest::mouseClick(getRates, Qt::LeftButton);
    auto* sheet = find<QDialog>("paperworkDialog");
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    screenshot(*view, QStringLiteral("newlabel-abroad-form"));
    screenshot(*sheet, QStringLiteral("newlabel-abroad-paperwork"));

    const auto office = test::spooledJobsFolder("office");
    const auto before = test::spooledJobs(office);
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !model().busy() && !model().rates().empty(); }));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(test::waitForNewSpooledJob(office, before)) << "the commercial invoice";
    EXPECT_GT(find<QListView>("ratesListView")->model()->rowCount(), 0);
    EXPECT_TRUE(find<QLabel>("invoiceOutcomeLabel")->isVisible());
    EXPECT_EQ(text("invoiceOutcomeLabel"), QStringLiteral("Commercial invoice sent to Office_Laser."));
    screenshot(*view, QStringLiteral("newlabel-abroad-rated"));
}

// A quick typist retypes the size and clicks Validate at once: the listener still holds the
// last keys, as hand typing that fast could be the start of a scan. The click acts on what the
// fields show, and a scan into the same field afterwards is still taken as one.
TEST_F(NewLabelWalkTest, FastTypedSizeThenValidate_RatesTheSizeShown_AScanIntoTheFieldStillLoads)
{
    // The keys carry the fake clock's time, as they carry the window system's in the program.
    const test::ClockKeyStamps keyStamps{clock};
    typeRecipient();
    type("weightLbLineEdit", QStringLiteral("2"));
    // Clicks into the field, then types on the window, `gap` between keys.
    const auto typeInto = [&](QLineEdit* field, const std::string& typed, std::chrono::milliseconds gap) {
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        clock.advance(2s);
        for (const char key : typed) {
            QTest::keyClick(view->windowHandle(), key);
            clock.advance(gap);
        }
    };
    auto* height = find<QLineEdit>("dimHeightLineEdit");
    typeInto(find<QLineEdit>("dimLengthLineEdit"), "9\t6\t3", 30ms);
    ASSERT_TRUE(height->hasFocus());
    click("validatePushButton");
    // What the click acted on is what the fields show.
    EXPECT_EQ(height->text(), QStringLiteral("3"));
    EXPECT_EQ(model().dimLength(), "9");
    EXPECT_EQ(model().dimWidth(), "6");
    EXPECT_EQ(model().dimHeight(), "3");
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }));
    EXPECT_FALSE(model().rates().empty()) << (model().banner() ? model().banner()->text : std::string());
    EXPECT_EQ(find<QLabel>("validationStatusLabel")->text(), QStringLiteral("Valid ✓"));

    ASSERT_TRUE(signInAndWait(state::testing::User, state::testing::Password, false));
    ASSERT_EQ(state->flow(), state::AppFlow::Main);
    QSignalSpy ended(state, &state::AppState::scanTaskEnded);
    typeInto(height, "https://nv.example/i12345", 8ms);
    QTest::keyClick(view->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return ended.count() > 0; }));
    EXPECT_EQ(state->draftReference(), "12345");
    EXPECT_EQ(find<QLineEdit>("nameLineEdit")->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(height->text(), QStringLiteral("3"));
}

} // namespace postwick::gui::newlabel
