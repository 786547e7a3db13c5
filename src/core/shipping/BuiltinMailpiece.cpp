/*
 * Maps each BuiltinMailpiece to a fixed row of texts: raw value, display name, subtitle, icon
 * resource and an optional Shippo template. row() indexes the constexpr table by the enumerator's
 * numeric value, and every accessor goes through it. builtinMailpieceFromRawValue scans the same
 * table in the other direction. mailpieceSectionsFor groups pieces into three sections for each
 * carrier.
 */
#include "core/shipping/BuiltinMailpiece.h"

#include <array>

namespace postwick::shipping {

namespace {

// All views point at string literals, so they stay valid for the program's life.
struct MailpieceRow {
    BuiltinMailpiece piece;
    std::string_view rawValue;
    std::string_view displayName;
    std::string_view subtitle;
    std::string_view iconResource;
    std::string_view shippoTemplate; // empty: priced by dimensions
};

// Row n must describe the enumerator whose value is n, since row() indexes by that value. The
// array size must equal the number of initializers, or the extra rows are value-initialized with
// empty texts.
constexpr std::array<MailpieceRow, 19> rows{{
    {BuiltinMailpiece::Package, "package", "Package", "Length + girth cannot exceed 108\"", "popup_package", ""},
    {BuiltinMailpiece::OversizedPackage, "oversizedPackage", "Oversized Package", "Length + girth cannot exceed 130\"",
     "popup_oversized_package", ""},
    {BuiltinMailpiece::LargeEnvelope, "largeEnvelope", "Large Envelope (Flat)",
     "Maximum size \u00BE\" thick, 12\" tall, or 15\" long", "popup_flat", ""},
    {BuiltinMailpiece::FlatRateEnvelope, "flatRateEnvelope", "Flat Rate Envelope",
     "For Priority Mail Flat Rate packaging", "popup_flatrateenvelope", "USPS_FlatRateEnvelope"},
    {BuiltinMailpiece::LegalFlatRateEnvelope, "legalFlatRateEnvelope", "Legal Flat Rate Envelope",
     "For Priority Mail Legal Flat Rate packaging", "popup_flatrateenvelope", "USPS_FlatRateLegalEnvelope"},
    {BuiltinMailpiece::PaddedFlatRateEnvelope, "paddedFlatRateEnvelope", "Padded Flat Rate Envelope",
     "For Priority Mail Padded Flat Rate Envelope packaging", "popup_flatrateenvelope", "USPS_FlatRatePaddedEnvelope"},
    {BuiltinMailpiece::SmallFlatRateBox, "smallFlatRateBox", "Small Flat Rate Box",
     "For Priority Mail Small Flat Rate Box packaging", "popup_flatratebox", "USPS_SmallFlatRateBox"},
    {BuiltinMailpiece::MediumFlatRateBox, "mediumFlatRateBox", "Medium Flat Rate Box",
     "For Priority Mail Flat Rate Box packaging", "popup_flatratebox", "USPS_MediumFlatRateBox1"},
    {BuiltinMailpiece::LargeFlatRateBox, "largeFlatRateBox", "Large Flat Rate Box",
     "For Priority Mail Large Flat Rate Box packaging", "popup_flatratebox", "USPS_LargeFlatRateBox"},
    {BuiltinMailpiece::FedexEnvelope, "fedexEnvelope", "FedEx Envelope", "For FedEx\u00AE Envelope packaging",
     "popup_fedex_padded", "FedEx_Envelope"},
    // The small pak is the carrier's "Pak 2", the large one "Pak 1".
    {BuiltinMailpiece::FedexSmallPak, "fedexSmallPak", "FedEx Small Pak", "For FedEx\u00AE Small Pak packaging",
     "popup_fedex_padded", "FedEx_Pak_2"},
    {BuiltinMailpiece::FedexLargePak, "fedexLargePak", "FedEx Large Pak", "For FedEx\u00AE Large Pak packaging",
     "popup_fedex_padded", "FedEx_Pak_1"},
    {BuiltinMailpiece::FedexPaddedPak, "fedexPaddedPak", "FedEx Padded Pak", "For FedEx\u00AE Padded Pak packaging",
     "popup_fedex_padded", "FedEx_Padded_Pak"},
    {BuiltinMailpiece::FedexXLPak, "fedexXLPak", "FedEx Extra Large Pak", "For FedEx\u00AE Extra Large Pak packaging",
     "popup_fedex_padded", "FedEx_XL_Pak"},
    {BuiltinMailpiece::FedexSmallBox, "fedexSmallBox", "FedEx Small Box", "For FedEx\u00AE Small Box packaging",
     "popup_fedex_small", "FedEx_Box_Small_1"},
    {BuiltinMailpiece::FedexMediumBox, "fedexMediumBox", "FedEx Medium Box", "For FedEx\u00AE Medium Box packaging",
     "popup_fedex_medium", "FedEx_Box_Medium_1"},
    {BuiltinMailpiece::FedexLargeBox, "fedexLargeBox", "FedEx Large Box", "For FedEx\u00AE Large Box packaging",
     "popup_fedex_large", "FedEx_Box_Large_1"},
    {BuiltinMailpiece::FedexExtraLargeBox, "fedexExtraLargeBox", "FedEx Extra Large Box",
     "For FedEx\u00AE Extra Large Box packaging", "popup_fedex_xl", "FedEx_Box_Extra_Large_1"},
    {BuiltinMailpiece::FedexTube, "fedexTube", "FedEx Tube", "For FedEx\u00AE Tube packaging", "popup_package",
     "FedEx_Tube"},
}};

// piece must be one of the declared enumerators; its value is used directly as the index.
const MailpieceRow& row(BuiltinMailpiece piece) noexcept
{
    return rows[static_cast<std::size_t>(piece)];
}

} // namespace

std::string_view rawValue(BuiltinMailpiece piece) noexcept
{
    return row(piece).rawValue;
}

std::string_view displayName(BuiltinMailpiece piece) noexcept
{
    return row(piece).displayName;
}

std::string_view subtitle(BuiltinMailpiece piece) noexcept
{
    return row(piece).subtitle;
}

std::string_view iconResource(BuiltinMailpiece piece) noexcept
{
    return row(piece).iconResource;
}

std::optional<std::string_view> shippoTemplate(BuiltinMailpiece piece) noexcept
{
    const std::string_view token = row(piece).shippoTemplate;
    // An empty template, meaning the piece is priced by dimensions, is returned as nothing rather
    // than as an empty string.
    return token.empty() ? std::nullopt : std::optional(token);
}

std::optional<BuiltinMailpiece> builtinMailpieceFromRawValue(std::string_view text) noexcept
{
    // Exact, case-sensitive match; the first matching row wins, and unknown text gives nothing.
    for (const auto& entry : rows) {
        if (entry.rawValue == text) {
            return entry.piece;
        }
    }
    return std::nullopt;
}

const std::vector<BuiltinMailpiece>& allBuiltinMailpieces()
{
    // Built once from the table, so the list follows the rows' order.
    static const std::vector<BuiltinMailpiece> all = [] {
        std::vector<BuiltinMailpiece> pieces;
        for (const auto& entry : rows) {
            pieces.push_back(entry.piece);
        }
        return pieces;
    }();
    return all;
}

const std::vector<std::vector<BuiltinMailpiece>>& mailpieceSectionsFor(Carrier carrier)
{
    using enum BuiltinMailpiece;
    // Package appears in both carriers' sections; OversizedPackage and LargeEnvelope appear only
    // for USPS.
    static const std::vector<std::vector<BuiltinMailpiece>> usps{
        {Package, OversizedPackage, LargeEnvelope},
        {FlatRateEnvelope, LegalFlatRateEnvelope, PaddedFlatRateEnvelope},
        {SmallFlatRateBox, MediumFlatRateBox, LargeFlatRateBox},
    };
    static const std::vector<std::vector<BuiltinMailpiece>> fedex{
        {Package},
        {FedexEnvelope, FedexSmallPak, FedexLargePak, FedexPaddedPak, FedexXLPak},
        {FedexSmallBox, FedexMediumBox, FedexLargeBox, FedexExtraLargeBox, FedexTube},
    };
    // Any carrier other than Usps gets the FedEx sections.
    return carrier == Carrier::Usps ? usps : fedex;
}

} // namespace postwick::shipping
