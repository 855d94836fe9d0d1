// Where libraries are looked for and what a loaded object's path is, on Linux.
#include "platform/win32/library_paths_linux.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/win32/utf8.h"

namespace qvwin::detail {

namespace {

// The base address of the program itself: the object dl_iterate_phdr lists first.
const void* programBase()
{
    const void* base = nullptr;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) -> int {
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    Dl_info where{};
                    const auto address = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                    if (dladdr(address, &where))
                        *static_cast<const void**>(data) = where.dli_fbase;
                    break;
                }
            return 1;  // the first object is the program
        },
        &base);
    return base;
}

// The file mapped at `address`, as the kernel names it: for objects opened by a
// relative path, whose loader name no longer says where they are once the current
// folder changed.
std::string mappedFile(const void* address)
{
    std::ifstream maps("/proc/self/maps");
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) != 2 || wanted < start ||
            wanted >= end)
            continue;
        const auto slash = line.find('/');
        return slash == std::string::npos ? std::string() : line.substr(slash);
    }
    return {};
}

}  // namespace

bool libraryPath(LPCWSTR fileName, std::string& path)
{
    if (!fileName || !*fileName || !encodeUtf8(fileName, path))
        return false;
    if (path.find('/') != std::string::npos)
        return true;
    const std::string program = programPath();
    if (program.empty())
        return false;
    path = (std::filesystem::path(program).parent_path() / path).string();
    return true;
}

std::string programPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

std::string loadedObjectPath(const void* base)
{
    Dl_info info{};
    if (!base || !dladdr(base, &info) || info.dli_fbase != base)
        return {};
    if (base == programBase())
        return programPath();
    if (info.dli_fname && info.dli_fname[0] == '/')
        return std::filesystem::path(info.dli_fname).lexically_normal().string();
    return mappedFile(base);
}

}  // namespace qvwin::detail
