// Helpers of the picture tests.
#include "render_test_helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "hostsim/db/database.h"
#include "hostsim/db/undo.h"

namespace render_test {

// Edits are made as a recorded command: asCommand brackets its callback with beginCommand and
// endCommand, and changeText, called within it, opens, changes and closes one text.
qvsim::Document& currentDoc() { return *qvsim::currentDocument(); }

void asCommand(const std::function<void()>& edit)
{
    qvsim::Database& db = currentDoc().database();
    qvsim::beginCommand(db);
    edit();
    qvsim::endCommand(db);
}

void changeText(QvDbObjectId id, const std::function<void(QvDbText&)>& change)
{
    QvDbText* text = nullptr;
    // A failed assertion leaves only this function: `change` is not run, but the caller goes on.
    ASSERT_EQ(qvdbOpenObject(text, id, QvDb::kForWrite), Qvhx::eOk);
    change(*text);
    EXPECT_EQ(text->close(), Qvhx::eOk);
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace render_test
