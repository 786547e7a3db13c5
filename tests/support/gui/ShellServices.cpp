/*
 * Switches the active key in the services and blocks until the application state reflects the
 * switch.
 */
#include "support/gui/ShellServices.h"

#include <gtest/gtest.h>

#include "support/gui/EventWaits.h"

namespace postwick::test {

ShellServices::~ShellServices() = default;

void ShellServices::useKey(const std::string& token, const std::string& name)
{
    keys.set(token, name);
    settings.setValue(std::string(shipping::ShippoKeys::activeKeyNameKey), name);
    // A test token gives Test mode and any other token gives Live.
    const auto expected =
        shipping::ShippoKeys::isTestToken(token) ? gui::state::KeyMode::Test : gui::state::KeyMode::Live;
    // ASSERT_TRUE in a void method returns only from this method on failure, so the calling test
    // goes on unless it checks for a fatal failure.
    ASSERT_TRUE(waitForEvent(
        [&] { return state->keyMode() == expected && state->activeKeyName() == QString::fromStdString(name); }));
}

} // namespace postwick::test
