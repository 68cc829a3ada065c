// The imported targets for the bookworm libraries resolve, compile and link.
#include <db.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <qrcodegen.hpp>
#include <stb_image.h>
#include <stb_image_write.h>
#include <unzip.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

TEST(DepsSystem, BerkeleyDbIsVersion53) {
    int major = 0, minor = 0, patch = 0;
    // Fills all three numbers; only major and minor are checked, so any patch level passes.
    db_version(&major, &minor, &patch);
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 3);
}

TEST(DepsSystem, FreeTypeInitialises) {
    FT_Library lib = nullptr;
    // FT_Init_FreeType returns 0 on success, and only then is the library freed.
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Done_FreeType(lib);
}

TEST(DepsSystem, QrCodeEncodes) {
    auto qr = qrcodegen::QrCode::encodeText("qrvx:example", qrcodegen::QrCode::Ecc::MEDIUM);
    // 21 modules is the smallest QR symbol size, so any encoded code is at least that wide.
    EXPECT_GE(qr.getSize(), 21);
}

TEST(DepsSystem, WebPDecoderAndDemuxLink) {
    // Both calls return a packed version number; a positive value shows that each library is
    // linked and callable.
    EXPECT_GT(WebPGetDecoderVersion(), 0);
    EXPECT_GT(WebPGetDemuxVersion(), 0);
}

// stb_image_write and stb_image come from Debian's libstb: write a PNG in
// memory and read it back.
TEST(DepsSystem, StbPngRoundTrip) {
    // Two by two RGB pixels, row by row: red, green, blue, white.
    const unsigned char pixels[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    std::vector<unsigned char> png;
    // A lambda with no capture converts to the plain function pointer stbi_write_png_to_func
    // needs; each chunk is appended to the vector passed as the context.
    auto sink = [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(ctx);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    // Row stride is 2 * 3 = 6 bytes; a return of 0 means the write failed.
    ASSERT_NE(stbi_write_png_to_func(sink, &png, 2, 2, 3, pixels, 2 * 3), 0);
    int w = 0, h = 0, n = 0;
    // Asks for 3 channels so the layout matches the input whatever the PNG stores.
    unsigned char* back = stbi_load_from_memory(png.data(), int(png.size()), &w, &h, &n, 3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // 3 * 3 + 2 = 11 is the blue byte of the fourth pixel, the white one.
    EXPECT_EQ(back[3 * 3 + 2], 255);
    stbi_image_free(back);
}

TEST(DepsSystem, MinizipWritesAndReadsArchive) {
    quorvex::test::TempDir dir;
    const std::string path = (dir / "a.zip").string();
    // APPEND_STATUS_CREATE makes a new archive at the path.
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    // Deflate at level 6, with no extra fields, comment or file info.
    ASSERT_EQ(zipOpenNewFileInZip(zf, "hello.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
    const char text[] = "hello";
    ASSERT_EQ(zipWriteInFileInZip(zf, text, 5), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);

    unzFile uf = unzOpen64(path.c_str());
    ASSERT_NE(uf, nullptr);
    // The 1 asks for a case-sensitive name match.
    ASSERT_EQ(unzLocateFile(uf, "hello.txt", 1), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(uf), UNZ_OK);
    char buf[16] = {};
    // The zeroed 16-byte buffer holds the 5 bytes read with zeros after them, so it can be
    // compared as a C string.
    EXPECT_EQ(unzReadCurrentFile(uf, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "hello");
    unzCloseCurrentFile(uf);
    unzClose(uf);
}

} // namespace
