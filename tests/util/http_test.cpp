// HTTP helpers against a local server on an ephemeral loopback port: status
// handling, redirects, size caps, progress, cancel and stalled transfers.
#include "util/http.h"
#include "util/logger.h"

#include "test_support.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace quorvex::util;
namespace fs = std::filesystem;
namespace qt = quorvex::test;

namespace {

constexpr std::size_t k16MiB = 16u * 1024 * 1024;

// The first request for a larger size fills one static buffer with k16MiB + 1 bytes, which is the
// largest size the tests ask for. Each call then copies the first size bytes into a second static
// string and returns it by reference.
const std::string& bigBody(std::size_t size) {
    static std::string body;
    if (body.size() < size) body.assign(k16MiB + 1, 'q');
    static std::string view;
    view.assign(body, 0, size);
    return view;
}

// Serves a body in pieces without announcing its length.
void streamBody(httplib::Response& res, std::size_t size) {
    // With no length announced, the client learns the size only while reading, so any cap must
    // hold on the stream itself. Each call writes up to 64 KiB from offset, the last piece is
    // shortened to what remains, and an offset at or past size ends the body.
    res.set_chunked_content_provider("application/octet-stream", [size](size_t offset, httplib::DataSink& sink) {
        static const std::string piece(64 * 1024, 's');
        if (offset >= size) {
            sink.done();
            return true;
        }
        std::size_t n = std::min(piece.size(), size - offset);
        return sink.write(piece.data(), n);
    });
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Log lines are kept for the logged() checks; logLock_ guards log_ because the checks read
        // it while other code may append.
        Logger::instance().setSink([this](const std::string& m) {
            std::lock_guard<std::mutex> g(logLock_);
            log_.push_back(m);
        });
        server_.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.set_content("hello", "text/plain");
        });
        server_.Get("/404", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html><body>Not here</body></html>", "text/html");
        });
        // /r1 uses the default redirect status and /r2 uses 301, so the chain is two redirects of
        // different kinds ending at /ok.
        server_.Get("/r1", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/r2"); });
        server_.Get("/r2", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok", 301); });
        // Each hop points to the next number, so the chain never ends on its own and only a
        // redirect cap can stop it.
        server_.Get(R"(/loop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect("/loop/" + std::to_string(std::stoi(req.matches[1]) + 1));
        });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            // A redirect away from the web schemes, used to check that the client refuses to
            // follow it.
            res.set_redirect("file:///etc/hostname");
        });
        server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(bigBody(std::stoul(req.matches[1])), "application/octet-stream");
        });
        server_.Get(R"(/streamed/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            streamBody(res, std::stoul(req.matches[1]));
        });
        server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                // The first call delivers ten bytes, so the transfer has begun. A later call waits
                // on stallCv_ and then returns false, which ends the stream.
                if (offset == 0) return sink.write("0123456789", 10);
                // Sends nothing more until the test ends.
                std::unique_lock<std::mutex> lock(stallLock_);
                stallCv_.wait(lock, [this] { return released_; });
                return false;
            });
        });
        // Binding to loopback lets the library choose a free port, and the call returns that port.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only reaches a server that has begun listening.
        while (!server_.is_running()) std::this_thread::yield();
    }

    void TearDown() override {
        {
            std::lock_guard<std::mutex> lock(stallLock_);
            // released_ is set before stop() so that a provider blocked in /stall can return and
            // the server thread can be joined.
            released_ = true;
        }
        stallCv_.notify_all();
        server_.stop();
        if (thread_.joinable()) thread_.join();
        // Both settings are process-wide, and the sink captures this fixture, which is destroyed
        // after the test; so the default timeouts and an empty sink are restored.
        setHttpTimeoutsForTesting(HttpTimeouts{});
        Logger::instance().setSink({});
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Matches a whole log line, including its trailing newline.
    bool logged(const std::string& line) {
        std::lock_guard<std::mutex> g(logLock_);
        for (const auto& l : log_)
            if (l == line) return true;
        return false;
    }
    bool loggedContaining(const std::string& part) {
        std::lock_guard<std::mutex> g(logLock_);
        for (const auto& l : log_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> hits_{0};
    std::mutex stallLock_;
    std::condition_variable stallCv_;
    bool released_ = false;
    std::mutex logLock_;
    std::vector<std::string> log_;
    qt::TempDir dir_;
};

// A progress callback that never cancels.
const auto kContinue = [](double, double) { return true; };

} // namespace

TEST_F(HttpTest, GetReturnsTheBody) {
    EXPECT_EQ(httpGet(url("/ok"), "[t]"), "hello");
    // A single hit shows the body came from one request.
    EXPECT_EQ(hits_, 1);
}

TEST_F(HttpTest, ErrorStatusGivesNothingAndLogsIt) {
    EXPECT_EQ(httpGet(url("/404"), "[market-chart]"), "");
    // A 404 is a completed transfer, so the logged reason reads "No error", followed by the
    // status; the body is withheld.
    EXPECT_TRUE(logged("[market-chart] GET " + url("/404") + " failed: No error (HTTP 404)\n"));

    const std::string path = (dir_ / "page.html").string();
    EXPECT_FALSE(httpDownloadToFile(url("/404"), path, "[daemon-updater]", 1 << 20, kContinue));
    // A failed download leaves no file behind.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(logged("[daemon-updater] download " + url("/404") + " failed: No error (HTTP 404)\n"));
}

TEST_F(HttpTest, RedirectChainIsFollowed) {
    EXPECT_EQ(httpGet(url("/r1"), "[t]"), "hello");
    const std::string path = (dir_ / "r.bin").string();
    EXPECT_TRUE(httpDownloadToFile(url("/r1"), path, "[t]", 1 << 20, kContinue));
    EXPECT_EQ(qt::readFile(path), "hello");
}

TEST_F(HttpTest, RedirectsAreCappedAndStayOnWebSchemes) {
    EXPECT_EQ(httpGet(url("/loop/0"), "[t]"), "");
    EXPECT_TRUE(loggedContaining("Number of redirects hit maximum amount"));
    EXPECT_EQ(httpGet(url("/to-file"), "[t]"), "");
    // A redirect to a file URL is refused, with the 302 status in the log, and a file URL given
    // directly yields nothing.
    EXPECT_TRUE(loggedContaining("failed: Unsupported protocol (HTTP 302)"));
    EXPECT_EQ(httpGet("file:///etc/hostname", "[t]"), "");
    const std::string path = (dir_ / "loop.bin").string();
    EXPECT_FALSE(httpDownloadToFile(url("/loop/0"), path, "[t]", 1 << 20, kContinue));
    EXPECT_FALSE(fs::exists(path));
}

TEST(HttpRedirects, HttpsNeverStepsDown) {
    // A request that starts on https may be redirected only to https, whatever the scheme's letter
    // case; one that starts on http may go to either.
    EXPECT_STREQ(httpRedirectProtocols("https://prices.quorvex.example/x"), "https");
    EXPECT_STREQ(httpRedirectProtocols("HTTPS://prices.quorvex.example/x"), "https");
    EXPECT_STREQ(httpRedirectProtocols("http://prices.quorvex.example/x"), "http,https");
}

TEST_F(HttpTest, GetBodyCapIsSixteenMiB) {
    struct Case {
        std::string path;
        bool ok;
    };
    // The 16 MiB cap is inclusive. It holds both for a body whose size is announced (/sized) and
    // for one streamed in chunks (/streamed).
    const std::vector<Case> cases = {
        {"/sized/" + std::to_string(k16MiB), true},
        {"/sized/" + std::to_string(k16MiB + 1), false},
        {"/streamed/" + std::to_string(k16MiB), true},
        {"/streamed/" + std::to_string(k16MiB + 1), false},
    };
    for (const auto& c : cases) {
        std::string body = httpGet(url(c.path), "[t]");
        EXPECT_EQ(body.size(), c.ok ? k16MiB : 0u) << c.path;
    }
}

TEST_F(HttpTest, DownloadWritesTheWholeFileAndReportsProgress) {
    const std::string path = (dir_ / "archive.bin").string();
    double lastDone = 0, lastTotal = 0;
    int calls = 0;
    ASSERT_TRUE(httpDownloadToFile(url("/sized/300000"), path, "[t]", 1 << 20, [&](double done, double total) {
        ++calls;
        lastDone = done;
        lastTotal = total;
        return true;
    }));
    EXPECT_EQ(fs::file_size(path), 300000u);
    EXPECT_GT(calls, 0);
    // The last progress call reports both done and total as 300000, the full body, which fits
    // under the 1 MiB cap.
    EXPECT_EQ(lastDone, 300000.0);
    EXPECT_EQ(lastTotal, 300000.0);
}

TEST_F(HttpTest, DownloadCapAnnouncedOrStreamed) {
    struct Case {
        std::string path;
        std::int64_t maxBytes;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"/sized/4096", 4096, true},
        {"/sized/4097", 4096, false},
        {"/streamed/4096", 4096, true},
        {"/streamed/200000", 4096, false},
    };
    for (const auto& c : cases) {
        const std::string path = (dir_ / "capped.bin").string();
        double maxSeen = 0;
        bool ok = httpDownloadToFile(url(c.path), path, "[t]", c.maxBytes, [&](double done, double) {
            maxSeen = std::max(maxSeen, done);
            return true;
        });
        EXPECT_EQ(ok, c.ok) << c.path;
        EXPECT_EQ(fs::exists(path), c.ok) << c.path;
        // An announced oversize ends the transfer before any of the body.
        if (c.path == "/sized/4097") {
            EXPECT_EQ(maxSeen, 0.0);
        }
        // Every case writes to the same path, so the file is removed before the next case.
        fs::remove(path);
    }
}

