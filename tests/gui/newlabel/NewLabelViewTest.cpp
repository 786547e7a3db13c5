/*
 * Tests for the New Label view, run through its fixture. Each test finds widgets by object name,
 * types into line edits or clicks them, and then checks both the widgets and the NewLabelModel
 * reached through model(). Steps that talk to the test carrier service go through fixture helpers:
 * gate and release hold a request so the busy state can be watched, carrierControl sets scenarios
 * or injects faults, and waitUntil polls until the model reaches the awaited state. The
 * anonymous-namespace helpers read label colours, build sender profiles, and flatten an open
 * picker menu into rows that can be compared. The last test checks DeskNoticeList wrapping on its
 * own page, without the fixture.
 */
#include "gui/newlabel/NewLabelView.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "NewLabelViewFixture.h"
#include "core/scale/FakeHidDeviceSource.h"
#include "core/stores/DeskNotices.h"
#include "gui/brand/CarrierButton.h"
#include "gui/common/Theme.h"
#include "gui/newlabel/DeskNoticeList.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/PickerMenu.h"
#include "gui/newlabel/RateListModel.h"
#include "support/TemporaryDirectory.h"

namespace postwick::gui::newlabel {

using shipping::Carrier;

namespace {

using namespace std::chrono_literals;

// Reads the WindowText palette role, which the tests compare against Theme colours. Any colouring
// that does not go through this role is invisible to these checks.
QColor colourOf(const QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

// Builds a US sender profile. The city is filled only when a street is given, so profile(id,
// "Empty", "", "") yields an address with no name, street or city. The sender-picker test relies
// on this to reach its "no address yet" text.
stores::SenderProfile profile(std::string id, std::string name, std::string person, std::string street)
{
    stores::SenderProfile made;
    made.id = std::move(id);
    made.name = std::move(name);
    // An empty street leaves the city empty too, so an address-less profile has no half-filled
    // fields.
    made.address.city = street.empty() ? "" : "Wilmington";
    made.address.name = std::move(person);
    made.address.street1 = std::move(street);
    made.address.country = "US";
    return made;
}

// One row of an opened picker as a test reads it.
struct ShownRow {
    // True for a separator entry. In that case every other field keeps its default.
    bool separator = false;
    QString title;
    QString secondLine;
    bool checked = false;
    // The pixmap's device-independent size, or an empty QSizeF when the action has no picture.
    // Tests compare it with QSizeF(n, n) or check isEmpty().
    QSizeF picture;
};

// Walks menu.actions() in order and keeps separators as rows. Because of this, an index into the
// result matches the same index into menu.actions(), which some tests use directly.
std::vector<ShownRow> shownRows(const QMenu& menu)
{
    std::vector<ShownRow> rows;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            // Only the separator flag is set for a separator row. Title, second line and picture
            // stay empty, and checked stays false.
            rows.push_back({true, {}, {}, false, {}});
            continue;
        }
        // deviceIndependentSize divides by the device pixel ratio. A 112-pixel-wide pixmap at
        // ratio 2 is therefore reported as 56, so the expected sizes hold on any screen.
        const QPixmap picture = PickerMenu::picture(*action);
        rows.push_back({false, PickerMenu::title(*action), PickerMenu::secondLine(*action), action->isChecked(),
                        picture.isNull() ? QSizeF() : picture.deviceIndependentSize()});
    }
    return rows;
}

} // namespace

// An empty subclass, so that TEST_F gets its own suite name over the shared fixture.
class NewLabelViewTest : public NewLabelViewFixture {};

// ---- Frame and carrier row ----

TEST_F(NewLabelViewTest, Sidebar_FollowsAnotherSettingsWriter_PanesKeepTheirWidths)
{
    // Pane 0 of the splitter is the address sidebar, and pane 2 is the rates column whose width is
    // checked below.
    auto* splitter = find<QSplitter>("newLabelSplitter");
    QWidget* sidebar = splitter->widget(0);
    ASSERT_TRUE(sidebar->isVisible());
    const QList<int> before = splitter->sizes();

    // The setting is written directly, not through the view's button. The sidebar and the button's
    // checked state must both follow it.
    settings.setValue("ui.showAddressSidebar", false);
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_FALSE(find<QPushButton>("addressBookPushButton")->isChecked());
    // Only the rates column is compared here. The width freed by the sidebar may go to the form
    // column.
    EXPECT_EQ(splitter->sizes()[2], before[2]) << "the rates column keeps its width";

    settings.setValue("ui.showAddressSidebar", true);
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(find<QPushButton>("addressBookPushButton")->isChecked());
    // Showing the sidebar again brings back every pane size exactly, not just roughly.
    EXPECT_EQ(splitter->sizes(), before);

    // The section's toggle writes the same setting.
    click("addressBookPushButton");
    EXPECT_EQ(settings.boolValue("ui.showAddressSidebar"), false);
    EXPECT_FALSE(sidebar->isVisible());
}

TEST_F(NewLabelViewTest, CustomsSection_FourthOnlyWhileAbroad_KeepsItsValues)
{
    // itemAt(3) is the fourth entry of the form column's layout. The test checks which group box
    // sits inside that slot.
    auto* sections = find<QWidget>("formColumnWidget")->layout();
    auto* customs = find<QGroupBox>("customsGroupBox");
    EXPECT_FALSE(customs->isVisible());

    type("countryLineEdit", QStringLiteral("CA"));
    EXPECT_TRUE(customs->isVisible());
    ASSERT_NE(sections->itemAt(3)->widget(), nullptr);
    EXPECT_TRUE(sections->itemAt(3)->widget()->isAncestorOf(customs));
    type("declaredValueLineEdit", QStringLiteral("40.5"));
    type("signerLineEdit", QStringLiteral("Kim"));

    // An empty country counts as domestic here: customs hides and the mailing-details section
    // takes the fourth slot.
    type("countryLineEdit", QString());
    EXPECT_FALSE(customs->isVisible());
    EXPECT_TRUE(find<QGroupBox>("mailingDetailsGroupBox")->isVisible());
    EXPECT_TRUE(sections->itemAt(3)->widget()->isAncestorOf(find<QGroupBox>("mailingDetailsGroupBox")));
    // The declared value is still in the model while the section is hidden. The line edits show it
    // again once the country is "CA".
    EXPECT_EQ(model().customs().value, "40.5");

    type("countryLineEdit", QStringLiteral("CA"));
    EXPECT_TRUE(customs->isVisible());
    EXPECT_EQ(find<QLineEdit>("declaredValueLineEdit")->text(), QStringLiteral("40.5"));
    EXPECT_EQ(find<QLineEdit>("signerLineEdit")->text(), QStringLiteral("Kim"));
}

