// The one meeting point of the host thread and the HTTP threads of the browser front
// end: the host publishes what it produced (transcript, the waiting prompt, the
// picture), the HTTP side queues at most one input line and waits for news.
//
// The host thread never waits on a browser: publishing only takes a short lock, and a
// tab that stops reading holds nothing but its own HTTP thread. Error contract: none of
// these fail; after stop() every wait returns at once and no line is taken.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qvsim {

class WebBridge {
public:
    // At most this much of the transcript's tail is kept for pages that join late.
    static constexpr std::size_t kTranscriptKept = 1 << 20;

    // ---- host thread ----
    void appendTranscript(std::string_view utf8);
    // A prompt is waiting: its state (JSON) and, when the drawing changed, a new picture.
    void publishPrompt(std::string promptJson);
    void publishPicture(std::string pictureJson);
    // Blocks until a line is posted (answers it) or the bridge stops (answers nothing).
    std::optional<std::string> waitForLine();
    // After the last output: waits (at most `timeout`) until a page has fetched it, so
    // that an open page shows how the session ended. False on timeout.
    bool waitUntilFetched(std::chrono::milliseconds timeout) const;

    // ---- HTTP threads ----
    enum class Posted { Taken, Busy, Stopped };
    Posted postLine(std::string line);

    struct News {
        std::uint64_t version = 0;         // grows with every change
        std::uint64_t pictureVersion = 0;  // grows with every new picture
        std::string promptJson;            // "null" while the host works
        std::string transcript;            // from the asked offset (or the oldest kept)
        std::uint64_t transcriptEnd = 0;   // offset after the last byte
        bool lineWaiting = false;
    };
    News news(std::uint64_t transcriptFrom) const;
    std::string pictureJson() const;
    // True when the version passed `seen` within the timeout; false on timeout or stop.
    bool waitForNews(std::uint64_t seen, std::chrono::milliseconds timeout) const;
    std::uint64_t version() const;
    // True while the host waits at a prompt with no line posted for it.
    bool promptWaiting() const;

    void stop();
    bool stopped() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::uint64_t m_version = 1;
    mutable std::uint64_t m_fetched = 0;  // the latest version a page was handed
    std::uint64_t m_pictureVersion = 0;
    std::string m_promptJson = "null";
    std::string m_pictureJson = "null";
    std::string m_transcript;         // the kept tail
    std::uint64_t m_transcriptBase = 0;  // offset of m_transcript's first byte
    std::optional<std::string> m_line;
    bool m_stopped = false;
};

}  // namespace qvsim
