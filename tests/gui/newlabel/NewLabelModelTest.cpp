/*
 * Drives NewLabelModel through its public workflows against the carrier server the tests control.
 * It covers address validation and its rewrite alert, and rate fetching per carrier and
 * destination. It also covers the gates that discard a held answer when the address, recipient or
 * weight changes mid-request, which edits empty existing rates, and property notifications through
 * the meta-object. The remaining tests cover scale weighing, address-book saves, and the hooks run
 * on invoice hand-off, country change and mailpiece picks. Each test runs a workflow to
 * completion, then reads the model together with the server's request counts, the prompter's
 * alerts and the error log.
 */
#include "gui/newlabel/NewLabelModel.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QMetaProperty>
#include <QSignalSpy>

#include "NewLabelFixture.h"
#include "core/scale/FakeHidDeviceSource.h"
#include "gui/scale/USBScale.h"

namespace postwick::gui::newlabel {

TEST_F(NewLabelModelTest, Validate_ValidAnswer_TakesZipPlus4AndAsksForAWeight)
{
    state->setDraftTo(recipient());
    run(model->validate());
    EXPECT_EQ(model->validationStatus(), "Valid ✓");
    EXPECT_TRUE(model->validationOK());
    // Only the first six characters are checked, so the plus-4 suffix must be present while its
    // digits stay unpinned.
    EXPECT_EQ(state->draftTo().zip.substr(0, 6), "94117-");
    EXPECT_FALSE(model->busy());
    ASSERT_TRUE(model->banner());
    // With no weight yet, the banner asks for one instead of loading rates, and ok stays true.
    EXPECT_EQ(model->banner()->text,
              "Address valid — add a weight (put the package on the scale and press Weigh) and rates will load.");
    EXPECT_TRUE(model->banner()->ok);
}

TEST_F(NewLabelModelTest, Validate_CorrectedAddress_AlertAnswersTable)
{
    struct Case {
        int button;
        std::string street1;
        std::string status;
    };
    // Any answer but the second button (a dismissal among them) keeps what was typed.
    const std::vector<Case> cases{{0, "12 Oak St Apt 4", "Valid ✓ (kept as typed)"},
                                  {-1, "12 Oak St Apt 4", "Valid ✓ (kept as typed)"},
                                  {1, "12 OAK ST", "Valid ✓ (USPS version)"}};
    // The scenario makes every address answer a corrected one, so each case raises the rewrite
    // alert; alert counts are taken per case because the list accumulates across cases.
    carrierControl("POST", "/__control/scenario", {{"validation", "corrected"}});
    for (const Case& c : cases) {
        ShippoAddress typed = recipient();
        typed.street1 = "12 Oak St Apt 4";
        state->setDraftTo(typed);
        // Button 1 takes the rewritten street; button 0 and a dismissal (-1) keep the typed
        // street.
        prompter.answerWith(c.button);
        const std::size_t alertsBefore = prompter.alerts().size();
        run(model->validate());
        ASSERT_EQ(prompter.alerts().size(), alertsBefore + 1);
        EXPECT_EQ(prompter.alerts().back().title, "USPS Rewrote This Address");
        EXPECT_EQ(state->draftTo().street1, c.street1) << c.button;
        // Even when the typed street is kept, the zip still takes the plus-4 form.
        EXPECT_EQ(state->draftTo().zip.substr(0, 6), "94117-") << c.button;
        EXPECT_EQ(model->validationStatus(), c.status) << c.button;
        EXPECT_TRUE(model->validationOK());
    }
}

TEST_F(NewLabelModelTest, Validate_FailuresAndAbroad)
{
    carrierControl("POST", "/__control/scenario", {{"validation", "invalid"}});
    state->setDraftTo(recipient());
    run(model->validate());
    EXPECT_FALSE(model->validationOK());
    // Only a prefix of the server's message is compared, so the rest of its wording may vary.
    EXPECT_EQ(model->validationStatus().substr(0, 40), "The address as submitted could not be fo");

    // Deleting the key sends the next validation down the missing-token path, which must still
    // clear busy and log under the "Validate Address" context.
    keys.deleteKey("Desk test");
    ShippoAddress other = recipient();
    other.zip = "94118";
    state->setDraftTo(other);
    run(model->validate());
    EXPECT_EQ(model->validationStatus(), "No Shippo API token set. Add one in Settings.");
    EXPECT_FALSE(model->validationOK());
    EXPECT_FALSE(model->busy());
    // The log entry is waited for, since it may arrive after validate() has returned.
    ASSERT_TRUE(waitUntil([&] { return !errorLog->entries().empty(); }));
    EXPECT_EQ(errorLog->entries().front().context, "Validate Address");

    // A non-US country skips the address request entirely: the count taken here must be unchanged
    // afterwards, and the status still counts as OK.
    const int requests = carrierCount("POST /addresses/");
    ShippoAddress abroad = recipient();
    abroad.country = "CA";
    state->setDraftTo(abroad);
    run(model->validate());
    EXPECT_EQ(model->validationStatus(), "International — address not validated");
    EXPECT_TRUE(model->validationOK());
    EXPECT_EQ(carrierCount("POST /addresses/"), requests);
}

TEST_F(NewLabelModelTest, Validate_ScaleReading_WeighsAndRatesOnceButNotForATrace)
{
    completeForm();
    // Blanking the pound field makes the form incomplete until the scale reading fills it.
    model->setWeightLb("");
    // 80 × 10^-1 = 8.0 oz, which validate() writes as 0 lb and 8.0 oz; the form is then complete,
    // so exactly one rate request follows.
    putOnScale(-1, 80); // 8.0 oz
    run(model->validate());
    EXPECT_EQ(model->weightLb(), "0");
    EXPECT_EQ(model->weightOz(), "8.0");
    EXPECT_EQ(carrierCount("POST /shipments/"), 1);
    EXPECT_FALSE(model->rates().empty());
    EXPECT_FALSE(model->busy());

    model->setWeightLb("");
    model->setWeightOz("");
    // 1 × 10^-2 = 0.01 oz counts as a trace: the ounce field stays empty and the rate count stays
    // at 1.
    putOnScale(-2, 1); // 0.01 oz
    run(model->validate());
    EXPECT_EQ(model->weightOz(), "");
    EXPECT_EQ(carrierCount("POST /shipments/"), 1);
}

TEST_F(NewLabelModelTest, Validate_CompleteWithoutSize_EndsOnTheSizeMessageNotBusy)
{
    completeForm();
    // With height blank, own packaging cannot be rated; validate() must end on the size banner
    // with busy cleared.
    model->setDimHeight("");
    run(model->validate());
    ASSERT_TRUE(model->banner());
    EXPECT_EQ(model->banner()->text,
              "Enter the package size — length, width, and height are required for your own packaging.");
    EXPECT_FALSE(model->busy());
}

TEST_F(NewLabelModelTest, FetchRates_RequestByCarrierAndDestination)
{
    completeForm();
    // The adult option appears as signature_confirmation "ADULT" under extra, and a domestic
    // shipment carries no customs declaration.
    model->setService(shipping::ServiceOption::Adult);
    run(model->fetchRates(false));
    nlohmann::json body = lastShipmentBody();
    EXPECT_EQ(body["extra"]["signature_confirmation"], "ADULT");
    EXPECT_FALSE(body.contains("customs_declaration"));
    ASSERT_FALSE(model->rates().empty());
    EXPECT_TRUE(model->selectedRateID());
    for (const auto& rate : model->rates()) {
        // Rates for the USPS form may name their provider in any of these three spellings.
        EXPECT_TRUE(rate.provider == "USPS" || rate.provider == "usps" || rate.provider == "Shippo") << rate.provider;
    }

    // On FedEx, insurance goes out under the FEDEX provider and the recipient is sent as
    // residential.
    model->switchCarrier(Carrier::Fedex);
    model->setInsuranceValue("40");
    model->setDimLength("10");
    run(model->fetchRates(false));
    body = lastShipmentBody();
    EXPECT_EQ(body["extra"]["insurance"]["provider"], "FEDEX");
    EXPECT_EQ(body["address_to"]["is_residential"], true);

    // USPS abroad opens the paperwork sheet first and sends nothing; confirming sends.
    model->switchCarrier(Carrier::Usps);
    ShippoAddress abroad = recipient();
    abroad.country = "CA";
    state->setDraftTo(abroad);
    model->setDimLength("10");
    model->setDimWidth("6");
    model->setDimHeight("4");
    const int sent = carrierCount("POST /shipments/");
    // For USPS abroad, fetchRates(false) only opens the paperwork sheet and sends nothing;
    // fetchRates(true) is the confirmed path, which sends customs and drops the signature option.
    run(model->fetchRates(false));
    EXPECT_TRUE(model->showIntlPaperwork());
    EXPECT_EQ(carrierCount("POST /shipments/"), sent);
    model->cancelPaperwork();
    run(model->fetchRates(true));
    EXPECT_EQ(carrierCount("POST /shipments/"), sent + 1);
    body = lastShipmentBody();
    EXPECT_TRUE(body.contains("customs_declaration"));
    EXPECT_FALSE(body["extra"].contains("signature_confirmation"));
}

TEST_F(NewLabelModelTest, FetchRates_RewrittenAddress_DropAlertGoBackOrContinue)
{
    // The scenario answers the shipment with a rewritten destination, which raises an alert whose
    // title starts "The Label Will Drop:".
    carrierControl("POST", "/__control/scenario", {{"shipmentAddressTo", "rewritten"}});
    completeForm();
    ShippoAddress typed = recipient();
    typed.street1 = "12 Oak St";
    typed.street2 = "Unit 4";
    state->setDraftTo(typed);

    // Button 0 goes back: rates and the selection are cleared, and the banner asks for the address
    // to be fixed and validated again.
    prompter.answerWith(0);
    run(model->fetchRates(false));
    ASSERT_FALSE(prompter.alerts().empty());
    EXPECT_EQ(prompter.alerts().back().title.substr(0, 20), "The Label Will Drop:");
    EXPECT_TRUE(model->rates().empty());
    EXPECT_EQ(model->selectedRateID(), std::nullopt);
    ASSERT_TRUE(model->banner());
    EXPECT_EQ(model->banner()->text, "Rates cleared — adjust the address and validate again.");

    // Button 1 continues: rates load with a selection and busy is cleared.
    prompter.answerWith(1);
    run(model->fetchRates(false));
    EXPECT_FALSE(model->rates().empty());
    EXPECT_TRUE(model->selectedRateID());
    EXPECT_FALSE(model->busy());
}

TEST_F(NewLabelModelTest, Gate_ZipEditDropsValidationPhoneEditKeepsIt)
{
    struct Case {
        std::function<void(ShippoAddress&)> edit;
        std::string status;
    };
    // A zip edit while validation is held makes the answer stale, while a phone edit leaves it
    // valid.
    const std::vector<Case> cases{
        {[](ShippoAddress& a) { a.zip = "94118"; }, "Address changed during validation — validate again."},
        {[](ShippoAddress& a) { a.phone = "555 0100"; }, "Valid ✓"},
    };
    for (const Case& c : cases) {
        state->setDraftTo(recipient());
        // The held request is proven in flight by the count rising before the edit is made;
        // release then lets the server answer.
        gate("/addresses*");
        const int before = carrierCount("POST /addresses/");
        QCoro::Task<> task = model->validate();
        ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /addresses/") == before + 1; }));
        ShippoAddress edited = state->draftTo();
        c.edit(edited);
        state->setDraftTo(edited);
        release();
        run(std::move(task));
        EXPECT_EQ(model->validationStatus(), c.status);
        EXPECT_FALSE(model->busy());
    }
    // The phone edit is not overwritten when the held validation answer is applied.
    EXPECT_EQ(state->draftTo().phone, "555 0100");
}

TEST_F(NewLabelModelTest, Gate_HandOffDuringValidationOrRating_LeavesNothingOfTheOldRecipient)
{
    const stores::PostalContact contact = otherContact();

    state->setDraftTo(recipient());
    gate("/addresses*");
    QCoro::Task<> validation = model->validate();
    ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /addresses/") == 1; }));
    // Filling a new recipient mid-request discards the answer: the new street stays and the status
    // is blank rather than the old address's result.
    state->fillRecipient(contact);
    release();
    run(std::move(validation));
    EXPECT_EQ(state->draftTo().street1, "9 Pine Rd");
    EXPECT_EQ(model->validationStatus(), "");
    EXPECT_FALSE(model->busy());

    completeForm();
    gate("/shipments*");
    QCoro::Task<> rating = model->fetchRates(false);
    ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /shipments/") == 1; }));
    // The same holds for rating: held rates are dropped and no banner is set.
    state->fillRecipient(contact);
    release();
    run(std::move(rating));
    EXPECT_TRUE(model->rates().empty());
    EXPECT_EQ(model->banner(), std::nullopt);
    EXPECT_FALSE(model->busy());
}

TEST_F(NewLabelModelTest, FetchRates_HandOffDuringTheDropAlert_LeavesNothingOfTheOldRecipient)
{
    carrierControl("POST", "/__control/scenario", {{"shipmentAddressTo", "rewritten"}});
    // holdOpen leaves each alert unanswered until answerHeld, so the recipient can change while
    // the drop alert is showing.
    prompter.holdOpen(true);
    for (int button : {0, 1}) {
        completeForm();
        ShippoAddress typed = recipient();
        typed.street2 = "Unit 4";
        state->setDraftTo(typed);
        const std::size_t held = prompter.alerts().size();
        QCoro::Task<> rating = model->fetchRates(false);
        ASSERT_TRUE(waitUntil([&] { return prompter.heldCount() == 1; })) << button;
        EXPECT_EQ(prompter.alerts().size(), held + 1);
        state->fillRecipient(otherContact());
        // Whichever button answers, the new recipient keeps its empty second line and no rates,
        // selection or banner survive; the final check confirms neither path logged an error.
        ASSERT_TRUE(prompter.answerHeld(button));
        run(std::move(rating));
        EXPECT_EQ(state->draftTo().street1, "9 Pine Rd") << button;
        EXPECT_EQ(state->draftTo().street2, "") << button;
        EXPECT_TRUE(model->rates().empty()) << button;
        EXPECT_EQ(model->selectedRateID(), std::nullopt) << button;
        EXPECT_EQ(model->banner(), std::nullopt) << button;
        EXPECT_FALSE(model->busy()) << button;
    }
    EXPECT_EQ(errorEntries(), 0U);
}

TEST_F(NewLabelModelTest, FetchRates_MixedAnswer_KeepsTheFormsCarrierOnly)
{
    carrierControl("POST", "/__control/scenario", {{"rates", "mixed"}});
    // The mixed scenario answers with both carriers' rates; only those whose provider matches the
    // form's carrier may remain.
    for (const auto& [carrier, provider] : {std::pair{Carrier::Usps, "USPS"}, std::pair{Carrier::Fedex, "FedEx"}}) {
        model->switchCarrier(carrier);
        // Our own packaging: the stand-in then answers with both carriers' rates.
        model->setMailpiece(shipping::MailpieceSelection::builtin(shipping::BuiltinMailpiece::Package));
        completeForm();
        run(model->fetchRates(false));
        ASSERT_FALSE(model->rates().empty()) << provider;
        for (const auto& rate : model->rates()) {
            EXPECT_EQ(rate.provider, provider);
        }
    }
}

TEST_F(NewLabelModelTest, Properties_ReadAndWrittenThroughTheMetaObjectWithTheirSignals)
{
    const QMetaObject& meta = NewLabelModel::staticMetaObject;
    // Starting at propertyOffset limits the check to properties NewLabelModel declares itself, not
    // inherited ones.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        EXPECT_TRUE(meta.property(i).hasNotifySignal()) << meta.property(i).name();
    }

