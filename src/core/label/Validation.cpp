/*
 * Reads a Shippo address-validation answer against the typed recipient. isValid and invalidStatus
 * judge the answer. uspsVersion and keptAsTyped each merge some of the carrier's fields into a
 * fresh copy of the typed address, leaving the argument untouched. The two notice functions choose
 * their wording by whether any weight has been entered.
 */
#include "core/label/Validation.h"

namespace postwick::label {

namespace {

// An absent or empty answer leaves the typed field as it was, so a partial answer never blanks
// what the user entered.
void takeFilled(std::string& field, const std::optional<std::string>& answer)
{
    if (answer && !answer->empty()) {
        field = *answer;
    }
}

} // namespace

bool Validation::isValid(const shipping::ShippoValidatedAddress& answer)
{
    // A missing results block and a missing is_valid both count as invalid.
    return answer.validationResults && answer.validationResults->isValid.value_or(false);
}

std::string Validation::invalidStatus(const shipping::ShippoValidatedAddress& answer)
{
    if (answer.validationResults && answer.validationResults->messages) {
        for (const shipping::ShippoMessage& message : *answer.validationResults->messages) {
            if (message.text) {
                return *message.text;
            }
        }
    }
    // Reached when there are no results, no messages, or no message with a text.
    return "Address could not be validated.";
}

shipping::ShippoAddress Validation::uspsVersion(const shipping::ShippoAddress& typed,
                                                const shipping::ShippoValidatedAddress& answer)
{
    shipping::ShippoAddress usps = typed;
    takeFilled(usps.street1, answer.street1);
    if (answer.street2) {
        usps.street2 = *answer.street2;
    }
    takeFilled(usps.city, answer.city);
    takeFilled(usps.state, answer.state);
    takeFilled(usps.zip, answer.zip);
    return usps;
}

shipping::ShippoAddress Validation::keptAsTyped(const shipping::ShippoAddress& typed,
                                                const shipping::ShippoValidatedAddress& answer)
{
    shipping::ShippoAddress kept = typed;
    takeFilled(kept.zip, answer.zip);
    return kept;
}

std::string Validation::incompleteNotice(double totalPounds)
{
    // Only an exact 0 prompts for weighing; empty weight fields read as 0, so "" and "" give this
    // text. Any other total, such as 0.25, gives the second text.
    return totalPounds == 0
               ? "Address valid — add a weight (put the package on the scale and press Weigh) and rates will load."
               : "Address valid — complete the package details to get rates.";
}

std::string Validation::internationalNotice(double totalPounds)
{
    return totalPounds == 0
               ? "Add a weight (put the package on the scale and press Weigh) and international rates will load."
               : "Complete the package details to get rates.";
}

} // namespace postwick::label
