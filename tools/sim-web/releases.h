#pragma once
// The release server of the node ("quorvex") and the miner ("qrv-xmrig"): a
// fixed catalogue per repository in the Gitea release format, archives built
// here and served by this server, checksums in the release notes and ".sig"
// files signed with an Ed25519 key pair made when the server starts. Tests
// steer faults through /_sim/release and read the public key from
// /_sim/release/key.
#include "routes.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::simweb {

class ReleaseService {
public:
    struct Repo;

    ReleaseService();
    ~ReleaseService();
    ReleaseService(const ReleaseService&) = delete;
    ReleaseService& operator=(const ReleaseService&) = delete;

    // Standard Base64 of the 32-byte public key.
    std::string publicKey() const { return publicKey_; }
    // Where the node's programs are read from (default: this program's folder)
    // and the miner program to pack (default: a small stand-in script).
    void setNodeDir(const std::string& dir);
    void setMinerFile(const std::string& file);

    // POST /_sim/release: {"repo", "fault", "rate", "node_dir", "miner_file"}.
    nlohmann::json steer(const nlohmann::json& spec);
    // Every fault off (the server's clear).
    void reset();

    std::optional<Answer> handle(const HostRequest& req);

private:
    struct Archive {
        std::string bytes;
        std::string sha256;
    };
    // What a repository is steered to do wrong, and how fast its downloads run.
    struct Steering {
        std::string fault;  // empty: none
        std::uint64_t rate = 0;
    };

    std::string releasesJson(const Repo& repo, const std::string& base, bool latestOnly, int& status);
    nlohmann::ordered_json releaseObject(const Repo& repo, std::size_t index, const std::string& base);
    std::optional<Answer> download(const Repo& repo, const std::string& tag, const std::string& asset);
    // The archive of one release for one platform tag, built once per variant.
    const Archive& archive(const Repo& repo, std::size_t index, const std::string& platform);
    std::string programBytes(const Repo& repo, std::size_t index, const std::string& file);
    std::string sign(const std::string& message) const;
    Steering steering(const Repo& repo) const;

    struct KeyHolder;
    std::unique_ptr<KeyHolder> key_;
    std::string publicKey_;

    std::mutex lock_;  // everything below
    std::string nodeDir_;
    std::string minerFile_;
    std::map<std::string, Steering> steering_;  // by repository
    std::map<std::string, Archive> archives_;   // by repository, tag, platform and variant
};

}  // namespace quorvex::simweb
