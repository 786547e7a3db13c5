/*
 * Builds the pane's status and error-log texts by plain concatenation of the counts and names
 * given.
 */
#include "core/contacts/PaneTexts.h"

namespace postwick::contacts {

std::string PaneTexts::addresses(std::size_t count)
{
    return std::to_string(count) + " addresses";
}

std::string PaneTexts::filledLabel(const std::string& name)
{
    return "Filled label for " + name + ".";
}

std::string PaneTexts::saved(const std::string& name)
{
    return "Saved " + name + ".";
}

std::string PaneTexts::couldntSave(const std::string& name, const std::string& error)
{
    return "Couldn't save " + name + ": " + error;
}

std::string PaneTexts::couldntDelete(const std::string& error)
{
    return "Couldn't delete the address: " + error;
}

std::string PaneTexts::couldntRead(const std::string& error)
{
    return "Couldn't read the address book: " + error;
}

std::string PaneTexts::readingProgress(std::size_t scanned)
{
    // For 500 this gives the reading text followed by " 500 scanned".
    return std::string(readingContacts) + " " + std::to_string(scanned) + " scanned";
}

std::string PaneTexts::imported(std::size_t imported, std::size_t skipped, std::size_t notSaved, std::size_t total)
{
    std::string text =
        "Imported " + std::to_string(imported) + " addresses (" + std::to_string(skipped) + " duplicates skipped";
    // imported(5, 2, 1, 40) gives "Imported 5 addresses (2 duplicates skipped, 1 not saved) — 40
    // total."; with notSaved 0 the middle part is left out.
    if (notSaved > 0) {
        text += ", " + std::to_string(notSaved) + " not saved";
    }
    return text + ") — " + std::to_string(total) + " total.";
}

std::string PaneTexts::notSaved(const std::vector<stores::ImportFailure>& failures)
{
    std::string text = std::to_string(failures.size()) + " imported addresses were not saved:";
    // One line per failure, "#position: message", under a heading that counts them; with no
    // failures only the heading remains.
    for (const auto& failure : failures) {
        text += "\n#" + std::to_string(failure.position) + ": " + failure.message;
    }
    return text;
}

} // namespace postwick::contacts
