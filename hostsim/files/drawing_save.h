// How a save shares its work among threads: the entity lists of a large drawing are cut
// into chunks, written into their own buffers by worker threads while the file is being
// written, in order, byte for byte as a save on one thread writes them.
#pragma once

#include <cstddef>
#include <string>

namespace qvsim {

class Database;

struct SaveThreads {
    // Worker threads: 0 takes one per core, at most kMostThreads; 1 or less than two
    // chunks' worth of entities saves on the calling thread alone.
    unsigned threads = 0;
    // Entities a chunk holds (0: kEntitiesPerChunk, about a megabyte of text).
    std::size_t entitiesPerChunk = 0;

    static constexpr unsigned kMostThreads = 8;
    static constexpr std::size_t kEntitiesPerChunk = 2048;
};

// As saveDrawingFile and saveDrawingString (drawing_file.h), with the threads given.
bool saveDrawingFile(const Database& db, const std::string& path, std::string& error, const SaveThreads& threads);
bool saveDrawingString(const Database& db, std::string& out, std::string& error, const SaveThreads& threads);

}  // namespace qvsim
