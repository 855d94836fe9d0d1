// The host program's --fault option: KIND:N makes the Nth call of KIND fail.
// Errors: parseFaultOption answers false with a one-line reason and arms nothing.
#pragma once

#include <string>

namespace qvsim {

// "OpenForWrite:3" arms the third open for write from now. KIND is a name of
// faultName (any letter case), N a whole number from 1.
bool parseFaultOption(const std::string& text, std::string& error);

// What came of the armed fault, for the end of a run: "--fault SaveWrite:1: the call
// was reached and failed." or "... was not reached: SaveWrite was called 0 times.";
// empty when nothing was armed.
std::string faultOutcomeReport();

// Every kind's name, comma-separated, for usage texts and error messages.
std::string faultKindList();

}  // namespace qvsim
