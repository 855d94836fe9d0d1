// The shared state of the browser front end, under one lock.
#include "hostsim/web/web_bridge.h"

namespace qvsim {

// Passes text and state between one host thread and the HTTP threads, with one mutex guarding the
// fields and one condition variable serving the waits. Published output and posted lines raise
// m_version, which a page compares with the version it last saw. A line travels from postLine
// through the single slot m_line to waitForLine, which empties it. Since waiters test different
// conditions on the same variable, changes are announced with notify_all, after the lock is
// released.
void WebBridge::appendTranscript(std::string_view utf8)
{
    {
        std::lock_guard lock(m_mutex);
        m_transcript.append(utf8);
        // Trimming starts only past twice the kept size, so the costly erase from the front stays
        // rare. At 2097153 bytes, cut starts at 1048577 and leaves 1048576.
        if (m_transcript.size() > 2 * kTranscriptKept) {
            // Cut at a character boundary, so that a late page starts on whole text.
            std::size_t cut = m_transcript.size() - kTranscriptKept;
            while (cut < m_transcript.size() && (static_cast<unsigned char>(m_transcript[cut]) & 0xC0) == 0x80)
                ++cut;
            m_transcript.erase(0, cut);
            // Page offsets count from the first byte ever appended, so the base grows by what was
            // dropped.
            m_transcriptBase += cut;
        }
        ++m_version;
    }
    m_changed.notify_all();
}

void WebBridge::publishPrompt(std::string promptJson)
{
    {
        std::lock_guard lock(m_mutex);
        m_promptJson = std::move(promptJson);
        ++m_version;
    }
    m_changed.notify_all();
}

void WebBridge::publishPicture(std::string pictureJson)
{
    {
        std::lock_guard lock(m_mutex);
        m_pictureJson = std::move(pictureJson);
        ++m_pictureVersion;
        ++m_version;
    }
    m_changed.notify_all();
}

std::optional<std::string> WebBridge::waitForLine()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stopped || m_line.has_value(); });
    if (m_stopped)
        return std::nullopt;
    std::optional<std::string> line = std::move(m_line);
    // A moved-from optional still holds a value: without the reset the next wait would return at
    // once and postLine would answer Busy.
    m_line.reset();
    // The prompt is answered: until the next one the host is working.
    m_promptJson = "null";
    ++m_version;
    lock.unlock();
    m_changed.notify_all();
    return line;
}

WebBridge::Posted WebBridge::postLine(std::string line)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped)
            return Posted::Stopped;
        if (m_line)
            return Posted::Busy;
        m_line = std::move(line);
        ++m_version;
    }
    m_changed.notify_all();
    return Posted::Taken;
}

WebBridge::News WebBridge::news(std::uint64_t transcriptFrom) const
{
    std::unique_lock lock(m_mutex);
    m_fetched = m_version;
    News n;
    n.version = m_version;
    n.pictureVersion = m_pictureVersion;
    n.promptJson = m_promptJson;
    n.transcriptEnd = m_transcriptBase + m_transcript.size();
    // With a base of 1000, offset 400 is raised to 1000 and offset 1200 skips 200 bytes. An offset
    // at or past the end gives no text, which also keeps substr in range.
    if (transcriptFrom < m_transcriptBase)
        transcriptFrom = m_transcriptBase;
    if (transcriptFrom < n.transcriptEnd)
        n.transcript = m_transcript.substr(static_cast<std::size_t>(transcriptFrom - m_transcriptBase));
    n.lineWaiting = m_line.has_value();
    lock.unlock();
    m_changed.notify_all();
    return n;
}

bool WebBridge::waitUntilFetched(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_stopped || m_fetched >= m_version; });
}

std::string WebBridge::pictureJson() const
{
    std::lock_guard lock(m_mutex);
    return m_pictureJson;
}

bool WebBridge::waitForNews(std::uint64_t seen, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_stopped || m_version > seen; });
    // The wait also ends on stop or timeout, so both conditions are tested again.
    return !m_stopped && m_version > seen;
}

std::uint64_t WebBridge::version() const
{
    std::lock_guard lock(m_mutex);
    return m_version;
}

bool WebBridge::promptWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_promptJson != "null" && !m_line;
}

void WebBridge::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool WebBridge::stopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

}  // namespace qvsim
