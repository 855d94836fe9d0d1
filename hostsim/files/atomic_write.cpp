// Atomic file replacement: links followed, the target checked, a temporary file beside it,
// fsync, rename, fsync the folder.
#include "hostsim/files/atomic_write.h"

#include <cerrno>
#include <cstring>

#include "hostsim/faults/faults.h"

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#  include "hostsim/base/console.h"
#else
#  include <cstdio>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#  include "hostsim/files/pending_temp_file.h"
#endif

namespace qvsim {

bool writeFileAtomically(const std::string& path, std::string_view data, std::string& error)
{
    return writeFileAtomically(
        path, [&](const PieceWriter& write, std::string&) { return write(data); }, error);
}

#if defined(_WIN32)

// Here the pieces are gathered and written at once.
bool writeFileAtomically(const std::string& path,
                         const std::function<bool(const PieceWriter& write, std::string& error)>& produce,
                         std::string& error)
{
    std::string whole;
    if (!produce([&](std::string_view piece) { return whole.append(piece), true; }, error))
        return false;
    const std::string_view data = whole;
    const std::wstring target = fromUtf8(path);
    const std::wstring temp = target + L".saving";
    HANDLE h = faultHit(Fault::SaveOpen)
                   ? INVALID_HANDLE_VALUE
                   : CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot create " + path + ".saving (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    DWORD written = 0;
    const bool ok = !faultHit(Fault::SaveWrite) &&
                    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                    written == data.size() && !faultHit(Fault::SaveFsync) && FlushFileBuffers(h);
    CloseHandle(h);
    if (!ok || faultHit(Fault::SaveRename) ||
        !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot write " + path + " (error " + std::to_string(GetLastError()) + ")";
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

#else

namespace {

// Symbolic links followed before a target is given up on, as the system's own limit.
constexpr int kMaxLinks = 40;

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string reason(const std::string& what, const std::string& path)
{
    return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// A fault armed for this step of a save: the call fails as the system's would.
bool injected(Fault kind, int error)
{
    if (!faultHit(kind))
        return false;
    errno = error;
    return true;
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        if (injected(Fault::SaveWrite, ENOSPC))
            return false;
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

const char* kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

// The file a save of `path` replaces: `path` itself, or the file its chain of symbolic
// links ends at (which need not exist yet). Errors: false with the reason.
bool followLinks(const std::string& path, std::string& target, std::string& error)
{
    target = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return true;  // a new file
            error = reason("look at", target);
            return false;
        }
        if (!S_ISLNK(st.st_mode))
            return true;
        if (links == kMaxLinks) {
            error = path + " leads through more than " + std::to_string(kMaxLinks) + " symbolic links";
            return false;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) {
            error = reason("read the symbolic link", target);
            return false;
        }
        if (static_cast<std::size_t>(n) >= link.size()) {  // it changed as we read it
            error = "cannot read the symbolic link " + target + ": it changed while being read";
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        if (link.empty()) {
            error = "the symbolic link " + target + " names no file";
            return false;
        }
        target = link.front() == '/' ? link : folderOf(target) + "/" + link;
    }
}

// What a save may replace: nothing yet, or a regular file the user may write. `existing`
// is filled when there is a file.
bool mayReplace(const std::string& path, const std::string& target, struct stat& existing, bool& exists,
                std::string& error)
{
    const std::string named = target == path ? path : path + " (a link to " + target + ")";
    exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists) {
        if (errno == ENOENT)
            return true;
        error = reason("look at", named);
        return false;
    }
    if (!S_ISREG(existing.st_mode)) {
        error = named + " is " + kindOfFile(existing.st_mode) + ", not a regular file";
        return false;
    }
    if (::access(target.c_str(), W_OK) != 0) {
        error = "you may not write to " + named + ": " + std::strerror(errno);
        return false;
    }
    // Writable to the superuser, yet marked read-only by its owner: left as it is.
    if ((existing.st_mode & 0222) == 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(existing.st_mode & 07777));
        error = named + " is read-only (mode " + mode + ")";
        return false;
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path,
                         const std::function<bool(const PieceWriter& write, std::string& error)>& produce,
                         std::string& error)
{
    if (path.empty()) {
        error = "no file name given";
        return false;
    }
    std::string target;
    struct stat existing {};
    bool exists = false;
    if (!followLinks(path, target, error) || !mayReplace(path, target, existing, exists, error))
        return false;

    PendingTempFile temp;
    const int fd = injected(Fault::SaveOpen, EACCES) ? -1 : temp.create(target);
    if (fd < 0) {
        error = reason("create a temporary file beside", target);
        return false;
    }
    // The new file gets the old one's owner where the process may give it, and its
    // permissions (after the owner: a change of owner clears set-id bits); a new file
    // gets the usual permissions.
    mode_t mode;
    if (exists) {
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);  // the group alone, if it is ours
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool writeFailed = false;
    int writeError = 0;
    const PieceWriter write = [&](std::string_view piece) {
        if (writeFailed || writeAll(fd, piece))
            return !writeFailed;
        writeFailed = true;
        writeError = errno;
        return false;
    };
    bool ok = produce(write, error) && !writeFailed;
    if (writeFailed) {
        errno = writeError;
        error = reason("write", path);
    }
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        error = reason("set the permissions of the new", path);
    }
    if (ok && (injected(Fault::SaveFsync, EIO) || ::fsync(fd) != 0)) {
        ok = false;
        error = reason("flush to disk", path);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = reason("write", path);
    }
    if (ok && (injected(Fault::SaveRename, EIO) || ::rename(temp.path().c_str(), target.c_str()) != 0)) {
        ok = false;
        error = reason("replace", path);
    }
    if (!ok) {
        temp.remove();
        return false;
    }
    temp.release();
    // The rename itself must reach the disk too.
    const int dir = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

#endif

}  // namespace qvsim