TEST_F(NewLabelViewTest, CarrierTiles_ChosenClickKeepsEverything_DhlNeverReacts)
{
    // rateDomestic leaves USPS rates listed with one of them selected. The asserts below check
    // that clicking the already chosen tile changes none of this.
    rateDomestic();
    auto* usps = find<brand::CarrierButton>("uspsCarrierButton");
    auto* fedex = find<brand::CarrierButton>("fedexCarrierButton");
    auto* dhl = find<brand::CarrierButton>("dhlCarrierButton");
    const auto rates = model().rates().size();
    const auto selected = model().selectedRateID();
    const auto banner = model().banner();
    ASSERT_TRUE(selected);

    QTest::mouseClick(usps, Qt::LeftButton);
    EXPECT_EQ(model().rates().size(), rates);
    EXPECT_EQ(model().selectedRateID(), selected);
    EXPECT_EQ(model().banner(), banner);
    EXPECT_TRUE(usps->selected());

    // The DHL tile is disabled. Clicking it leaves USPS chosen, and the tile shows the model's
    // dhlBadge text instead of being selectable.
    QTest::mouseClick(dhl, Qt::LeftButton);
    EXPECT_EQ(model().carrier(), Carrier::Usps);
    EXPECT_FALSE(dhl->isEnabled());
    EXPECT_FALSE(dhl->selected());
    EXPECT_EQ(dhl->badge(), QString::fromStdString(model().dhlBadge()));

    QTest::mouseClick(fedex, Qt::LeftButton);
    EXPECT_EQ(model().carrier(), Carrier::Fedex);
    EXPECT_TRUE(fedex->selected());
    EXPECT_FALSE(usps->selected());
    EXPECT_FALSE(dhl->selected());
    // Rates belong to the carrier they were asked for, so switching to FedEx clears the list.
    EXPECT_TRUE(model().rates().empty());
}

