#pragma once
// File helpers shared by the JSON store tests.
#include "test_support.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quorvex::test {

// Puts text at a store's path, creating its folder first.
inline void writeStore(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, text);
}

// The copies an unreadable store file was set aside as ("<name>.corrupt-...").
inline std::vector<std::string> corruptCopiesOf(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string prefix = fs::path(path).filename().string() + ".corrupt-";
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path(), ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
}

} // namespace quorvex::test
