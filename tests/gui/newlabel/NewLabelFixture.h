/*
 * Builds a NewLabelModel on the shared application-state fixture, with a test token stored and the
 * ship date set to now, plus helpers that drive it. putOnScale publishes one report through the
 * fake HID source and waits until the USB scale shows the matching ounces. completeForm fills a
 * domestic recipient and a 2 lb parcel with all three dimensions. gate and release hold and free
 * carrier requests on a path, so a test can act while a request is in flight, and lastShipmentBody
 * reads back the newest rate request.
 */
#pragma once

// The New Label model over the application state of the shell tests.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "core/scale/FakeHidDeviceSource.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/scale/USBScale.h"
#include "support/gui/AppStateFixture.h"

namespace postwick::gui::newlabel {

using shipping::Carrier;
using shipping::ShippoAddress;
using state::testing::AppStateFixture;
using state::testing::TestToken;

namespace fixture {

// The same path is used for the device listing and for the queued report, so the report is queued
// for the device that is listed.
inline const std::string scalePath = "/dev/hidraw7";

inline ShippoAddress recipient()
{
    return {"Ann Lee", "", "12 Oak St", "", "San Francisco", "CA", "94117", "US", "", ""};
}

// An address-book pick of someone else.
inline stores::PostalContact otherContact()
{
    stores::PostalContact contact;
    contact.name = "Bo Park";
    contact.street1 = "9 Pine Rd";
    contact.city = "Reno";
    contact.zip = "89501";
    contact.country = "US";
    return contact;
}

} // namespace fixture

using namespace fixture;

class NewLabelModelTest : public AppStateFixture {
protected:
    explicit NewLabelModelTest(printing::SpoolerTimeLimits limits = {},
                               const std::optional<std::filesystem::path>& dataHome = std::nullopt,
                               state::testing::PdfPrinting pdfPrinting = state::testing::PdfPrinting::Scripted)
        : AppStateFixture(limits, dataHome, pdfPrinting)
    {
        // The token is stored before the model exists; tests that delete it exercise the
        // missing-token path.
        keys.set(TestToken, "Desk test");
        model = std::make_unique<NewLabelModel>(*state);
        // The stand-in refuses a ship date more than a day before its own (real) clock.
        model->setShipDate(std::chrono::system_clock::now());
    }
    // Resetting here runs before the base fixture's destructor, while the state the model was
    // built from still exists.
    ~NewLabelModelTest() override { model.reset(); }

    // Publishes one stable reading of value × 10^exponent ounces, from the scale of that name.
    void putOnScale(std::int8_t exponent, std::uint16_t value, const std::string& scaleName = "Dymo M10")
    {
        hidSource.setListing({postwick::scale::FakeHidDeviceSource::scale(scalePath, scaleName)});
        // The 16-bit value is sent low byte first, then high byte: for example, 300 goes out as
        // 0x2C then 0x01.
        hidSource.queueReport(scalePath,
                              {3, 4, 11, static_cast<std::uint8_t>(exponent), static_cast<std::uint8_t>(value & 0xFF),
                               static_cast<std::uint8_t>(value >> 8)});
        scale->watcher().pollOnce();
        // Exponent -1 with value 80 gives 8.0 oz; the 1e-9 tolerance absorbs rounding from pow.
        const double ounces = value * std::pow(10.0, exponent);
        ASSERT_TRUE(waitUntil([&] { return scale->ounces() && std::abs(*scale->ounces() - ounces) < 1e-9; }));
    }

    // Blocks until the coroutine finishes, so the checks that follow see the workflow's final
    // state.
    void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

    // A complete domestic form in our own box, 2 lb.
    void completeForm() { completeForm(*model); }
    void completeForm(NewLabelModel& form)
    {
        state->setDraftTo(recipient());
        form.setWeightLb("2");
        form.setDimLength("10");
        form.setDimWidth("6");
        form.setDimHeight("4");
    }

    void gate(const std::string& path)
    {
        carrierControl("POST", "/__control/gate", {{"method", "POST"}, {"path", path}});
    }
    void release() { carrierControl("POST", "/__control/release", nlohmann::json::object()); }

    nlohmann::json lastShipmentBody()
    {
        nlohmann::json last;
        for (const auto& request : carrierRequests()) {
            // Later matches overwrite earlier ones, so this returns the newest rate request's
            // body, or null json if none was sent.
            if (request.value("path", "") == "/shipments/") {
                last = request["body"];
            }
        }
        return last;
    }

    std::unique_ptr<NewLabelModel> model;
};

} // namespace postwick::gui::newlabel
