// The input sources, line classification (Enter, cancel, comments) and the echo.
#include "hostsim/cmdline/input.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "hostsim/base/console.h"
#include "hostsim/base/text.h"
#include "hostsim/cmdline/arming.h"
#include "hostsim/cmdline/prompt_context.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/progress/interrupt.h"

namespace qvsim {

namespace {

// Lines of UTF-8 text from a stream; carriage returns of CRLF scripts and a leading
// byte-order mark are dropped.
class StreamSource final : public LineSource {
public:
    StreamSource(std::istream* stream, std::unique_ptr<std::istream> owned)
        : m_stream(stream), m_owned(std::move(owned)) {}
    Raw next(std::wstring_view) override
    {
        std::string line;
        if (!m_stream || !std::getline(*m_stream, line))
            return {Raw::End, {}};
        if (m_first) {
            m_first = false;
            if (line.rfind("\xEF\xBB\xBF", 0) == 0)
                line.erase(0, 3);
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return {Raw::Text, fromUtf8(line)};
    }
    bool isScript() const override { return true; }

private:
    std::istream* m_stream;
    std::unique_ptr<std::istream> m_owned;
    bool m_first = true;
};

class QueueSource final : public LineSource {
public:
    Raw next(std::wstring_view) override
    {
        if (lines.empty())
            return {Raw::End, {}};
        Raw r{Raw::Text, std::move(lines.front())};
        lines.pop_front();
        return r;
    }
    bool isScript() const override { return true; }
    std::deque<std::wstring> lines;
};

struct InputState {
    std::unique_ptr<LineSource> source = std::make_unique<QueueSource>();
    QueueSource* queue = static_cast<QueueSource*>(source.get());
    bool endedAtPrompt = false;
    bool stopOnRefusal = false;
    bool stopped = false;
};

InputState& state()
{
    static InputState s;
    return s;
}

void replaceSource(std::unique_ptr<LineSource> source)
{
    InputState& s = state();
    s.source = std::move(source);
    s.queue = nullptr;
}

QueueSource& queue()
{
    InputState& s = state();
    if (!s.queue) {
        auto q = std::make_unique<QueueSource>();
        s.queue = q.get();
        s.source = std::move(q);
    }
    return *s.queue;
}

std::wstring_view lastLine(std::wstring_view prompt)
{
    const auto nl = prompt.rfind(L'\n');
    return nl == std::wstring_view::npos ? prompt : prompt.substr(nl + 1);
}

}  // namespace

Input readInput(std::wstring_view prompt)
{
    InputState& s = state();
    beginPrompt();
    const bool idle = prompt == kIdlePrompt;
    if (idle)
        clearPromptKeywords();
    const std::wstring_view tail = lastLine(prompt);
    const bool sourceDrawsTail = s.source->drawsPromptTail();
    transcriptWrite(sourceDrawsTail ? prompt.substr(0, prompt.size() - tail.size()) : prompt);
    // A hang-up or a termination signal: nobody is there to answer any prompt.
    if (s.stopped || endRequested()) {
        if (sourceDrawsTail)
            transcriptWrite(tail);
        return {Input::End, {}};
    }
    // Ctrl-C while the host worked: a cancel of the prompt that follows; at the idle
    // prompt there is nothing left to cancel.
    if (takeInterrupt() && !idle) {
        if (sourceDrawsTail)
            transcriptWrite(tail);
        transcriptEcho(L"^C", false);
        return {Input::Cancel, {}};
    }
    bool tailWritten = !sourceDrawsTail;
    for (;;) {
        LineSource::Raw raw = s.source->next(tail);
        if (endRequested())
            return {Input::End, {}};  // the signal that came while the prompt waited
        const bool shown = s.source->showsTyping();
        if (!tailWritten && raw.kind != LineSource::Raw::End) {
            transcriptWrite(tail);
            tailWritten = true;
        }
        if (raw.kind == LineSource::Raw::EndKey) {
            if (idle)
                return {Input::End, {}};
            transcriptEcho(L"^D", false);  // a person's Ctrl-D at a prompt cancels it
            return {Input::Cancel, {}};
        }
        if (raw.kind == LineSource::Raw::End) {
            // A person's end of input (Ctrl-D) at a prompt is only a cancel of it; a
            // script that ends there is worth a note and an exit code.
            if (!idle && !s.endedAtPrompt && s.source->isScript()) {
                s.endedAtPrompt = true;
                transcriptWrite(L"\n** The script ended while a prompt was waiting; the prompt is answered as a cancel. **");
            }
            return {Input::End, {}};
        }
        if (raw.kind == LineSource::Raw::Cancel) {
            transcriptEcho(L"^C", shown);
            return {Input::Cancel, {}};
        }
        std::wstring text = trim(raw.text);
        if (!text.empty() && text.front() == L';')
            continue;  // a comment: not an answer, not echoed
        transcriptEcho(text, shown);
        if (text == L"^C")
            return {Input::Cancel, {}};
        return {Input::Line, std::move(text)};
    }
}

bool openScriptFile(const std::string& path, std::string& error)
{
    // A folder opens as a stream that reads nothing: the script would seem to run.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "it is a folder";
        return false;
    }
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) {
        error = "cannot open the file";
        return false;
    }
    std::istream* stream = file.get();
    replaceSource(std::make_unique<StreamSource>(stream, std::move(file)));
    state().endedAtPrompt = false;
    return true;
}

void useStandardInput() { replaceSource(std::make_unique<StreamSource>(&std::cin, nullptr)); }

void setInputSource(std::unique_ptr<LineSource> source)
{
    replaceSource(std::move(source));
    state().endedAtPrompt = false;
}

void setScriptText(std::wstring_view script)
{
    auto stream = std::make_unique<std::istringstream>(toUtf8(script));
    std::istream* raw = stream.get();
    setInputSource(std::make_unique<StreamSource>(raw, std::move(stream)));
}

void pushInput(std::wstring line) { queue().lines.push_back(std::move(line)); }

std::size_t inputLeft() { return state().queue ? state().queue->lines.size() : 0; }

std::vector<std::wstring> inputLeftLines()
{
    if (!state().queue)
        return {};
    return {state().queue->lines.begin(), state().queue->lines.end()};
}

void resetInput()
{
    queue().lines.clear();
    state().endedAtPrompt = false;
    state().stopped = false;
    resetTranscript();
}

bool inputFromScript() { return state().source->isScript(); }

bool scriptEndedAtPrompt() { return state().endedAtPrompt; }

void refuseInput(std::wstring_view why)
{
    InputState& s = state();
    transcriptWrite(why);
    if (s.stopOnRefusal && !s.stopped) {
        s.stopped = true;
        transcriptWrite(L"\n** Stopped at the first refused input: nothing more is read. **");
    }
}

void setStopOnRefusal(bool stop)
{
    state().stopOnRefusal = stop;
    state().stopped = false;
}

bool stoppedOnRefusal() { return state().stopped; }

}  // namespace qvsim
