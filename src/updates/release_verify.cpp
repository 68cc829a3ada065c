/*
 * Checks an Ed25519 signature given as Base64 or raw bytes against a Base64 key, and installs
 * wanted files from a zip archive held in memory. Each matching entry is read within a size cap,
 * written to "<dest>.tmp", synced and renamed over its destination, and its SHA-256 is recorded.
 * The first bad entry, failed write or cancel ends the unpacking, and files already placed stay
 * where they are.
 */
#include "updates/release_verify.h"

#include "util/logger.h"
#include "util/sha256_hex.h"
#include "util/zip_archive.h"

#include <sodium.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::util {

namespace {

// Characters sodium skips inside Base64 text; they are also trimmed from the end of a signature.
constexpr const char* kIgnoredInBase64 = " \t\r\n";

// Loops because write may store fewer bytes than asked; EINTR retries, and a zero return counts as
// failure so the loop cannot spin forever.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// "<dest>.tmp", made afresh (never through a link left in its place), 0755.
bool writeTemporary(const std::string& tmp, const std::vector<unsigned char>& bytes) {
    ::unlink(tmp.c_str());
    // O_EXCL with O_NOFOLLOW fails if anything, a link included, takes the name between the unlink
    // and the open.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (fd < 0) return false;
    // fchmod sets 0755 even where the umask cleared bits at creation; fsync puts the bytes on disk
    // before the rename makes them visible.
    bool ok = ::fchmod(fd, 0755) == 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool place(const std::string& tmp, const std::string& dest, PlaceMethod method) {
    // On POSIX, rename replaces an existing destination in one step.
    if (::rename(tmp.c_str(), dest.c_str()) == 0) return true;
    if (method == PlaceMethod::MoveAside) {
        // A destination that cannot be replaced (a program held open, a
        // folder in its way) is moved aside and the new file takes its name.
        const std::string old = dest + ".old";
        (void)::rename(dest.c_str(), old.c_str());
        // Tried even when moving the old file aside failed, since that rename's result is ignored.
        if (::rename(tmp.c_str(), dest.c_str()) == 0) return true;
    }
    ::unlink(tmp.c_str());
    return false;
}

// The current entry's bytes, at most cap of them (a header may understate
// the size); false on a read or checksum error or when the entry is larger.
bool readCurrent(unzFile zip, std::uint64_t cap, std::vector<unsigned char>& out) {
    out.clear();
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    std::vector<unsigned char> chunk(1 << 16);
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n < 0) ok = false;
        if (n <= 0) break;
        // Checked before appending: with cap 100, 90 bytes held and a 20-byte chunk, 110 > 100
        // gives false and the chunk is dropped.
        if (out.size() + static_cast<std::size_t>(n) > cap) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    }
    // Closing checks the entry's CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    return ok;
}

}  // namespace

bool verifyEd25519Signature(const void* message, std::size_t length, std::string_view signatureText,
                            std::string_view publicKeyText) {
    // sodium_init returns 1 when already initialized, so only a negative value is failure.
    if (sodium_init() < 0) return false;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    std::size_t keyLength = 0;
    // Text decoding to more than 32 bytes fails inside sodium; fewer bytes fail the length check.
    if (sodium_base642bin(key, sizeof key, publicKeyText.data(), publicKeyText.size(), kIgnoredInBase64, &keyLength,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        keyLength != sizeof key) {
        return false;
    }

    std::string_view trimmed = signatureText;
    while (!trimmed.empty() && std::string_view(kIgnoredInBase64).find(trimmed.back()) != std::string_view::npos)
        trimmed.remove_suffix(1);
    unsigned char signature[crypto_sign_BYTES];
    std::size_t signatureLength = 0;
    const char* end = nullptr;
    const bool decoded = sodium_base642bin(signature, sizeof signature, trimmed.data(), trimmed.size(),
                                           kIgnoredInBase64, &signatureLength, &end,
                                           sodium_base64_VARIANT_ORIGINAL) == 0 &&
                         signatureLength == sizeof signature;
    if (!decoded) {
        // Raw bytes are used only when the text is exactly 64 bytes long.
        if (signatureText.size() != sizeof signature) return false;
        std::copy(signatureText.begin(), signatureText.end(), signature);
    }
    return crypto_sign_verify_detached(signature, static_cast<const unsigned char*>(message),
                                       static_cast<unsigned long long>(length), key) == 0;
}

UnpackResult unpackRelease(const std::vector<unsigned char>& archive, const UnpackPlan& plan) {
    UnpackResult result;
    zip::MemoryArchive reader(archive.data(), archive.size());
    unzFile zip = reader.handle();
    // With no handle, the outcome stays OpenFailed unless the archive has no entries.
    if (!zip) {
        // No entries at all: nothing was there to take.
        if (zip::isEmptyArchive(archive.data(), archive.size()))
            result.outcome = UnpackResult::Outcome::PrimaryMissing;
        return result;
    }

    // With an empty file list every entry is skipped, so the result is PrimaryMissing.
    const std::string primary = plan.files.empty() ? std::string() : plan.files.front();
    bool primaryWritten = false;
    // Returns a copy of result, so the files written so far are reported with Stopped.
    auto stop = [&result] {
        result.outcome = UnpackResult::Outcome::Stopped;
        return result;
    };
    std::vector<unsigned char> bytes;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        if (plan.cancel && plan.cancel->load()) return stop();
        unz_file_info64 info{};
        std::string name;
        if (!zip::readCurrentEntry(zip, info, name)) continue;
        if (name.empty() || name.back() == '/' || name.back() == '\\') continue;
        const std::string base = zip::baseName(name);
        // Matching uses the base name only: "a/x" and "b/x" both match "x", the later one
        // overwrites the earlier, and both are listed in written.
        if (std::find(plan.files.begin(), plan.files.end(), base) == plan.files.end()) continue;
        if (zip::isLinkEntry(info)) {
            QLOG("[updater] Link entry refused: %s\n", base.c_str());
            return stop();
        }
        // The header size is checked first; readCurrent checks again against the bytes actually
        // read.
        if (info.uncompressed_size > plan.perFileCap) {
            QLOG("[updater] %s is too large (%llu bytes unpacked)\n", base.c_str(),
                 static_cast<unsigned long long>(info.uncompressed_size));
            return stop();
        }
        if (!readCurrent(zip, plan.perFileCap, bytes)) {
            QLOG("[updater] Could not unpack %s\n", base.c_str());
            return stop();
        }

        const std::string dest = plan.installDir + "/" + base;
        if (plan.method == PlaceMethod::MoveAside) ::unlink((dest + ".old").c_str());
        if (!writeTemporary(dest + ".tmp", bytes) || !place(dest + ".tmp", dest, plan.method)) {
            QLOG("[updater] Could not put %s in place\n", dest.c_str());
            return stop();
        }
        // The hash is taken from the bytes in memory that were just written.
        result.written.push_back({base, sha256FileHex(bytes.data(), bytes.size())});
        if (base == primary) primaryWritten = true;
    }
    // Only the primary file counts: writing the other files alone gives PrimaryMissing.
    result.outcome = primaryWritten ? UnpackResult::Outcome::Installed : UnpackResult::Outcome::PrimaryMissing;
    return result;
}

}  // namespace quorvex::util
