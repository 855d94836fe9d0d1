// The HTTP side of the browser front end (cpp-httplib): the checks every request
// passes, the page, the state, the event stream and the input line.
#include "hostsim/web/web_server.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <atomic>
#include <thread>

#include "hostsim/web/page_assets.h"
#include "hostsim/web/web_bridge.h"

namespace qvsim {

// Shared by the host thread and the HTTP threads. The token and cookieName are written in start()
// before the listening thread exists and only read afterwards, so they need no lock; streams
// changes while requests run and is therefore atomic. The bridge is held by reference and must
// outlive the server.
struct WebServer::Impl {
    Impl(WebBridge& b, WebLimits l) : bridge(b), limits(l) {}
    WebBridge& bridge;
    WebLimits limits;
    httplib::Server http;
    std::thread thread;
    std::string token;
    std::string cookieName;
    std::atomic<int> streams{0};
};

namespace {

using httplib::Request;
using httplib::Response;

// Called before any check in the pre-routing handler, so refusals and the redirect carry these
// headers as well as normal answers.
void commonHeaders(Response& res)
{
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");
    // The page runs its own script file only; the picture is inline SVG made by the host.
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; style-src 'self'; frame-ancestors 'none'; "
                   "base-uri 'none'; form-action 'none'");
}

void refuse(Response& res, int status, const std::string& why)
{
    res.status = status;
    res.set_content(why + "\n", "text/plain; charset=utf-8");
}

void serveAsset(Response& res, const char* path)
{
    const PageAsset* asset = findPageAsset(path);
    if (!asset) {
        refuse(res, 404, "no such page");
        return;
    }
    res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, asset->contentType);
}

// One snapshot of the bridge's news as a JSON object. The transcript goes in with its explicit
// length, and the writer escapes quotes and control characters.
std::string stateJson(const WebBridge::News& n)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("version");
    w.Uint64(n.version);
    w.Key("pictureVersion");
    w.Uint64(n.pictureVersion);
    w.Key("prompt");
    // The prompt is already JSON, so it is inserted as it stands, without quotes or escaping:
    // {"ended":true} becomes "prompt":{"ended":true}. The writer does not check it, so the
    // publisher must hand over one complete value.
    w.RawValue(n.promptJson.data(), n.promptJson.size(), rapidjson::kObjectType);
    w.Key("transcript");
    w.String(n.transcript.data(), static_cast<rapidjson::SizeType>(n.transcript.size()));
    w.Key("transcriptEnd");
    w.Uint64(n.transcriptEnd);
    w.Key("lineWaiting");
    w.Bool(n.lineWaiting);
    w.EndObject();
    return buffer.GetString();
}

// A missing or malformed number reads as 0 instead of failing the request.
std::uint64_t numberParam(const Request& req, const char* name)
{
    if (!req.has_param(name))
        return 0;
    const std::string v = req.get_param_value(name);
    // Nineteen digits are at most 9999999999999999999, which is below the 64-bit limit of
    // 18446744073709551615, so stoull cannot overflow and throw. A sign, a space or a twentieth
    // digit gives 0.
    if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoull(v);
}

}  // namespace

WebServer::WebServer(WebBridge& bridge, WebLimits limits) : m_impl(std::make_unique<Impl>(bridge, limits)) {}

WebServer::~WebServer() { stop(); }

