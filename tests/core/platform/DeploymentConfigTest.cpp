/*
 * Tests DeploymentConfig. The built-in defaults must pass problems(). loadForInstallation must
 * give the defaults when POSTWICK_CONFIG names a missing file, and otherwise read
 * postwick-config.json from the folder it is given. load must layer a JSON file over the defaults
 * key by key. Each unusable value must raise a ConfigError that names both the key and the file
 * path, and the apiRoot and loopback-host rules are checked case by case.
 */
#include "core/platform/DeploymentConfig.h"

#include <cstdlib>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/platform/ConfigError.h"
#include "core/platform/UrlRules.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace postwick::platform {
namespace {

namespace fs = std::filesystem;
using postwick::test::TemporaryDirectory;
using ::testing::HasSubstr;

class DeploymentConfigTest : public ::testing::Test {
protected:
    // Every call overwrites the same file in the fixture's temporary folder, so a loop can reuse
    // it case after case; the path is returned for load.
    fs::path write(const std::string& json)
    {
        const fs::path file = m_dir / "postwick-config.json";
        std::ofstream(file) << json;
        return file;
    }

    TemporaryDirectory m_dir;
};

TEST_F(DeploymentConfigTest, Defaults_AreUsable)
{
    const DeploymentConfig config = DeploymentConfig::defaults();
    EXPECT_THAT(config.problems(), ::testing::IsEmpty());
    EXPECT_EQ(config.apiRoot, "https://api.goshippo.com/");
    EXPECT_EQ(config.storeNameConversions.size(), 4u);
    EXPECT_EQ(config.invoiceLetterheadLines.size(), 6u);
    EXPECT_EQ(config.seedReturnAddress.country, "US");
    EXPECT_TRUE(config.seedReturnAddress.company.empty());
    EXPECT_TRUE(config.seedReturnAddress.street2.empty());
    EXPECT_EQ(config.portalPort, 443);
    EXPECT_TRUE(config.updateFeedUrl.empty());
}

TEST_F(DeploymentConfigTest, LoadForInstallation_MissingFile_GivesDefaults)
{
    // The test runner points POSTWICK_CONFIG at a file that does not exist.
    ASSERT_NE(std::getenv("POSTWICK_CONFIG"), nullptr);
    // If the variable named an existing file, the test would read that file rather than prove the
    // fallback to defaults.
    ASSERT_FALSE(fs::exists(std::getenv("POSTWICK_CONFIG")));
    EXPECT_EQ(DeploymentConfig::loadForInstallation(m_dir.path()), DeploymentConfig::defaults());
}

TEST_F(DeploymentConfigTest, LoadForInstallation_WithoutVariable_ReadsFileBesideProgram)
{
    // Host names are kept in lower case: the web engine reports them so.
    write(R"({"portalHost": "Portal.TEST", "invoiceShortLinkHost": "NV.example"})");
    // With the variable unset, loadForInstallation looks for postwick-config.json in the given
    // folder, where write just put it.
    const postwick::test::ScopedEnvironment unset("POSTWICK_CONFIG", nullptr);
    const DeploymentConfig config = DeploymentConfig::loadForInstallation(m_dir.path());
    EXPECT_EQ(config.portalHost, "portal.test");
    EXPECT_EQ(config.invoiceShortLinkHost, "nv.example");
}

TEST_F(DeploymentConfigTest, Load_FileOverridesKeysItNames)
{
    // Keys the file leaves out keep their defaults, and an unknown key such as someFutureKey is
    // ignored rather than refused. The result must therefore equal the defaults with only the
    // named fields changed.
    const DeploymentConfig config = DeploymentConfig::load(write(R"({
        "apiRoot": "http://127.0.0.1:8123/",
        "supportContact": "Sam Lee: (555) 010-0199",
        "storeNameConversions": [{"match": "oneshop", "replacement": "OS"}],
        "seedReturnAddress": {"name": "Sam Lee", "city": "Dover"},
        "invoiceLetterheadLines": ["a", "b", "c", "d", "e", "f"],
        "portalPort": 8443,
        "updateFeedUrl": "https://updates.northvale.example/app/postwick-latest.json",
        "updatePublicKey": "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
        "someFutureKey": true
    })"));

    DeploymentConfig expected = DeploymentConfig::defaults();
    expected.apiRoot = "http://127.0.0.1:8123/";
    expected.supportContact = "Sam Lee: (555) 010-0199";
    expected.storeNameConversions = {{"oneshop", "OS"}};
    expected.seedReturnAddress.name = "Sam Lee";
    expected.seedReturnAddress.city = "Dover";
    expected.invoiceLetterheadLines = {"a", "b", "c", "d", "e", "f"};
    expected.portalPort = 8443;
    expected.updateFeedUrl = "https://updates.northvale.example/app/postwick-latest.json";
    expected.updatePublicKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    EXPECT_EQ(config, expected);
}

TEST_F(DeploymentConfigTest, Load_UnusableFile_ReportsTheKey)
{
    // Each case pairs a file body with text its error must contain. The cases cover a port given
    // as text, as a fraction or out of range; wrong types at nested paths; an empty match; a host
    // with a scheme; a non-https feed; a placeholder or short key; a plain-http apiRoot; a
    // top-level array; truncated JSON; and a number too large to parse.
    const struct {
        const char* json;
        const char* mentions;
    } cases[] = {
        {R"({"portalPort": "443"})", "\"portalPort\" must be a whole number"},
        {R"({"portalPort": 443.5})", "\"portalPort\" must be a whole number"},
        {R"({"portalPort": 70000})", "\"portalPort\" must be between"},
        {R"({"apiRoot": 5})", "\"apiRoot\" must be a text"},
        {R"({"seedReturnAddress": {"city": null}})", "\"seedReturnAddress.city\" must be a text"},
        {R"({"seedReturnAddress": "Main St"})", "\"seedReturnAddress\" must be an object"},
        {R"({"storeNameConversions": [{"match": "x"}]})", "\"storeNameConversions[0].replacement\" is missing"},
        {R"({"storeNameConversions": [{"match": "", "replacement": "E"}]})", "storeNameConversions[0].match"},
        {R"({"invoiceLetterheadLines": ["a", 2]})", "\"invoiceLetterheadLines\" must be a list of texts"},
        {R"({"portalHost": "https://staff.example/"})", "\"portalHost\""},
        {R"({"updateFeedUrl": "http://updates.example/feed.json"})", "\"updateFeedUrl\""},
        {R"({"updatePublicKey": "REPLACE-WITH-THE-RELEASE-KEY"})", "\"updatePublicKey\""},
        {R"({"updatePublicKey": "AAAA"})", "\"updatePublicKey\""},
        {R"({"apiRoot": "http://api.goshippo.com/"})", "\"apiRoot\""},
        {R"(["apiRoot"])", "one JSON object"},
        {R"({"apiRoot": )", "not valid JSON"},
        {R"({"portalPort": 1e999})", "not valid JSON"},
    };
    for (const auto& c : cases) {
        const fs::path file = write(c.json);
        // A case that loads without throwing is a failure, and a throw of any type other than
        // ConfigError escapes and fails the test.
        try {
            (void)DeploymentConfig::load(file);
            ADD_FAILURE() << c.json << " was accepted";
        }
        catch (const ConfigError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.mentions)) << c.json;
            // The message must name the file as well, so the reader knows which file to fix.
            EXPECT_THAT(error.what(), HasSubstr(file.string())) << c.json;
        }
    }
    // A missing file passed straight to load is an error, unlike loadForInstallation, which falls
    // back to defaults.
    EXPECT_THROW((void)DeploymentConfig::load(m_dir / "absent.json"), ConfigError);
}

TEST(DeploymentConfigApiRootTest, Problems_ApiRootMustBeHttpsOrLoopbackHttpEndingInSlash)
{
    const struct {
        const char* root;
        bool usable;
    } cases[] = {
        {"https://api.goshippo.com/", true},
        {"https://api.example.com/v1/", true},
        {"http://127.0.0.1:8123/", true},
        {"http://127.45.6.7/", true},
        {"http://localhost:8080/", true},
        {"http://[::1]:8080/", true},
        {"http://api.goshippo.com/", false},
        {"https://api.goshippo.com", false},
        {"https://api.goshippo.com/v1", false},
        {"https://api.goshippo.com/?x=/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://128.0.0.1/", false},
        {"http://[::2]/", false},
        {"ftp://api.goshippo.com/", false},
        {"api.goshippo.com/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        DeploymentConfig config = DeploymentConfig::defaults();
        config.apiRoot = c.root;
        const auto problems = config.problems();
        EXPECT_EQ(problems.empty(), c.usable) << c.root;
        // Only the first problem is checked for the key name, since the defaults alone report no
        // problems.
        if (!c.usable && !problems.empty()) {
            EXPECT_THAT(problems.front(), HasSubstr("apiRoot")) << c.root;
        }
    }
}

TEST(UrlRulesTest, IsLoopbackHost)
{
    // Any 127.x.x.x address, localhost in any letter case, and ::1 with or without brackets count
    // as loopback.
    for (const char* host : {"127.0.0.1", "127.255.0.9", "localhost", "LocalHost", "::1", "[::1]"}) {
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    }
    // Refused: the empty host, the shortened "127.1" form, names that only begin with a loopback
    // name, other IPv6 addresses and 0.0.0.0.
    for (const char* host : {"", "128.0.0.1", "127.0.0.1.example", "127.1", "localhost.example", "[::2]", "0.0.0.0"}) {
        EXPECT_FALSE(isLoopbackHost(host)) << host;
    }
}

} // namespace
} // namespace postwick::platform
