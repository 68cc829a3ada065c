// Helper for the wallet rebuild benchmark:
//   wallet_bench make <file> <records>          a wallet with a "main" database
//   wallet_bench corrupt <file> <percent> <seed> overwrite pages with garbage
//   wallet_bench verify <file>                  classify every record of a rebuilt file
//   wallet_bench intact <clean> <damaged>       records whose leaf page the damage missed
//   wallet_bench walk <file> [runs]              page reader alone: load and walk, best of runs
//   wallet_bench summary <file> [runs]           the wallet program's file summary, best of runs
//   wallet_bench probe <file> [runs]             the wallet program's byte-pattern probe, best of runs
//
// Keys carry their record number, values are derived from it, so verify can
// tell an intact record from a key paired with the wrong value or from junk.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <db.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bdbpage/page_reader.h"
#include "wallet/wallet_file_probe.h"
#include "wallet/wallet_file_summary.h"

namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A bijection on 64-bit numbers, so record numbers scatter over the key space.
constexpr std::uint64_t kOdd = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kOddInverse = 0xf1de83e19937733dULL; // kOdd * kOddInverse == 1 mod 2^64
std::uint64_t scramble(std::uint64_t i) { return (i * kOdd) ^ 0x5bd1e9955bd1e995ULL; }
std::uint64_t unscramble(std::uint64_t s) { return (s ^ 0x5bd1e9955bd1e995ULL) * kOddInverse; }

const char* const kTypes[] = {"ckey", "keymeta", "tx", "sapzkey", "name", "pool"};
constexpr int kTypeCount = 6;

void putBe64(std::string& s, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) s.push_back(char(v >> (8 * i)));
}

std::string keyFor(std::uint64_t i) {
    const char* type = kTypes[i % kTypeCount];
    std::string k(1, char(std::strlen(type)));
    k += type;
    putBe64(k, scramble(i));
    for (int j = 0; j < 3; ++j) putBe64(k, mix(i * 4 + j));
    return k;
}

std::string valueFor(std::uint64_t i) {
    std::size_t len = 120 + mix(i ^ 0xabcdef) % 200; // 120..319 bytes
    std::string v;
    v.reserve(len + 8);
    std::uint64_t x = i;
    while (v.size() < len) putBe64(v, x = mix(x));
    v.resize(len);
    return v;
}

// Returns the record number a key claims, or -1 when it is not one of ours.
long long recordOf(const char* data, std::size_t size) {
    if (size < 2) return -1;
    std::size_t n = std::uint8_t(data[0]);
    if (size != 1 + n + 32) return -1;
    std::uint64_t s = 0;
    for (int j = 0; j < 8; ++j) s = s << 8 | std::uint8_t(data[1 + n + j]);
    std::uint64_t i = unscramble(s);
    if (i > (1ULL << 40)) return -1;
    std::string expect = keyFor(i);
    if (expect.size() != size || std::memcmp(expect.data(), data, size) != 0) return -1;
    return (long long)i;
}

int make(const char* path, std::uint64_t count) {
    DB* db = nullptr;
    if (db_create(&db, nullptr, 0) != 0) return 1;
    db->set_cachesize(db, 0, 512u << 20, 1);
    int rc = db->open(db, nullptr, path, "main", DB_BTREE, DB_CREATE | DB_EXCL, 0600);
    if (rc != 0) {
        std::fprintf(stderr, "open %s: %s\n", path, db_strerror(rc));
        return 1;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string k = keyFor(i), v = valueFor(i);
        DBT key, data;
        std::memset(&key, 0, sizeof key);
        std::memset(&data, 0, sizeof data);
        key.data = k.data();
        key.size = u_int32_t(k.size());
        data.data = v.data();
        data.size = u_int32_t(v.size());
        if ((rc = db->put(db, nullptr, &key, &data, 0)) != 0) {
            std::fprintf(stderr, "put: %s\n", db_strerror(rc));
            return 1;
        }
    }
    rc = db->close(db, 0);
    if (rc != 0) {
        std::fprintf(stderr, "close: %s\n", db_strerror(rc));
        return 1;
    }
    std::printf("records %llu\n", (unsigned long long)count);
    return 0;
}

