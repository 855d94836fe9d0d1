// Reading a drawing file's bytes: checked with stat, opened without blocking, read once.
#include "hostsim/files/drawing_bytes.h"

#include <cerrno>
#include <cstring>
#include <new>

#if defined(_WIN32)
#  include <filesystem>
#  include <fstream>
#else
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace qvsim {

namespace {

#if !defined(_WIN32)
// What a file that is not a regular file is, for the message.
const char* kindOfSpecialFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Closes the descriptor on every path.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
#endif

bool tooLarge(unsigned long long size, const std::string& path, std::string& error)
{
    if (size <= kLargestDrawingFile)
        return false;
    error = path + ": is too large to read as a drawing (" + std::to_string(size / (1024 * 1024)) +
            " MiB; at most " + std::to_string(kLargestDrawingFile / (1024 * 1024)) + " MiB)";
    return true;
}

// The buffer, or a message when there is no memory for it.
bool sizeBuffer(std::vector<char>& bytes, std::size_t size, const std::string& path, std::string& error)
{
    try {
        bytes.assign(size + kDrawingPadding, '\0');
        return true;
    } catch (const std::bad_alloc&) {
        bytes = {};
        error = path + ": out of memory reading " + std::to_string(size / (1024 * 1024)) + " MiB";
        return false;
    }
}

}  // namespace

#if defined(_WIN32)

bool readDrawingBytes(const std::string& path, std::vector<char>& bytes, std::string& error)
{
    bytes.clear();
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::u8path(path);
    const auto status = std::filesystem::status(p, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = path + ": cannot be opened for reading (no such file)";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = path + ": is " + (std::filesystem::is_directory(status) ? "a folder" : "not a regular file") +
                ", not a drawing file";
        return false;
    }
    const auto size = std::filesystem::file_size(p, ec);
    if (ec || tooLarge(size, path, error))
        return ec ? (error = path + ": cannot be read", false) : false;
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened for reading";
        return false;
    }
    if (!sizeBuffer(bytes, static_cast<std::size_t>(size), path, error))
        return false;
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        bytes.clear();
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

#else

bool readDrawingBytes(const std::string& path, std::vector<char>& bytes, std::string& error)
{
    bytes.clear();
    // Looked at before it is opened: opening a FIFO for reading waits for a writer.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        error = path + ": cannot be opened for reading (" + std::strerror(errno) + ")";
        return false;
    }
    if (!S_ISREG(before.st_mode)) {
        error = path + ": is " + kindOfSpecialFile(before.st_mode) + ", not a drawing file";
        return false;
    }
    // Without blocking, and checked again once open: the path may have been replaced
    // by a FIFO in between.
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0) {
        error = path + ": cannot be opened for reading (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": is " + kindOfSpecialFile(st.st_mode) + ", not a drawing file";
        return false;
    }
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (tooLarge(size, path, error) || !sizeBuffer(bytes, static_cast<std::size_t>(size), path, error))
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, static_cast<std::size_t>(size) - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": cannot be read (" + std::strerror(errno) + ")";
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;  // shorter than it was: what is there is read
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done + kDrawingPadding);
    return true;
}

#endif

}  // namespace qvsim