    QSignalSpy weight(model.get(), &NewLabelModel::weightLbChanged);
    QSignalSpy display(model.get(), &NewLabelModel::weightDisplayChanged);
    QSignalSpy complete(model.get(), &NewLabelModel::formCompleteChanged);
    QSignalSpy international(model.get(), &NewLabelModel::isInternationalChanged);
    QSignalSpy queue(model.get(), &NewLabelModel::zebraQueueChanged);

    state->setDraftTo(recipient());
    EXPECT_TRUE(model->setProperty("weightLb", QVariant::fromValue(std::string("2"))));
    // Writing the same value twice must notify only once.
    EXPECT_TRUE(model->setProperty("weightLb", QVariant::fromValue(std::string("2"))));
    EXPECT_EQ(model->weightLb(), "2");
    EXPECT_EQ(weight.count(), 1);
    // One weight edit also notifies the derived display and completeness properties; "2" pounds
    // shows as 2 lb 0.0 oz.
    EXPECT_EQ(model->property("weightDisplay").value<std::string>(), "2 lb 0.0 oz");
    EXPECT_EQ(display.count(), 1);
    EXPECT_TRUE(model->property("formComplete").toBool());
    EXPECT_EQ(complete.count(), 1);

    ShippoAddress abroad = recipient();
    abroad.country = "CA";
    state->setDraftTo(abroad);
    // Changing only the country notifies isInternational once.
    EXPECT_TRUE(model->property("isInternational").toBool());
    EXPECT_EQ(international.count(), 1);

