/*
 * Stands in for outside hosts over loopback HTTP: a path "/<host>/<rest>" goes first to a steered
 * override, then to a registered served file, then to that host's handler in hosts_, and answers
 * 404 otherwise, with each answer logged by record. Paths under /_sim/ go to control instead,
 * where tests add overrides and files, set the clock, read or empty the log and clear state.
 * serveEntry streams registered files with single byte ranges, If-Range, optional pacing and a
 * chunked mode without a length. lock_ guards the overrides, served files, host lookup and log,
 * while pause and the stream providers watch stopping_ so that stop ends slow transfers; bind must
 * come before serve.
 */
#include "server.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace quorvex::simweb {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kControlPrefix = "/_sim/";
// A spec with "bootstrap": true registers its file under both of these paths.
constexpr const char* kBootstrapPaths[] = {"/bootstrap.quorvex.example/QUORVEX.zip",
                                           "/mirror.quorvex.example/QUORVEX.zip"};

std::int64_t wallClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void reply(httplib::Response& res, int status, const json& doc) {
    res.status = status;
    res.set_content(doc.dump(), "application/json");
}

// Hex digests of a file (or a text) by OpenSSL's EVP interface; empty on failure.
std::string digestHex(const EVP_MD* md, const std::string& file, const std::string& body) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {};
    // With no file the body text is hashed; a file is read in 64 KiB chunks so large archives are
    // never loaded whole.
    if (file.empty()) {
        EVP_DigestUpdate(ctx.get(), body.data(), body.size());
    } else {
        std::ifstream in(file, std::ios::binary);
        if (!in) return {};
        std::vector<char> chunk(1 << 16);
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // The last read is usually short, and gcount gives the bytes it actually got.
            if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), chunk.data(), static_cast<std::size_t>(in.gcount()));
        }
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &len) != 1) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        hex.push_back(kHex[out[i] >> 4]);
        hex.push_back(kHex[out[i] & 15]);
    }
    return hex;
}

// "bytes=N-" or "bytes=N-M" of a body of size bytes: the first and last byte.
// False when there is no usable single range.
bool parseRange(const std::string& header, std::uint64_t size, std::uint64_t& first, std::uint64_t& last,
                bool& satisfiable) {
    // satisfiable turns false only when the start lies past the end; the true return then makes
    // the caller answer 416.
    satisfiable = true;
    // A range list such as "bytes=0-1,5-9" is not supported and falls back to the full body.
    if (header.rfind("bytes=", 0) != 0 || header.find(',') != std::string::npos) return false;
    const std::string spec = header.substr(6);
    const auto dash = spec.find('-');
    // A suffix range such as "bytes=-500" is rejected and falls back to the full body.
    if (dash == std::string::npos || dash == 0) return false;  // suffix ranges are not needed
    try {
        first = std::stoull(spec.substr(0, dash));
        // An open end runs to the last byte: "bytes=100-" on 1000 bytes gives 100-999. Any number
        // that stoull cannot read gives false.
        last = dash + 1 < spec.size() ? std::stoull(spec.substr(dash + 1)) : size - 1;
    } catch (...) {
        return false;
    }
    // For an empty body every range lands here and is answered 416.
    if (first >= size) {
        satisfiable = false;
        return true;
    }
    // "bytes=900-5000" on 1000 bytes is clamped to 900-999; a reversed range such as
    // "bytes=500-100" returns false and the full body is served.
    if (last >= size) last = size - 1;
    return first <= last;
}

// The raw, undecoded text after "?", as the client sent it.
std::string requestQuery(const httplib::Request& req) {
    const auto q = req.target.find('?');
    return q == std::string::npos ? std::string() : req.target.substr(q + 1);
}

}  // namespace

// A fixedNow of 0 means the wall clock; startNow_ is what a full clear restores.
Server::Server(std::int64_t fixedNow) : fixedNow_(fixedNow), startNow_(fixedNow) {
    addMarketHosts(hosts_);
    addPoolHosts(hosts_);
    // The library's default also sets SO_REUSEPORT, which would let a second
    // server share a busy port silently; a busy port must fail.
    http_.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // One handler serves all four methods, so routing is decided entirely in dispatch.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    http_.Get(".*", handler);
    http_.Post(".*", handler);
    http_.Delete(".*", handler);
    http_.Put(".*", handler);
}

Server::~Server() { stop(); }

