// Pictures in memory, written as PNG, and sprites by name.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/log.h"
#include "platform/render/image.h"
#include "platform/render/sprite_registry.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace torvex {
namespace {

TEST(RgbaImage, SetsAndReadsPixelsInsideOnly) {
    RgbaImage img(4, 3, {0, 0, 1, 1});
    // Column 3, row 2 is the last pixel inside a 4 by 3 picture.
    img.Set(3, 2, {1, 0.5f, 0, 1});
    img.Set(9, 9, {1, 1, 1, 1});  // outside: ignored
    EXPECT_EQ(img.at(0, 0)[2], 255);
    EXPECT_EQ(img.at(3, 2)[0], 255);
    // 0.5 * 255 is 127.5, so the expected 128 means rounding; cutting off the fraction would give
    // 127.
    EXPECT_EQ(img.at(3, 2)[1], 128);
    // Reading outside gives alpha 0, although every pixel inside is opaque.
    EXPECT_EQ(img.at(-1, 0)[3], 0);
    EXPECT_TRUE(RgbaImage().empty());
}

TEST(WritePng, WritesWhatReadsBack) {
    const auto path = (std::filesystem::temp_directory_path() / "torvex_image_test.png").string();
    RgbaImage img(5, 2, {0.2f, 0.4f, 0.6f, 1});
    img.Set(4, 1, {1, 0, 0, 1});
    ASSERT_TRUE(WritePng(path, img));
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels per pixel whatever the file holds, which the
    // offsets below rely on.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    // 0.2 * 255 = 51, the red of the fill colour.
    EXPECT_EQ(data[0], 51);
    // Row 1, column 4 of a picture 5 wide is pixel 9, so its bytes start at 36.
    EXPECT_EQ(data[(1 * 5 + 4) * 4], 255);  // the red pixel is still bottom right: rows from the top
    EXPECT_EQ(data[(1 * 5 + 4) * 4 + 2], 0);
    stbi_image_free(data);
    std::filesystem::remove(path);
}

TEST(WritePng, RefusesNoPictureAndBadPaths) {
    LogCapture log;
    EXPECT_FALSE(WritePng("/tmp/never.png", RgbaImage()));
    EXPECT_FALSE(WritePng("/no/such/folder/x.png", RgbaImage(2, 2)));
    EXPECT_TRUE(log.Contains("/no/such/folder/x.png"));
}

TEST(SpriteRegistry, ReplacingAPictureGivesItANewRevision) {
    SpriteRegistry r;
    r.Register("volante", RgbaImage(2, 2));
    const auto first = r.Find("volante")->revision;
    r.Register("volante", RgbaImage(4, 4));
    EXPECT_GT(r.Find("volante")->revision, first);
    EXPECT_EQ(r.Find("volante")->image.width, 4);
    r.Register("", RgbaImage(1, 1));          // no name
    r.Register("blank", RgbaImage());         // no picture
    // Replacing kept one entry, and the two refused pictures added none.
    EXPECT_EQ(r.size(), 1u);
    r.Remove("volante");
    EXPECT_EQ(r.Find("volante"), nullptr);
}

}  // namespace
}  // namespace torvex