    // The queue property writes straight through to the printer.zebraQueue setting.
    EXPECT_TRUE(model->setProperty("zebraQueue", QVariant::fromValue(std::string("Zebra_LP2844"))));
    EXPECT_EQ(settings.stringValue("printer.zebraQueue"), "Zebra_LP2844");
    EXPECT_EQ(queue.count(), 1);
}

TEST_F(NewLabelModelTest, SectionValues_FollowTheScaleAndTheForm)
{
    EXPECT_FALSE(model->weighEnabled());
    EXPECT_EQ(model->scaleStatus().text, "No scale detected");
    EXPECT_TRUE(model->scaleStatus().warning);
    // 300 × 10^-1 = 30.0 oz, which is 16 + 14, so the status reads 1 lb 14.0 oz after the scale's
    // name.
    putOnScale(-1, 300);
    EXPECT_TRUE(model->weighEnabled());
    EXPECT_EQ(model->scaleStatus().text, "Dymo M10: 1 lb 14.0 oz");
    EXPECT_FALSE(model->scaleStatus().warning);

    // Before any input the hint lists what is missing; once complete, rating is enabled but buying
    // waits for rates, and after rates the hint is gone.
    EXPECT_EQ(model->ratesHint(), "Need a sender address, recipient, and weight before rating.");
    EXPECT_FALSE(model->rateButtonEnabled());
    completeForm();
    EXPECT_EQ(model->ratesHint(), "Enter the package details, then get rates.");
    EXPECT_TRUE(model->rateButtonEnabled());
    EXPECT_FALSE(model->buyEnabled());
    run(model->fetchRates(false));
    EXPECT_EQ(model->ratesHint(), std::nullopt);
    EXPECT_TRUE(model->buyEnabled());
}

