// A fresh host for each test: no drawing but one new, empty, current one; counters at
// zero; fixture drawings from tests/fixtures; and the check that nothing is left held.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/qvap.h"
#include "host/qvdb.h"
#include "host/qvresbuf.h"

namespace qvsim {
class Database;
}

namespace qvtest {

// The path of a file in tests/fixtures.
std::string fixturePath(const std::string& name);
// Fails the current test (non-fatally) unless every count of qvsim::accounting() is zero.
void expectNothingHeld();
// The first node of the group `code` in a list; null (and a test failure) when it has none.
resbuf* groupNode(resbuf* list, short code);

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens tests/fixtures/<name> as a new current drawing; the test fails when it does not load.
    qvsim::Database& loadFixture(const std::string& name);
    // A new empty drawing, made current (reactors hear of it).
    QvApDocument* newDocument();
    // Closes a drawing (reactors hear of it first).
    void closeDocument(QvApDocument* doc);
    // The current drawing's database.
    qvsim::Database& db() const;
    // The id of the entity with this hex handle in the current drawing; null (and a
    // test failure) when there is none.
    QvDbObjectId idOf(const char* handle) const;
    static void expectNothingHeld() { qvtest::expectNothingHeld(); }

    // Sets a system variable through the host interface (qvedSetVar); fails the test
    // when the host refuses.
    void setSysvar(const wchar_t* name, double value);
    void setSysvar(const wchar_t* name, int value);
    void setSysvar(const wchar_t* name, const wchar_t* value);

    // Command-line output from now on goes to a buffer instead of standard output.
    void captureConsole();
    // What was written since capture began or since the last call.
    std::wstring takeConsole();

private:
    std::wstring m_console;
    bool m_capturing = false;
};

}  // namespace qvtest
