#include "rebuild_tool.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <ctime>
#include <db.h>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rebuild_reader.h"

namespace quorvex::wallet {

namespace {

constexpr const char* kUsage = "usage: quorvex-wallet-rebuild <source-wallet.dat> <output-wallet.dat>\n";

// Lines are built in a fixed buffer so that even an exhausted heap still gets
// its one line out.
struct Line {
    char text[512];
};

void emit(std::FILE* out, const Line& line) {
    std::fputs(line.text, out);
    std::fflush(out);
}

// Library texts are plain ASCII in the C locale; escaping anyway keeps the
// line valid JSON whatever a future library says.
void jsonEscape(const char* in, char* out, std::size_t cap) {
    std::size_t n = 0;
    for (const char* p = in ? in : ""; *p && n + 7 < cap; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out[n++] = '\\';
            out[n++] = char(c);
        } else if (c < 0x20) {
            n += std::size_t(std::snprintf(out + n, cap - n, "\\u%04x", c));
        } else {
            out[n++] = char(c);
        }
    }
    out[n] = '\0';
}

Line errorLine(const char* what, int rc) {
    char msg[256];
    jsonEscape(db_strerror(rc), msg, sizeof msg);
    Line line;
    std::snprintf(line.text, sizeof line.text, "{\"ok\":false,\"error\":\"%s: %s\"}\n", what, msg);
    return line;
}

Line errorLineWrote(const char* what, int rc, long wrote) {
    char msg[256];
    jsonEscape(db_strerror(rc), msg, sizeof msg);
    Line line;
    std::snprintf(line.text, sizeof line.text, "{\"ok\":false,\"error\":\"%s: %s\",\"wrote\":%ld}\n", what, msg,
                  wrote);
    return line;
}

// The library reports details through these hooks; the tool's only stderr
// text is the usage line and its only stdout text the JSON line.
void discardDbError(const DB_ENV*, const char*, const char*) {}
void discardDbMessage(const DB_ENV*, const char*) {}

// The output is built under a hidden name beside it and moved into place only
// if nothing exists there: an existing file is never replaced or written into.
std::string tempPathFor(const std::string& output) {
    std::string::size_type slash = output.rfind('/');
    std::string dir = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    std::string path;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::uint64_t r = 0;
        if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != ssize_t(sizeof r))
            r = (std::uint64_t(::getpid()) << 32) ^ std::uint64_t(::time(nullptr)) ^ std::uint64_t(attempt);
        char name[64];
        std::snprintf(name, sizeof name, ".quorvex-rebuild-%016" PRIx64 ".tmp", r);
        path = dir + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) break;
    }
    return path;
}

void syncParentFolder(const std::string& output) {
    std::string::size_type slash = output.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : output.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Returns 0 or an errno value. Both forms refuse to replace an existing path.
int publish(const std::string& temp, const std::string& output) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE) == 0) {
        syncParentFolder(output);
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (::link(temp.c_str(), output.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    syncParentFolder(output);
    return 0;
}

// A partial output after a failed write or close is kept, as a record of
// what got through; it is still only placed where nothing exists.
void keepPartial(const std::string& temp, const std::string& output) {
    if (publish(temp, output) != 0) ::unlink(temp.c_str());
}

} // namespace

int runRebuild(int argc, char** argv, std::FILE* out, std::FILE* err) {
    if (argc < 3) {
        std::fputs(kUsage, err);
        std::fflush(err);
        return kRebuildExitUsage;
    }

    WalletReadResult source;
    std::string output, temp;
    try {
        source = readSourceWallet(argv[1], kRebuildReadCap);
        if (source.ok && source.keyRecords > 0) {
            output = argv[2];
            temp = tempPathFor(output);
        }
    } catch (const std::exception&) {
        source.ok = false;
    }

    if (!source.ok) {
        emit(out, Line{"{\"ok\":false,\"error\":\"source is not a readable Berkeley DB btree wallet\"}\n"});
        return kRebuildExitUnreadable;
    }
    if (source.keyRecords == 0) {
        Line line;
        std::snprintf(line.text, sizeof line.text,
                      "{\"ok\":false,\"error\":\"no key records found in source\",\"read\":%zu}\n",
                      source.records.size());
        emit(out, line);
        return kRebuildExitNoKeys;
    }

    DB* db = nullptr;
    int rc = db_create(&db, nullptr, 0);
    if (rc != 0) {
        emit(out, errorLine("db_create", rc));
        return kRebuildExitDbCreate;
    }
    db->set_errcall(db, discardDbError);
    db->set_msgcall(db, discardDbMessage);

    struct stat st {};
    if (::lstat(output.c_str(), &st) == 0) {
        emit(out, errorLine("open output", EEXIST));
        db->close(db, 0);
        return kRebuildExitOpenOutput;
    }

    rc = db->open(db, nullptr, temp.c_str(), "main", DB_BTREE, DB_CREATE | DB_EXCL, 0600);
    if (rc != 0) {
        emit(out, errorLine("open output", rc));
        db->close(db, 0);
        // A failed create may leave a stub under our name; a name that was
        // already taken is somebody else's file.
        if (rc != EEXIST) ::unlink(temp.c_str());
        return kRebuildExitOpenOutput;
    }

    long wrote = 0;
    for (const auto& record : source.records) {
        DBT key;
        DBT data;
        std::memset(&key, 0, sizeof key);
        std::memset(&data, 0, sizeof data);
        // The library only reads through these pointers.
        key.data = const_cast<char*>(record.key.data());
        key.size = static_cast<u_int32_t>(record.key.size());
        data.data = const_cast<char*>(record.value.data());
        data.size = static_cast<u_int32_t>(record.value.size());
        rc = db->put(db, nullptr, &key, &data, 0);
        if (rc != 0) {
            db->close(db, 0);
            keepPartial(temp, output);
            emit(out, errorLineWrote("put failed", rc, wrote));
            return kRebuildExitPut;
        }
        ++wrote;
    }

    rc = db->close(db, 0);
    if (rc != 0) {
        keepPartial(temp, output);
        emit(out, errorLineWrote("close", rc, wrote));
        return kRebuildExitClose;
    }

    rc = publish(temp, output);
    if (rc != 0) {
        ::unlink(temp.c_str());
        emit(out, errorLine("open output", rc));
        return kRebuildExitOpenOutput;
    }

    Line line;
    std::snprintf(line.text, sizeof line.text,
                  "{\"ok\":true,\"read\":%zu,\"keyRecords\":%d,\"skippedOverflow\":%d,\"wrote\":%ld,\"complete\":%s}\n",
                  source.records.size(), int(source.keyRecords), int(source.skippedOverflow), wrote,
                  source.complete ? "true" : "false");
    emit(out, line);
    return kRebuildExitOk;
}

} // namespace quorvex::wallet
