// Reading a drawing file's bytes: checked with stat, opened without blocking, read once.
#include "hostsim/files/drawing_bytes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(_WIN32)
#  include <filesystem>
#  include <fstream>
#else
#  include <fcntl.h>
#  include <sys/mman.h>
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
    // -1 means nothing is open, so a failed open leaves the destructor nothing to close.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
#endif

// True means refused, with error set; a file of exactly the limit passes. Callers test this before
// narrowing the size to std::size_t, so the cast sees only sizes within the limit. The MiB figures
// are rounded down.
bool tooLarge(unsigned long long size, const std::string& path, std::string& error)
{
    if (size <= kLargestDrawingFile)
        return false;
    error = path + ": is too large to read as a drawing (" + std::to_string(size / (1024 * 1024)) +
            " MiB; at most " + std::to_string(kLargestDrawingFile / (1024 * 1024)) + " MiB)";
    return true;
}

// The buffer, or a message when there is no memory for it.
bool sizeBuffer(DrawingBytes& bytes, std::size_t size, const std::string& path, std::string& error)
{
    if (bytes.allocate(size))
        return true;
    error = path + ": out of memory reading " + std::to_string(size / (1024 * 1024)) + " MiB";
    return false;
}

}  // namespace

#if defined(_WIN32)

bool DrawingBytes::allocate(std::size_t length)
{
    release();
    // The trailing parentheses zero the whole array, so the padding after the contents reads as
    // zeros, as it does with mmap. nothrow turns a lack of memory into null, which becomes the
    // caller's error message.
    m_data = new (std::nothrow) char[length + kDrawingPadding]();
    m_length = m_data ? length : 0;
    return m_data != nullptr;
}

void DrawingBytes::release()
{
    delete[] m_data;
    m_data = nullptr;
}

void preferHugePages(void*, std::size_t) {}

#else

bool DrawingBytes::allocate(std::size_t length)
{
    // Drops an earlier buffer first, so an object can be reused without leaking its mapping. If
    // the new mapping fails, the object is left empty.
    release();
    const std::size_t size = length + kDrawingPadding;
    // Anonymous memory comes zeroed, padding included, without a pass over it.
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not a null pointer.
    if (p == MAP_FAILED)
        return false;
    // Advised before anything touches the memory, so the first writes can already be backed by
    // huge pages.
    preferHugePages(p, size);
    m_data = static_cast<char*>(p);
    // Kept apart from m_length because munmap needs the full mapped size, padding included, while
    // m_length covers the contents alone.
    m_mapped = size;
    m_length = length;
    return true;
}

void DrawingBytes::release()
{
    if (m_data)
        ::munmap(m_data, m_mapped);
    m_data = nullptr;
    m_mapped = m_length = 0;
}

void preferHugePages(void* data, std::size_t size)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    // Start is rounded up and end down to 2 MiB boundaries, so the advice covers only whole huge
    // pages inside the buffer. A buffer of 6 MiB at address 3 MiB gives begin 4 MiB and end 8 MiB:
    // 4 MiB are advised, the edges are not.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    // A small buffer may hold no whole huge page; end can then lie below begin, and the
    // subtraction would wrap to a huge length. The result of madvise is ignored because it is a
    // hint: the buffer works either way.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

#endif

#if defined(_WIN32)

bool readDrawingBytes(const std::string& path, DrawingBytes& bytes, std::string& error)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::u8path(path);
    // The error_code overloads report failures through ec instead of throwing, so they end as a
    // false answer with a message.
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
    // ec is tested first because size means nothing when file_size failed. In that case the comma
    // expression sets the message and yields false; otherwise tooLarge has already set its own.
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
    // A file that shrank after its size was taken counts as a failure here.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) {
        error = path + ": cannot be read";
        return false;
    }
    return true;
}

#else

bool readDrawingBytes(const std::string& path, DrawingBytes& bytes, std::string& error)
{
    // Looked at before it is opened: opening a FIFO for reading waits for a writer.
    struct stat before {};
    // stat follows symbolic links, so a link to a regular file is accepted.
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
    // fstat examines the file actually opened, whatever the path names by now. The size used below
    // comes from this result too, not from the earlier stat.
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": is " + kindOfSpecialFile(st.st_mode) + ", not a drawing file";
        return false;
    }
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (tooLarge(size, path, error) || !sizeBuffer(bytes, static_cast<std::size_t>(size), path, error))
        return false;
    std::size_t done = 0;
    // read may deliver less than asked, so the loop continues where it stopped: for 10 bytes with
    // 6 delivered, the next call asks for 4 at offset 6. Bytes added to the file after fstat are
    // not read, which keeps the padding intact. An empty file skips the loop and succeeds with
    // length 0.
    while (done < size) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, static_cast<std::size_t>(size) - done);
        // A signal arriving before any byte was transferred is no read error; the same request is
        // simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": cannot be read (" + std::strerror(errno) + ")";
            return false;
        }
        if (n == 0)
            break;  // shorter than it was: what is there is read
        done += static_cast<std::size_t>(n);
    }
    bytes.setLength(done);  // shorter than it was: the rest stays zero
    return true;
}

#endif

}  // namespace qvsim
