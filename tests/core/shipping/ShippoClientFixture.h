#pragma once

// A carrier client with a test token, talking to a sandbox of its own over real HTTP.

#include <string>

#include <gtest/gtest.h>

#include "core/platform/CurlHttpTransport.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/MemorySecretStore.h"
#include "core/platform/MemorySettings.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoKeys.h"
#include "support/CarrierApiSandbox.h"

namespace postwick::shipping::testdata {

inline const std::string testToken = "shippo_test_831a7a042784f523b95db65444e6e084b636764b";

class ShippoClientFixture : public ::testing::Test {
protected:
    ShippoClientFixture() { keys.set(testToken, "Test"); }

    [[nodiscard]] platform::DeploymentConfig config() const
    {
        auto config = platform::DeploymentConfig::defaults();
        config.apiRoot = sandbox.apiRoot();
        return config;
    }

    test::CarrierApiSandbox sandbox;
    platform::MemorySecretStore secrets;
    platform::MemorySettings settings;
    Keychain keychain{secrets};
    ShippoKeys keys{keychain, settings};
    platform::CurlHttpTransport transport;
    // Set to the real time: the stand-in's rate-limit reset times are real Unix seconds.
    platform::FakeClock clock{std::chrono::system_clock::now()};
    platform::FakeSleeper sleeper{&clock};
    ShippoClient client{config(), transport, keys, sleeper, clock};
};

} // namespace postwick::shipping::testdata