TEST_F(HttpTest, ProgressCanCancelAtAnyPoint) {
    struct Case {
        const char* name;
        double stopAfter;  // bytes
    };
    // With stopAfter -1 the callback returns false on its first call; with 100000 it does so once
    // more than 100000 bytes have arrived. The 64 MiB cap is far above the 4000000-byte body, so
    // only the callback ends the transfer.
    for (const auto& c : {Case{"at once", -1}, Case{"midway", 100000}}) {
        const std::string path = (dir_ / "cancelled.bin").string();
        bool ok = httpDownloadToFile(url("/streamed/4000000"), path, "[xmrig-updater]", 64 << 20,
                                     [&](double done, double) { return done <= c.stopAfter; });
        EXPECT_FALSE(ok) << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
        EXPECT_TRUE(loggedContaining("Operation was aborted by an application callback")) << c.name;
    }
}

TEST_F(HttpTest, FolderThatDoesNotExistFailsWithoutARequest) {
    EXPECT_FALSE(httpDownloadToFile(url("/ok"), (dir_ / "missing" / "x.bin").string(), "[t]", 1024, kContinue));
    // No request reaches the server, so the destination folder is checked before the transfer
    // starts.
    EXPECT_EQ(hits_, 0);
}

TEST_F(HttpTest, StalledTransfersGiveUp) {
    HttpTimeouts quick;
    // Limits of 1 for the GET total and for the download low-speed window make the /stall route
    // fail quickly; TearDown restores the defaults.
    quick.getTotal = 1;
    quick.downloadLowSpeedSeconds = 1;
    setHttpTimeoutsForTesting(quick);

    EXPECT_EQ(httpGet(url("/stall"), "[t]"), "");
    const std::string path = (dir_ / "stalled.bin").string();
    EXPECT_FALSE(httpDownloadToFile(url("/stall"), path, "[t]", 1 << 20, kContinue));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(loggedContaining("Timeout was reached"));
}

TEST_F(HttpTest, ConnectionRefused) {
    // A port that was free a moment ago and has no listener now.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in addr lets bind choose the port, and getsockname writes the chosen port back into
    // addr.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(fd);
    const std::string where = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
    EXPECT_EQ(httpGet(where, "[t]"), "");
    // With no connection there is no response, so the logged status is 0.
    EXPECT_TRUE(loggedContaining("(HTTP 0)"));
}