TEST_F(NewLabelViewTest, TabOrder_FollowsTheForm_CustomsAfterTheRecipient)
{
    type("countryLineEdit", QStringLiteral("CA"));
    // These names need not be next to each other in the chain. Each one only has to come later
    // than the one before it.
    const std::vector<const char*> order{
        "uspsCarrierButton",   "profileComboBox",       "nameLineEdit",          "companyLineEdit",
        "street1LineEdit",     "street2LineEdit",       "cityLineEdit",          "stateLineEdit",
        "zipLineEdit",         "countryLineEdit",       "phoneLineEdit",         "emailLineEdit",
        "validatePushButton",  "contentsComboBox",      "declaredValueLineEdit", "signerLineEdit",
        "mailpieceToolButton", "classComboBox",         "weightLbLineEdit",      "dimHeightLineEdit",
        "serviceToolButton",   "insuranceLineEdit",     "shipDateDateEdit",      "descriptionLineEdit",
        "referenceLineEdit",   "rateRequestPushButton", "buyPushButton"};
    std::vector<QString> chain;
    QWidget* widget = view.get();
    // Follows nextInFocusChain from the view until the chain comes back to the view. The 2000 cap
    // stops the loop if the chain never returns.
    do {
        chain.push_back(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != view.get() && chain.size() < 2000);
    // Position 0 is the view itself, and EXPECT_GT is strict. So every name must appear after the
    // view, and no two names may share a position.
    std::size_t last = 0;
    for (const char* name : order) {
        const auto at = std::find(chain.begin(), chain.end(), QString::fromLatin1(name));
        ASSERT_NE(at, chain.end()) << name;
        const auto position = static_cast<std::size_t>(at - chain.begin());
        EXPECT_GT(position, last) << name;
        last = position;
    }
}

// ---- Sender and recipient ----

TEST_F(NewLabelViewTest, SenderPicker_StarsTheDefault_FollowsItUntilAPick)
{
    // The second profile has no person and no street, so it counts as a profile without an
    // address.
    senders->setProfiles({profile("A0000000-0000-4000-8000-000000000001", "Home", "Dana", "1 Main St"),
                          profile("A0000000-0000-4000-8000-000000000002", "Empty", "", ""),
                          profile("A0000000-0000-4000-8000-000000000003", "Shop", "Kim", "2 Elm St")});
    senders->setDefaultID("A0000000-0000-4000-8000-000000000001");
    auto* picker = find<QComboBox>("profileComboBox");
    ASSERT_EQ(picker->count(), 3);
    // The default profile's entry gets a " ★" suffix. The other entries keep their plain names.
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Home ★"));
    EXPECT_EQ(picker->itemText(1), QStringLiteral("Empty"));
    EXPECT_EQ(picker->itemText(2), QStringLiteral("Shop"));
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(text("senderNameLabel"), QStringLiteral("Dana"));

    // Settings makes another profile the default: the picker and the summary follow.
    senders->setDefaultID("A0000000-0000-4000-8000-000000000003");
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_EQ(picker->itemText(2), QStringLiteral("Shop ★"));
    EXPECT_EQ(text("senderNameLabel"), QStringLiteral("Kim"));
    EXPECT_FALSE(find<QLabel>("senderMissingLabel")->isVisible());

    // A pick by keyboard: the empty profile shows the orange text, and the default no longer moves it.
    picker->setFocus();
    // From index 2 ("Shop"), Key_Up moves to index 1 ("Empty"). The model records it as the
    // sender.
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(model().senderID(), std::optional<std::string>("A0000000-0000-4000-8000-000000000002"));
    EXPECT_TRUE(find<QLabel>("senderMissingLabel")->isVisible());
    EXPECT_FALSE(find<QLabel>("senderNameLabel")->isVisible());
    EXPECT_EQ(text("senderMissingLabel"),
              QStringLiteral("This profile has no address yet — fill it in under Settings."));
    EXPECT_EQ(colourOf(find<QLabel>("senderMissingLabel")), Theme::orange());
    // After a user pick, a new default only moves the star. currentIndex stays at 1.
    senders->setDefaultID("A0000000-0000-4000-8000-000000000001");
    EXPECT_EQ(picker->currentIndex(), 1);
}

TEST_F(NewLabelViewTest, RecipientButtons_EnablingTitlesAndResidential)
{
    auto* save = find<QPushButton>("saveToAddressBookPushButton");
    auto* validate = find<QPushButton>("validatePushButton");
    auto* residential = find<QCheckBox>("residentialCheckBox");
    // With an empty form, neither button is enabled and the residential box is hidden.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(validate->isEnabled());
    EXPECT_FALSE(residential->isVisible());
    EXPECT_EQ(save->toolTip(), QStringLiteral("Keep this recipient in Postwick's address book"));
    EXPECT_EQ(find<QPushButton>("addressBookPushButton")->toolTip(),
              QStringLiteral("Show or hide the address book sidebar (separate window: Ctrl+Shift+B)"));

    // A street alone enables Validate. Saving to the address book also needs a name.
    type("street1LineEdit", QStringLiteral("12 Oak St"));
    EXPECT_FALSE(save->isEnabled()) << "no name yet";
    EXPECT_TRUE(validate->isEnabled()) << "validating needs no name";
    type("nameLineEdit", QStringLiteral("Ann Lee"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(validate->text(), QStringLiteral("Validate"));
    EXPECT_FALSE(find<QWidget>("internationalNoticeLabel")->isVisible());

    // A non-US country turns the Validate button into "Get Rates" and shows the international
    // notice. "US" restores both.
    type("countryLineEdit", QStringLiteral("CA"));
    EXPECT_EQ(validate->text(), QStringLiteral("Get Rates"));
    EXPECT_TRUE(find<QWidget>("internationalNoticeLabel")->isVisible());
    type("countryLineEdit", QStringLiteral("US"));
    EXPECT_EQ(validate->text(), QStringLiteral("Validate"));
    EXPECT_FALSE(find<QWidget>("internationalNoticeLabel")->isVisible());

    // The residential box shows only for FedEx and starts checked. The unchecked choice is written
    // to the model and survives a switch to USPS and back.
    QTest::mouseClick(find<QWidget>("fedexCarrierButton"), Qt::LeftButton);
    ASSERT_TRUE(residential->isVisible());
    EXPECT_TRUE(residential->isChecked());
    QTest::mouseClick(residential, Qt::LeftButton);
    EXPECT_FALSE(model().fedexResidential());
    QTest::mouseClick(find<QWidget>("uspsCarrierButton"), Qt::LeftButton);
    EXPECT_FALSE(residential->isVisible());
    QTest::mouseClick(find<QWidget>("fedexCarrierButton"), Qt::LeftButton);
    EXPECT_TRUE(residential->isVisible());
    EXPECT_FALSE(residential->isChecked());

    // Name and street are now filled, so saving works and reports success through the banner.
    click("saveToAddressBookPushButton");
    ASSERT_TRUE(model().banner());
    EXPECT_EQ(text("bannerLabel"), QStringLiteral("Recipient saved to the address book."));
}

TEST_F(NewLabelViewTest, ValidationStatus_ShownInItsColourOnlyWhenSet)
{
    // The status label stays hidden until the model has a validation status.
    auto* status = find<QLabel>("validationStatusLabel");
    EXPECT_FALSE(status->isVisible());
    typeRecipient();
    click("validatePushButton");
    // busy() is checked together with the status, so the assertions run only after the validation
    // request has finished.
    ASSERT_TRUE(waitUntil([&] { return !model().busy() && !model().validationStatus().empty(); }));
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Valid ✓"));
    EXPECT_EQ(colourOf(status), Theme::green());
    // The USPS version is in the fields at once.
    EXPECT_TRUE(find<QLineEdit>("zipLineEdit")->text().startsWith(QStringLiteral("94117-")));

    // Makes the test carrier service answer the next validation as invalid. The red colour below
    // comes from that answer.
    carrierControl("POST", "/__control/scenario", {{"validation", "invalid"}});
    // Any edit of the address clears the shown status before the second validation.
    type("zipLineEdit", QStringLiteral("94118"));
    EXPECT_FALSE(status->isVisible()) << "an edit of the address clears the status";
    click("validatePushButton");
    ASSERT_TRUE(waitUntil([&] { return !model().busy() && !model().validationStatus().empty(); }));
    EXPECT_EQ(colourOf(status), Theme::red());
}

TEST_F(NewLabelViewTest, ManageProfiles_ShowsSettings_TheFormIsKept)
{
    typeRecipient();
    typeParcel();
    type("referenceLineEdit", QStringLiteral("INV-7"));
    // findChildren returns the same objects on both calls, so comparing texts by index matches
    // each field with itself.
    const QList<QLineEdit*> fields = view->findChildren<QLineEdit*>();
    std::vector<QString> before;
    for (const QLineEdit* field : fields) {
        before.push_back(field->text());
    }
    const int profileIndex = find<QComboBox>("profileComboBox")->currentIndex();

    // The button switches the main tab to Settings. The test then switches back and checks that no
    // field or profile choice was reset.
    click("manageProfilesPushButton");
    EXPECT_EQ(state->tab(), state::MainTab::Settings);
    state->setTab(state::MainTab::NewLabel);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(fields[static_cast<qsizetype>(i)]->text(), before[i])
            << fields[static_cast<qsizetype>(i)]->objectName().toStdString();
    }
    EXPECT_EQ(find<QComboBox>("profileComboBox")->currentIndex(), profileIndex);
}

TEST_F(NewLabelViewTest, MarkupInARecipientName_ShowsItsLiteralCharacters)
{
    // The text looks like markup. Labels showing it must be PlainText, so the tags appear as
    // characters and do not turn into bold text.
    const QString name = QStringLiteral("<b>x</b>");
    senders->setProfiles(
        {profile("A0000000-0000-4000-8000-000000000009", name.toStdString(), name.toStdString(), "1 Main St")});
    senders->setDefaultID("A0000000-0000-4000-8000-000000000009");
    type("nameLineEdit", name);
    // Sets the flag directly, which opens the paperwork dialog without a rating step. This puts
    // its explanation label among the labels searched below.
    model().setShowIntlPaperwork(true);
    ASSERT_TRUE(find<QDialog>("paperworkDialog")->isVisible());
    int shown = 0;
    // Every QLabel in the view whose text contains the markup string must use Qt::PlainText,
    // whichever label it is.
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().contains(name)) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
            ++shown;
        }
    }
    // The sender's name and the paperwork explanation.
    EXPECT_GE(shown, 2);
    EXPECT_EQ(find<QComboBox>("profileComboBox")->itemText(0), name + QStringLiteral(" ★"));
}

// ---- Services, package ----

