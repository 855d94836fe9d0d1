// A command that runs out of memory ends with a message; its changes go back, nothing
// stays held, and the session takes the next command.
#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/qvdb.h"
#include "hostsim/base/console.h"
#include "hostsim/app/host_session.h"
#include "hostsim/app/registry.h"
#include "hostsim/cmdline/sysvars.h"
#include "tests/support/drawing_text.h"
#include "tests/support/host_fixture.h"

namespace {

// A command registered by the fixture changes a text and then throws, and the test checks what the
// session makes of the exception. The command function takes no arguments, so two globals steer
// it: SetUp stores the text's id once the drawing is open, and the test picks the kind of
// exhaustion before each execute. The exception leaves through the guard that closes the text,
// then reaches the session, which has to report it and undo the change.
enum class Exhaustion { None, BadAlloc, LengthError };

QvDbObjectId g_text;
Exhaustion g_exhaustion = Exhaustion::None;

// Changes the text as a module does (opened through a guard), then runs out of memory
// while the text is still open.
void changeThenRunOut()
{
    QvDbText* text = nullptr;
    if (qvdbOpenObject(text, g_text, QvDb::kForWrite) != Qvhx::eOk)
        return;
    // Made only after a successful open, so its pointer is valid. Its destructor closes the text
    // while the exception passes through, which expectNothingHeld relies on.
    struct Closer {
        QvDbText* t;
        ~Closer() { t->close(); }
    } closer{text};
    // Set before the throw, so that there is a change from 2.5 to 99 to take back.
    text->setHeight(99.0);
    switch (g_exhaustion) {
    case Exhaustion::None: break;
    case Exhaustion::BadAlloc: throw std::bad_alloc();
    case Exhaustion::LengthError: {
        std::vector<double> counts;
        // With a 64-bit size_t this asks for about 9.2e18 doubles, while a vector can hold about
        // 1.15e18, so it throws without trying to allocate.
        counts.reserve(std::numeric_limits<std::size_t>::max() / 2);  // past max_size(): length_error
        break;
    }
    }
}

// Gives -1 when the text cannot be opened, which matches neither 2.5 nor 99, so a failed open
// fails the checks too.
double heightOf(QvDbObjectId id)
{
    QvDbText* text = nullptr;
    if (qvdbOpenObject(text, id, QvDb::kForRead) != Qvhx::eOk)
        return -1.0;
    const double h = text->height();
    text->close();
    return h;
}

class OutOfMemory : public qvtest::HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        qvtest::openDrawingText(qvtest::drawingText(qvtest::textEntity("2A", "kept", 0, 0, 2.5)));
        g_text = idOf("2A");
        ASSERT_EQ(qvsim::commandStack().addCommand(L"LIMITS_TEST", L"RUNOUT", L"RUNOUT", 0, changeThenRunOut,
                                                   nullptr, 0, nullptr, nullptr),
                  Qvhx::eOk);
        captureConsole();
    }
    // The command stack is shared by the process, so the group is removed to keep RUNOUT from
    // outliving the test.
    void TearDown() override
    {
        qvsim::commandStack().removeGroup(L"LIMITS_TEST");
        HostFixture::TearDown();
    }
};

TEST_F(OutOfMemory, TheCommandEndsItsChangesGoBackAndTheSessionGoesOn)
{
    qvsim::HostSession session(qvsim::HostOptions{true});
    // Both rounds use the same session, so the second also shows that the first left it usable.
    for (Exhaustion how : {Exhaustion::BadAlloc, Exhaustion::LengthError}) {
        SCOPED_TRACE(how == Exhaustion::BadAlloc ? "bad_alloc" : "length_error");
        g_exhaustion = how;
        EXPECT_TRUE(session.execute(L"RUNOUT")) << "the session ends";
        const std::wstring said = takeConsole();
        EXPECT_NE(said.find(L"RUNOUT: out of memory; the command was ended and its changes undone."),
                  std::wstring::npos)
            << qvsim::toUtf8(said);
        EXPECT_EQ(said.find(L"Warning"), std::wstring::npos) << qvsim::toUtf8(said);
        EXPECT_EQ(heightOf(g_text), 2.5) << "the half-done change stays";
        std::wstring active;
        EXPECT_TRUE(qvsim::sysvarAsText(L"CMDACTIVE", active));
        // Only the lowest bit is tested: 0 or 2 would pass, 1 or 3 would not.
        EXPECT_EQ(std::stoi(active) & 1, 0) << "the command still counts as running";
        expectNothingHeld();
    }
    // The next command runs as usual, and is undone as one.
    g_exhaustion = Exhaustion::None;
    EXPECT_TRUE(session.execute(L"RUNOUT"));
    EXPECT_EQ(heightOf(g_text), 99.0);
    // One UNDO must bring 99 back to 2.5.
    EXPECT_TRUE(session.execute(L"UNDO"));
    EXPECT_EQ(heightOf(g_text), 2.5);
    // The later successful commands do not clear the exit code set by the failed ones.
    EXPECT_EQ(session.exitCode(), qvsim::kExitResources) << "the script's work was undone";
}

}  // namespace
