#pragma once
// The checks that stand between a downloaded release archive and the
// programs it replaces: the Ed25519 signature against a pinned key, and the
// unpacking of the wanted files from the verified bytes in memory (the file
// on disk is never read again) into place.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::util {

// Whether signatureText (standard Base64 of 64 bytes, blanks and line ends
// ignored, or the 64 raw bytes) is an Ed25519 signature of the message by
// the key (Base64 of 32 bytes). Any malformed input is false.
bool verifyEd25519Signature(const void* message, std::size_t length, std::string_view signatureText,
                            std::string_view publicKeyText);

// How an unpacked file takes its place.
enum class PlaceMethod {
    Replace,    // rename over the old file
    MoveAside,  // rename over it; when that fails, move the old file to ".old" first
};

struct UnpackPlan {
    std::string installDir;
    std::vector<std::string> files;  // base names to take; the first is the primary file
    std::uint64_t perFileCap = 0;    // largest unpacked file
    PlaceMethod method = PlaceMethod::Replace;
    const std::atomic<bool>* cancel = nullptr;  // checked before each entry
};

struct UnpackedFile {
    std::string name;
    std::string sha256;  // of the bytes written
};

struct UnpackResult {
    enum class Outcome {
        Installed,       // the primary file was written
        OpenFailed,      // the bytes are no readable archive
        Stopped,         // a bad entry, a write that failed, or cancel
        PrimaryMissing,  // no entry for the primary file
    };
    Outcome outcome = Outcome::OpenFailed;
    std::vector<UnpackedFile> written;  // in place, in archive order (also after a failure)
};

// Takes the wanted entries by base name from anywhere in the archive and puts
// each in the install folder through "<name>.tmp" (mode 0755). Links and
// entries above the cap stop the unpacking. Files put in place before a
// failure stay.
UnpackResult unpackRelease(const std::vector<unsigned char>& archive, const UnpackPlan& plan);

}  // namespace quorvex::util
