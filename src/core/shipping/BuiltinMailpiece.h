#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/shipping/Carrier.h"

namespace postwick::shipping {

// The carriers' own packaging types; the raw value is the case name ("fedexXLPak").
enum class BuiltinMailpiece {
    Package,
    OversizedPackage,
    LargeEnvelope,
    FlatRateEnvelope,
    LegalFlatRateEnvelope,
    PaddedFlatRateEnvelope,
    SmallFlatRateBox,
    MediumFlatRateBox,
    LargeFlatRateBox,
    FedexEnvelope,
    FedexSmallPak,
    FedexLargePak,
    FedexPaddedPak,
    FedexXLPak,
    FedexSmallBox,
    FedexMediumBox,
    FedexLargeBox,
    FedexExtraLargeBox,
    FedexTube,
};

[[nodiscard]] std::string_view rawValue(BuiltinMailpiece piece) noexcept;
// The menu title.
[[nodiscard]] std::string_view displayName(BuiltinMailpiece piece) noexcept;
// The menu item's second line.
[[nodiscard]] std::string_view subtitle(BuiltinMailpiece piece) noexcept;
// The menu icon's image name among the application's resources.
[[nodiscard]] std::string_view iconResource(BuiltinMailpiece piece) noexcept;
// The carrier API's parcel template; none for the pieces priced by their dimensions.
[[nodiscard]] std::optional<std::string_view> shippoTemplate(BuiltinMailpiece piece) noexcept;
// Exact, case-sensitive match of the case name.
[[nodiscard]] std::optional<BuiltinMailpiece> builtinMailpieceFromRawValue(std::string_view text) noexcept;
// All nineteen, in declaration order.
[[nodiscard]] const std::vector<BuiltinMailpiece>& allBuiltinMailpieces();
// The carrier's packaging as the menu groups it (a separator between groups).
[[nodiscard]] const std::vector<std::vector<BuiltinMailpiece>>& mailpieceSectionsFor(Carrier carrier);

} // namespace postwick::shipping
