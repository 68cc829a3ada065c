#pragma once
// Helpers shared by the small JSON stores (address book, wallet index).
#include <string>

namespace quorvex::util {

// Renames an unreadable store file to "<path>.corrupt-<unix seconds>" (a
// free "-N" suffix is added when that name is taken) so that a later save
// cannot replace it. True when nothing is left at path afterwards; keptAs
// receives the new name when a file was moved.
bool setAsideUnreadable(const std::string& path, std::string* keptAs, std::string* error);

// True when something (of any kind) exists at path, without following a link.
bool pathExists(const std::string& path);

} // namespace quorvex::util
