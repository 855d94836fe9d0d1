// The browser's input source: publish the prompt, wait for the page's line.
#include "hostsim/web/web_source.h"

#include <optional>

#include "hostsim/base/console.h"
#include "hostsim/web/web_bridge.h"
#include "hostsim/web/web_state.h"

namespace qvsim {
namespace {

// The console observer is a plain function and cannot carry an object, so the bridge is reached
// through this global. It serves one WebSource at a time.
WebBridge* g_transcriptBridge = nullptr;

void toBridge(std::wstring_view text)
{
    if (g_transcriptBridge)
        g_transcriptBridge->appendTranscript(toUtf8(text));
}

class WebSource final : public LineSource {
public:
    explicit WebSource(WebBridge& bridge) : m_bridge(bridge)
    {
        g_transcriptBridge = &bridge;
        setConsoleObserver(&toBridge, /*instead=*/true);
    }
    ~WebSource() override
    {
        // The observer goes first, then the pointer it uses; the bridge must still exist until
        // here.
        setConsoleObserver(nullptr);
        g_transcriptBridge = nullptr;
    }

    // Runs on the host thread and blocks it until a line arrives or the bridge stops.
    Raw next(std::wstring_view promptTail) override
    {
        const PictureKey key = pictureKeyNow();
        // The first prompt draws in any case; later ones only when the key differs. The picture is
        // published before the prompt, so whoever sees the new prompt can already fetch the
        // matching picture.
        if (!m_drawn || !(key == m_drawnKey)) {
            m_bridge.publishPicture(pictureStateJson());
            m_drawnKey = key;
            m_drawn = true;
        }
        m_bridge.publishPrompt(promptStateJson(promptTail));
        const std::optional<std::string> line = m_bridge.waitForLine();
        if (!line)
            return {Raw::End, {}};
        return {Raw::Text, fromUtf8(*line)};
    }
    // A person at a browser, not a script.
    bool isScript() const override { return false; }

private:
    WebBridge& m_bridge;
    PictureKey m_drawnKey;
    bool m_drawn = false;
};

}  // namespace

std::unique_ptr<LineSource> makeWebSource(WebBridge& bridge) { return std::make_unique<WebSource>(bridge); }

}  // namespace qvsim
