// What every case of the journal copy tests checks once its command has ended: the
// entries a whole copy and compare would make, and undo and redo back to the files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "hostsim/db/database.h"
#include "hostsim/db/records.h"
#include "hostsim/db/undo.h"
#include "hostsim/db/undo_journal.h"
#include "hostsim/files/drawing_file.h"

namespace qvtest {

// The drawing as its file would hold it, or why it could not be saved.
inline std::string fileOf(const qvsim::Database& db)
{
    std::string text, error;
    if (!qvsim::saveDrawingString(db, text, error))
        text = "not saved: " + error;
    return text;
}

// The last command's entries are, to the byte, those of one whole compare of each
// object it journaled against its state in `before` (each journaled once).
inline void expectEntriesOfWholeCompares(qvsim::Database& db,
                                         const std::map<std::uint32_t, std::unique_ptr<QvDbImpObject>>& before)
{
    const qvsim::UndoJournal& got = *db.undoState().done.back();
    qvsim::UndoJournal want;
    for (std::size_t k = 0; k < got.entryStarts.size(); ++k) {
        std::uint32_t index = 0;
        std::memcpy(&index, got.changes.data() + got.entryStarts[k], sizeof index);
        ASSERT_EQ(before.count(index), 1u);
        qvsim::journalDifferences(want, index, *before.at(index), *db.object(index));
    }
    // Not fatal: every case runs, and each that differs says so.
    EXPECT_EQ(got.changes.size(), want.changes.size());
    if (got.changes.size() == want.changes.size()) {
        EXPECT_EQ(std::memcmp(got.changes.data(), want.changes.data(), got.changes.size()), 0);
    }
    EXPECT_EQ(got.texts, want.texts);
}

// Undo and redo of the last command, twice, give `original` and `after` back; then it
// is undone, so that the next case starts from `original`.
inline void expectUndoRedoRoundTrips(qvsim::Database& db, const std::string& original, const std::string& after)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(qvsim::undoLastCommand(db));
        EXPECT_EQ(fileOf(db), original);
        ASSERT_TRUE(qvsim::redoLastUndone(db));
        EXPECT_EQ(fileOf(db), after);
    }
    ASSERT_TRUE(qvsim::undoLastCommand(db));
    EXPECT_EQ(fileOf(db), original);
}

}  // namespace qvtest