TEST_F(NewLabelViewTest, ServicesSection_ValueLabelDateRangeAndWarning)
{
    // The same field is captioned "Insurance $" for USPS and "Declared Value $" for FedEx. The
    // typed amount stays when the carrier changes.
    type("insuranceLineEdit", QStringLiteral("12.50"));
    EXPECT_EQ(text("insuranceLabel"), QStringLiteral("Insurance $"));
    QTest::mouseClick(find<QWidget>("fedexCarrierButton"), Qt::LeftButton);
    EXPECT_EQ(text("insuranceLabel"), QStringLiteral("Declared Value $"));
    EXPECT_EQ(find<QLineEdit>("insuranceLineEdit")->text(), QStringLiteral("12.50"));

    // The date field allows today through today plus 7 days, and it starts on today.
    auto* date = find<QDateEdit>("shipDateDateEdit");
    const QDate today = QDate::currentDate();
    EXPECT_EQ(date->minimumDate(), today);
    EXPECT_EQ(date->maximumDate(), today.addDays(7));
    EXPECT_EQ(date->date(), today);

    // After midnight the range moves on when the field is next used; the ship date stays.
    const auto shipDate = model().shipDate();
    QSignalSpy writes(&model(), &NewLabelModel::shipDateChanged);
    // The fixture's clock moves a day. The range is refreshed when the field gains focus: the new
    // maximum is (today + 1) + 7 = today + 8. The minimum stays at today because that is the
    // chosen date.
    clock.advance(24h);
    date->setFocus();
    EXPECT_EQ(date->maximumDate(), today.addDays(8));
    EXPECT_EQ(date->minimumDate(), today) << "the chosen day stays selectable";
    // Refreshing the range emits no shipDateChanged, and the model's ship date stays the same.
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(model().shipDate(), shipDate);

    // A day picked keeps the time of day.
    date->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(date, Qt::Key_Up);
    EXPECT_EQ(model().shipDate(), shipDate + 24h);

    auto* warning = find<QLabel>("indirectWarningLabel");
    EXPECT_FALSE(warning->isVisible());
    // The warning shows for the indirect-signature service together with FedexGround, in orange.
    // Switching to FedexHomeDelivery hides it.
    model().pickService("fedexIndirect");
    model().setSvcClass(shipping::ServiceClass::FedexGround);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(colourOf(warning), Theme::orange());
    model().setSvcClass(shipping::ServiceClass::FedexHomeDelivery);
    EXPECT_FALSE(warning->isVisible());
}

TEST_F(NewLabelViewTest, ServicePicker_ListsTheCarriersOptions_KeysPickTheThirdRow)
{
    // The USPS service picker shows the default service in its button text, with 18×18 icons.
    auto* picker = find<QToolButton>("serviceToolButton");
    EXPECT_EQ(picker->text(), QStringLiteral("Signature Confirmation"));
    EXPECT_EQ(picker->iconSize(), QSize(18, 18));
    // withOpenMenu runs the lambda while the picker's menu is open. Changes made in it are checked
    // after it returns.
    withOpenMenu(picker, [](QMenu& menu) {
        const std::vector<ShownRow> rows = shownRows(menu);
        ASSERT_EQ(rows.size(), 4U);
        const std::vector<QString> titles{QStringLiteral("USPS Tracking"), QStringLiteral("Signature Confirmation"),
                                          QStringLiteral("Certified Mail"), QStringLiteral("Adult Signature Required")};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].title, titles[i]);
            // Only row 1, the current service, is checked. Every row has a 56×56 picture and no
            // second line.
            EXPECT_EQ(rows[i].checked, i == 1) << i;
            EXPECT_EQ(rows[i].picture, QSizeF(56, 56)) << i;
            EXPECT_TRUE(rows[i].secondLine.isEmpty());
        }
        // No row is active when the menu opens. The three presses land on rows 0, 1 and 2, so
        // Return picks "Certified Mail".
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(&menu, Qt::Key_Down);
        }
        QTest::keyClick(&menu, Qt::Key_Return);
        EXPECT_FALSE(menu.isVisible());
    });
    EXPECT_EQ(model().service(), shipping::ServiceOption::Certified);
    EXPECT_EQ(picker->text(), QStringLiteral("Certified Mail"));

    // A carrier switch while closed: the other list at the next opening, no picture for "none".
    QTest::mouseClick(find<QWidget>("fedexCarrierButton"), Qt::LeftButton);
    EXPECT_FALSE(picker->icon().isNull());
    withOpenMenu(picker, [](QMenu& menu) {
        const std::vector<ShownRow> rows = shownRows(menu);
        ASSERT_EQ(rows.size(), 4U);
        EXPECT_EQ(rows[0].title, QStringLiteral("No Signature Required"));
        // The FedEx "none" row carries no pixmap, so its picture size is empty.
        EXPECT_TRUE(rows[0].picture.isEmpty());
        EXPECT_EQ(rows[1].title, QStringLiteral("Indirect Signature Required"));
        EXPECT_EQ(rows[2].title, QStringLiteral("Direct Signature Required"));
        // After the switch, the FedEx list shows "Direct Signature Required" as the checked row.
        EXPECT_TRUE(rows[2].checked);
        EXPECT_EQ(rows[3].title, QStringLiteral("Adult Signature Required"));
    });
}

TEST_F(NewLabelViewTest, Pickers_ThePickedRowAlreadyCheckedStaysChecked)
{
    for (const auto& [name, checkedRow] :
         std::vector<std::pair<const char*, int>>{{"serviceToolButton", 1}, {"mailpieceToolButton", 5}}) {
        SCOPED_TRACE(name);
        auto* picker = find<QToolButton>(name);
        const QString before = picker->text();
        // The int from the pair is copied into the lambda as row.
        withOpenMenu(picker, [row = checkedRow](QMenu& menu) {
            QAction* checked = menu.actions().at(row);
            ASSERT_TRUE(checked->isChecked());
            // Clicks the centre of the checked row. The menu closes, and the row must not toggle
            // off.
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(checked).center());
            EXPECT_FALSE(menu.isVisible());
        });
        EXPECT_EQ(picker->text(), before);
        withOpenMenu(picker, [row = checkedRow](QMenu& menu) {
            const std::vector<ShownRow> rows = shownRows(menu);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // After the click, exactly the same row is still checked and no other row is.
                EXPECT_EQ(rows[i].checked, static_cast<int>(i) == row) << i;
            }
        });
    }
}

