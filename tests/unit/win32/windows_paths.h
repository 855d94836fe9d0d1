// Paths for the Windows test programs: their own folder (the build's bin folder) and a
// scratch folder on the system's temporary drive, which need not be the build's.
//
// Errors: ownFolder answers an empty path when the system cannot say.
#pragma once

#include <filesystem>
#include <string>

namespace win32_test {

// The folder of the running test program, as Windows names it (drive, backslashes).
std::filesystem::path ownFolder();

// A fresh folder below the temporary folder, removed when it goes.
struct ScratchFolder {
    explicit ScratchFolder(const std::wstring& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path path;
};

// Makes `folder` the current folder for its lifetime.
struct CurrentFolder {
    explicit CurrentFolder(const std::filesystem::path& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    std::filesystem::path before;
};

}  // namespace win32_test
