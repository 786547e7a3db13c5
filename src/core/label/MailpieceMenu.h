#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/label/PullDownMenu.h"
#include "core/shipping/BoxProfile.h"
#include "core/shipping/Carrier.h"
#include "core/shipping/MailpieceSelection.h"

namespace postwick::label {

// The packaging pull-down: USPS presets, the carrier's own packaging in groups, then the custom
// boxes. Row codes are "p:" + preset id, "b:" + piece raw value, "c:" + upper-case box UUID.
struct MailpieceMenu final {
    [[nodiscard]] static PullDownMenu build(const shipping::MailpieceSelection& selection, shipping::Carrier carrier,
                                            const std::vector<shipping::BoxProfile>& boxes);
    // The face of a choice; a preset or box that no longer exists reads as "Package".
    [[nodiscard]] static PullDownMenu::Face face(const shipping::MailpieceSelection& selection,
                                                 const std::vector<shipping::BoxProfile>& boxes);
    // Nothing for an unknown prefix, an unknown piece or a malformed UUID (either case accepted).
    [[nodiscard]] static std::optional<shipping::MailpieceSelection> decode(std::string_view code);
};

} // namespace postwick::label
