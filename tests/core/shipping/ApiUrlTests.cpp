/*
 * Checks ApiUrl. parse accepts only absolute addresses and stores them in a normalised form.
 * resolve takes references relative to a root, or replaces it with an absolute one. sameOrigin
 * compares scheme, host and port, ignoring the case of the host and treating the default port as
 * given. A text whose normalised form, read again, would name another host is refused.
 * isSafeSegment decides whether one path segment may be inserted into an address.
 */
#include "core/shipping/ApiUrl.h"

#include <gtest/gtest.h>

namespace postwick::shipping {
namespace {

TEST(ApiUrlTest, Resolve_RelativeAndAbsolute_AgainstRoot)
{
    const auto root = ApiUrl::parse("https://api.example.com/");
    ASSERT_TRUE(root);
    // A relative reference keeps the root's scheme and host and carries its query over.
    EXPECT_EQ(root->resolve("transactions?results=100")->text(), "https://api.example.com/transactions?results=100");
    EXPECT_EQ(root->resolve("tracks/usps/9400")->text(), "https://api.example.com/tracks/usps/9400");
    // An absolute reference replaces the root's host.
    EXPECT_EQ(root->resolve("https://other.example.com/x?page=2")->host(), "other.example.com");
    // Without a scheme, the text is not an absolute address and is refused.
    EXPECT_FALSE(ApiUrl::parse("transactions/"));
    // The explicit length 26 keeps the NUL and the "x" after it, so the embedded NUL is what gets
    // refused.
    EXPECT_FALSE(ApiUrl::parse(std::string("https://api.example.com/\0x", 26)));
}

TEST(ApiUrlTest, SameOrigin_SchemeHostAndPortCompared)
{
    const auto root = *ApiUrl::parse("https://API.example.com/");
    struct Case {
        const char* url;
        bool same;
    };
    for (const Case& c :
         {Case{"https://api.example.com:443/transactions/?page=2", true}, Case{"https://api.EXAMPLE.com/v1/x", true},
          Case{"http://api.example.com/x", false}, Case{"https://api.example.com:8443/x", false},
          Case{"https://api.example.com.evil.net/x", false}, Case{"https://api.example.com@evil.net/x", false}}) {
        // Port 443 written out matches https without one, and host case is ignored. Text after "@"
        // is the host, so the last case names evil.net.
        EXPECT_EQ(ApiUrl::parse(c.url)->sameOrigin(root), c.same) << c.url;
    }
}

// The transport gives libcurl the text again: an address is taken only when that reading
// names the same place, so what was checked is where the request goes.
TEST(ApiUrlTest, Parse_TextReadAgain_NamesTheSamePlace)
{
    const struct {
        const char* url;
        const char* text; // nullptr: refused
        const char* host;
    } cases[] = {
        {"https://api.example.com/v1/x?y=1#f", "https://api.example.com/v1/x?y=1#f", "api.example.com"},
        {"https://ex%61mple.com/label.pdf", "https://example.com/label.pdf", "example.com"},
        {"https://0x7f.1/", "https://127.0.0.1/", "127.0.0.1"},
        {"https://769/", "https://0.0.3.1/", "0.0.3.1"},
        {"https://example.com/a%20b%25", "https://example.com/a%20b%25", "example.com"},
        // Host 769 at first, written as such, then read as 0.0.3.1.
        {"https://%3769/", nullptr, nullptr},
        {"https://%37%36%39/label.pdf", nullptr, nullptr},
        // Written as host "%25%25", which names no host.
        {"https:///%%%7f/#%%", nullptr, nullptr},
        {"https://%25%25/", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto url = ApiUrl::parse(c.url);
        if (c.text == nullptr) {
            // The message is built only when the expectation fails, and url holds a value then.
            EXPECT_FALSE(url) << c.url << " read as " << url->text();
            continue;
        }
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(url->text(), c.text) << c.url;
        EXPECT_EQ(url->host(), c.host) << c.url;
        // The normalised text, parsed again, must keep the same origin and the same text.
        const auto again = ApiUrl::parse(url->text());
        ASSERT_TRUE(again) << c.url;
        EXPECT_TRUE(again->sameOrigin(*url) && again->text() == url->text()) << c.url;
    }
}

TEST(ApiUrlTest, IsSafeSegment_OutsideText)
{
    for (const char* good : {"d845ee827afa4833abe30a4265d3763f", "usps", "SHIPPO_DELIVERED", "9205590164917337534322",
                             "caf\xc3\xa9", "a.b", "..."}) {
        // Dots inside a longer segment and a valid multi-byte UTF-8 name are accepted.
        EXPECT_TRUE(ApiUrl::isSafeSegment(good)) << good;
    }
    for (const char* bad :
         {"", ".", "..", "a/b", "a?b", "a#b", "a%2e", "a b", "a\tb", "a\rb", "\x01", "a\x7f", "a\xc2\x85", "a\xc2\xa0",
          "a\xe2\x80\x83", "a\xe3\x80\x80", "\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        // Refused: the empty and dot segments, separators, percent signs, spaces and control
        // bytes, and several multi-byte sequences.
        EXPECT_FALSE(ApiUrl::isSafeSegment(bad)) << bad;
    }
}

} // namespace
} // namespace postwick::shipping