TEST_F(NewLabelViewTest, MailpiecePicker_RowsFollowTheDescriptor_ForBothCarriers)
{
    auto* picker = find<QToolButton>("mailpieceToolButton");
    // The mailpiece picker uses 20×20 icons in its button, unlike the 18×18 of the service picker.
    EXPECT_EQ(picker->iconSize(), QSize(20, 20));
    // Every row as the rules describe it, pictures at their own sizes.
    const auto expectRows = [&](QMenu& menu) {
        // The model's mailpieceMenu() is the row descriptor. The open menu must match it row for
        // row: separator flag, title, second line, checked state and picture size.
        const label::PullDownMenu described = model().mailpieceMenu();
        const std::vector<ShownRow> rows = shownRows(menu);
        ASSERT_EQ(rows.size(), described.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& want = described.rows[i];
            EXPECT_EQ(rows[i].separator, want.separator) << i;
            EXPECT_EQ(rows[i].title.toStdString(), want.title) << i;
            EXPECT_EQ(rows[i].secondLine.toStdString(), want.secondLine) << i;
            EXPECT_EQ(rows[i].checked, want.checked) << i;
            if (!want.separator) {
                // Each picture is compared at the descriptor's own iconSize, so sizes may differ
                // from row to row.
                EXPECT_EQ(rows[i].picture, QSizeF(want.iconSize, want.iconSize)) << want.title;
            }
        }
    };
    withOpenMenu(picker, [&](QMenu& menu) {
        expectRows(menu);
        const std::vector<ShownRow> rows = shownRows(menu);
        // USPS lists 16 rows in groups of four, split by separators at 4, 8 and 12. The list does
        // not end in a separator.
        ASSERT_EQ(rows.size(), 16U);
        EXPECT_EQ(rows[0].title, QStringLiteral("Bubble Mailer #0 - S-5147"));
        EXPECT_EQ(rows[0].secondLine, QStringLiteral("10 × 6 × 0.75\""));
        for (const std::size_t separator : {4U, 8U, 12U}) {
            EXPECT_TRUE(rows[separator].separator) << separator;
        }
        EXPECT_FALSE(rows.back().separator);
        EXPECT_TRUE(rows[5].checked) << "Package";
    });

    // Two box profiles, given as id, name and three dimensions. "Bare" has no dimensions, and its
    // row's second line says so.
    boxes->setProfiles({{"B0000000-0000-4000-8000-000000000001", "Shoe box", "12", "8", "5"},
                        {"B0000000-0000-4000-8000-000000000002", "Bare", "", "", ""}});
    // The FedEx list starts with Package and a separator, then five carrier envelopes and paks
    // with their own picture sizes. The custom boxes come last, after a separator.
    QTest::mouseClick(find<QWidget>("fedexCarrierButton"), Qt::LeftButton);
    withOpenMenu(picker, [&](QMenu& menu) {
        expectRows(menu);
        const std::vector<ShownRow> rows = shownRows(menu);
        ASSERT_GE(rows.size(), 9U);
        EXPECT_EQ(rows[0].title, QStringLiteral("Package"));
        EXPECT_TRUE(rows[1].separator);
        const std::vector<double> envelopeAndPaks{28, 32, 42, 36, 48};
        for (std::size_t i = 0; i < envelopeAndPaks.size(); ++i) {
            EXPECT_EQ(rows[2 + i].picture, QSizeF(envelopeAndPaks[i], envelopeAndPaks[i]))
                << rows[2 + i].title.toStdString();
        }
        EXPECT_EQ(rows[rows.size() - 2].title, QStringLiteral("Shoe box"));
        EXPECT_EQ(rows.back().secondLine, QStringLiteral("Custom box — inside dims no dims"));
        EXPECT_TRUE(rows[rows.size() - 3].separator);

        // Down three times skips the separator: the third row is the small pak.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(&menu, Qt::Key_Down);
        }
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    EXPECT_EQ(model().mailpiece(), shipping::MailpieceSelection::builtin(shipping::BuiltinMailpiece::FedexSmallPak));
    // Carrier packaging hides the dimension fields.
    EXPECT_FALSE(find<QWidget>("dimLengthLineEdit")->isVisible()) << "carrier packaging has no Size row";
}

TEST_F(NewLabelViewTest, PackageSection_ClassListLockHintAndSize)
{
    auto* classes = find<QComboBox>("classComboBox");
    // items reads the class combo's entries in order. names builds the expected list from
    // serviceClassesFor for USPS, domestic or international.
    const auto items = [&] {
        std::vector<QString> out;
        for (int i = 0; i < classes->count(); ++i) {
            out.push_back(classes->itemText(i));
        }
        return out;
    };
    const auto names = [](bool international) {
        std::vector<QString> out;
        for (const auto option : shipping::serviceClassesFor(Carrier::Usps, international)) {
            out.push_back(QString::fromStdString(std::string(shipping::displayName(option))));
        }
        return out;
    };
    EXPECT_EQ(items(), names(false));
    // "CA" switches the class list to the international classes, and the current text matches the
    // model's svcClass.
    type("countryLineEdit", QStringLiteral("CA"));
    EXPECT_EQ(items(), names(true));
    EXPECT_EQ(classes->currentText().toStdString(), shipping::displayName(model().svcClass()));
    type("countryLineEdit", QString());
    EXPECT_EQ(items(), names(false));

    // With a plain package, the size hint marks the dimensions as required.
    EXPECT_EQ(text("sizeHintLabel"), QStringLiteral("in (required)"));
    // Picking this mailpiece fills its dimensions (length 10, height 0.75), and the hint names
    // where they came from.
    model().pickMailpiece("p:uline-s-5147");
    EXPECT_EQ(text("sizeHintLabel"), QStringLiteral("in (from Bubble Mailer #0 - S-5147)"));
    EXPECT_EQ(find<QLineEdit>("dimLengthLineEdit")->text(), QStringLiteral("10"));
    EXPECT_EQ(find<QLineEdit>("dimHeightLineEdit")->text(), QStringLiteral("0.75"));

    auto* note = find<QLabel>("flatRateNoteLabel");
    EXPECT_FALSE(note->isVisible());
    // The flat-rate box locks the class combo, shows the note, and hides the dimension fields and
    // the hint.
    model().pickMailpiece("b:smallFlatRateBox");
    EXPECT_FALSE(classes->isEnabled());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Flat Rate ships Priority Mail"));
    EXPECT_FALSE(find<QWidget>("dimLengthLineEdit")->isVisible());
    EXPECT_FALSE(find<QWidget>("sizeHintLabel")->isVisible());

    // Going back to a package enables the class combo again. The dimensions filled earlier stay,
    // and the hint reads "required" again.
    model().pickMailpiece("b:package");
    EXPECT_TRUE(classes->isEnabled());
    EXPECT_TRUE(find<QWidget>("dimLengthLineEdit")->isVisible());
    EXPECT_EQ(find<QLineEdit>("dimLengthLineEdit")->text(), QStringLiteral("10")) << "the numbers stay";
    EXPECT_EQ(text("sizeHintLabel"), QStringLiteral("in (required)"));
}

TEST_F(NewLabelViewTest, ScaleStatus_FollowsTheScale_NothingElseChanges)
{
    auto* status = find<QLabel>("scaleStatusLabel");
    auto* weigh = find<QPushButton>("weighPushButton");
    // With no scale, the status is orange and Weigh is disabled.
    EXPECT_EQ(status->text(), QStringLiteral("No scale detected"));
    EXPECT_EQ(colourOf(status), Theme::orange());
    EXPECT_FALSE(weigh->isEnabled());
    type("weightOzLineEdit", QStringLiteral("3"));

    const std::string path = "/dev/hidraw7";
    // The fake HID source lists one scale at the path and queues one report for it. pollOnce reads
    // it, and the wait ends once the scale has a weight.
    hidSource.setListing({postwick::scale::FakeHidDeviceSource::scale(path, "Dymo M10")});
    hidSource.queueReport(path, {3, 4, 11, static_cast<std::uint8_t>(-1), 80, 0});
    scale->watcher().pollOnce();
    ASSERT_TRUE(waitUntil([&] { return scale->ounces().has_value(); }));
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Dymo M10: ")));
    // The status joins the device name and the scale's own display string, shown in secondaryText
    // colour.
    EXPECT_EQ(status->text(), QStringLiteral("Dymo M10: ") + scale->display());
    EXPECT_EQ(colourOf(status), Theme::secondaryText());
    EXPECT_TRUE(weigh->isEnabled());
    // A reading changes neither weight field: the typed "3" oz stays and the lb field stays empty.
    // Only Weigh copies the weight in.
    EXPECT_EQ(find<QLineEdit>("weightOzLineEdit")->text(), QStringLiteral("3"));
    EXPECT_EQ(find<QLineEdit>("weightLbLineEdit")->text(), QString());

    click("weighPushButton");
    EXPECT_EQ(find<QLineEdit>("weightOzLineEdit")->text(), QString::fromStdString(model().weightOz()));
    // Weigh writes the model's weightOz, here "8.0", into the ounce field.
    EXPECT_EQ(model().weightOz(), "8.0");
}

// ---- Rates panel ----

TEST_F(NewLabelViewTest, RatesPanel_ButtonsSpinnersAndHint_FollowBusyAndRates)
{
    // One expected state of the rates panel. When a spinner is shown, its progress bar replaces
    // the button. hint is nullopt when the hint label must be hidden.
    struct Shown {
        bool rateEnabled;
        bool rateSpinning;
        std::optional<QString> hint;
        bool buyEnabled;
        bool buySpinning;
    };
    const auto expectShown = [&](const Shown& want, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(find<QPushButton>("rateRequestPushButton")->isEnabled(), want.rateEnabled);
        EXPECT_EQ(find<QProgressBar>("rateRequestProgressBar")->isVisible(), want.rateSpinning);
        EXPECT_EQ(find<QPushButton>("rateRequestPushButton")->isVisible(), !want.rateSpinning);
        EXPECT_EQ(find<QLabel>("ratesHintLabel")->isVisible(), want.hint.has_value());
        if (want.hint) {
            EXPECT_EQ(text("ratesHintLabel"), *want.hint);
        }
        EXPECT_EQ(find<QPushButton>("buyPushButton")->isEnabled(), want.buyEnabled);
        EXPECT_EQ(find<QProgressBar>("buyProgressBar")->isVisible(), want.buySpinning);
    };
    const QString incomplete = QStringLiteral("Need a sender address, recipient, and weight before rating.");
    const QString complete = QStringLiteral("Enter the package details, then get rates.");

    EXPECT_EQ(find<QPushButton>("rateRequestPushButton")->text(), QStringLiteral("Get USPS Rates"));
    // An empty form disables rating and shows the hint listing what is missing. Buy stays
    // disabled.
    expectShown({false, false, incomplete, false, false}, "empty form");
    typeRecipient();
    typeParcel();
    expectShown({true, false, complete, false, false}, "complete form");

    // Holds the rating request at the test carrier so the busy state can be checked. release()
    // lets it finish.
    gate("/shipments/");
    click("rateRequestPushButton");
    ASSERT_TRUE(waitUntil([&] { return model().busy(); }));
    // While rating, the rate button gives way to its spinner and stays disabled. The hint is
    // unchanged.
    expectShown({false, true, complete, false, false}, "rating");
    release();
    ASSERT_TRUE(waitUntil([&] { return !model().busy() && !model().rates().empty(); }));
    // Once rates are listed the hint hides, and Buy is enabled only if the model selected a rate.
    expectShown({true, false, std::nullopt, model().selectedRateID().has_value(), false}, "rates listed");

    // Nothing selected, then a row clicked.
    model().setSelectedRateID(std::nullopt);
    auto* list = find<QListView>("ratesListView");
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
    expectShown({true, false, std::nullopt, false, false}, "none selected");
    const QModelIndex second = list->model()->index(1, 0);
    // Clicking row 1 selects the rate whose id is in RateIdRole for that row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
    EXPECT_EQ(model().selectedRateID(),
              list->model()->data(second, RateListModel::RateIdRole).toString().toStdString());
    expectShown({true, false, std::nullopt, true, false}, "a row clicked");

    // Busy with rates listed: the purchase side spins.
    gate("/addresses/");
    // A validation while rates are listed shows the spinner on the buy side. The rate button is
    // disabled but not replaced by its spinner.
    click("validatePushButton");
    ASSERT_TRUE(waitUntil([&] { return model().busy(); }));
    expectShown({false, false, std::nullopt, false, true}, "busy with rates");
    release();
    ASSERT_TRUE(waitUntil([&] { return !model().busy(); }));
}

TEST_F(NewLabelViewTest, RatesPanel_BuyButtonShownWhole)
{
    auto* buy = find<QPushButton>("buyPushButton");
    ASSERT_TRUE(buy->isVisible());
    // Buy must be at least its minimum height and lie wholly inside its parent. Its visible region
    // must equal its whole rect, so nothing clips it.
    EXPECT_GE(buy->height(), buy->minimumHeight());
    EXPECT_TRUE(buy->parentWidget()->rect().contains(buy->geometry())) << buy->parentWidget()->height();
    EXPECT_EQ(buy->visibleRegion(), QRegion(buy->rect()));
}

TEST_F(NewLabelViewTest, RateRows_TextsAndSelectionAcrossListChanges)
{
    rateDomestic();
    auto* list = find<QListView>("ratesListView");
    const QAbstractItemModel& rows = *list->model();
    // Rows map one to one, in order, onto model().rates().
    ASSERT_EQ(rows.rowCount(), static_cast<int>(model().rates().size()));
    bool sawOneDay = false;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex index = rows.index(row, 0);
        const auto& rate = model().rates()[static_cast<std::size_t>(row)];
        // PriceRole is "$" followed by the amount string. DisplayRole is the service level name,
        // or empty when the name is missing.
        EXPECT_EQ(rows.data(index, RateListModel::PriceRole).toString(),
                  QStringLiteral("$") + QString::fromStdString(rate.amount));
        EXPECT_EQ(rows.data(index, Qt::DisplayRole).toString().toStdString(), rate.servicelevel.name.value_or(""));
        // A rate with estimatedDays == 1 must read "1 day transit". The rate list must contain at
        // least one such rate.
        if (rate.estimatedDays == 1) {
            EXPECT_EQ(rows.data(index, RateListModel::TransitRole).toString(), QStringLiteral("1 day transit"));
            sawOneDay = true;
        }
    }
    EXPECT_TRUE(sawOneDay);

    // The model's selection shows in the list, and a new list keeps a selection that is still in it.
    const std::string chosen = model().rates().back().objectId;
    // Selecting the last rate through the model selects exactly the last row in the list.
    model().setSelectedRateID(chosen);
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), rows.rowCount() - 1);
    ASSERT_TRUE(find<QPushButton>("buyPushButton")->isEnabled());
    // Editing the weight clears the rates. The list empties, the selection goes, and Buy is
    // disabled.
    type("weightLbLineEdit", QStringLiteral("3"));
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(find<QPushButton>("buyPushButton")->isEnabled());
}

