#pragma once
// The ban list the wallet applies to its node after every connection: the
// text shipped with the program and the rules that read entries out of it.
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::services {

// The shipped list: comments only, so it bans nothing until someone edits it.
inline constexpr std::string_view kDefaultBanList =
    "# Default Ban List \xE2\x80\x94 Quorvex Wallet\n"
    "# IPs listed here are banned automatically when the wallet connects.\n"
    "# One IP or subnet per line. Comments start with #. Blank lines are ignored.\n"
    "#\n"
    "# Examples:\n"
    "#   192.168.1.100\n"
    "#   10.0.0.0/8\n"
    "#   203.0.113.42\n"
    "#\n"
    "# Rebuild the wallet after editing this file.\n";

// How long a default-list ban lasts: 3650 days.
inline constexpr int kDefaultBanSeconds = 315360000;

// One entry per line that is left after dropping one trailing CR and trimming
// blanks and tabs, unless it is empty or starts with "#". A "#" later in a
// line stays part of its entry; order and duplicates are kept.
std::vector<std::string> parseBanList(std::string_view text);

}  // namespace quorvex::services
