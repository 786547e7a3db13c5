#pragma once

#include <vector>

#include "core/contacts/LegacyRecord.h"
#include "core/contacts/SourceContact.h"
#include "core/stores/PostalContact.h"

namespace postwick::contacts {

// One address-book entry per postal address of the card, in its order, sharing the card's
// name, company, first phone number and first e-mail address; each with a new id. The
// country is the address's region code in upper case, empty when it has none.
[[nodiscard]] std::vector<stores::PostalContact> toPostalContacts(const SourceContact& contact);

// The entries of many cards, in their order.
[[nodiscard]] std::vector<stores::PostalContact> toPostalContacts(const std::vector<SourceContact>& cards);

// The same for a person of the older address-book layer, whose addresses without a region
// code are in the US; entries of an unexpected form are left out.
[[nodiscard]] std::vector<stores::PostalContact> toPostalContacts(const LegacyRecord& person);

} // namespace postwick::contacts
