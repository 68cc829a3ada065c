/*
 * Checks the Sapling parameter files in a folder. Every listed file must exist. After that, either
 * the stamp file's lines equal the current "size:time" stamps of all the files, or each file is
 * read whole and its SHA-256 is compared with the expected digest. The stamp file is rewritten
 * only after a full hash pass succeeds, so a later call with unchanged files hashes nothing. If
 * any file's stamp can't be built, the stamp file is ignored and every file is hashed.
 */
#include "rpc/sapling_params.h"

#include "util/logger.h"
#include "util/platform.h"
#include "util/sha256_hex.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace quorvex::rpc::Connection {

namespace fs = std::filesystem;

namespace {

// Whole file into memory; false when it can't be opened or read, or is empty.
bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 on failure and 0 for an empty file, and both are rejected here.
    if (size < 1) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    in.read(out.data(), size);
    // A short read, such as a file shrinking between the size probe and the read, makes the result
    // false.
    return in.gcount() == size;
}

}  // namespace

std::string joinPath(const std::string& first, const std::string& second) { return first + "/" + second; }

std::string saplingFileStamp(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(fs::path(path), ec);
    if (ec) return {};
    // Whole seconds of the file clock, cut toward zero.
    long long seconds = 0;
    auto when = fs::last_write_time(fs::path(path), ec);
    // When the time can't be read, the stamp still forms with 0 seconds, e.g. "1024:0" for a
    // 1,024-byte file.
    if (!ec) seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    return std::to_string(size) + ":" + std::to_string(seconds);
}

bool verifySaplingParams(const std::string& dir, const SaplingParamList& params) {
    if (dir.empty()) {
        QLOG("verifySaplingParams: params dir is empty\n");
        return false;
    }
    if (params.empty()) return false;

    std::vector<std::string> paths;
    for (const auto& p : params) {
        std::string path = joinPath(dir, p.file);
        std::error_code ec;
        // A filesystem error counts as missing, even if exists returned true.
        if (!fs::exists(fs::path(path), ec) || ec) {
            QLOG("verifySaplingParams: %s MISSING\n", path.c_str());
            return false;
        }
        paths.push_back(std::move(path));
    }

    std::vector<std::string> stamps;
    bool allStamped = true;
    for (const auto& path : paths) {
        stamps.push_back(saplingFileStamp(path));
        if (stamps.back().empty()) allStamped = false;
    }

    const std::string stampPath = joinPath(dir, kSaplingStampFile);
    if (allStamped) {
        std::ifstream in(stampPath);
        if (in) {
            std::vector<std::string> recorded;
            std::string line;
            while (std::getline(in, line)) recorded.push_back(line);
            // The files must match line for line in list order. Content "a\nb\n" reads as
            // {"a","b"}, since getline gives no empty last line, so it matches stamps {"a","b"}; a
            // reordered list fails.
            if (recorded == stamps) return true;
        }
    }

    for (std::size_t i = 0; i < params.size(); ++i) {
        std::string bytes;
        bool ok = readWhole(paths[i], bytes);
        if (ok) {
            std::string digest = util::sha256FileHex(bytes.data(), bytes.size());
            // An empty result from the hasher counts as a failure, never as a match.
            ok = !digest.empty() && digest == params[i].sha256;
        }
        if (!ok) {
            QLOG("verifySaplingParams: %s FAILED integrity check (truncated or corrupt)\n", paths[i].c_str());
            return false;
        }
    }

    std::string content;
    for (const auto& s : stamps) content += s + "\n";
    // Not fatal: the next start just hashes again.
    util::Platform::writeFileAtomic(stampPath, content);
    QLOG("verifySaplingParams: %zu params verified (sha256)\n", params.size());
    return true;
}

}  // namespace quorvex::rpc::Connection