int corrupt(const char* path, double percent, std::uint64_t seed) {
    int fd = ::open(path, O_RDWR);
    if (fd < 0) return 1;
    struct stat st {};
    ::fstat(fd, &st);
    unsigned char meta[512];
    if (::pread(fd, meta, sizeof meta, 0) != ssize_t(sizeof meta)) return 1;
    std::uint32_t pageSize = meta[20] | meta[21] << 8 | meta[22] << 16 | std::uint32_t(meta[23]) << 24;
    std::uint64_t pages = std::uint64_t(st.st_size) / pageSize;
    std::uint64_t hit = 0;
    std::vector<unsigned char> garbage(pageSize);
    std::uint64_t x = seed;
    for (std::uint64_t p = 1; p < pages; ++p) {
        x = mix(x);
        if (double(x % 1000000) >= percent * 10000.0) continue;
        for (std::size_t j = 0; j < pageSize; j += 8) {
            x = mix(x);
            std::memcpy(&garbage[j], &x, 8);
        }
        if (::pwrite(fd, garbage.data(), pageSize, off_t(p * pageSize)) != ssize_t(pageSize)) return 1;
        ++hit;
    }
    ::close(fd);
    std::printf("pages %llu overwritten %llu\n", (unsigned long long)pages, (unsigned long long)hit);
    return 0;
}

// Counts the pairs of one database; false when it does not open.
bool verifyDatabase(const char* path, const char* name, std::vector<bool>& seen, std::uint64_t counts[4]) {
    DB* db = nullptr;
    if (db_create(&db, nullptr, 0) != 0) return false;
    db->set_errfile(db, nullptr);
    db->set_cachesize(db, 0, 256u << 20, 1);
    if (db->open(db, nullptr, path, name, DB_BTREE, DB_RDONLY, 0) != 0) {
        db->close(db, 0);
        return false;
    }
    DBC* c = nullptr;
    db->cursor(db, nullptr, &c, 0);
    DBT key, data;
    std::memset(&key, 0, sizeof key);
    std::memset(&data, 0, sizeof data);
    while (c->get(c, &key, &data, DB_NEXT) == 0) {
        ++counts[0];
        long long i = recordOf(static_cast<const char*>(key.data), key.size);
        if (i < 0) {
            ++counts[3]; // junk
            continue;
        }
        std::string v = valueFor(std::uint64_t(i));
        if (v.size() != data.size || std::memcmp(v.data(), data.data, v.size()) != 0) {
            ++counts[2]; // our key, wrong value
            continue;
        }
        if (std::size_t(i) >= seen.size()) seen.resize(std::size_t(i) + 1);
        if (!seen[std::size_t(i)]) {
            seen[std::size_t(i)] = true;
            ++counts[1];
        }
    }
    c->close(c);
    db->close(db, 0);
    return true;
}

// Names of the sub-databases a file holds; empty for a file of one unnamed database.
std::vector<std::string> databaseNames(const char* path) {
    std::vector<std::string> names;
    DB* db = nullptr;
    if (db_create(&db, nullptr, 0) != 0) return names;
    db->set_errfile(db, nullptr);
    if (db->open(db, nullptr, path, nullptr, DB_UNKNOWN, DB_RDONLY, 0) == 0) {
        DBC* c = nullptr;
        db->cursor(db, nullptr, &c, 0);
        DBT key, data;
        std::memset(&key, 0, sizeof key);
        std::memset(&data, 0, sizeof data);
        // A master database's values are 4-byte page numbers.
        bool master = true;
        std::vector<std::string> found;
        while (c->get(c, &key, &data, DB_NEXT) == 0 && master) {
            master = data.size == 4 && found.size() < 64;
            found.emplace_back(static_cast<char*>(key.data), key.size);
        }
        c->close(c);
        if (master) names = found;
    }
    db->close(db, 0);
    return names;
}

int verify(const char* path) {
    std::vector<bool> seen;
    std::uint64_t counts[4] = {0, 0, 0, 0}; // records, intact distinct, wrong value, junk
    std::vector<std::string> names = databaseNames(path);
    bool any = false;
    for (const auto& name : names) any |= verifyDatabase(path, name.c_str(), seen, counts);
    if (!any) any = verifyDatabase(path, nullptr, seen, counts);
    std::printf("records %llu intact %llu wrong-value %llu junk %llu databases %zu%s\n",
                (unsigned long long)counts[0], (unsigned long long)counts[1], (unsigned long long)counts[2],
                (unsigned long long)counts[3], names.size(), any ? "" : " (none opened)");
    return 0;
}

// The most any page-by-page salvage can get back: records of the clean file
// whose leaf page came through the damage byte for byte.
class IntactCounter final : public quorvex::wallet::WalletPairVisitor {
public:
    IntactCounter(const quorvex::wallet::WalletImage& clean, const quorvex::wallet::WalletImage& damaged)
        : clean_(clean), damaged_(damaged) {}
    void onPair(const quorvex::wallet::WalletLeafPair& pair) override {
        if (!pair.valueInline()) return;
        ++records;
        if (pair.page >= damaged_.pageCount()) return;
        if (std::memcmp(clean_.page(pair.page), damaged_.page(pair.page), clean_.pageSize()) == 0) ++intact;
    }
    std::uint64_t records = 0, intact = 0;

private:
    const quorvex::wallet::WalletImage& clean_;
    const quorvex::wallet::WalletImage& damaged_;
};

