#pragma once
// Files of ours that only this user may read (logs, window settings): made
// 0600 when created and tightened when an older run left them wider.
#include <string>

namespace quorvex::util {

// Creates the file at path with mode 0600 when it is missing and sets an
// existing one to 0600. A symbolic link at path is neither followed nor
// changed. True when a private regular file is there afterwards.
bool makeFilePrivate(const std::string& path);

} // namespace quorvex::util
