// Sprites by name: a picture registered as its maker is drawn on the first look-up only, let
// go by Trim least-lately-found first, and drawn again (as a new revision) when next wanted.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/render/sprite_registry.h"

namespace torvex {
namespace {

struct Counting {
    SpriteRegistry sprites;
    std::map<std::string, int> drawn;

    void Add(const std::string& name, int side) {
        sprites.RegisterMaker(name, [this, name, side] {
            ++drawn[name];
            return RgbaImage(side, side, {1, 0, 0, 1});
        });
    }
};

TEST(SpriteRegistryTest, AMakerDrawsOnceOnDemandAndAgainOnlyAfterBeingTrimmed) {
    Counting c;
    c.Add("a", 16);  // 1 KiB each
    c.Add("b", 16);
    c.Add("c", 16);
    EXPECT_TRUE(c.sprites.Has("a"));
    EXPECT_TRUE(c.drawn.empty()) << "registering draws nothing";
    EXPECT_EQ(c.sprites.madeBytes(), 0u);

    const uint64_t first = c.sprites.Find("a")->revision;
    (void)c.sprites.Find("b");
    (void)c.sprites.Find("c");
    (void)c.sprites.Find("a");  // a is now the latest found; b the least lately
    EXPECT_EQ(c.drawn["a"], 1);
    EXPECT_EQ(c.sprites.madeBytes(), 3u * 1024);

    c.sprites.Trim(2 * 1024);
    EXPECT_EQ(c.sprites.madeBytes(), 2u * 1024);
    (void)c.sprites.Find("a");
    (void)c.sprites.Find("c");
    EXPECT_EQ(c.drawn["a"], 1);
    EXPECT_EQ(c.drawn["c"], 1);
    EXPECT_EQ(c.drawn["b"], 1) << "b went first";
    (void)c.sprites.Find("b");
    EXPECT_EQ(c.drawn["b"], 2);

    c.sprites.Trim(0);
    EXPECT_EQ(c.sprites.madeBytes(), 0u);
    EXPECT_GT(c.sprites.Find("a")->revision, first) << "a picture drawn again reads as new";
    EXPECT_EQ(c.drawn["a"], 2);
}

TEST(SpriteRegistryTest, PicturesRegisteredAsDrawnStayAndEmptyOnesAreMissing) {
    Counting c;
    c.sprites.Register("kept", RgbaImage(64, 64));
    c.sprites.RegisterMaker("nothing", [] { return RgbaImage(); });
    c.sprites.Trim(0);
    EXPECT_NE(c.sprites.Find("kept"), nullptr) << "only pictures with makers are trimmed";
    EXPECT_TRUE(c.sprites.Has("nothing"));
    EXPECT_EQ(c.sprites.Find("nothing"), nullptr);
    EXPECT_EQ(c.sprites.Find("absent"), nullptr);

    // A maker replaced by a picture, and back.
    c.Add("kept", 8);
    EXPECT_EQ(c.sprites.Find("kept")->image.width, 8);
    c.sprites.Register("kept", RgbaImage(4, 4));
    c.sprites.Trim(0);
    EXPECT_EQ(c.sprites.Find("kept")->image.width, 4);
}

}  // namespace
}  // namespace torvex
