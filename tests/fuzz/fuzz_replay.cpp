// Replays a fuzz target's seed corpus through its entry point in every
// build: each file of the corpus folder as it is, then cut short at a few
// places and with single bytes changed in a fixed pattern (the same on every
// run). Built with the sanitizers where the compiler has them, so a fault
// ends the test with its report; the entry's own checks trap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const std::vector<std::uint8_t>& bytes) {
    // A copy of exactly the input's size, so a read past its end is seen.
    const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.empty() ? 1 : bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

// The changed copies of one seed: cut at a quarter, a half, three quarters
// and one byte short; then up to 48 copies with one byte replaced, at places
// spread over the input, by values that break text and numbers alike.
std::vector<std::vector<std::uint8_t>> variants(const std::vector<std::uint8_t>& seed) {
    std::vector<std::vector<std::uint8_t>> out;
    const std::size_t n = seed.size();
    if (n == 0) return out;
    for (std::size_t cut : {n / 4, n / 2, 3 * n / 4, n - 1}) out.emplace_back(seed.begin(), seed.begin() + cut);
    static constexpr std::uint8_t kBytes[] = {0x00, 0xFF, '"', '{', ']', '9', '-', 0x80};
    const std::size_t changes = std::min<std::size_t>(n, 48);
    for (std::size_t k = 0; k < changes; ++k) {
        std::vector<std::uint8_t> copy = seed;
        const std::size_t at = (k * 7919 + k * k * 31) % n;
        const std::uint8_t b = kBytes[k % std::size(kBytes)];
        copy[at] = copy[at] == b ? static_cast<std::uint8_t>(b ^ 0x5A) : b;
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace

TEST(FuzzReplay, SeedCorpusAndItsVariants) {
    const fs::path folder = QUORVEX_FUZZ_CORPUS;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no seeds in " << folder;
    std::size_t runs = 0;
    for (const fs::path& file : files) {
        // Named before it runs: a fault ends the program with the name above its report.
        std::fprintf(stderr, "seed %s\n", file.filename().c_str());
        const std::vector<std::uint8_t> seed = readAll(file);
        run(seed);
        ++runs;
        for (const std::vector<std::uint8_t>& v : variants(seed)) {
            run(v);
            ++runs;
        }
    }
    run({});
    RecordProperty("runs", static_cast<int>(runs));
}
