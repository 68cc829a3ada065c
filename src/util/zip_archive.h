#pragma once
// Reading zip archives with minizip, shared by the chain bootstrap (an
// archive on disk) and the updaters (verified bytes held in memory, unpacked
// without reading the file again).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <unzip.h>

namespace quorvex::util::zip {

// Unix symbolic links stored in an archive (made on Unix, link type bits).
bool isLinkEntry(const unz_file_info64& info);

// Moves to entry `index` (entries are visited in order, from 0) and reads its
// stored name and description; false when the directory ends early or the
// entry cannot be read.
bool readEntry(unzFile zip, std::uint64_t index, unz_file_info64& info, std::string& name);

// Reads the current entry's stored name and description.
bool readCurrentEntry(unzFile zip, unz_file_info64& info, std::string& name);

// An archive that is only its end record with no entries (minizip refuses to
// open one, yet it is a valid empty archive): the first bytes of the file.
bool isEmptyArchive(const unsigned char* data, std::size_t size);

// The part of an entry name after its last "/" or "\".
std::string baseName(const std::string& entryName);

// An archive opened over a buffer the caller keeps alive while it is open.
class MemoryArchive {
public:
    MemoryArchive(const unsigned char* data, std::size_t size);
    ~MemoryArchive();
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;

    // Null when the bytes are no zip archive minizip can open.
    unzFile handle() const { return zip_; }

    struct Cursor;

private:
    std::unique_ptr<Cursor> cursor_;
    unzFile zip_ = nullptr;
};

}  // namespace quorvex::util::zip