int intact(const char* cleanPath, const char* damagedPath) {
    using quorvex::wallet::WalletImage;
    WalletImage clean = WalletImage::load(cleanPath, std::uint64_t(1) << 34);
    WalletImage damaged = WalletImage::load(damagedPath, std::uint64_t(1) << 34);
    if (!clean.ok() || damaged.bytesRead() < clean.bytesRead()) return 1;
    IntactCounter counter(clean, damaged);
    if (!quorvex::wallet::walkWalletRecords(clean, counter)) return 1;
    std::printf("records %llu on undamaged leaf pages %llu\n", (unsigned long long)counter.records,
                (unsigned long long)counter.intact);
    return 0;
}

class SizeCounter final : public quorvex::wallet::WalletPairVisitor {
public:
    void onPair(const quorvex::wallet::WalletLeafPair& pair) override {
        ++pairs;
        bytes += pair.key.size() + pair.value.size();
    }
    std::uint64_t pairs = 0, bytes = 0;
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakRssKib() {
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The reader on its own, without the database writes that dominate a rebuild:
// the best load of the image and, separately, the best walk over it.
int walk(const char* path, int runs) {
    using quorvex::wallet::WalletImage;
    double bestLoad = 0, bestWalk = 0;
    SizeCounter last;
    std::uint64_t size = 0;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        WalletImage image = WalletImage::load(path, std::uint64_t(1) << 34);
        double load = seconds(t0);
        if (!image.ok()) return 1;
        auto t1 = std::chrono::steady_clock::now();
        SizeCounter counter;
        quorvex::wallet::walkWalletRecords(image, counter);
        double walked = seconds(t1);
        if (i == 0 || load < bestLoad) bestLoad = load;
        if (i == 0 || walked < bestWalk) bestWalk = walked;
        size = image.bytesRead();
        last = counter;
    }
    double mib = double(size) / 1048576;
    std::printf("%.1f MiB: load %.3f s, walk %.3f s = %.0f MiB/s, pairs %llu, peak RSS %ld MiB\n", mib, bestLoad,
                bestWalk, mib / bestWalk, (unsigned long long)last.pairs, peakRssKib() / 1024);
    return 0;
}

// Best time of runs calls; peak RSS is the process's, so each command runs alone.
template <class Call> double bestOf(int runs, Call&& call) {
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        call();
        double t = seconds(t0);
        if (i == 0 || t < best) best = t;
    }
    return best;
}

int summary(const char* path, int runs) {
    quorvex::wallet::WalletFileSummary s;
    double t = bestOf(runs, [&] { s = quorvex::wallet::summarizeWalletFile(path, quorvex::wallet::kWalletSummaryCap); });
    double mib = double(s.bytesRead) / 1048576;
    std::printf("summary %.1f MiB in %.3f s = %.0f MiB/s, ok %d complete %d keys %u+%u tx %u, peak RSS %ld MiB\n", mib,
                t, mib / t, s.ok, s.complete, s.transparentKeys, s.shieldedKeys, s.transactions, peakRssKib() / 1024);
    return s.ok ? 0 : 1;
}

int probe(const char* path, int runs) {
    quorvex::wallet::WalletFileProbe p;
    double t = bestOf(runs, [&] { p = quorvex::wallet::probeWalletFile(path, quorvex::wallet::kWalletSummaryCap); });
    double mib = double(p.bytesScanned) / 1048576;
    std::printf("probe %.1f MiB in %.3f s = %.0f MiB/s, encrypted %d hd %d shielded %d complete %d, peak RSS %ld MiB\n",
                mib, t, mib / t, p.encrypted, p.hasHdSeed, p.hasShieldedKeys, p.complete, peakRssKib() / 1024);
    return p.isBerkeleyDb ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "make" && argc == 4) return make(argv[2], std::strtoull(argv[3], nullptr, 10));
    if (cmd == "corrupt" && argc == 5) return corrupt(argv[2], std::atof(argv[3]), std::strtoull(argv[4], nullptr, 10));
    if (cmd == "verify" && argc == 3) return verify(argv[2]);
    if (cmd == "intact" && argc == 4) return intact(argv[2], argv[3]);
    int runs = argc == 4 ? std::atoi(argv[3]) : 5;
    if (cmd == "walk" && (argc == 3 || argc == 4)) return walk(argv[2], runs);
    if (cmd == "summary" && (argc == 3 || argc == 4)) return summary(argv[2], runs);
    if (cmd == "probe" && (argc == 3 || argc == 4)) return probe(argv[2], runs);
    std::fprintf(stderr, "usage: wallet_bench make <file> <records> | corrupt <file> <percent> <seed> | verify <file> | intact <clean> <damaged> | walk|summary|probe <file> [runs]\n");
    return 2;
}
