// The host's system variables: names, type codes, where each value lives, and the
// command state the computed ones read.
//
// [X] TEXTSIZE (real, drawing, > 0, default 2.5), LUNITS (short, drawing, 1..5,
//     default 2), LUPREC (short, drawing, 0..8, default 4)
// [X] CMDECHO (short, 0..1, default 1), DYNMODE (short, -3..3, default 0: a headless
//     host has no pointer input), ERRNO (short, default 0), PICKBOX (real, the pick
//     aperture's half size in drawing units, > 0, default 0.1), UNDOMEMORY (short,
//     megabytes of undo history per drawing, 0..32767, default 256; 0 keeps none)
// [X] CMDACTIVE (short, read-only: 1 while a command runs, 4 while input comes from a
//     script, 0x20 while the command was started as a program call)
// [X] CANNOSCALE (string, drawing: "paper:drawing", e.g. "1:50"),
//     CANNOSCALEVALUE (real, read-only: paper / drawing of the annotation scale),
//     DWGNAME (string, read-only)
// [ ] the hundreds of other variables a full host has; variables of the registry
//
// Names are case-insensitive. Drawing variables live in the current Database's
// `sysvars` map under their upper-case names (real as double, short as int64, string as
// wstring); without a current drawing they read as their defaults and cannot be set.
// Errors: qvedGetVar/qvedSetVar answer ResultError for an unknown name, a read-only
// variable, a value of the wrong type or out of range; the text form gives a message.
#pragma once

#include <string>
#include <string_view>

namespace qvsim {

// SETVAR: sets a variable from typed text. False with a message for the user.
bool setSysvarFromText(std::wstring_view name, std::wstring_view text, std::wstring& error);
// The value as SETVAR would show it; false for an unknown name.
bool sysvarAsText(std::wstring_view name, std::wstring& text);

// The command state behind CMDACTIVE.
void setCommandActive(bool active);
void setProgramCall(bool programCall);

// Host-side access for the command line's own use.
void setErrno(int value);
int errnoValue();
double pickAperture();
int linearUnits();      // LUNITS of the current drawing
int linearPrecision();  // LUPREC of the current drawing

// Back to the session defaults (tests); drawing variables are not touched.
void resetSessionSysvars();

}  // namespace qvsim
