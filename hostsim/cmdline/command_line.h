// The host's command line: what it emulates, and where each piece lives.
//
// [X] transcript: prompt, the answer typed, messages; an answered prompt is never
//     followed by an empty line (transcript.h)
// [X] input one line at a time from a script file, standard input, a test queue or
//     the interactive terminal with a line editor; Enter, "^C", comments (input.h)
// [X] qvutPrintf / qvedPrompt with wide "%s" on every platform, bounded (wide_format.h)
// [X] qvedInitGet arming the next input call: flags 1/2/4 and keyword lists with
//     local and global names (arming.h, keywords.h)
// [X] qvedGetKword, qvedGetInput, qvedGetDist (number, feet-inches, fraction, or two
//     points in the current UCS; refusals asked again) (input_calls.cpp, parse_input.h)
// [X] system variables with type codes, drawing-saved ones in the drawing, CMDACTIVE
//     from the command state, SETVAR's text form (sysvars.h)
// [X] qvdbRToS in the five linear unit modes (units_format.h)
// [X] selection sets: qvedSSGet with ALL/Last/Previous/Window/Crossing/point/Handle,
//     Add/Remove, filter lists and ":L"; qvedSSAdd/Length/Name/Free (selection_*.h)
// [X] qvedNEntSelP through nested block references (nested_pick.h, hit_test.h)
// [X] qvedSetFunHelp is accepted and kept (a headless host shows no help)
// [ ] implied windowing (a point on nothing starting a window), Fence/WPolygon/Group
//     selection, object snaps, "@" relative points outside a distance's second point,
//     direct distance entry, transparent commands, dynamic input on screen
#pragma once

#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/transcript.h"