TEST_F(NewLabelModelTest, Gate_WeightEditDuringRating_GivesTheBanner)
{
    completeForm();
    gate("/shipments*");
    QCoro::Task<> rating = model->fetchRates(false);
    ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /shipments/") == 1; }));
    // A weight edit while rating is held makes the answer stale: rates stay empty and the banner
    // says why, with ok false.
    model->setWeightLb("3");
    release();
    run(std::move(rating));
    EXPECT_TRUE(model->rates().empty());
    EXPECT_EQ(model->banner(), (Banner{"Details changed while rating — get rates again.", false}));
    EXPECT_FALSE(model->busy());
}

TEST_F(NewLabelModelTest, StaleRates_EachInputEmptiesRatesButClassDescriptionReferenceDoNot)
{
    struct Case {
        const char* name;
        std::function<void(NewLabelModel&)> change;
        bool clears;
    };
    // clears says whether the edit must empty rates and the selection: pricing inputs do, while
    // class, description, reference and a domestic customs edit do not.
    const std::vector<Case> cases{
        {"weight", [](NewLabelModel& m) { m.setWeightOz("3"); }, true},
        {"length", [](NewLabelModel& m) { m.setDimLength("11"); }, true},
        {"service", [](NewLabelModel& m) { m.setService(shipping::ServiceOption::Tracking); }, true},
        {"insurance", [](NewLabelModel& m) { m.setInsuranceValue("5"); }, true},
        {"ship date", [](NewLabelModel& m) { m.setShipDate(m.shipDate() + std::chrono::hours(24)); }, true},
        {"residential", [](NewLabelModel& m) { m.setFedexResidential(false); }, true},
        {"sender address",
         [this](NewLabelModel&) {
             // Editing the first sender profile's street must clear rates, like the form's own
             // inputs.
             auto profiles = senders->profiles();
             profiles.front().address.street1 = "1300 Harbor Point Drive";
             senders->setProfiles(profiles);
         },
         true},
        {"class", [](NewLabelModel& m) { m.setSvcClass(shipping::ServiceClass::Express); }, false},
        {"description", [](NewLabelModel& m) { m.setDescriptionText("coins"); }, false},
        {"reference", [](NewLabelModel& m) { m.setReference("123"); }, false},
        {"customs at home",
         [](NewLabelModel& m) {
             auto customs = m.customs();
             customs.quantity = "2";
             m.setCustoms(customs);
         },
         false},
    };
    completeForm();
    for (const Case& c : cases) {
        // Rates are fetched again before each case, so each edit meets a fresh set of rates.
        run(model->fetchRates(false));
        ASSERT_FALSE(model->rates().empty()) << c.name;
        c.change(*model);
        EXPECT_EQ(model->rates().empty(), c.clears) << c.name;
        EXPECT_EQ(model->selectedRateID().has_value(), !c.clears) << c.name;
    }
    run(model->fetchRates(false));
    // A company-name edit on the recipient also clears rates.
    ShippoAddress edited = state->draftTo();
    edited.company = "Acme";
    state->setDraftTo(edited);
    EXPECT_TRUE(model->rates().empty());
}