int Server::bind(int port) {
    // Port 0 takes any free loopback port and returns its number; -1 means the bind failed.
    if (port == 0) return http_.bind_to_any_port("127.0.0.1");
    return http_.bind_to_port("127.0.0.1", port) ? port : -1;
}

// Blocks until stop is called.
void Server::serve() { http_.listen_after_bind(); }

void Server::stop() {
    // Set before the library stops, so pending pauses and stream providers end promptly.
    stopping_ = true;
    http_.stop();
}

std::int64_t Server::now() const {
    const std::int64_t fixed = fixedNow_.load();
    // A fixed time above 0 freezes the clock; 0 or below follows the wall clock.
    return fixed > 0 ? fixed : wallClock();
}

// Sleeps in steps of at most 20 ms while checking stopping_, so a 5000 ms stall ends within about
// 20 ms of stop.
void Server::pause(int ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_ && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
    }
}

// Missing headers are recorded as empty strings.
void Server::record(const httplib::Request& req, const std::string& host, const std::string& path, int status) {
    json entry = {{"method", req.method},
                  {"host", host},
                  {"path", path},
                  {"query", requestQuery(req)},
                  {"target", req.target},
                  {"range", req.get_header_value("Range")},
                  {"if_range", req.get_header_value("If-Range")},
                  {"user_agent", req.get_header_value("User-Agent")},
                  {"status", status}};
    std::lock_guard<std::mutex> guard(lock_);
    log_.push_back(std::move(entry));
}

void Server::dispatch(const httplib::Request& req, httplib::Response& res) {
    // Ranges are answered here (and deliberately ignored in one mode), so the
    // library must not apply them a second time. The request object is the
    // library's own non-const one, handed to handlers as const.
    const_cast<httplib::Request&>(req).ranges.clear();

    if (req.path.rfind(kControlPrefix, 0) == 0) {
        control(req, res);
        return;
    }

    // "/<host>/<rest>": the leading segment names the outside host.
    const std::string& full = req.path;
    // "/pool.quorvex.example/api/stats" splits into host "pool.quorvex.example" and path
    // "/api/stats"; "/foo" gives host "foo" and path "/".
    const auto slash = full.find('/', 1);
    const std::string host = full.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string path = slash == std::string::npos ? "/" : full.substr(slash);

    Override steer;
    bool steered = false;
    Served entry;
    bool haveEntry = false;
    HostHandler handler;
    {
        // Overrides and files are keyed by the full path without the query. Copies are taken under
        // the lock, and the delay, the handler and the streaming run without it, so a slow answer
        // does not block other requests.
        std::lock_guard<std::mutex> guard(lock_);
        auto o = overrides_.find(full);
        // An override with a method set applies only to that method; a mismatch does not use up
        // its count.
        if (o != overrides_.end() && (o->second.method.empty() || o->second.method == req.method)) {
            steer = o->second;
            steered = true;
            // Count -1 never expires; a count of n removes the override after its n-th match.
            if (o->second.count > 0 && --o->second.count == 0) overrides_.erase(o);
        }
        auto s = served_.find(full);
        if (s != served_.end()) {
            entry = s->second;
            haveEntry = true;
        }
        auto h = hosts_.find(host);
        if (h != hosts_.end()) handler = h->second;
    }

    // The delay applies even to an override with neither status nor body, which then falls through
    // to the file or handler, giving a stalled but otherwise normal answer.
    if (steered && steer.delayMs > 0) pause(steer.delayMs);
    if (steered && (steer.hasStatus || steer.hasBody)) {
        // A status alone gives that code with an empty body; a body alone goes out with status
        // 200.
        res.status = steer.status;
        res.set_content(steer.body, steer.contentType);
        record(req, host, path, res.status);
        return;
    }
    if (haveEntry) {
        serveEntry(entry, req, res);
        record(req, host, path, res.status);
        return;
    }

    std::optional<Answer> answer;
    if (handler) {
        HostRequest hr;
        hr.method = req.method;
        hr.host = host;
        hr.path = path;
        hr.query.insert(req.params.begin(), req.params.end());
        hr.body = req.body;
        hr.now = now();
        answer = handler(hr);
    }
    if (!answer) answer = Answer{404, json{{"error", "no route for " + full}}.dump(), "application/json"};
    res.status = answer->status;
    res.set_content(answer->body, answer->contentType);
    record(req, host, path, res.status);
}

