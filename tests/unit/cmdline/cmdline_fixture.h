// A fresh command line for each test: an empty input queue, a captured transcript,
// session variables at their defaults and one new current drawing. A test fails when
// it leaves input unread, naming the lines left.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "hostsim/base/console.h"
#include "hostsim/docs/documents.h"
#include "hostsim/cmdline/input.h"
#include "hostsim/cmdline/sysvars.h"
#include "hostsim/cmdline/transcript.h"
#include "hostsim/db/database.h"
#include "hostsim/files/drawing_file.h"

namespace cmdtest {

class CmdlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvsim::resetInput();
        qvsim::resetSessionSysvars();
        qvsim::setConsoleCapture(&transcript);
        closeAllDocuments();
        qvsim::documentManager().add(std::make_unique<qvsim::Document>(qvsim::makeEmptyDatabase(), std::string()));
    }
    void TearDown() override
    {
        std::wstring left;
        for (const std::wstring& line : qvsim::inputLeftLines())
            left += L"\n    \"" + line + L"\"";
        EXPECT_EQ(qvsim::inputLeft(), 0u) << "input left over, not read by any prompt:" << qvsim::toUtf8(left);
        qvsim::setConsoleCapture(nullptr);
        qvsim::resetInput();
        closeAllDocuments();
    }

    static void closeAllDocuments()
    {
        while (qvsim::currentDocument())
            qvsim::documentManager().close(qvsim::currentDocument());
    }

    // Queues the answers, one per line.
    static void answer(std::initializer_list<const wchar_t*> lines)
    {
        for (const wchar_t* l : lines)
            qvsim::pushInput(l);
    }

    // Opens a drawing of tests/fixtures as the current one.
    static void openFixture(const std::string& name)
    {
        std::unique_ptr<qvsim::Database> loaded;
        std::string error;
        const std::string path = std::string(QVHX_FIXTURES_DIR) + "/" + name;
        ASSERT_TRUE(qvsim::loadDrawingFile(path, loaded, error)) << error;
        qvsim::documentManager().add(std::make_unique<qvsim::Document>(std::move(loaded), path));
    }

    qvsim::Database& db() { return *qvsim::currentDatabase(); }
    std::string out() const { return qvsim::toUtf8(transcript); }

    std::wstring transcript;
};

}  // namespace cmdtest
