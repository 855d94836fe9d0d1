// Comparing qvhost transcripts: numbers rounded, trailing blanks and work paths dropped.
#pragma once

#include <string>

namespace e2e {

// Every decimal number with a fractional part is rewritten with `decimals` places
// (so that 2.50000001 and 2.5 read the same; a negative count leaves numbers as they
// are), trailing blanks of each line are dropped, "\r\n" becomes "\n", and every
// occurrence of `workDir` becomes "<work>".
std::string normaliseTranscript(const std::string& text, const std::string& workDir, int decimals = 3);

// The first line where the two differ, as "line N:\n  expected: ...\n  actual:   ...";
// empty when they are the same.
std::string firstDifference(const std::string& expected, const std::string& actual);

}  // namespace e2e
