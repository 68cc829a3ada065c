#pragma once
// Command line, QUORVEX.conf and the simulator's steering variables.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvex::simnode {

class Options {
public:
    // Reads argv: "-name", "-name=value", "--name=value", "-noname" (= 0).
    void parseCommandLine(int argc, char** argv);
    // Reads the config file with the wallet's line grammar. A missing file is fine.
    void loadConfig(const std::string& path);

    bool has(const std::string& name) const;
    std::string get(const std::string& name, const std::string& def = "") const;
    std::vector<std::string> getAll(const std::string& name) const;
    int64_t getInt(const std::string& name, int64_t def) const;
    bool getBool(const std::string& name, bool def) const;

    // A steering setting NAME (upper case, underscores): the environment variable
    // QUORVEX_SIM_NAME, overridden by the option -simname (lower case, no
    // underscores) from the config file or, above that, the command line.
    bool hasSim(const std::string& name) const;
    std::string getSim(const std::string& name, const std::string& def = "") const;
    int64_t getSimInt(const std::string& name, int64_t def) const;
    bool getSimBool(const std::string& name, bool def) const;

    const std::vector<std::string>& argv() const { return argv_; }
    const std::vector<std::string>& unexpected() const { return unexpected_; }

    static bool parseBool(const std::string& v);

private:
    static std::string simOptionName(const std::string& name);
    std::vector<std::string> argv_;
    std::vector<std::string> unexpected_;
    std::map<std::string, std::vector<std::string>> args_;
    std::map<std::string, std::vector<std::string>> conf_;
};

} // namespace quorvex::simnode