TEST_F(NewLabelViewTest, Banner_ColourAndSymbolFollowOk_AbsentWithoutOne)
{
    auto* banner = find<QWidget>("bannerWidget");
    EXPECT_FALSE(banner->isVisible());
    typeRecipient();
    // A successful save shows the banner in green, with the check symbol kept in the icon label's
    // "symbol" property.
    click("saveToAddressBookPushButton");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(colourOf(find<QLabel>("bannerLabel")), Theme::green());
    EXPECT_EQ(find<QLabel>("bannerIconLabel")->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));

    typeParcel();
    // A 500 answer to POST /shipments/ makes rating fail. The banner then has ok false, a red
    // colour and the triangle symbol.
    carrierControl("POST", "/__control/faults", {{"method", "POST"}, {"path", "/shipments/"}, {"status", 500}});
    click("rateRequestPushButton");
    ASSERT_TRUE(waitUntil([&] { return !model().busy() && model().banner(); }));
    EXPECT_FALSE(model().banner()->ok);
    EXPECT_EQ(colourOf(find<QLabel>("bannerLabel")), Theme::red());
    EXPECT_EQ(find<QLabel>("bannerIconLabel")->property("symbol").toString(),
              QStringLiteral("exclamationmark.triangle.fill"));

    // Switching carrier hides the banner, and the rate button names the new carrier.
    QTest::mouseClick(find<QWidget>("fedexCarrierButton"), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(find<QPushButton>("rateRequestPushButton")->text(), QStringLiteral("Get FedEx Rates"));
}

