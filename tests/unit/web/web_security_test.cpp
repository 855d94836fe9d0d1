// The checks every request passes: token, cookie, Host header and Origin.
#include <gtest/gtest.h>

#include "hostsim/web/web_security.h"

namespace {

using qvsim::ListenAddress;

// Checks the pieces of request checking one function at a time, without a server: making and
// comparing tokens, reading and writing the cookie, and matching the Host and Origin headers
// against the listening address. Most tests walk a table of inputs and expected answers and name
// the failing row.
TEST(WebSecurity, TokensAreLongHexAndNeverRepeat)
{
    std::string a, b, error;
    ASSERT_TRUE(qvsim::makeAccessToken(a, error)) << error;
    ASSERT_TRUE(qvsim::makeAccessToken(b, error)) << error;
    // 64 hex digits stand for 32 bytes.
    EXPECT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, b);
}

TEST(WebSecurity, SecretsCompareWhole)
{
    struct Case { const char* a; const char* b; bool same; };
    // A prefix is not enough, so "abc" and "ab" differ, and so do letters in another case.
    const Case cases[] = {
        {"abc", "abc", true},   {"abc", "abd", false}, {"abc", "ab", false},
        {"", "", true},         {"abc", "", false},    {"abc", "ABC", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvsim::sameSecret(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(WebSecurity, CookieValueFindsTheNamedCookieOnly)
{
    struct Case { const char* header; const char* value; };
    // The whole name must match: qvhost-8080 begins with it and xqvhost-80 ends with it, and both
    // are passed over. A missing cookie, one without "=" and one with an empty value all give an
    // empty string, so a caller cannot tell them apart.
    const Case cases[] = {
        {"qvhost-80=t0k", "t0k"},
        {"a=1; qvhost-80=t0k; b=2", "t0k"},
        {"qvhost-8080=other; qvhost-80=t0k", "t0k"},
        {"xqvhost-80=no", ""},
        {"qvhost-80", ""},
        {"", ""},
        {"qvhost-80=", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvsim::cookieValue(c.header, "qvhost-80"), c.value) << c.header;
}

TEST(WebSecurity, TheCookieIsHttpOnlyAndStrict)
{
    const std::string cookie = qvsim::tokenCookie("qvhost-80", "t0k");
    // rfind from position 0 can match only at the start, which makes this a test for a prefix.
    EXPECT_EQ(cookie.rfind("qvhost-80=t0k;", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
}

TEST(WebSecurity, HostAndOriginMustNameTheListeningAddress)
{
    const ListenAddress loopback{"127.0.0.1", 8080};
    const ListenAddress lan{"192.168.1.5", 8080};
    struct Case { const ListenAddress& at; const char* host; bool accepted; };
    // The port must be present and equal. The name localhost is accepted for the loopback address
    // only, not for the LAN one.
    const Case hosts[] = {
        {loopback, "127.0.0.1:8080", true},  {loopback, "localhost:8080", true},
        {loopback, "127.0.0.1:8081", false}, {loopback, "rebound.example:8080", false},
        {loopback, "127.0.0.1", false},      {loopback, "", false},
        {lan, "192.168.1.5:8080", true},     {lan, "localhost:8080", false},
    };
    for (const Case& c : hosts)
        EXPECT_EQ(c.at.acceptsHostHeader(c.host), c.accepted) << c.at.host << " <- " << c.host;

    struct OriginCase { const char* origin; const char* host; bool accepted; };
    const OriginCase origins[] = {
        {"http://127.0.0.1:8080", "127.0.0.1:8080", true},
        {"http://localhost:8080", "localhost:8080", true},
        {"http://localhost:8080", "127.0.0.1:8080", false},  // another origin than the page's
        {"http://rebound.example:8080", "rebound.example:8080", false},
        {"https://127.0.0.1:8080", "127.0.0.1:8080", false},
        {"null", "127.0.0.1:8080", false},
        {"", "127.0.0.1:8080", false},
    };
    for (const OriginCase& c : origins)
        EXPECT_EQ(loopback.acceptsOrigin(c.origin, c.host), c.accepted) << c.origin << " at " << c.host;
}

}  // namespace