TEST_F(NewLabelModelTest, StaleRates_AnyCustomsEditAbroadAsksForRatesAgain)
{
    // Abroad, every customs field clears rates, unlike the domestic customs edit above.
    const std::vector<std::pair<const char*, std::function<void(shipping::CustomsInfo&)>>> edits{
        {"type", [](shipping::CustomsInfo& c) { c.itemType = shipping::CustomsItemType::Gold; }},
        {"value", [](shipping::CustomsInfo& c) { c.value = "40"; }},
        {"quantity", [](shipping::CustomsInfo& c) { c.quantity = "3"; }},
        {"signer", [](shipping::CustomsInfo& c) { c.signer = "Ann Lee"; }},
    };
    completeForm();
    ShippoAddress abroad = recipient();
    abroad.country = "CA";
    state->setDraftTo(abroad);
    for (const auto& [name, edit] : edits) {
        // true confirms the paperwork, so the request goes out without stopping at the sheet.
        run(model->fetchRates(true));
        ASSERT_FALSE(model->rates().empty()) << name;
        shipping::CustomsInfo customs = model->customs();
        edit(customs);
        model->setCustoms(customs);
        EXPECT_TRUE(model->rates().empty()) << name;
        EXPECT_EQ(model->selectedRateID(), std::nullopt) << name;
        EXPECT_EQ(model->banner(), (Banner{"Customs details changed — get rates again so the label matches.", false}))
            << name;
    }
}

