/*
 * Provides canonical (NFC) equality and hashing, locale-aware comparison, and case-insensitive
 * search. Pure ASCII skips normalization. Comparisons use per-thread ICU collators opened in the
 * default locale. Caseless matching folds case by that locale's language and then normalizes.
 * canonicalEquals and canonicalHash both rely on the same nfc form, so texts that compare equal
 * also hash alike.
 */
#include "core/text/Unicode.h"

#include <functional>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "core/text/IcuSupport.h"

namespace postwick::text {

namespace {

bool isAscii(std::string_view text) noexcept
{
    // NFC leaves ASCII unchanged, so nfc can return such text without a round trip through UTF-16.
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

icu::UnicodeString nfcOf(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // The normalizer is a shared instance that ICU owns, so it is never deleted here.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    checkIcu(status, "Loading the NFC normalizer");
    icu::UnicodeString out = normalizer->normalize(text, status);
    checkIcu(status, "Normalizing text");
    return out;
}

// Collators are not cheap to open; each thread keeps one per strength, in the
// process's current locale.
icu::Collator& collator(icu::Collator::ECollationStrength strength)
{
    const auto make = [](icu::Collator::ECollationStrength s) {
        UErrorCode status = U_ZERO_ERROR;
        // The locale is read when a thread first opens its collators. A later change to the
        // default locale is not seen by collators that thread already has.
        std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        checkIcu(status, "Opening a collator");
        created->setStrength(s);
        return created;
    };
    // Both collators are opened on a thread's first call, whatever strength was asked for, and
    // they live until the thread exits.
    thread_local const std::unique_ptr<icu::Collator> tertiary = make(icu::Collator::TERTIARY);
    thread_local const std::unique_ptr<icu::Collator> secondary = make(icu::Collator::SECONDARY);
    // Any strength other than SECONDARY gets the tertiary collator.
    return strength == icu::Collator::SECONDARY ? *secondary : *tertiary;
}

int compareWith(icu::Collator& c, std::string_view a, std::string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = c.compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                  icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    checkIcu(status, "Comparing text");
    // Turns ICU's three-way result into -1, 0 or 1; compareUTF8 reads the UTF-8 directly, without
    // converting it first.
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// Full case folding by the current locale's rules (Turkic dotless i), then NFC.
icu::UnicodeString caselessForm(std::string_view text)
{
    const std::string_view language = icu::Locale::getDefault().getLanguage();
    // Only Turkish and Azerbaijani select ICU's Turkic mappings for dotted and dotless I; every
    // other language uses default folding.
    const uint32_t options = language == "tr" || language == "az" ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    icu::UnicodeString s = toIcu(text);
    s.foldCase(options);
    // Normalizing after folding means inputs that differ only in composed or decomposed form end
    // up with the same caseless form.
    return nfcOf(s);
}

} // namespace

std::string nfc(std::string_view text)
{
    if (isAscii(text)) {
        return std::string(text);
    }
    return fromIcu(nfcOf(toIcu(text)));
}

bool canonicalEquals(std::string_view a, std::string_view b)
{
    // Byte-equal texts skip normalization. Otherwise both sides are normalized, so a precomposed
    // "é" equals "e" followed by a combining acute accent.
    return a == b || nfc(a) == nfc(b);
}

std::size_t canonicalHash(std::string_view text)
{
    return std::hash<std::string>{}(nfc(text));
}

int localizedCompare(std::string_view a, std::string_view b)
{
    return compareWith(collator(icu::Collator::TERTIARY), a, b);
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b)
{
    // Secondary strength ignores case but keeps accents, so "a" and "A" compare as 0 while "a" and
    // "á" do not; tertiary strength above keeps both distinctions.
    return compareWith(collator(icu::Collator::SECONDARY), a, b);
}

std::string localizedCaselessForm(std::string_view text)
{
    return fromIcu(caselessForm(text));
}

bool localizedContainsIgnoringCase(std::string_view text, std::string_view needle)
{
    // ICU finds no empty text; every text contains it.
    return needle.empty() || caselessForm(text).indexOf(caselessForm(needle)) >= 0;
}

} // namespace postwick::text
