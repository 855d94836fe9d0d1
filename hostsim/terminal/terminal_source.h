// The interactive terminal as a source of command-line input.
//
// [X] line editing through libedit: wide characters, lines wider than the window
//     wrap and are redrawn in place; Left/Right, Home/End (Ctrl-A/Ctrl-E),
//     Backspace/Delete, Ctrl-U, Ctrl-K, Ctrl-W, Ctrl-L
// [X] history: Up/Down, kept in the user's state folder between sessions
// [X] Tab completes command names at the idle prompt, the waiting prompt's keywords
//     elsewhere; a second Tab lists what fits
// [X] Esc and Ctrl-C cancel the waiting prompt; Ctrl-D on an empty line ends input
//     at the idle prompt and cancels any other; F1 runs HELP at the idle prompt and
//     shows the waiting prompt's options elsewhere; unknown keys are ignored whole
// [X] pasted and typed-ahead lines are kept: each is read in turn
// [X] with standard output not the terminal (| tee log), the line is edited on the
//     terminal and only the transcript goes to standard output
// [ ] Windows: the console's own line editing (plain lines, Ctrl-Z then Enter ends input)
//
// Errors: when the terminal cannot be set up for editing, plain lines are read.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/cmdline/input.h"

namespace qvsim {

struct TerminalOptions {
    // The names Tab completes at the idle prompt (host and module commands).
    std::function<std::vector<std::wstring>()> commandNames;
    // The history file; empty keeps the history for this session only.
    std::string historyFile;
};

// True when standard input is a terminal: a person types.
bool standardInputIsTerminal();
// The terminal source; also installs the Ctrl-C and window-size handlers.
std::unique_ptr<LineSource> makeTerminalSource(TerminalOptions options);

}  // namespace qvsim
