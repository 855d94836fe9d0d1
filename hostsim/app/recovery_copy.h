// Copies of changed drawings that a session keeps when it ends with nobody to ask
// (a hang-up, a termination signal, input gone for good): beside the drawing as
// NAME.recovered.json (NAME.recovered-2.json and on when that is taken), or in the
// user's state folder (recovered/) when the drawing's folder cannot take it. The
// drawing's own file is never written, and no copy is ever written over.
// Errors: KeptCopy::error says why no copy could be kept.
#pragma once

#include <string>
#include <vector>

#include "hostsim/db/database.h"

namespace qvsim {

struct KeptCopy {
    bool kept = false;
    std::string path;   // where the copy is
    std::string error;  // why none could be kept
};

// The n-th name (from 1) of a copy of the drawing named `stem`.
std::string recoveryName(const std::string& stem, int n);
// The name a drawing's copies are called by: its file name without ".json"; "Drawing"
// for one never saved.
std::string recoveryStem(const std::string& drawingPath);
// Keeps a copy of `db`, which belongs to the drawing at `drawingPath` (empty: never
// saved, kept in the current folder); `stateFolder` is where a copy goes when that
// folder cannot take it (empty: nowhere else).
KeptCopy keepRecoveryCopy(const Database& db, const std::string& drawingPath, const std::string& stateFolder);
// The copies beside the drawing at `drawingPath` that are newer than it.
std::vector<std::string> recoveryCopiesOf(const std::string& drawingPath);

}  // namespace qvsim
