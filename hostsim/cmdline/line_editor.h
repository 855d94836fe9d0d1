// A small line editor for the interactive terminal (raw mode through termios).
//
// Keys: printable text inserts; Left/Right, Home/End (also Ctrl-A/Ctrl-E) move;
// Backspace and Delete erase; Up/Down walk the history; Ctrl-U clears the line;
// Enter ends the line; Ctrl-C cancels; Ctrl-D on an empty line ends input.
// On Windows the console's own line editing: plain lines, Ctrl-Z then Enter ends input.
// Error contract: when the terminal cannot be put in raw mode it reads a plain line.
#pragma once

#include <memory>

#include "hostsim/cmdline/input.h"

namespace qvsim {

std::unique_ptr<LineSource> makeTerminalSource();

}  // namespace qvsim
