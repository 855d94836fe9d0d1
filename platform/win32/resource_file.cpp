// Writing and reading the resource file's string table.
#include "platform/win32/resource_file.h"

#include "platform/win32/utf8.h"

namespace qvwin {

namespace {

// Turns string entries into one flat byte string and back. The encoder writes magic, version and
// count, then each entry's id, length and bytes; the decoder takes them in the same order with one
// position that getU32 moves on, so the two must change together. Shifts rather than memory copies
// fix the byte order whatever the host's.
void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads a u32 at `pos`; false when the bytes end first.
bool getU32(std::string_view in, std::size_t& pos, std::uint32_t& v)
{
    // `pos` must not lie past the end, or the subtraction would wrap; the decoder keeps this by
    // checking each step before taking it.
    if (in.size() - pos < 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t{static_cast<unsigned char>(in[pos + i])} << (8 * i);
    pos += 4;
    return true;
}

}  // namespace

std::string encodeStringTable(const std::vector<StringTableEntry>& entries)
{
    std::string out(kStringTableMagic);
    putU32(out, kStringTableVersion);
    putU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const StringTableEntry& e : entries) {
        putU32(out, e.id);
        putU32(out, static_cast<std::uint32_t>(e.utf8.size()));
        out += e.utf8;
    }
    return out;
}

bool looksLikeStringTable(std::string_view bytes)
{
    // substr cuts to what is there, so input shorter than the magic compares unequal.
    return bytes.substr(0, kStringTableMagic.size()) == kStringTableMagic;
}

bool decodeStringTable(std::string_view bytes, std::map<std::uint16_t, std::wstring>& table)
{
    table.clear();
    if (!looksLikeStringTable(bytes) || bytes.size() > kStringTableMaxBytes)
        return false;
    std::size_t pos = kStringTableMagic.size();
    std::uint32_t version, count;
    if (!getU32(bytes, pos, version) || version != kStringTableVersion || !getU32(bytes, pos, count))
        return false;
    bool ok = true;
    // Starts below 0 so that id 0 can come first; a repeated id fails the test, since emplace
    // would drop it silently.
    long previousId = -1;
    // Nothing is reserved from `count`, so a huge one ends at the first read past the bytes.
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        std::uint32_t id, length;
        std::wstring text;
        ok = getU32(bytes, pos, id) && getU32(bytes, pos, length) && id <= 0xFFFF &&
             static_cast<long>(id) > previousId && length <= bytes.size() - pos &&
             decodeUtf8(bytes.substr(pos, length), text);
        if (ok) {
            pos += length;
            previousId = static_cast<long>(id);
            table.emplace(static_cast<std::uint16_t>(id), std::move(text));
        }
    }
    if (!ok || pos != bytes.size()) {
        table.clear();
        return false;
    }
    return true;
}

}  // namespace qvwin
