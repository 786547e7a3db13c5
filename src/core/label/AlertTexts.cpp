/*
 * Builds the two alerts shown when a house, unit or box number is missing from a street.
 * rewriteAlert covers USPS validation rewriting the address, and dropAlert covers the carrier's
 * final address at rating. Both take the lost tokens, join them with commas and set the typed
 * street beside the other version.
 */
#include "core/label/AlertTexts.h"

namespace postwick::label {

namespace {

// Puts ", " only between parts, so {"239", "4"} gives "239, 4" and an empty list gives "".
std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) {
            out += ", ";
        }
        out += part;
    }
    return out;
}

// "heading:\nstreet1[\nstreet2]"
std::string streetBlock(std::string_view heading, std::string_view street1, std::string_view street2)
{
    std::string block = std::string(heading) + "\n" + std::string(street1);
    // An empty second line is left out entirely, so no blank line follows street1.
    if (!street2.empty()) {
        block += "\n" + std::string(street2);
    }
    return block;
}

} // namespace

platform::Alert rewriteAlert(const std::vector<std::string>& lost, std::string_view typedStreet1,
                             std::string_view typedStreet2, std::string_view uspsStreet1, std::string_view uspsStreet2)
{
    // Body order: the dropped tokens, a blank line, the typed block, a blank line, the USPS block,
    // then the question.
    return {platform::AlertStyle::Warning,
            "USPS Rewrote This Address",
            "USPS standardization DROPPED: " + joined(lost) + "\n\n" +
                streetBlock("You typed:", typedStreet1, typedStreet2) + "\n\n" +
                streetBlock("USPS version:", uspsStreet1, uspsStreet2) + "\n\nWhich should ship?",
            {"Keep What I Typed", "Use USPS Version"}};
}

platform::Alert dropAlert(const std::vector<std::string>& lost, std::string_view typedStreet1,
                          std::string_view typedStreet2, std::string_view finalStreet1, std::string_view finalStreet2)
{
    // Unlike rewriteAlert, the lost tokens appear in the title itself, and the body ends with
    // advice on rewording the street.
    return {platform::AlertStyle::Critical,
            "The Label Will Drop: " + joined(lost),
            streetBlock("You typed:", typedStreet1, typedStreet2) + "\n\n" +
                streetBlock("The carrier will print:", finalStreet1, finalStreet2) +
                "\n\nBuying this label risks a package without its full address. Go back and reword the street "
                "(e.g. \"Box 239\", \"Unit 4\"), or continue anyway.",
            {"Go Back & Fix Address", "Continue Anyway"}};
}

} // namespace postwick::label