// ---- Customs section and paperwork sheet ----

TEST_F(NewLabelViewTest, CustomsSection_CaptionAndSignerPlaceholder)
{
    // The caption names the declared item and its HS code and explains the invoice. It changes
    // with the contents choice.
    type("countryLineEdit", QStringLiteral("CA"));
    EXPECT_EQ(text("customsCaptionLabel"),
              QStringLiteral("Declared as “Numismatic Study Item - HS Code 71181000”, merchandise, return if "
                             "undeliverable. A commercial invoice prints to the document printer with the label."));
    auto* contents = find<QComboBox>("contentsComboBox");
    contents->setFocus();
    // Two presses of Down in the contents combo reach ReadingMaterial, and the caption follows.
    QTest::keyClick(contents, Qt::Key_Down);
    QTest::keyClick(contents, Qt::Key_Down);
    EXPECT_EQ(model().customs().itemType, shipping::CustomsItemType::ReadingMaterial);
    EXPECT_TRUE(text("customsCaptionLabel").contains(QStringLiteral("“Reading Material - HS Code 4901.10.0040”")));

    // The signer placeholder comes from the sender profile. With no profiles left it changes to a
    // different fallback.
    EXPECT_EQ(find<QLineEdit>("signerLineEdit")->placeholderText(), QStringLiteral("Dana Whitfield"));
    senders->setProfiles({});
    EXPECT_EQ(find<QLineEdit>("signerLineEdit")->placeholderText(), QStringLiteral("Northvale"));
}

TEST_F(NewLabelViewTest, PaperworkSheet_SubtotalsAndCancelOrEscapeStartNothing)
{
    typeRecipient(QStringLiteral("CA"));
    typeParcel();
    auto* sheet = find<QDialog>("paperworkDialog");
    // Counts the POST /shipments/ requests before rating, so the test can show that cancelling
    // sent none.
    const int shipments = carrierCount("POST /shipments/");
    // For an international recipient, the rate button opens the modal 460-wide paperwork sheet
    // instead of rating at once.
    click("rateRequestPushButton");
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_TRUE(model().showIntlPaperwork());
    EXPECT_EQ(sheet->width(), 460);
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(text("paperworkExplanationLabel"),
              QStringLiteral("Pick what's in this shipment for Ann Lee — this goes on the label's customs form and "
                             "the commercial invoice, then rates load."));
    EXPECT_TRUE(find<QPushButton>("paperworkGetRatesPushButton")->isDefault());
    // The sheet starts with item type 1 checked.
    EXPECT_TRUE(find<QRadioButton>("itemType1RadioButton")->isChecked()) << "silver";

    // The section and the sheet edit the same declaration.
    const std::vector<std::pair<QString, QString>> subtotals{
        {QStringLiteral("40.5"), QStringLiteral("Subtotal: $40.50")},
        {QStringLiteral("25 "), QStringLiteral("Subtotal: $25.00")},
        {QString(), QStringLiteral("Subtotal: $25.00")}};
    // The subtotal formats to two decimals: "40.5" gives $40.50 and "25 " gives $25.00. An empty
    // value leaves the last subtotal, $25.00, in place.
    for (const auto& [typed, shown] : subtotals) {
        shipping::CustomsInfo customs = model().customs();
        customs.value = typed.toStdString();
        model().setCustoms(customs);
        EXPECT_EQ(text("subtotalLabel"), shown) << typed.toStdString();
    }
    type("declaredValueLineEdit", QStringLiteral("25"));
    // Radio 3 in the sheet and index 3 of the section's combo stand for the same item type. Both
    // edit one declaration in the model.
    QTest::mouseClick(find<QRadioButton>("itemType3RadioButton"), Qt::LeftButton);
    EXPECT_EQ(model().customs().itemType, shipping::CustomsItemType::ReadingMaterial);
    EXPECT_EQ(find<QComboBox>("contentsComboBox")->currentIndex(), 3);

    // Cancel closes the sheet and clears showIntlPaperwork.
    click("paperworkCancelPushButton");
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(model().showIntlPaperwork());

    click("rateRequestPushButton");
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    // Escape does the same as Cancel. Neither sends a rate request or leaves the model busy, so
    // the count and the rate list are unchanged.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(model().showIntlPaperwork());
    EXPECT_FALSE(model().busy());
    EXPECT_EQ(carrierCount("POST /shipments/"), shipments);
    EXPECT_TRUE(model().rates().empty());
}