// Ranges are honoured only in Normal mode; IgnoreRange and NoLength always send the whole body
// with 200 and no Accept-Ranges.
void Server::serveEntry(const Served& entry, const httplib::Request& req, httplib::Response& res) {
    std::uint64_t first = 0, last = entry.size ? entry.size - 1 : 0;
    bool satisfiable = true;
    // If-Range: the range holds only while the file is the one the client has part of.
    const bool sameFile = !req.has_header("If-Range") || req.get_header_value("If-Range") == entry.etag;
    const bool ranged = entry.mode == Mode::Normal && req.has_header("Range") && sameFile &&
                        parseRange(req.get_header_value("Range"), entry.size, first, last, satisfiable);
    if (ranged && !satisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(entry.size));
        return;
    }
    const std::uint64_t start = ranged ? first : 0;
    // "bytes=100-199" gives start 100, length 100 and "Content-Range: bytes 100-199/1000".
    const std::uint64_t length = ranged ? last - first + 1 : entry.size;
    res.status = ranged ? 206 : 200;
    if (entry.mode == Mode::Normal) res.set_header("Accept-Ranges", "bytes");
    if (!entry.etag.empty()) res.set_header("ETag", entry.etag);
    if (ranged) {
        res.set_header("Content-Range",
                       "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(entry.size));
    }
    if (length == 0) {
        res.set_content("", entry.contentType);
        return;
    }

    // Streams [start, start + length) in pieces, paced when a rate is set.
    auto file = entry.file.empty() ? nullptr : std::make_shared<std::ifstream>(entry.file, std::ios::binary);
    auto body = std::make_shared<std::string>(entry.body);
    const std::uint64_t rate = entry.rate;
    auto provide = [this, file, body, start, length, rate](std::size_t offset, httplib::DataSink& sink) {
        if (stopping_) return false;
        // With a rate, each piece is rate/20 bytes followed by a 50 ms pause, which comes to about
        // rate bytes per second: 16384 gives 819-byte pieces. The piece is never below 1 byte;
        // unpaced pieces are 64 KiB.
        std::uint64_t piece = std::min<std::uint64_t>(length - offset, rate ? std::max<std::uint64_t>(1, rate / 20) : 65536);
        std::string chunk;
        if (file) {
            chunk.resize(piece);
            // The library passes an absolute offset, so each call clears the stream state and
            // seeks again.
            file->clear();
            file->seekg(static_cast<std::streamoff>(start + offset));
            file->read(chunk.data(), static_cast<std::streamsize>(piece));
            // Nothing read, for example because the file shrank, ends the transfer.
            if (file->gcount() <= 0) return false;
            chunk.resize(static_cast<std::size_t>(file->gcount()));
        } else {
            chunk = body->substr(start + offset, piece);
        }
        // A failed write means the client has gone, so the transfer stops.
        if (!sink.write(chunk.data(), chunk.size())) return false;
        if (rate) pause(50);
        return true;
    };

    if (entry.mode == Mode::NoLength) {
        // Chunked transfer sends no Content-Length; the stream finishes once the offset reaches
        // the length.
        res.set_chunked_content_provider(entry.contentType, [provide, length](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= length) {
                sink.done();
                return true;
            }
            return provide(offset, sink);
        });
    } else {
        res.set_content_provider(length, entry.contentType,
                                 [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     return provide(offset, sink);
                                 });
    }
}

