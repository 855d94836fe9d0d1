// The module's error reporter: one line on the host's command line for errors the user cannot fix.
#pragma once

// Errors: none; reporting never fails.

// Prints "\nError: crxapps/tklib/utility@72 <message>\n"; every report carries that same
// place, whoever reports. A null message prints as empty.
void reportError(const wchar_t* message);
