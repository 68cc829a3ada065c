#pragma once
// Helpers shared by the small JSON stores (settings, address book, wallet
// index).
#include <nlohmann/json_fwd.hpp>

#include <string>

namespace quorvex::util {

// Renames an unreadable store file to "<path>.corrupt-<unix seconds>" (a
// free "-N" suffix is added when that name is taken) so that a later save
// cannot replace it. True when nothing is left at path afterwards; keptAs
// receives the new name when a file was moved.
bool setAsideUnreadable(const std::string& path, std::string* keptAs, std::string* error);

// Keeps bytes of a file that could only partly be used under a new
// "<path>.corrupt-<unix seconds>" (a free "-N" suffix when taken), never over
// an existing file; the file at path itself stays. keptAs gets the new name.
bool keepCopy(const std::string& path, const std::string& bytes, std::string* keptAs, std::string* error);

// The file a save of path writes: path itself, or, when path is a symbolic
// link (a user's settings kept elsewhere), the file it points to, links
// followed to the end. A save replaces that file, so the link stays a link.
std::string linkTarget(const std::string& path);

// A damaged database file set aside the same way, its "-wal" and "-shm"
// files moved along under the same new name (a stale journal beside a fresh
// file would be read into it). The three SQLite stores (history, explorer,
// chat) all keep their damaged files so.
bool setAsideDatabase(const std::string& path, std::string* keptAs, std::string* error);

// True when something (of any kind) exists at path, without following a link.
bool pathExists(const std::string& path);

// Reads the first JSON value of a store file into root. False when there is
// no file at all (an empty store); throws when a file is there but cannot be
// opened or parsed, so a load never mistakes it for an empty one. Bytes that
// are not UTF-8 (another editor's Latin-1) are read as U+FFFD, so one such
// byte costs that character, not the file; repairedBytes says so.
// bytes, when given, receives the file as it was read.
bool readStoreFile(const std::string& path, nlohmann::json& root, bool* repairedBytes = nullptr,
                   std::string* bytes = nullptr);

// Writes a store's text atomically: the whole text goes to a temporary file
// beside it first, so a write that fails (a full disk) leaves the file as it
// was. A file that the last load could not read is kept under
// "<path>.corrupt-<unix seconds>" only once its replacement is written, so
// path is never left without a store. `name` is the store's name in the log
// ("address book"); false (after logging) on failure, error getting why.
bool writeStoreFile(const std::string& path, const std::string& text, std::string& unreadableFile, const char* name,
                    std::string* error = nullptr);

// Tests: every set-aside rename fails with this errno (0: off), as a file
// that cannot be moved would (an immutable file, a read-only folder).
void failSetAsideForTesting(int errnoValue);

} // namespace quorvex::util
