// Shared pieces of the picture tests: the current document, edits made the way a module
// makes them (inside a recorded command), and reading files.
#pragma once

#include <functional>
#include <string>

#include "host/qvdb.h"
#include "hostsim/docs/documents.h"

namespace render_test {

qvsim::Document& currentDoc();
// Runs `edit` as one command of the current drawing (recorded for undo, so a before
// picture can show what it changed).
void asCommand(const std::function<void()>& edit);
// Opens an entity for write, hands it to `change`, closes it; fails the test when the
// open is refused.
void changeText(QvDbObjectId id, const std::function<void(QvDbText&)>& change);
bool readFile(const std::string& path, std::string& out);

}  // namespace render_test
