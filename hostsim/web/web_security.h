// The checks every request of the browser front end passes: the access token (made
// from the system's random source, compared in constant time), the Host header
// (against DNS rebinding) and the Origin of input (against other sites posting).
//
// Error contract: the checks answer false for anything they cannot vouch for; a
// missing header never passes.
#pragma once

#include <string>
#include <string_view>

namespace qvsim {

// 32 random bytes as 64 hex digits, from getrandom (or std::random_device where that
// is missing). False when the system gives no random bytes: then nothing is served.
bool makeAccessToken(std::string& token, std::string& error);

// Equal strings, in time that depends only on their lengths.
bool sameSecret(std::string_view a, std::string_view b);

// The value of cookie `name` in a Cookie header ("a=1; b=2"); "" when absent.
std::string cookieValue(std::string_view cookieHeader, std::string_view name);

// The cookie that carries the token: HttpOnly, SameSite=Strict, for the whole site.
std::string tokenCookie(std::string_view name, std::string_view token);

// What the server listens on and the names a page may reach it by.
struct ListenAddress {
    std::string host;  // "127.0.0.1", or what --listen gave
    int port = 0;
    // "127.0.0.1:8080" (and "localhost:8080" for the loopback address).
    bool acceptsHostHeader(std::string_view hostHeader) const;
    // "http://127.0.0.1:8080" for the Host header the request came with.
    bool acceptsOrigin(std::string_view origin, std::string_view hostHeader) const;
    std::string url() const;
};

}  // namespace qvsim