TEST_F(NewLabelModelTest, Failures_ShowTheTextLogTheContextAndRaiseTheAlert)
{
    // Without the token, both workflows must show the same message, clear busy, log one entry
    // under their own context and raise one alert.
    keys.deleteKey("Desk test");
    completeForm();
    struct Case {
        const char* context;
        std::function<QCoro::Task<>()> workflow;
        std::function<std::string()> shown;
    };
    const std::vector<Case> cases{
        {"Validate Address", [this] { return model->validate(); }, [this] { return model->validationStatus(); }},
        {"Get Rates", [this] { return model->fetchRates(false); },
         [this] { return model->banner() ? model->banner()->text : std::string(); }},
    };
    for (const Case& c : cases) {
        // Counts are taken per case because the log and the alerts accumulate across cases.
        const std::size_t entries = errorEntries();
        const std::size_t alerts = prompter.alerts().size();
        run(c.workflow());
        EXPECT_EQ(c.shown(), "No Shippo API token set. Add one in Settings.") << c.context;
        EXPECT_FALSE(model->busy()) << c.context;
        ASSERT_TRUE(waitUntil([&] { return errorEntries() == entries + 1; })) << c.context;
        // front() must be the newest entry, since the second case expects its own context there.
        EXPECT_EQ(errorLog->entries().front().context, c.context);
        EXPECT_TRUE(waitUntil([&] { return prompter.alerts().size() == alerts + 1; })) << c.context;
    }
}

