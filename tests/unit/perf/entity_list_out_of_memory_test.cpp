// An entity list whose long string cannot be copied goes back whole, with the strings
// copied before it, and the failure reaches the caller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "host/qvdb.h"
#include "hostsim/db/database.h"
#include "hostsim/db/object_ids.h"
#include "hostsim/db/records.h"
#include "tests/support/host_fixture.h"

namespace {
// The next array of at least this many bytes fails (0: none). Arrays only: a node's heap
// string is one, and nothing else in these tests asks for so many bytes at once.
std::size_t g_failArrayOf = 0;
long g_arraysLive = 0;  // arrays made and not yet deleted while the test counts
bool g_counting = false;
}  // namespace

// Made with malloc, as the library's are, so that every other array goes as before. Out
// of line, so that no caller sees the malloc and free inside.
[[gnu::noinline]] void* operator new[](std::size_t size)
{
    if (g_failArrayOf != 0 && size >= g_failArrayOf) {
        g_failArrayOf = 0;
        throw std::bad_alloc();
    }
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (g_counting)
        ++g_arraysLive;
    return p;
}
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    if (p && g_counting)
        --g_arraysLive;
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }

namespace {

class EntityListOutOfMemory : public qvtest::HostFixture {};

TEST_F(EntityListOutOfMemory, TheListGoesBackWithItsStringsAndTheFailureIsPassedOn)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a DLL's arrays are not made by this program's operator new[]";
#else
    {
        // Called as functions: an array made and deleted in one expression may be left out.
        g_counting = true;
        g_arraysLive = 0;
        void* probe = ::operator new[](8);
        const bool ours = g_arraysLive == 1;
        ::operator delete[](probe);
        g_counting = false;
        if (!ours)
            GTEST_SKIP() << "this program's operator new[] is not the one in use (valgrind puts its own in)";
    }
    loadFixture("db_every_kind.json");
    EntityName name = {0, 0};
    ASSERT_EQ(qvdbGetXelName(name, idOf("1A")), Qvhx::eOk);
    qvsim::TextRecord& text = qvsim::asTextRecord(*qvsim::resolveEntityName(name));
    // A layer and a style whose names are on the heap, written before the text (8, then 7).
    text.layer = qvsim::internName(std::wstring(100, L'L'));
    text.style = qvsim::internName(std::wstring(200, L'S'));
    text.text = std::wstring(5000, L'T');
    const struct {
        const char* what;
        std::size_t failAt;
    } cases[] = {
        {"the layer's name", 100 * sizeof(wchar_t)},
        {"the style's name", 200 * sizeof(wchar_t)},
        {"the text", 5000 * sizeof(wchar_t)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list kept for the next text's, if any, taken first and held, so that the
        // failing list is one cut from the pool.
        for (int kept = 0; kept < 2; ++kept) {
            resbuf* held = kept ? qvdbEntGet(name) : nullptr;
            g_arraysLive = 0;
            g_counting = true;
            g_failArrayOf = c.failAt;
            EXPECT_THROW(qvdbEntGet(name), std::bad_alloc);
            g_counting = false;
            EXPECT_EQ(g_failArrayOf, 0u) << "no array failed";
            EXPECT_EQ(g_arraysLive, 0) << "a string copied before the failure was not released";
            qvutRelRb(held);
            expectNothingHeld();
        }
        // The next list is whole.
        resbuf* list = qvdbEntGet(name);
        ASSERT_NE(list, nullptr);
        std::size_t groups = 0;
        std::wstring body;
        for (const resbuf* n = list; n; n = n->rbnext, ++groups)
            if (n->restype == 1)
                body = n->resval.rstring;
        EXPECT_EQ(groups, 16u);
        EXPECT_EQ(body, text.text);
        qvutRelRb(list);
        expectNothingHeld();
    }
#endif
}

}  // namespace
