/*
 * Reads and writes wallet records as key/value pairs in the "main" B-tree database of a Berkeley
 * DB file, and provides the small encoders used to build those keys and values. readWalletFile
 * loads every pair into Records. writeWalletFile writes all records into a new sibling file, then
 * renames it over the target, or copies it over the original when that file has more than one hard
 * link. Keys are a length-prefixed type followed by an id, and integers are stored little-endian.
 */
#include "node/walletdb.h"

#include "common/util.h"

#include <db.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::simnode {

// Prefixes the bytes with one length byte: "key" becomes \x03 followed by key.
std::string serString(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

std::string recordKey(const std::string& type, const std::string& id) { return serString(type) + id; }

// Reverses recordKey. It returns false when the key is empty or shorter than its length byte
// claims; the id may be empty.
bool splitRecordKey(const std::string& key, std::string& type, std::string& id) {
    if (key.empty()) return false;
    size_t n = static_cast<unsigned char>(key[0]);
    if (key.size() < n + 1) return false;
    type = key.substr(1, n);
    id = key.substr(1 + n);
    return true;
}

std::string leU32(uint32_t v) {
    std::string s(4, '\0');
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

std::string leI64(int64_t v) {
    std::string s(8, '\0');
    uint64_t u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) s[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    return s;
}

uint32_t readLeU32(const std::string& s, size_t off) {
    uint32_t v = 0;
    // Bytes beyond the end of s read as zero, so a short value yields a smaller number rather than
    // an error.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(off + i < s.size() ? s[off + i] : 0);
    return v;
}

int64_t readLeI64(const std::string& s, size_t off) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(off + i < s.size() ? s[off + i] : 0);
    return static_cast<int64_t>(v);
}

bool readWalletFile(const std::string& path, Records& out, std::string& err) {
    DB* db = nullptr;
    int rc = db_create(&db, nullptr, 0);
    if (rc != 0) {
        err = db_strerror(rc);
        return false;
    }
    // Opened read only; out is cleared only after open and cursor succeed, so an early failure
    // leaves it untouched.
    rc = db->open(db, nullptr, path.c_str(), "main", DB_BTREE, DB_RDONLY, 0);
    if (rc != 0) {
        err = db_strerror(rc);
        db->close(db, 0);
        return false;
    }
    DBC* cur = nullptr;
    rc = db->cursor(db, nullptr, &cur, 0);
    if (rc != 0) {
        err = db_strerror(rc);
        db->close(db, 0);
        return false;
    }
    DBT k, v;
    std::memset(&k, 0, sizeof k);
    std::memset(&v, 0, sizeof v);
    out.clear();
    // Walks every pair. A stop with anything but DB_NOTFOUND is an error, and out may then hold
    // only part of the records.
    while ((rc = cur->get(cur, &k, &v, DB_NEXT)) == 0)
        out[std::string(static_cast<char*>(k.data), k.size)] = std::string(static_cast<char*>(v.data), v.size);
    cur->close(cur);
    db->close(db, 0);
    if (rc != DB_NOTFOUND) {
        err = db_strerror(rc);
        return false;
    }
    return true;
}

namespace {

// Copies the finished file's bytes over target in place, so every hard link
// of target sees them.
bool rewriteInPlace(const std::string& from, const std::string& target, std::string& err) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        err = std::strerror(errno);
        return false;
    }
    // O_TRUNC empties target before the copy, which then proceeds in 64 KiB reads.
    const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        err = std::strerror(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // Interrupted reads and writes are retried, and a short write resumes from done.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    if (!ok) err = std::strerror(errno);
    // Success is reported only after fsync has flushed the copied bytes.
    if (ok && ::fsync(out) != 0) {
        err = std::strerror(errno);
        ok = false;
    }
    ::close(out);
    ::close(in);
    return ok;
}

}  // namespace

bool writeWalletFile(const std::string& linkOrPath, const Records& records, std::string& err) {
    // A wallet opened in place is a link to the user's file: the file itself
    // must follow every change. A symbolic link: the new file goes beside its
    // target and replaces that. A file with more names: rewritten in place.
    std::string path = linkOrPath;
    bool inPlace = false;
    struct stat st {};
    if (::lstat(linkOrPath.c_str(), &st) == 0) {
        // A symbolic link is resolved so that rename replaces its target and the link stays; if
        // realpath fails, the link itself is replaced.
        if (S_ISLNK(st.st_mode)) {
            char resolved[PATH_MAX];
            if (::realpath(linkOrPath.c_str(), resolved)) path = resolved;
        } else if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
            inPlace = true;
        }
    }
    // DB_EXCL creates the file only where nothing is; the name is not guessable.
    std::string tmp = unpredictableSibling(path, ".new.");
    DB* db = nullptr;
    int rc = db_create(&db, nullptr, 0);
    if (rc != 0) {
        err = db_strerror(rc);
        return false;
    }
    rc = db->open(db, nullptr, tmp.c_str(), "main", DB_BTREE, DB_CREATE | DB_EXCL, 0600);
    if (rc == 0) {
        for (auto& [key, value] : records) {
            DBT k, v;
            std::memset(&k, 0, sizeof k);
            std::memset(&v, 0, sizeof v);
            k.data = const_cast<char*>(key.data());
            k.size = static_cast<u_int32_t>(key.size());
            v.data = const_cast<char*>(value.data());
            v.size = static_cast<u_int32_t>(value.size());
            rc = db->put(db, nullptr, &k, &v, 0);
            if (rc != 0) break;
        }
    }
    // The database is closed even after a failed open or put. The first error wins, and on any
    // error the temporary file is removed.
    int rc2 = db->close(db, 0);
    if (rc == 0) rc = rc2;
    if (rc != 0) {
        err = db_strerror(rc);
        ::unlink(tmp.c_str());
        return false;
    }
    ::chmod(tmp.c_str(), 0600);
    // The temporary file is removed whether or not the copy succeeds.
    if (inPlace) {
        const bool ok = rewriteInPlace(tmp, path, err);
        ::unlink(tmp.c_str());
        return ok;
    }
    // rename puts the finished file at path in one step; when nothing exists at path yet, this
    // creates it.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        err = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace quorvex::simnode