TEST_F(NewLabelModelTest, OnShown_TakesAHandedOverReferenceOnce)
{
    postwick::portal::QuillonInvoice invoice;
    invoice.invoiceID = "48213";
    invoice.address = recipient();
    state->fillFromInvoice(invoice);
    // A model built after the hand-off does not take the reference when constructed; onShown is
    // what takes it.
    NewLabelModel later(*state);
    EXPECT_EQ(later.reference(), "");
    later.onShown();
    EXPECT_EQ(later.reference(), "48213");
}

TEST_F(NewLabelModelTest, Weigh_NewWeightRatesAgainSameWeightKeepsRates)
{
    completeForm();
    // Validating with the pound field blank leaves the form incomplete, so no rates load before
    // weighing.
    model->setWeightLb("");
    run(model->validate());
    putOnScale(-1, 160); // 16.0 oz
    // 160 × 10^-1 = 16.0 oz becomes 1 lb 0.0 oz and one rate request; weighing the same reading
    // again sends none and keeps rates, while 200 (20.0 oz) sends a second.
    run(model->weighAndRate());
    EXPECT_EQ(model->weightLb(), "1");
    EXPECT_EQ(model->weightOz(), "0.0");
    EXPECT_EQ(carrierCount("POST /shipments/"), 1);
    run(model->weighAndRate());
    EXPECT_EQ(carrierCount("POST /shipments/"), 1);
    EXPECT_FALSE(model->rates().empty());
    putOnScale(-1, 200);
    run(model->weighAndRate());
    EXPECT_EQ(carrierCount("POST /shipments/"), 2);
}

TEST_F(NewLabelModelTest, ValidationBelongsToItsAddress)
{
    state->setDraftTo(recipient());
    run(model->validate());
    ASSERT_EQ(model->validationStatus(), "Valid ✓");
    ShippoAddress renamed = state->draftTo();
    // A name change keeps the validation status; a city change blanks it and turns validationOK
    // false.
    renamed.name = "Ann B. Lee";
    state->setDraftTo(renamed);
    EXPECT_EQ(model->validationStatus(), "Valid ✓");
    ShippoAddress moved = state->draftTo();
    moved.city = "Oakland";
    state->setDraftTo(moved);
    EXPECT_EQ(model->validationStatus(), "");
    EXPECT_FALSE(model->validationOK());
}

TEST_F(NewLabelModelTest, Operations_SwitchCarrierAndCountryHooks)
{
    // A Canadian recipient switches the class to the international one and seeds a customs value
    // of 25.
    ShippoAddress canada = recipient();
    canada.country = "CA";
    state->setDraftTo(canada);
    EXPECT_EQ(model->svcClass(), shipping::ServiceClass::PriorityIntl);
    EXPECT_EQ(model->customs().value, "25");
    // Switching to FedEx abroad picks the medium box, international priority and the direct
    // signature option.
    model->switchCarrier(Carrier::Fedex);
    EXPECT_EQ(model->mailpiece(), shipping::MailpieceSelection::builtin(shipping::BuiltinMailpiece::FedexMediumBox));
    EXPECT_EQ(model->svcClass(), shipping::ServiceClass::FedexIntlPriority);
    EXPECT_EQ(model->service(), shipping::ServiceOption::FedexDirect);

    model->switchCarrier(Carrier::Usps);
    auto customs = model->customs();
    // Clearing the customs value before returning to US shows that the domestic switch resets the
    // class but does not refill customs.
    customs.value = "";
    model->setCustoms(customs);
    canada.country = "US";
    state->setDraftTo(canada);
    EXPECT_EQ(model->svcClass(), shipping::ServiceClass::Priority);
    EXPECT_EQ(model->customs().value, "");

    // The sidebar flag follows the settings value.
    settings.setValue("ui.showAddressSidebar", false);
    EXPECT_FALSE(model->showAddressSidebar());
}

