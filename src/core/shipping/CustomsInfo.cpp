/*
 * Declarations compare equal when the item types match and the three texts are canonically equal,
 * so differently normalized spellings still match.
 */
#include "core/shipping/CustomsInfo.h"

#include "core/text/Unicode.h"

namespace postwick::shipping {

bool operator==(const CustomsInfo& a, const CustomsInfo& b)
{
    return a.itemType == b.itemType && text::canonicalEquals(a.quantity, b.quantity) &&
           text::canonicalEquals(a.value, b.value) && text::canonicalEquals(a.signer, b.signer);
}

} // namespace postwick::shipping
