// Where the command line's input comes from, one input per line, and how a line reads.
//
// [X] script file, standard input as a script, a test queue, and any other source
//     through setInputSource (the interactive terminal is one: see hostsim/terminal/)
// [X] Ctrl-C while the host works is a cancel at the next prompt (the idle one forgets it)
// [X] Ctrl-D at a prompt of an interactive session cancels that prompt; at the idle
//     prompt it ends the session
// [X] an empty line is Enter; "^C" is cancel; a line whose first non-blank is ";" is
//     a comment (skipped, not echoed); blanks around an input are trimmed
// [X] every prompt is followed in the transcript by the input that answered it
// [X] the script ending while a prompt waits is noted once and answered as the end
// [ ] transparent commands, menu macros, ";" as Enter inside a line
//
// Error contract: readInput never fails; the end of input is the End kind.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvsim {

struct Input {
    enum Kind { Line, Cancel, End } kind = End;
    std::wstring text;  // trimmed; empty for Enter
};

// The idle prompt: the end of input there is the normal end of a session, not a
// prompt left waiting.
inline constexpr std::wstring_view kIdlePrompt = L"\nCommand: ";

// Prints the prompt, reads one input, and echoes it into the transcript.
Input readInput(std::wstring_view prompt);

// A source of raw lines (before trimming and classification).
class LineSource {
public:
    struct Raw {
        // EndKey: the person asked for the end of input (Ctrl-D); End: input is over.
        enum Kind { Text, Cancel, End, EndKey } kind = End;
        std::wstring text;
    };
    virtual ~LineSource() = default;
    // `promptTail` is the prompt's last line, for a terminal that redraws it.
    virtual Raw next(std::wstring_view promptTail) = 0;
    // A script feeds input (CMDACTIVE bit 4); a person at a terminal does not.
    virtual bool isScript() const = 0;
    // True when the typed text is already on the screen (the terminal showed it).
    virtual bool showsTyping() const { return false; }
    // True when the source shows the prompt's last line itself while it reads, so the
    // transcript writes that line only with the answer (output that is not the screen).
    virtual bool drawsPromptTail() const { return false; }
};

// Input from a script file (UTF-8, one input per line). False with the reason when the
// file cannot be read.
bool openScriptFile(const std::string& path, std::string& error);
// Standard input read as a script (the interactive terminal is set by the program).
void useStandardInput();
// Any other source (tests).
void setInputSource(std::unique_ptr<LineSource> source);
// The whole script as text, one input per line (tests).
void setScriptText(std::wstring_view script);

// The test queue: pushInput switches input to the queue and appends a line; a prompt
// that finds the queue empty is answered as the end of input.
void pushInput(std::wstring line);
std::size_t inputLeft();
std::vector<std::wstring> inputLeftLines();
// Back to an empty queue, with the "ended" note forgotten.
void resetInput();

// True when the current input is a script (file, piped standard input, test queue).
bool inputFromScript();
// True once input ended while a prompt other than the idle one was waiting.
bool scriptEndedAtPrompt();

// A prompt (or the idle command line) refused what was typed: prints why. When
// refusals stop the input, every later read answers the end of input, so that a
// script stops at its first refused line instead of carrying on.
void refuseInput(std::wstring_view why);
void setStopOnRefusal(bool stop);
// True once a refusal stopped the input.
bool stoppedOnRefusal();

}  // namespace qvsim
