// The browser as a source of input lines and a sink of the transcript: at every prompt
// it hands the page the prompt (and a new picture when the drawing changed), then waits
// for the line the page posts. The host stays single-threaded: only this source, on
// the host thread, reads the drawing.
//
// Error contract: when the server stops, the source answers the end of input.
#pragma once

#include <memory>

#include "hostsim/cmdline/input.h"

namespace qvsim {

class WebBridge;

// Input from the bridge; while it lives, the transcript goes to the bridge instead of
// standard output.
std::unique_ptr<LineSource> makeWebSource(WebBridge& bridge);

}  // namespace qvsim
