// The resource file that stands in for a resource-only DLL on Linux: a module's string
// table, written by the rcgen tool and read back as data by LoadLibraryExW.
//
// Layout, little-endian: the 8 bytes "QVSTRTAB", a u32 format version (1), a u32 entry
// count, then per entry a u32 string id (at most 0xFFFF, strictly increasing), a u32
// byte length and that many bytes of UTF-8; nothing after the last entry.
//
// Errors: decodeStringTable answers false for anything that is not such a file (wrong
// magic or version, a length past the end, ids out of order, malformed UTF-8, trailing
// bytes) and leaves `table` empty.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qvwin {

inline constexpr std::string_view kStringTableMagic{"QVSTRTAB", 8};
inline constexpr std::uint32_t kStringTableVersion = 1;
// Larger files are refused unread: a string table is small.
inline constexpr std::size_t kStringTableMaxBytes = 64u << 20;

struct StringTableEntry {
    std::uint16_t id = 0;
    std::string utf8;
};

// `entries` sorted by id, without duplicates (the generator checks that).
std::string encodeStringTable(const std::vector<StringTableEntry>& entries);
bool decodeStringTable(std::string_view bytes, std::map<std::uint16_t, std::wstring>& table);
// Whether `bytes` start like a string table, for telling one from other files.
bool looksLikeStringTable(std::string_view bytes);

}  // namespace qvwin