// For a file only its size and digests are taken now; its bytes are read again on every request. A
// body defaults to text/plain and a file to application/zip.
json Server::addFile(const json& spec) {
    Served entry;
    entry.file = spec.value("file", "");
    if (entry.file.empty()) {
        entry.body = spec.value("body", "");
        entry.size = entry.body.size();
        entry.contentType = spec.value("content_type", "text/plain");
    } else {
        std::error_code ec;
        entry.size = fs::file_size(entry.file, ec);
        if (ec) throw std::runtime_error("cannot read " + entry.file + ": " + ec.message());
        entry.contentType = spec.value("content_type", "application/zip");
    }
    const std::string mode = spec.value("mode", "normal");
    if (mode == "normal") entry.mode = Mode::Normal;
    else if (mode == "ignore_range") entry.mode = Mode::IgnoreRange;
    else if (mode == "no_length") entry.mode = Mode::NoLength;
    else throw std::runtime_error("unknown mode " + mode);
    entry.rate = spec.value("rate", 0ull);

    const std::string sha256 = digestHex(EVP_sha256(), entry.file, entry.body);
    const std::string md5 = digestHex(EVP_md5(), entry.file, entry.body);
    // The ETag is the first 16 hex characters of the SHA-256 in quotes, which is what If-Range is
    // compared with.
    entry.etag = "\"" + sha256.substr(0, 16) + "\"";
    std::vector<std::string> paths;
    if (spec.value("bootstrap", false)) paths.assign(std::begin(kBootstrapPaths), std::end(kBootstrapPaths));
    if (spec.contains("path")) paths.push_back(spec["path"].get<std::string>());
    // bootstrap adds the two fixed paths and path adds one more; a spec with neither is rejected.
    if (paths.empty()) throw std::runtime_error("no path given");

    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& path : paths) {
        served_[path] = entry;
        // Old checksum siblings are always removed and recreated only when "checksums" is not
        // false.
        served_.erase(path + ".sha256");
        served_.erase(path + ".md5");
        if (!spec.value("checksums", true)) continue;
        // For ".../QUORVEX.zip" the sibling ".../QUORVEX.zip.sha256" holds "<sha256>  QUORVEX.zip"
        // and a newline, in sha256sum format.
        const std::string name = path.substr(path.rfind('/') + 1);
        Served sum;
        sum.contentType = "text/plain";
        sum.body = sha256 + "  " + name + "\n";
        sum.size = sum.body.size();
        served_[path + ".sha256"] = sum;
        sum.body = md5 + "  " + name + "\n";
        sum.size = sum.body.size();
        served_[path + ".md5"] = sum;
    }
    return {{"paths", paths}, {"size", entry.size}, {"sha256", sha256}, {"md5", md5}};
}

void Server::control(const httplib::Request& req, httplib::Response& res) {
    const std::string what = req.path.substr(std::string(kControlPrefix).size());
    json spec = json::object();
    if (!req.body.empty()) {
        // Parsing without exceptions yields a discarded value for bad JSON, which is not an object
        // and so gets 400.
        spec = json::parse(req.body, nullptr, false);
        if (!spec.is_object()) return reply(res, 400, {{"error", "the body must be a JSON object"}});
    }
    try {
        // health and requests answer any method; DELETE on requests empties the log and returns
        // the empty array.
        if (what == "health") return reply(res, 200, {{"ok", true}});
        if (what == "requests") {
            std::lock_guard<std::mutex> guard(lock_);
            if (req.method == "DELETE") log_ = json::array();
            return reply(res, 200, log_);
        }
        // Every other control needs POST, so an unknown control under any other method gets 405
        // rather than 404.
        if (req.method != "POST") return reply(res, 405, {{"error", "use POST"}});
        if (what == "route") {
            Override o;
            const std::string path = spec.at("path").get<std::string>();
            o.hasStatus = spec.contains("status");
            o.hasBody = spec.contains("body");
            o.status = spec.value("status", 200);
            o.body = spec.value("body", "");
            o.contentType = spec.value("content_type", "application/json");
            o.delayMs = spec.value("delay_ms", 0);
            // Count defaults to -1, never expiring; a new override replaces the previous one for
            // the same path whatever its method.
            o.count = spec.value("count", -1);
            o.method = spec.value("method", "");
            if (o.count == 0) return reply(res, 400, {{"error", "count must be -1 or above 0"}});
            std::lock_guard<std::mutex> guard(lock_);
            overrides_[path] = o;
            return reply(res, 200, {{"path", path}});
        }
        if (what == "file") return reply(res, 200, addFile(spec));
        if (what == "now") {
            // Setting 0 goes back to the wall clock.
            fixedNow_ = spec.value("now", std::int64_t{0});
            return reply(res, 200, {{"now", now()}});
        }
        if (what == "clear") {
            std::lock_guard<std::mutex> guard(lock_);
            // Clearing one path removes its override, its file and the file's checksum siblings.
            if (spec.contains("path")) {
                const std::string path = spec["path"].get<std::string>();
                overrides_.erase(path);
                served_.erase(path);
                served_.erase(path + ".sha256");
                served_.erase(path + ".md5");
            } else {
                // A full clear also empties the log and restores the starting clock; the hosts
                // stay registered.
                overrides_.clear();
                served_.clear();
                log_ = json::array();
                fixedNow_ = startNow_;
            }
            return reply(res, 200, {{"cleared", true}});
        }
    } catch (const std::exception& e) {
        // Missing or wrongly typed fields and addFile failures all come back as 400 with the
        // message.
        return reply(res, 400, {{"error", e.what()}});
    }
    reply(res, 404, {{"error", "unknown control " + what}});
}

}  // namespace quorvex::simweb
