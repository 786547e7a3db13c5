/*
 * Turns each main tab into its title and back; the reverse walks allMainTabs through rawValue, so
 * both directions agree.
 */
#include "gui/state/MainTab.h"

namespace postwick::gui::state {

std::string_view rawValue(MainTab tab) noexcept
{
    switch (tab) {
    case MainTab::NewLabel:
        return "New Label";
    case MainTab::MailingLog:
        return "My Mailing Log";
    case MainTab::MasterLog:
        return "Master Log";
    case MainTab::Settings:
        return "Settings";
    }
    // Only for a value outside the enum: an empty title.
    return {};
}

std::optional<MainTab> mainTabFromRaw(std::string_view text) noexcept
{
    for (const MainTab tab : allMainTabs) {
        if (rawValue(tab) == text) {
            return tab;
        }
    }
    return std::nullopt;
}

} // namespace postwick::gui::state
