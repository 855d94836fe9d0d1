// The in-process host the benchmarks run in: one host session with the module loaded
// as qvhost loads it, the console captured, and one generated drawing current.
//
// Commands run as a script runs them: the idle-prompt line goes to the session, the
// answers wait in the command line's input queue.
//
// Errors: setting up (module, drawing) failing ends the process with a message, since
// no benchmark can run then; a command that does not do what was asked is reported
// by check() for the benchmark to skip with.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bench/drawing_generator.h"
#include "host/qvdb.h"

namespace qvsim {
class Database;
class HostSession;
}  // namespace qvsim

namespace qvbench {

class BenchHost {
public:
    static BenchHost& instance();
    ~BenchHost();

    // Makes the drawing of `textCount` text objects current, generating and loading it
    // unless it already is.
    // With `warm`, every text object of a newly loaded drawing is opened once, as the
    // first command would, so that what is measured after is the steady state.
    // `mix` chooses the plan's mix of kinds or a drawing of one kind only.
    qvsim::Database& useDrawing(std::size_t textCount, bool warm = true, DrawingMix mix = DrawingMix::Plan);
    // Closes the drawing; the next useDrawing loads afresh.
    void closeDrawing();
    std::size_t textCount() const { return m_textCount; }
    const DrawingCounts& counts() const { return m_counts; }
    // The text objects a command can change: TEXT, ATTDEF, MTEXT and the attributes of
    // block references, none on a locked layer; `plain` those that are not annotative.
    const std::vector<QvDbObjectId>& writableTexts() const { return m_writable; }
    std::size_t writablePlain() const { return m_writablePlain; }

    // Runs one idle-prompt line with its answers queued. Answers what the transcript
    // shows, or an error text when the command line or the accounting went wrong.
    void run(const std::wstring& line, const std::vector<std::wstring>& answers);
    // Undoes the last command (the drawing is back as it was loaded).
    void undo();
    // "" when the last run left nothing held and used all its answers; else what went wrong.
    std::string check() const;
    // The transcript of the last run.
    const std::wstring& transcript() const { return m_transcript; }

private:
    BenchHost();
    void findWritable();

    std::unique_ptr<qvsim::HostSession> m_session;
    std::wstring m_transcript;
    std::size_t m_textCount = static_cast<std::size_t>(-1);
    DrawingMix m_mix = DrawingMix::Plan;
    DrawingCounts m_counts;
    std::vector<QvDbObjectId> m_writable;
    std::size_t m_writablePlain = 0;
    std::size_t m_answersLeft = 0;
};

// "... N text object(s) scaled." read from a transcript; -1 when absent.
long long scaledCount(const std::wstring& transcript);

}  // namespace qvbench
