/*
 * Helpers over minizip's unzip API: walking entries in order, reading an entry's name, and
 * recognising a Unix link entry or an archive that is only its end record. MemoryArchive opens an
 * archive held in a caller's buffer. It fills minizip's 64-bit file-function table with Cursor's
 * static callbacks and passes the Cursor as the opaque pointer. open hands that pointer back as
 * the stream, so every later read, seek and tell moves one offset over the buffer. The buffer must
 * stay alive until the handle is closed.
 */
#include "util/zip_archive.h"

#include <sys/stat.h>

#include <cstring>

namespace quorvex::util::zip {

// The high byte of "version made by" names the host system, and 3 is Unix. Only then do the upper
// 16 bits of the external attributes hold a st_mode. For example, 0xA1FF0000 >> 16 gives 0xA1FF, a
// link with mode 0777.
bool isLinkEntry(const unz_file_info64& info) {
    const unsigned madeBy = static_cast<unsigned>(info.version >> 8);
    const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
    return madeBy == 3 && S_ISLNK(mode);
}

bool readEntry(unzFile zip, std::uint64_t index, unz_file_info64& info, std::string& name) {
    // The index only chooses first versus next, so calls must come in order 0, 1, 2, …; skipping
    // an index reads the wrong entry.
    if ((index == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip)) != UNZ_OK) return false;
    return readCurrentEntry(zip, info, name);
}

bool readCurrentEntry(unzFile zip, unz_file_info64& info, std::string& name) {
    // The first call only learns size_filename; the second copies the name into a string sized to
    // exactly that length.
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    name.assign(info.size_filename, '\0');
    return unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) ==
           UNZ_OK;
}

// The 22-byte end record is the signature PK\5\6, then sixteen zero bytes, then a little-endian
// comment length at bytes 20–21. The buffer must be exactly record plus comment: a comment length
// of 5 needs n == 27.
bool isEmptyArchive(const unsigned char* record, std::size_t n) {
    if (record == nullptr || n < 22 || record[0] != 'P' || record[1] != 'K' || record[2] != 5 || record[3] != 6)
        return false;
    for (int i = 4; i < 20; ++i) {
        if (record[i] != 0) return false;  // disks, entry counts, folder size and offset all 0
    }
    const std::size_t comment = record[20] | (record[21] << 8);
    return n == 22 + comment;
}

std::string baseName(const std::string& entryName) {
    const auto cut = entryName.find_last_of("/\\");
    // A name ending in a separator gives an empty string; "a/b\\c.txt" gives "c.txt".
    return cut == std::string::npos ? entryName : entryName.substr(cut + 1);
}

// minizip reads through these callbacks; the stream is the cursor itself.
struct MemoryArchive::Cursor {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;

    static voidpf ZCALLBACK open(voidpf opaque, const void*, int mode) {
        // Reading only: an archive in memory is never written.
        if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
        // The opaque pointer is the Cursor; it becomes the stream handed to every other callback.
        return opaque;
    }
    static uLong ZCALLBACK read(voidpf, voidpf stream, void* buf, uLong size) {
        auto* c = static_cast<Cursor*>(stream);
        // offset never passes size, because seek refuses targets beyond the end and read adds at
        // most left. A read at the end returns 0.
        const std::size_t left = c->size - c->offset;
        const std::size_t n = size < left ? static_cast<std::size_t>(size) : left;
        if (n > 0) std::memcpy(buf, c->data + c->offset, n);
        c->offset += n;
        return static_cast<uLong>(n);
    }
    static uLong ZCALLBACK write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T ZCALLBACK tell(voidpf, voidpf stream) { return static_cast<Cursor*>(stream)->offset; }
    static long ZCALLBACK seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
        auto* c = static_cast<Cursor*>(stream);
        std::uint64_t base = 0;
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = c->offset; break;
        case ZLIB_FILEFUNC_SEEK_END: base = c->size; break;
        default: return -1;
        }
        // The target is checked without overflow. For size 100 with SEEK_CUR at 80 and offset 30,
        // 80 > 70 gives -1, while a target of exactly 100 is accepted.
        if (offset > c->size || base > c->size - offset) return -1;
        c->offset = static_cast<std::size_t>(base + offset);
        return 0;
    }
    static int ZCALLBACK close(voidpf, voidpf) { return 0; }
    static int ZCALLBACK testError(voidpf, voidpf) { return 0; }
};

MemoryArchive::MemoryArchive(const unsigned char* data, std::size_t size) : cursor_(std::make_unique<Cursor>()) {
    cursor_->data = data;
    // With null data the size is 0, so read never touches the pointer.
    cursor_->size = data ? size : 0;
    zlib_filefunc64_def io{};
    io.zopen64_file = &Cursor::open;
    io.zread_file = &Cursor::read;
    io.zwrite_file = &Cursor::write;
    io.ztell64_file = &Cursor::tell;
    io.zseek64_file = &Cursor::seek;
    io.zclose_file = &Cursor::close;
    io.zerror_file = &Cursor::testError;
    io.opaque = cursor_.get();
    // On failure zip_ stays null, which handle() reports.
    zip_ = unzOpen2_64("memory", &io);
}

// The members are destroyed only after this body, so the Cursor still exists while unzClose runs
// the callbacks.
MemoryArchive::~MemoryArchive() {
    if (zip_) unzClose(zip_);
}

}  // namespace quorvex::util::zip
