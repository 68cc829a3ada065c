/*
 * Collects settings from three places: the command line, the config file and QUORVEX_SIM_*
 * environment variables. Each option name maps to every value given for it, kept in order. Plain
 * lookups prefer the command line over the config file and return the last value given. Steering
 * lookups map a NAME to the option "simname" and fall back to the environment. parseCommandLine
 * and loadConfig must run before any lookup, since the lookups only read the stored maps.
 */
#include "node/options.h"

#include "common/util.h"

#include <cstdlib>

namespace quorvex::simnode {

void Options::parseCommandLine(int argc, char** argv) {
    // argv_ keeps every word including the program name; the options loop starts at 1.
    for (int i = 0; i < argc; ++i) argv_.emplace_back(argv[i]);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-') {
            unexpected_.push_back(arg);
            continue;
        }
        // Example: "--rpcport=5" skips two dashes, so name is "rpcport" and value is "5"; a bare
        // "-daemon" gets the value "1".
        const size_t skip = arg.size() > 1 && arg[1] == '-' ? 2 : 1;
        const size_t eq = arg.find('=');
        std::string name = eq == std::string::npos ? arg.substr(skip) : arg.substr(skip, eq - skip);
        std::string value = eq == std::string::npos ? std::string("1") : arg.substr(eq + 1);
        // "-nofoo" means "-foo=0".
        if (eq == std::string::npos && name.size() > 2 && name.compare(0, 2, "no") == 0 && name != "notarizations") {
            args_[std::string(name.begin() + 2, name.end())].push_back("0");
            continue;
        }
        args_[name].push_back(value);
    }
}

void Options::loadConfig(const std::string& path) {
    for (auto& [key, value] : readConfLines(path)) {
        // Leading blanks and trailing blanks or carriage returns are dropped, so a CRLF file gives
        // the same values as an LF one.
        size_t b = value.find_first_not_of(" \t");
        value = b == std::string::npos ? "" : value.substr(b);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        conf_[key].push_back(value);
    }
}

bool Options::has(const std::string& name) const { return args_.count(name) || conf_.count(name); }

std::string Options::get(const std::string& name, const std::string& def) const {
    // The last value wins, and the command line beats the config file; an empty list falls through
    // to the default.
    if (auto it = args_.find(name); it != args_.end() && !it->second.empty()) return it->second.back();
    if (auto it = conf_.find(name); it != conf_.end() && !it->second.empty()) return it->second.back();
    return def;
}

std::vector<std::string> Options::getAll(const std::string& name) const {
    std::vector<std::string> out;
    // The config values come first, then the command-line ones, so callers see every value in that
    // order.
    if (auto it = conf_.find(name); it != conf_.end()) out = it->second;
    if (auto it = args_.find(name); it != args_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    return out;
}

int64_t Options::getInt(const std::string& name, int64_t def) const {
    if (!has(name)) return def;
    try {
        // A value that stoll cannot read, such as "abc", gives the default; stoll reads a leading
        // number, so "12abc" gives 12.
        return std::stoll(get(name));
    } catch (...) {
        return def;
    }
}

bool Options::parseBool(const std::string& v) {
    std::string l = toLower(trim(v));
    return l == "1" || l == "true" || l == "yes" || l == "on";
}

bool Options::getBool(const std::string& name, bool def) const { return has(name) ? parseBool(get(name)) : def; }

// Example: "OP_MS" becomes "simopms".
std::string Options::simOptionName(const std::string& name) {
    std::string out = "sim";
    for (char c : name)
        if (c != '_') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

bool Options::hasSim(const std::string& name) const {
    return has(simOptionName(name)) || std::getenv(("QUORVEX_SIM_" + name).c_str()) != nullptr;
}

std::string Options::getSim(const std::string& name, const std::string& def) const {
    std::string opt = simOptionName(name);
    if (has(opt)) return get(opt);
    if (const char* v = std::getenv(("QUORVEX_SIM_" + name).c_str())) return v;
    return def;
}

int64_t Options::getSimInt(const std::string& name, int64_t def) const {
    std::string v = getSim(name);
    // An unset setting and a setting set to an empty string both give the default.
    if (v.empty()) return def;
    try {
        return std::stoll(v);
    } catch (...) {
        return def;
    }
}

bool Options::getSimBool(const std::string& name, bool def) const {
    return hasSim(name) ? parseBool(getSim(name)) : def;
}

} // namespace quorvex::simnode
