#pragma once

namespace postwick::gui::state {

// Which root content the main window shows.
enum class AppFlow {
    Login, // the sign-in screen
    Main,  // signed in: the main content
};

} // namespace postwick::gui::state
