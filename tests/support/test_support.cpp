/*
 * Implements the helpers declared in test_support.h: a scratch folder made by mkdtemp and removed
 * on destruction, guards that record an environment variable, change it and put it back or unset
 * it on destruction, whole-file reading and writing, and the program and source folders taken from
 * the environment with the working folder as fallback.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace quorvex::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X's with a unique suffix and creates the folder; an empty TMPDIR
    // counts as unset.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/corvalune-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Gives the owner full rights on the top folder first, so a test that took them away does not
    // block remove_all; errors go to ec because a throw from a destructor would end the program.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

static void saveEnv(const char* name, std::string& old, bool& had) {
    const char* v = std::getenv(name);
    // had tells an unset variable from an empty one, so restoreEnv can unset it instead of leaving
    // it set to empty.
    had = v != nullptr;
    if (had) old = v;
}

static void restoreEnv(const char* name, const std::string& old, bool had) {
    if (had) setenv(name, old.c_str(), 1);
    else unsetenv(name);
}

ScopedHome::ScopedHome(const fs::path& home) {
    saveEnv("HOME", oldHome_, hadHome_);
    saveEnv("XDG_CONFIG_HOME", oldXdg_, hadXdg_);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
}

ScopedHome::~ScopedHome() {
    restoreEnv("HOME", oldHome_, hadHome_);
    restoreEnv("XDG_CONFIG_HOME", oldXdg_, hadXdg_);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    saveEnv(name, old_, had_);
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

ScopedEnv::~ScopedEnv() { restoreEnv(name_.c_str(), old_, had_); }

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened yields an empty string.
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& content) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

fs::path binDir() {
    const char* v = std::getenv("QUORVEX_TEST_BIN_DIR");
    return v ? fs::path(v) : fs::current_path();
}

fs::path sourceDir() {
    const char* v = std::getenv("QUORVEX_SOURCE_DIR");
    return v ? fs::path(v) : fs::current_path();
}

} // namespace quorvex::test
