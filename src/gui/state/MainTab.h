#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace postwick::gui::state {

// The main tabs in tab-bar order; each one's raw value is its title.
enum class MainTab {
    NewLabel,
    MailingLog,
    MasterLog,
    Settings,
};

inline constexpr std::array<MainTab, 4> allMainTabs{MainTab::NewLabel, MainTab::MailingLog, MainTab::MasterLog,
                                                    MainTab::Settings};

// "New Label", "My Mailing Log", "Master Log", "Settings".
[[nodiscard]] std::string_view rawValue(MainTab tab) noexcept;
// The tab whose title is exactly the text (case-sensitive), or nothing.
[[nodiscard]] std::optional<MainTab> mainTabFromRaw(std::string_view text) noexcept;

} // namespace postwick::gui::state
