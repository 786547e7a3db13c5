#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/Prompter.h"

namespace postwick::label {

// The two street-number warnings. Their first button is the safe choice.

// Validation: the standardised address lost numbers ("Keep What I Typed", "Use USPS Version").
[[nodiscard]] platform::Alert rewriteAlert(const std::vector<std::string>& lost, std::string_view typedStreet1,
                                           std::string_view typedStreet2, std::string_view uspsStreet1,
                                           std::string_view uspsStreet2);
// Rating: the carrier's echo of the recipient lost numbers ("Go Back & Fix Address", "Continue Anyway").
[[nodiscard]] platform::Alert dropAlert(const std::vector<std::string>& lost, std::string_view typedStreet1,
                                        std::string_view typedStreet2, std::string_view finalStreet1,
                                        std::string_view finalStreet2);

} // namespace postwick::label
