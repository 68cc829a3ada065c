// The wallet program's own data set: the real node tools, the rebuild tool,
// the miner, the drawn images and the shipped themes. The extracted programs
// must run.
#include "daemon/embedded_resources.h"

#include "daemon/bundled_sapling_params.h"
#include "test_support.h"
#include "util/platform.h"
#include "util/sha256_hex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace er = quorvex::EmbeddedResources;
using quorvex::util::Platform;

namespace {

// Reads four bytes as a big-endian unsigned number, the way PNG stores sizes. For example, bytes
// 00 00 04 00 give 1024.
std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

TEST(EmbeddedFull, CarriesEveryCoreFile) {
    std::vector<std::string> names = {"sapling-spend.params", "sapling-output.params", "asmap.dat", "quorvexd",
                                      "quorvex-cli", "quorvex-tx", "quorvex-wallet-rebuild",
                                      "dark_gradient.png", "logo_Corvalune_dark.png"};
    // Without a miner build the test records a failure but still checks the other files.
    if (std::string(QUORVEX_XMRIG_VERSION).empty()) {
        ADD_FAILURE() << "XMRig was not built: run scripts/deps.sh";
    } else {
        names.push_back("xmrig");
    }
    for (const auto& name : names) {
        const auto* r = er::getEmbeddedResource(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_GT(r->size, 0u) << name;
        // Every non-image file must have a stored digest equal to the SHA-256 of its bytes. Images
        // are left out of this check.
        if (name.find(".png") == std::string::npos) {
            EXPECT_EQ(er::getEmbeddedSha256(name), quorvex::util::sha256FileHex(r->data, r->size)) << name;
        }
    }
}

TEST(EmbeddedFull, ImagesArePngsOfTheirSizes) {
    const std::vector<std::string> backgrounds = {
        "dark_bg.png", "qrvx_bg.png", "dune_bg.png", "iridescent_bg.png", "jade_bg.png", "light_bg.png",
        "marble_bg.png", "corva_bg.png", "pop-dark_bg.png", "pop-light_bg.png", "dark_gradient.png",
        "gradient_dark_bg.png", "gradient_qrvx_bg.png", "gradient_dune_bg.png", "gradient_iridescent_bg.png",
        "gradient_light_bg.png", "gradient_marble_bg.png", "gradient_corva_bg.png", "gradient_pop-dark_bg.png",
        "gradient_pop-light_bg.png", "light_gradient.png"};
    struct Expect {
        std::string name;
        std::uint32_t width, height;
    };
    std::vector<Expect> all;
    for (const auto& b : backgrounds) all.push_back({b, 1024, 1024});
    all.push_back({"logo_Corvalune.png", 128, 128});
    all.push_back({"logo_Corvalune_dark.png", 128, 128});
    all.push_back({"logo_Corvalune_light.png", 128, 128});
    all.push_back({"logo_quorvex_128.png", 110, 128});
    // 21 backgrounds plus 4 logos, so a list edit that drops a name is caught.
    ASSERT_EQ(all.size(), 25u);
    for (const auto& e : all) {
        SCOPED_TRACE(e.name);
        const auto* r = er::getEmbeddedResource(e.name);
        ASSERT_NE(r, nullptr);
        // Requires at least 34 bytes, so the reads below, up to byte 25, stay inside the file.
        ASSERT_GT(r->size, 33u);
        // In the PNG format the 8-byte signature is followed by the first chunk's 4-byte length
        // and its type IHDR at offset 12. Width sits at 16, height at 20, bit depth at 24 and
        // colour type at 25.
        EXPECT_EQ(std::memcmp(r->data, "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ(std::memcmp(r->data + 12, "IHDR", 4), 0);
        EXPECT_EQ(bigEndian32(r->data + 16), e.width);
        EXPECT_EQ(bigEndian32(r->data + 20), e.height);
        EXPECT_EQ(r->data[24], 8) << "8 bits per channel";
        EXPECT_EQ(r->data[25], 6) << "RGBA";
    }
}

TEST(EmbeddedFull, NineThemes) {
    int count = 0;
    // The table ends at a row whose data is null.
    for (const auto* t = er::getEmbeddedThemes(); t->data != nullptr; ++t) ++count;
    EXPECT_EQ(count, 9);
}

TEST(EmbeddedFull, ExtractedProgramsRun) {
    quorvex::test::TempDir home;
    quorvex::test::ScopedHome scoped(home.path());
    ASSERT_TRUE(er::extractEmbeddedResources());
    // After extraction, the sapling parameter check passes.
    EXPECT_TRUE(quorvex::rpc::Connection::verifyBundledSaplingParams());

    // code starts at -1, so a run that sets no exit status is caught.
    int code = -1;
    std::string out = Platform::runCommand({er::getDaemonPath(), "--version"}, true, &code);
    EXPECT_EQ(code, 0) << out;
    auto bundled = er::getBundledDaemonInfo();
    ASSERT_FALSE(bundled.version.empty());
    // The version scanned from the embedded daemon must appear in the extracted daemon's output.
    // The installed copy must report the same version and size.
    EXPECT_NE(out.find(bundled.version), std::string::npos) << out;
    auto installed = er::getInstalledDaemonInfo();
    EXPECT_EQ(installed.version, bundled.version);
    EXPECT_EQ(installed.size, bundled.size);

    std::string rebuild = er::getWalletRebuildHelperPath();
    ASSERT_FALSE(rebuild.empty());
    // Only the start is checked: any exit status other than -1 passes.
    Platform::runCommand({rebuild, "--help"}, true, &code);
    EXPECT_NE(code, -1) << "the rebuild tool starts";

    if (std::string(QUORVEX_XMRIG_VERSION).empty()) GTEST_SKIP() << "XMRig was not built";
    // "6.22.2+dfsg-2" is Debian's version of upstream 6.22.2.
    std::string upstream = QUORVEX_XMRIG_VERSION;
    // Keeps the text before the first '+' or '-', so "6.22.2+dfsg-2" becomes "6.22.2". A version
    // with neither character is kept whole.
    upstream = upstream.substr(0, upstream.find_first_of("+-"));
    out = Platform::runCommand({er::getXmrigPath(), "--version"}, true, &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("XMRig " + upstream), std::string::npos) << out;
}
