/*
 * Checks isWebPageUrl: only http or https URLs with a non-empty host count. The scheme may be in
 * any letter case, but leading spaces make a URL fail.
 */
#include "core/platform/UrlRules.h"

#include <string>

#include <gtest/gtest.h>

namespace postwick::platform {
namespace {

TEST(UrlRulesTest, IsWebPageUrl_OnlyHttpOrHttpsWithAHost)
{
    const struct {
        std::string url;
        bool web;
    } cases[] = {
        {"https://tools.usps.com/go/TrackConfirmAction?tLabels=9400", true},
        {"http://example.test/track", true},
        {"  https://example.test/", false},
        {"HTTPS://EXAMPLE.TEST/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:desk@example.test", false},
        {"https://", false},
        {"https:///path-only", false},
        {"/relative/path", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWebPageUrl(c.url), c.web) << c.url;
    }
}

} // namespace
} // namespace postwick::platform
