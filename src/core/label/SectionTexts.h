#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shipping/BoxProfile.h"
#include "core/shipping/Carrier.h"
#include "core/shipping/CustomsItemType.h"
#include "core/shipping/PresetBox.h"
#include "core/shipping/ServiceClass.h"
#include "core/shipping/ServiceOption.h"
#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoRate.h"
#include "core/stores/PostalContact.h"
#include "core/stores/SenderProfile.h"

// Texts, lists and enabling of the New Label sections; the widgets only show them.
namespace postwick::label {

// Carrier picker: the disabled tile's badge, "Ask " and the support contact up to its first ":".
[[nodiscard]] std::string dhlBadge(std::string_view supportContact);

// Sender section.
inline constexpr std::string_view noSenderAddressText = "This profile has no address yet — fill it in under Settings.";
[[nodiscard]] std::string profileItemTitle(const stores::SenderProfile& profile,
                                           const std::optional<std::string>& defaultID);
// The picker's selection: the chosen id, else the default id; nothing when that names no profile.
[[nodiscard]] std::optional<std::string> profilePickerSelection(const std::vector<stores::SenderProfile>& profiles,
                                                                const std::optional<std::string>& senderID,
                                                                const std::optional<std::string>& defaultID);

// Recipient section.
inline constexpr std::string_view internationalNotice = "International — customs declaration required below";
[[nodiscard]] std::string validateButtonTitle(bool international);
[[nodiscard]] bool saveToAddressBookEnabled(const shipping::ShippoAddress& recipient);
[[nodiscard]] bool validateEnabled(const shipping::ShippoAddress& recipient, bool busy);
// The address-book entry a save makes (a fresh id): the recipient as it stands, an empty country as "US".
[[nodiscard]] stores::PostalContact contactFromRecipient(const shipping::ShippoAddress& recipient);

// Services section.
[[nodiscard]] std::string insuranceLabel(shipping::Carrier carrier);
struct DateRange {
    std::chrono::system_clock::time_point earliest;
    std::chrono::system_clock::time_point latest;
};
// Now to seven calendar days later, reaching back to the start of the ship date's own day when
// that is earlier, so that showing the date never moves it.
[[nodiscard]] DateRange shipDateRange(std::chrono::system_clock::time_point now,
                                      std::chrono::system_clock::time_point shipDate);
inline constexpr std::string_view indirectSignatureWarning =
    "Indirect Signature is a FedEx Home Delivery option — pick Home Delivery as the Class, or use Direct Signature.";
[[nodiscard]] bool showsIndirectSignatureWarning(shipping::Carrier carrier, shipping::ServiceOption service,
                                                 shipping::ServiceClass svcClass);

// Package section.
inline constexpr std::string_view flatRateNote = "Flat Rate ships Priority Mail";
[[nodiscard]] std::string sizeHint(const shipping::PresetBox* preset, const shipping::BoxProfile* box);
struct StatusText {
    std::string text;
    bool warning = false; // orange, else the secondary colour
};
[[nodiscard]] StatusText scaleStatus(bool connected, std::string_view deviceName, std::string_view display);

// Rates panel.
[[nodiscard]] std::string rateButtonTitle(shipping::Carrier carrier);
[[nodiscard]] std::string ratesHint(bool formComplete);
[[nodiscard]] std::string rateServiceName(const shipping::ShippoRate& rate);
// "3 days transit"; nothing without an estimate.
[[nodiscard]] std::optional<std::string> rateTransitLine(const shipping::ShippoRate& rate);
[[nodiscard]] std::string ratePrice(const shipping::ShippoRate& rate);

// Customs section and paperwork sheet.
[[nodiscard]] std::string customsPickerTitle(shipping::CustomsItemType type);
[[nodiscard]] std::string customsCaption(shipping::CustomsItemType type);
[[nodiscard]] std::string signerPlaceholder(const shipping::ShippoAddress& senderAddress);
[[nodiscard]] std::string paperworkExplanation(std::string_view recipientName);
// The declared value when the whole text is a number, else 25.
[[nodiscard]] double invoiceValue(std::string_view customsValue);
[[nodiscard]] std::string subtotalText(std::string_view customsValue);
inline constexpr std::string_view printInvoiceCheckbox = "Print the $25 commercial invoice to the document printer";

} // namespace postwick::label
