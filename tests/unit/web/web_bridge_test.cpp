// The bridge between the host thread and the HTTP threads: one line waiting at most,
// the transcript by offsets, and a stop that frees every waiter.
#include <gtest/gtest.h>

#include <thread>

#include "hostsim/web/web_bridge.h"

namespace {

using qvsim::WebBridge;

// Exercises WebBridge from both ends: the page posts lines and asks for news, while the host waits
// for a line and appends its output. A posted line occupies the only slot until waitForLine takes
// it, and a page follows the transcript by passing back the end offset of its last news.
TEST(WebBridge, HoldsOneLineUntilTheHostTakesIt)
{
    WebBridge bridge;
    EXPECT_EQ(bridge.postLine("SCALETEXT"), WebBridge::Posted::Taken);
    EXPECT_EQ(bridge.postLine("QUIT"), WebBridge::Posted::Busy);
    EXPECT_TRUE(bridge.news(0).lineWaiting);
    EXPECT_EQ(bridge.waitForLine(), std::optional<std::string>("SCALETEXT"));
    EXPECT_FALSE(bridge.news(0).lineWaiting);
    EXPECT_EQ(bridge.postLine("QUIT"), WebBridge::Posted::Taken);
}

TEST(WebBridge, StopFreesTheHostAndRefusesInput)
{
    WebBridge bridge;
    // Starts with a value, so an empty result can only come from waitForLine.
    std::optional<std::string> got = std::string("not yet");
    std::thread host([&] { got = bridge.waitForLine(); });
    // May run before or after the thread begins to wait; both orders must end the wait, so the
    // test needs no sleep.
    bridge.stop();
    host.join();
    EXPECT_FALSE(got.has_value());
    EXPECT_EQ(bridge.postLine("HELP"), WebBridge::Posted::Stopped);
    EXPECT_FALSE(bridge.waitForNews(0, std::chrono::milliseconds(1)));
}

TEST(WebBridge, TranscriptIsHandedOutFromAnOffset)
{
    WebBridge bridge;
    bridge.appendTranscript("\nCommand: ");
    const WebBridge::News first = bridge.news(0);
    EXPECT_EQ(first.transcript, "\nCommand: ");
    bridge.appendTranscript("HELP\nHost commands");
    const WebBridge::News next = bridge.news(first.transcriptEnd);
    EXPECT_EQ(next.transcript, "HELP\nHost commands");
    EXPECT_EQ(bridge.news(next.transcriptEnd).transcript, "");
    EXPECT_GT(next.version, first.version);
}

TEST(WebBridge, TheEndWaitsForAPageToFetchTheLastOutput)
{
    WebBridge bridge;
    bridge.appendTranscript("\nCommand: QUIT");
    EXPECT_FALSE(bridge.waitUntilFetched(std::chrono::milliseconds(1)));
    // Called for its effect alone: fetching the news is what turns the next answer to true.
    bridge.news(0);
    EXPECT_TRUE(bridge.waitUntilFetched(std::chrono::milliseconds(1)));
}

TEST(WebBridge, ALongSessionKeepsTheTailOnWholeCharacters)
{
    WebBridge bridge;
    // "é" is two bytes: whatever the cut, no page gets half of one.
    const std::string chunk(1000, 'a');
    std::uint64_t written = 0;
    // Each pass adds 1002 bytes, until three times the kept size is written and the start must
    // have been dropped.
    for (int i = 0; written < 3 * WebBridge::kTranscriptKept; ++i) {
        bridge.appendTranscript(chunk + "\xC3\xA9");
        written += chunk.size() + 2;
    }
    const WebBridge::News n = bridge.news(0);
    // The offset counts all bytes written, not those still kept, so it stays valid after a trim.
    EXPECT_EQ(n.transcriptEnd, written);
    EXPECT_LE(n.transcript.size(), 2 * WebBridge::kTranscriptKept);
    EXPECT_GE(n.transcript.size(), WebBridge::kTranscriptKept);
    // UTF-8 continuation bytes have the form 10xxxxxx: a leading 0xA9 would give 0x80 and fail,
    // while 'a' gives 0x40 and 0xC3 gives 0xC0.
    EXPECT_NE(static_cast<unsigned char>(n.transcript.front()) & 0xC0, 0x80u);
}

}  // namespace