TEST_F(NewLabelModelTest, SaveToAddressBook_TwoEntriesEmptyCountryAsUS)
{
    ShippoAddress typed = recipient();
    typed.country = "";
    state->setDraftTo(typed);
    // Two saves must give two rows with distinct ids rather than one updated entry.
    model->saveToAddressBook();
    model->saveToAddressBook();
    EXPECT_EQ(model->banner(), (Banner{"Recipient saved to the address book.", true}));
    const auto rows = addressBook->rows("Ann Lee");
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_NE(rows[0].id, rows[1].id);
    // An empty country is stored as US, while the draft keeps it empty.
    EXPECT_EQ(rows[0].country, "US");
    EXPECT_EQ(state->draftTo().country, "");
}

TEST_F(NewLabelModelTest, SaveToAddressBook_RefusedWrite_BannerAndLogEntryWithoutAlert)
{
    // Another connection makes every insert fail.
    sqlite3* db = nullptr;
    // A trigger added through a separate connection aborts every insert into addresses, so the
    // save fails.
    ASSERT_EQ(sqlite3_open(paths.dataFile("addresses.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON addresses BEGIN SELECT RAISE(ABORT, 'refused'); "
                           "END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    state->setDraftTo(recipient());
    const std::size_t alerts = prompter.alerts().size();
    model->saveToAddressBook();
    ASSERT_TRUE(model->banner());
    EXPECT_EQ(model->banner()->text.substr(0, 35), "Could not save to the address book:");
    EXPECT_FALSE(model->banner()->ok);
    ASSERT_TRUE(waitUntil([&] { return !errorLog->entries().empty(); }));
    EXPECT_EQ(errorLog->entries().front().context, "Save to Address Book");
    // The failure shows on the banner with ok false and is logged, but raises no alert, unlike the
    // workflow failures above.
    EXPECT_EQ(prompter.alerts().size(), alerts);
}

TEST_F(NewLabelModelTest, HandOffAndPackagingHooks)
{
    postwick::portal::QuillonInvoice invoice;
    invoice.invoiceID = "48213";
    invoice.address = recipient();
    invoice.items.push_back({"", "1oz Gold Eagle", "1", "$2,400.00"});
    // The scanned invoice sets the reference, and its one item suggests the Gold customs type.
    state->setScannedInvoice(invoice);
    state->fillFromInvoice(invoice);
    EXPECT_EQ(model->reference(), "48213");
    EXPECT_EQ(model->customs().itemType, shipping::CustomsItemType::Gold);

    // An address-book pick after the scan keeps the typed reference and still applies the suggestion.
    model->setReference("typed");
    auto customs = model->customs();
    customs.itemType = shipping::CustomsItemType::Silver;
    model->setCustoms(customs);
    stores::PostalContact contact;
    contact.name = "Bo Park";
    contact.street1 = "9 Pine Rd";
    state->fillRecipient(contact);
    // The typed reference is kept, while the customs type returns to the scanned suggestion.
    EXPECT_EQ(model->reference(), "typed");
    EXPECT_EQ(model->customs().itemType, shipping::CustomsItemType::Gold);

    // A "p:" key applies a stored packaging's size with a hint naming it; "b:package" keeps the
    // current size and marks it required.
    model->pickMailpiece("p:uline-s-5147");
    EXPECT_EQ(model->dimLength(), "10");
    EXPECT_EQ(model->dimWidth(), "6");
    EXPECT_EQ(model->dimHeight(), "0.75");
    EXPECT_EQ(model->sizeHint(), "in (from Bubble Mailer #0 - S-5147)");
    model->pickMailpiece("b:package");
    EXPECT_EQ(model->dimHeight(), "0.75");
    EXPECT_EQ(model->sizeHint(), "in (required)");
    // A flat-rate box forces Priority, locks the price and hides the size row; an unknown key
    // leaves the lock as it was.
    model->setSvcClass(shipping::ServiceClass::Express);
    model->pickMailpiece("b:smallFlatRateBox");
    EXPECT_EQ(model->svcClass(), shipping::ServiceClass::Priority);
    EXPECT_TRUE(model->flatRateLocked());
    EXPECT_FALSE(model->showsSizeRow());
    model->pickMailpiece("b:noSuchPiece");
    EXPECT_TRUE(model->flatRateLocked());
}

} // namespace postwick::gui::newlabel