// The order matters: token, handlers, binding, then address and cookie name, and the thread last.
// The handlers read all of these, and none can run before the thread listens.
bool WebServer::start(const std::string& host, int port, std::string& error)
{
    Impl& s = *m_impl;
    if (!makeAccessToken(s.token, error))
        return false;
    httplib::Server& http = s.http;
    // Event streams hold a thread each; the rest serve requests.
    const int threads = s.limits.maxEventStreams + 8;
    // With the default limit of 8 streams this makes 16 threads, so eight open streams still leave
    // eight for pages, state and input. The server takes ownership of the pool.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http.set_payload_max_length(s.limits.maxBody);
    http.set_keep_alive_timeout(s.limits.keepAliveSeconds);
    http.set_read_timeout(5);
    http.set_write_timeout(5);

    // Runs before routing for every request: Handled sends the answer as it is, Unhandled passes
    // the request on to the routes below. A new route is therefore covered by these checks without
    // code of its own.
    http.set_pre_routing_handler([this](const Request& req, Response& res) {
        Impl& s = *m_impl;
        commonHeaders(res);
        // A page of another site that resolves its name to this machine still sends
        // its own name: refused before anything else is looked at.
        if (!m_address.acceptsHostHeader(req.get_header_value("Host"))) {
            refuse(res, 403, "This address is not the one qvhost listens on.");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The token counts in the query only for GET on "/"; every other request must bring it in
        // the cookie. Without the cookie, cookieValue gives "", which does not equal the token.
        const bool entry = req.method == "GET" && req.path == "/" && req.has_param("token");
        const std::string given =
            entry ? req.get_param_value("token") : cookieValue(req.get_header_value("Cookie"), s.cookieName);
        if (!sameSecret(given, s.token)) {
            refuse(res, 403, "Open the address qvhost printed: it carries the access token.");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (entry) {
            // The token moves into a cookie the page's script cannot read, and out of
            // the address bar and the history.
            res.set_header("Set-Cookie", tokenCookie(s.cookieName, s.token));
            res.set_redirect("/", 303);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Browsers commonly leave Origin out of a plain same-site GET, so demanding it there would
        // refuse the page itself. The other methods must name it.
        if (req.method != "GET" &&
            !m_address.acceptsOrigin(req.get_header_value("Origin"), req.get_header_value("Host"))) {
            refuse(res, 403, "Input is taken only from qvhost's own page.");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    http.Get("/", [](const Request&, Response& res) { serveAsset(res, "/"); });
    http.Get("/page.js", [](const Request&, Response& res) { serveAsset(res, "/page.js"); });
    http.Get("/page.css", [](const Request&, Response& res) { serveAsset(res, "/page.css"); });

    http.Get("/state", [this](const Request& req, Response& res) {
        res.set_content(stateJson(m_impl->bridge.news(numberParam(req, "from"))), "application/json");
    });
    http.Get("/picture", [this](const Request&, Response& res) {
        res.set_content(m_impl->bridge.pictureJson(), "application/json");
    });

    // Events carry only a version number; the content itself comes from /state and /picture. Each
    // open stream keeps a pool thread busy until its provider returns false or the connection
    // fails.
    http.Get("/events", [this](const Request&, Response& res) {
        Impl& s = *m_impl;
        // fetch_add answers the count before this stream: with a limit of 8 the ninth sees 8 and
        // is refused. It must give its place back here, because the release callback below belongs
        // only to accepted streams.
        if (s.streams.fetch_add(1) >= s.limits.maxEventStreams) {
            s.streams.fetch_sub(1);
            refuse(res, 503, "Too many pages are open on this qvhost.");
            return;
        }
        // The provider is called again and again after this handler has returned, so the last
        // version sent lives on the heap, shared with the lambda.
        auto seen = std::make_shared<std::uint64_t>(0);
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, seen](std::size_t, httplib::DataSink& sink) {
                WebBridge& bridge = m_impl->bridge;
                // A quiet line now and then finds a tab that went away.
                std::string event = ": idle\n\n";
                // 0 means nothing was sent yet, so a new stream gets the current version at once.
                // Later calls wait up to two seconds and otherwise send the idle line, which an
                // event-stream reader ignores as a comment.
                if (*seen == 0 || bridge.waitForNews(*seen, std::chrono::seconds(2))) {
                    *seen = bridge.version();
                    event = "data: " + std::to_string(*seen) + "\n\n";
                }
                if (bridge.stopped() || !sink.is_writable())
                    return false;
                return sink.write(event.data(), event.size());
            },
            [this](bool) { m_impl->streams.fetch_sub(1); });
    });

    // The type is compared as a prefix, so "text/plain;charset=UTF-8", as browsers send it, passes
    // too.
    http.Post("/input", [this](const Request& req, Response& res) {
        // The page posts plain text; anything else did not come from it.
        if (req.get_header_value("Content-Type").rfind("text/plain", 0) != 0) {
            refuse(res, 415, "Input is one line of plain text.");
            return;
        }
        std::string line = req.body;
        // Even a single trailing line break is refused: "LINE\n" answers 400, "LINE" is taken.
        if (line.find_first_of("\r\n") != std::string::npos) {
            refuse(res, 400, "One input line per request.");
            return;
        }
        // 202 says that the line is queued, not that the host has acted on it. With a line still
        // waiting the new one is turned down, not stored.
        switch (m_impl->bridge.postLine(std::move(line))) {
        case WebBridge::Posted::Taken: res.status = 202; res.set_content("taken\n", "text/plain"); break;
        case WebBridge::Posted::Busy: refuse(res, 429, "An input line is already waiting."); break;
        case WebBridge::Posted::Stopped: refuse(res, 503, "The session has ended."); break;
        }
    });

    // Binding happens here, on the caller's thread, so that a failure can be returned from
    // start(). For port 0 the port the system chose replaces the argument and goes into the
    // address, the cookie name and the Host check.
    const bool bound = port == 0 ? (port = http.bind_to_any_port(host)) > 0 : http.bind_to_port(host, port);
    if (!bound) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + " (the port is taken, or the address is not this machine's)";
        return false;
    }
    m_address.host = host;
    m_address.port = port;
    // Cookies do not tell ports apart: two sessions on one machine keep two cookies.
    s.cookieName = "qvhost-" + std::to_string(port);
    s.thread = std::thread([this] { m_impl->http.listen_after_bind(); });
    return true;
}

void WebServer::stop()
{
    // Makes stop() harmless when start() failed or the server was already stopped, as when the
    // destructor follows an explicit stop.
    if (!m_impl || !m_impl->thread.joinable())
        return;
    m_impl->bridge.stop();  // event streams end at once instead of at their next idle line
    m_impl->http.stop();
    m_impl->thread.join();
}

std::string WebServer::entryUrl() const { return m_address.url() + "/?token=" + m_impl->token; }

}  // namespace qvsim