// ---- Geometry ----

TEST_F(NewLabelViewTest, Geometry_At1600x1000_WidthsHoldAndLongTextsWrap)
{
    // Checks the pane width ranges and the fixed widths of the pickers and short fields at
    // 1600×1000.
    auto* splitter = find<QSplitter>("newLabelSplitter");
    const QList<int> sizes = splitter->sizes();
    EXPECT_GE(sizes[0], 250);
    EXPECT_LE(sizes[0], 400);
    EXPECT_GE(sizes[1], 520);
    EXPECT_GE(sizes[2], 300);
    EXPECT_LE(sizes[2], 420);
    EXPECT_EQ(find<QWidget>("serviceToolButton")->width(), 260);
    EXPECT_EQ(find<QWidget>("mailpieceToolButton")->width(), 320);
    EXPECT_EQ(find<QWidget>("profileComboBox")->width(), 170);
    EXPECT_EQ(find<QWidget>("insuranceLineEdit")->width(), 80);
    EXPECT_EQ(find<QWidget>("referenceLineEdit")->width(), 160);

    // A 300-character failure in the status line and in the banner.
    std::string detail;
    // "much too long " is 14 characters. 21 copies make 294, so the loop stops at 22 copies, 308
    // characters.
    while (detail.size() < 300) {
        detail += "much too long ";
    }
    // Makes the test carrier answer validation with a 400 whose detail is the long text. A second
    // fault does the same for rating.
    carrierControl("POST", "/__control/faults",
                   {{"method", "POST"}, {"path", "/addresses/"}, {"status", 400}, {"body", {{"detail", detail}}}});
    typeRecipient();
    click("validatePushButton");
    ASSERT_TRUE(waitUntil([&] { return !model().busy() && !model().validationStatus().empty(); }));
    ASSERT_GE(model().validationStatus().size(), 300U);
    carrierControl("POST", "/__control/faults",
                   {{"method", "POST"}, {"path", "/shipments/"}, {"status", 400}, {"body", {{"detail", detail}}}});
    typeParcel();
    click("rateRequestPushButton");
    ASSERT_TRUE(waitUntil([&] { return !model().busy() && model().banner(); }));
    ASSERT_GE(model().banner()->text.size(), 300U);
    // Lets posted layout work run before the sizes are measured.
    QTest::qWait(0);
    // The long texts change no pane size. The banner label wraps to more than two lines, and the
    // form's content stays within its scroll viewport.
    EXPECT_EQ(splitter->sizes(), sizes);
    EXPECT_LE(find<QWidget>("ratesPanelWidget")->width(), 420);
    EXPECT_GT(find<QLabel>("bannerLabel")->height(), 2 * find<QLabel>("bannerLabel")->fontMetrics().height());
    auto* form = find<QScrollArea>("formScrollArea");
    EXPECT_LE(form->widget()->width(), form->viewport()->width()) << "the status line widens nothing";
}

} // namespace postwick::gui::newlabel

namespace postwick::gui::newlabel {
namespace {

// Every line wraps to the width it is given, its row as tall as its text: taller as the page
// narrows, one line again as it widens.
TEST(DeskNoticeListTest, WidthChanges_EveryLineFollowsWhole)
{
    // The notice store writes its JSON file into a temporary folder. The value returned by say is
    // not used.
    test::TemporaryDirectory folder;
    stores::DeskNotices notices(folder.path() / "desk_notices.json");
    const std::string longText = "The label for Ann Lee can no longer be checked: no carrier-API key of its mode "
                                 "(live) is left. Look for it in the carrier's label history before buying it again.";
    (void)notices.say({"rate-a", "The label for Bo Park was not bought.", false});
    (void)notices.say({"rate-b", longText, false});
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(new DeskNoticeList(notices, &page));
    // The stretch takes the spare height, so each notice row is only as tall as its text needs.
    layout->addStretch(1);
    page.resize(500, 800);
    page.show();
    // Notice labels are found by their shared object name. The wait ends once both notices are
    // shown.
    const auto lines = [&] { return page.findChildren<QLabel*>(QStringLiteral("deskNoticeLabel")); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines().size() == 2; }));
    // Finds the label whose text equals the given string.
    const auto line = [&](const std::string& text) {
        const auto all = lines();
        return *std::find_if(all.begin(), all.end(),
                             [&](const QLabel* label) { return label->text().toStdString() == text; });
    };
    // A label is whole when its height is at least heightForWidth at its current width, meaning no
    // wrapped line is cut off.
    const auto whole = [&](const QLabel* label) { return label->height() >= label->heightForWidth(label->width()); };
    const int oneLine = line(longText)->fontMetrics().height();
    // At 500 wide, the long notice wraps to more than two lines.
    ASSERT_TRUE(QTest::qWaitFor([&] { return line(longText)->height() > 2 * oneLine; }));
    EXPECT_TRUE(whole(line(longText)));
    EXPECT_TRUE(whole(line("The label for Bo Park was not bought.")));

    // At 3000 wide, the long text fits in under two lines. Posted layout requests are flushed
    // before checking that the label is whole and its row is under three lines tall.
    page.resize(3000, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return line(longText)->heightForWidth(line(longText)->width()) < 2 * oneLine; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    EXPECT_TRUE(whole(line(longText)));
    EXPECT_LT(line(longText)->parentWidget()->height(), 3 * oneLine);
}

} // namespace
} // namespace postwick::gui::newlabel
