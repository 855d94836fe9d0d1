// The benchmark families, registered for the sizes a run asks for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qvbench {

// The floor loop and the four command runs, per size (text objects in the drawing).
void registerCommandBenchmarks(const std::vector<std::size_t>& sizes);
// Drawing load and save through files in `workFolder`, per size.
void registerFileBenchmarks(const std::vector<std::size_t>& sizes, const std::string& workFolder);
// Heap held per text object after loading and after a command, per size.
void registerMemoryBenchmarks(const std::vector<std::size_t>& sizes);
// The undo history after ten commands over every text, and after 300,000 cancelled ones.
void registerUndoBenchmarks(const std::vector<std::size_t>& sizes);
// RENDER of one paragraph, per number of characters.
void registerRenderBenchmarks(const std::vector<std::size_t>& chars);
// RENDER of the whole generated drawing of each size (the plan's mix of kinds).
void registerDrawingRenderBenchmarks(const std::vector<std::size_t>& sizes);

}  // namespace qvbench
