// Reading a drawing file's bytes: only a regular file, only what fits, never blocking.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qvsim {

// The largest drawing file read: the parsed drawing takes about one and a half times
// the file's size again, so anything larger than this is refused before reading.
inline constexpr std::size_t kLargestDrawingFile = std::size_t{1} << 33;  // 8 GiB

// Bytes past the file's end, all zero: the parser stops at the first, and a sequence
// cut off at the end of the file cannot lead it past the buffer.
inline constexpr std::size_t kDrawingPadding = 8;

// Reads the file at `path` into `bytes` (its contents, then kDrawingPadding zero
// bytes). A folder, FIFO, socket or device is refused by name before any read, so a
// FIFO cannot hang the host. Errors: false with "path: what is wrong"; `bytes` is
// then empty.
bool readDrawingBytes(const std::string& path, std::vector<char>& bytes, std::string& error);

}  // namespace qvsim
