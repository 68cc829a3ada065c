// A program that links no data set: every table is empty and nothing breaks.
#include "daemon/embedded_resources.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace er = quorvex::EmbeddedResources;

TEST(EmbeddedNoData, TablesAreEmpty) {
    EXPECT_FALSE(er::hasEmbeddedResources()) << "a program without a data set carries nothing";
    // Even the names that a build with data carries find nothing here.
    for (const char* name : {"quorvexd", "xmrig", "logo_Corvalune.png", "dark_gradient.png", "dark.toml"}) {
        EXPECT_EQ(er::getEmbeddedResource(name), nullptr) << name;
    }
    // The themes table is still a valid pointer, to a terminator row whose data is null.
    EXPECT_EQ(er::getEmbeddedThemes()->data, nullptr);
    EXPECT_EQ(er::getEmbeddedSha256("sapling-spend.params"), "");
    EXPECT_FALSE(er::getBundledDaemonInfo().available);
}

TEST(EmbeddedNoData, NothingToWrite) {
    quorvex::test::TempDir home;
    quorvex::test::ScopedHome scoped(home.path());
    EXPECT_FALSE(er::needsResourceExtraction());
    // With nothing to write, extraction succeeds, the two forced re-extractions report failure and
    // there is no helper path.
    EXPECT_TRUE(er::extractEmbeddedResources());
    EXPECT_FALSE(er::reextractBundledDaemon());
    EXPECT_FALSE(er::forceExtractXmrig());
    EXPECT_EQ(er::getWalletRebuildHelperPath(), "");
    // No theme is written and the folder is never created.
    EXPECT_EQ(er::extractBundledThemes((home.path() / "themes").string()), 0);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "themes"));
}
