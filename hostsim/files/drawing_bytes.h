// Reading a drawing file's bytes: only a regular file, only what fits, never blocking.
#pragma once

#include <cstddef>
#include <string>

namespace qvsim {

// The largest drawing file read: the parsed drawing takes about one and a half times
// the file's size again, so anything larger than this is refused before reading.
inline constexpr std::size_t kLargestDrawingFile = std::size_t{1} << 33;  // 8 GiB

// Bytes past the file's end, all zero: the parser stops at the first, and a sequence
// cut off at the end of the file cannot lead it past the buffer.
inline constexpr std::size_t kDrawingPadding = 8;

// A drawing's bytes and their zero padding, in memory of their own: a large one in
// huge pages where the system offers them, since a one-shot load spends much of its
// time on the first touch of fresh pages.
class DrawingBytes {
public:
    DrawingBytes() = default;
    ~DrawingBytes() { release(); }
    DrawingBytes(const DrawingBytes&) = delete;
    DrawingBytes& operator=(const DrawingBytes&) = delete;

    // Room for `length` bytes and the padding, all zero. False when there is no memory.
    bool allocate(std::size_t length);
    char* data() const { return m_data; }
    std::size_t length() const { return m_length; }  // without the padding
    void setLength(std::size_t n) { m_length = n; }   // at most what was allocated

private:
    void release();
    char* m_data = nullptr;
    std::size_t m_length = 0, m_mapped = 0;
};

// Asks for huge pages for a large buffer about to be filled (a hint: nothing changes
// where the system has none).
void preferHugePages(void* data, std::size_t size);

// Reads the file at `path` into `bytes`. A folder, FIFO, socket or device is refused by
// name before any read, so a FIFO cannot hang the host. Errors: false with "path:
// what is wrong".
bool readDrawingBytes(const std::string& path, DrawingBytes& bytes, std::string& error);

}  // namespace qvsim
