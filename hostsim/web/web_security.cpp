// Token, cookie and header checks of the browser front end.
#include "hostsim/web/web_security.h"

#include <cstdint>
#include <random>

#if defined(__linux__)
#  include <sys/random.h>
#endif

namespace qvsim {

// Makes the access token, formats and reads cookies, compares secrets, and matches Host and Origin
// headers against the listening address. The token is 32 random bytes written as 64 lowercase hex
// digits; on failure error is filled and token keeps its old value. The functions share no state:
// each answers from its arguments and, for ListenAddress, its host and port.
bool makeAccessToken(std::string& token, std::string& error)
{
    unsigned char bytes[32];
    std::size_t got = 0;
#if defined(__linux__)
    // getrandom may hand over fewer bytes than asked, so each round continues at the first
    // unfilled one.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) {
            error = "the system gave no random bytes for the access token";
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
#else
    try {
        std::random_device device;
        // A device that admits to no entropy may be a fixed sequence: refuse it.
        if (device.entropy() <= 0.0) {
            error = "no random source for the access token";
            return false;
        }
        while (got < sizeof bytes) {
            const unsigned int v = device();
            // Bytes are taken lowest first: 0x11223344 gives 44, 33, 22, 11, so eight draws fill
            // the array.
            for (int k = 0; k < 4 && got < sizeof bytes; ++k)
                bytes[got++] = static_cast<unsigned char>(v >> (8 * k));
        }
    } catch (const std::exception& e) {
        error = std::string("no random source for the access token: ") + e.what();
        return false;
    }
#endif
    static const char hex[] = "0123456789abcdef";
    token.clear();
    for (unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return true;
}

bool sameSecret(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length, so the time taken does not tell where the
    // first one is.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string cookieValue(std::string_view header, std::string_view name)
{
    std::size_t i = 0;
    while (i < header.size()) {
        std::size_t end = header.find(';', i);
        if (end == std::string_view::npos)
            end = header.size();
        std::string_view pair = header.substr(i, end - i);
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        // Only the first equals sign splits the pair, so a value may contain more of them.
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name)
            return std::string(pair.substr(eq + 1));
        i = end + 1;
    }
    // An absent cookie and one with an empty value give the same result.
    return {};
}

std::string tokenCookie(std::string_view name, std::string_view token)
{
    return std::string(name) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Strict";
}

bool ListenAddress::acceptsHostHeader(std::string_view hostHeader) const
{
    const std::string port = ":" + std::to_string(this->port);
    if (hostHeader == host + port)
        return true;
    return host == "127.0.0.1" && hostHeader == "localhost" + port;
}

bool ListenAddress::acceptsOrigin(std::string_view origin, std::string_view hostHeader) const
{
    // The origin must use the same spelling as the Host header: localhost in one and the numeric
    // form in the other is refused.
    return acceptsHostHeader(hostHeader) && origin == "http://" + std::string(hostHeader);
}

std::string ListenAddress::url() const { return "http://" + host + ":" + std::to_string(port); }

}  // namespace qvsim
