// The temporary file of a save in progress, removed if the program is ended by SIGINT,
// SIGTERM or SIGHUP before the save has finished.
//
// [X] one save at a time holds the slot; a second one at once goes unguarded
// [X] only signals that would end the program are caught (their disposition is the
//     default); a signal the program ignores or handles itself is left alone
// [X] the handler uses only async-signal-safe calls (unlink, raise) and then lets the
//     signal end the program as it would have
// [X] SIGKILL cannot be caught: the temporary file's name holds the saving process's id,
//     and the next save of the same file removes those whose process has ended
// [ ] power loss, or a process on another machine sharing the folder, is not told apart
// [ ] POSIX only: the Windows save path does not use it
// Errors: none; a path too long for the slot is simply not guarded.
#pragma once

#include <string>

namespace qvsim {

class PendingTempFile {
public:
    // Creates a new file beside `target`, named "<target>.saving-<process id>-XXXXXX",
    // with the signals blocked, so that no signal falls between its creation and its
    // guard. Temporary files of `target` left by processes that have ended are removed
    // first. Answers the open descriptor, or -1 with errno set.
    int create(const std::string& target);
    // The file's name once created.
    const std::string& path() const { return m_path; }
    // The file is now the target's (renamed) or gone: the guard is lifted.
    void release();
    // Removes the file if it is still there, and lifts the guard.
    void remove();
    ~PendingTempFile();

private:
    std::string m_path;
    bool m_guarded = false;
};

}  // namespace qvsim
