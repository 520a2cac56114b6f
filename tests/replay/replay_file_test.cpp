// The replay file: what is written is read back the same, and a file that is no replay of this
// game, or a damaged one, is refused with one line.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "platform/engine/checksum.h"
#include "platform/prefs/temp_dir.h"
#include "replay/replay.h"

namespace torvex {
namespace {

// A replay the decoder accepts, with inputs that start and stop at different frames, so that
// changes are written both alone and together. Other tests copy it and spoil one thing at a time.
Replay Sample() {
    Replay r;
    r.gameVersion = std::string(GameVersion());
    r.scene = "Monaco";
    r.setup.type = RaceType::Championship;
    r.setup.circuit = 6;
    r.setup.laps = 3;
    r.setup.difficulty = 2;
    r.setup.livery = 17;
    r.setup.standings = {40, 30, 20, 10, 5};
    // This and the circuit hash fill all 64 bits, so losing the upper half of either would show.
    r.setup.seed = 0xfeedfacecafebeefull;
    r.setup.circuitHash = 0x0123456789abcdefull;
    r.coins = 1250;
    for (int i = 0; i < 600; ++i) {
        InputFrame f;
        if (i >= 200) f.vertical = 1;
        if (i >= 300 && i < 310) f.jump = 1;
        // Gives both zeros: frame 7 holds -0, while frame 50, no multiple of 7, holds 0.01 * 0,
        // which is +0.
        f.acceleration.x = i % 7 == 0 ? -0.0f : 0.01f * static_cast<float>(i % 50);
        f.reset = i == 400;
        f.paused = i >= 450 && i < 480;
        // Runs one frame behind `paused`, 451 to 480 against 450 to 479, so the two flags change
        // in separate frames.
        f.frozen = i > 450 && i <= 480;
        f.drsOpen = i >= 500 && i < 520;
        // A running count, unlike `reset`, which is set in frame 400 alone: it goes to 1 at frame
        // 401 and stays.
        f.resets = i > 400 ? 1 : 0;
        f.tilt = i > 0;
        f.damage = true;
        f.keySteer = i >= 100 && i < 120 ? -1 : i >= 130 && i < 140 ? 1 : 0;
        if (f.keySteer != 0) f.horizontal = static_cast<float>(f.keySteer);
        r.frames.push_back(f);
    }
    return r;
}

/// `bytes` with its check made good again, so that only what was changed inside is wrong.
std::string Sealed(std::string bytes) {
    // The check is the last four bytes, whatever they hold, so `bytes` must be at least that long.
    // Callers that build a file by hand append four fillers to be dropped here.
    bytes.resize(bytes.size() - 4);
    const uint32_t crc = Crc32(bytes);
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(crc >> (8 * i)));
    return bytes;
}

TEST(ReplayFile, WhatIsWrittenIsReadBackBitForBit) {
    const Replay r = Sample();
    const std::string bytes = EncodeReplay(r);
    Result<Replay> back = DecodeReplay(bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, r);
    // -0 is not 0 to the simulation.
    EXPECT_TRUE(std::signbit(back->frames[7].acceleration.x));
    // Frame 1 holds 0.01, the counterpart that shows the sign is not simply set everywhere.
    EXPECT_FALSE(std::signbit(back->frames[1].acceleration.x));
    // A plain float comparison takes -0 and 0 for equal; comparing the bytes does not.
    EXPECT_EQ(EncodeReplay(*back), bytes);
    // Changes only: a held input costs nothing.
    Replay still = r;
    still.frames.assign(100000, InputFrame{});
    // Even one byte a frame would come to 100,000.
    EXPECT_LT(EncodeReplay(still).size(), 200u);

    test::TempDir dir;
    ASSERT_TRUE(WriteReplay(dir.File("race.replay"), r));
    Result<Replay> read = ReadReplay(dir.File("race.replay"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, r);
}

TEST(ReplayFile, AFileThatIsNoReplayOfThisGameIsRefusedWithOneLine) {
    const std::string good = EncodeReplay(Sample());
    // Encodes the changed replay afresh, so its check is right and the decoder has to refuse the
    // value itself, not call the file damaged.
    auto with = [](std::function<void(Replay&)> change) {
        Replay r = Sample();
        change(r);
        return EncodeReplay(r);
    };
    // Offsets into the file: the magic (8 bytes), then the format (4).
    const size_t kFormatAt = 8;
    std::string otherFormat = good;
    // The low byte of the format. The case seals the file again, which leaves the format as the
    // only thing wrong.
    otherFormat[kFormatAt] = 3;
    // `says` ties each refusal to its own reason; without it a case could pass because some other
    // check refused the file first.
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"nothing", "", "not a replay"},
        {"another file", "PK\x03\x04 an archive, not a race", "not a replay"},
        {"a byte flipped", std::string(good).replace(100, 1, "\x7f"), "damaged"},
        {"cut short", good.substr(0, good.size() - 10), "damaged"},
        {"another format", Sealed(otherFormat), "format 3"},
        {"another game", with([](Replay& r) { r.gameVersion = "0.0"; }), "made by Torvex 0.0"},
        {"a race type the menus have none of", with([](Replay& r) { r.setup.type = 9; }), "race type 9"},
        {"a car the garage has none of", with([](Replay& r) { r.setup.livery = 54; }), "car 54"},
        {"an axis that is no number", with([](Replay& r) { r.frames[5].vertical = std::nanf(""); }), "not a number"},
        {"a frame time the game never runs", with([](Replay& r) { r.frameTime = 0; }), "frame times"},
        {"cut short inside, its check made good", Sealed(good.substr(0, 40) + "1234"), "cut short"},
    };
    for (const auto& c : cases) {
        Result<Replay> r = DecodeReplay(c.bytes);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.error().find(c.says), std::string::npos) << c.what << ": " << r.error();
        EXPECT_EQ(r.error().find('\n'), std::string::npos) << c.what;
        EXPECT_TRUE(r.error().starts_with("replay refused: ")) << r.error();
    }
}

TEST(ReplayFile, AReaderThatTakesFewerFramesRefusesALongerRaceBeforeUnpackingIt) {
    const std::string bytes = EncodeReplay(Sample());  // 600 frames
    // The limit is inclusive: 600 frames pass at 600 and are refused at 599.
    EXPECT_TRUE(DecodeReplay(bytes, 600));
    Result<Replay> r = DecodeReplay(bytes, 599);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("600 frames is past the most"), std::string::npos) << r.error();
}

TEST(ReplayFile, FrameRecordsMustMoveOnAndStayInsideTheRace) {
    // The header of a replay of no frames, then records written by hand.
    Replay empty = Sample();
    empty.frames.clear();
    std::string header = EncodeReplay(empty);
    // Drops the check. As no frames follow, the header now ends with the frame count, which
    // withCount replaces.
    header.resize(header.size() - 4);
    // Makes a file that claims `count` frames and holds `records` as given. The four dots stand
    // where the check goes, for Sealed to cut off.
    auto withCount = [&header](uint32_t count, std::string records, char format = 2) {
        std::string bytes = header;
        bytes[8] = format;
        bytes.resize(bytes.size() - 4);  // the frame count
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(count >> (8 * i)));
        return Sealed(bytes + records + "....");
    };
    // What changed and its new value, without the leading byte that places a record: \x00 is the
    // first frame, and \x0a, which is 10, lies past frames 0 to 9. Lengths are given because a
    // string made from a bare literal would stop at its first zero byte.
    const std::string vertical = std::string("\x02", 1) + std::string("\x00\x00\x80\x3f", 4);  // throttle 1
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        InputFrame held;  // every frame's, when it is read
    } cases[] = {
        {"one record at the first frame", withCount(10, std::string("\x00", 1) + vertical), true, {.vertical = 1}},
        {"a record past the frames counted", withCount(10, std::string("\x0a", 1) + vertical), false, {}},
        {"a second record at the same frame", withCount(10, std::string("\x00", 1) + vertical + std::string("\x00", 1) + vertical), false, {}},
        {"a record that changes nothing", withCount(10, std::string("\x00\x00", 2)), false, {}},
        {"resets that go back", withCount(10, std::string("\x00\x80\x00", 3)), false, {}},
        {"a flag that means nothing", withCount(10, std::string("\x00\x40\x00\x08", 4)), false, {}},
        {"the keys steering left", withCount(10, std::string("\x00\x40\x00\x02", 4)), true, {.keySteer = -1}},
        {"the keys steering right", withCount(10, std::string("\x00\x40\x00\x04", 4)), true, {.keySteer = 1}},
        {"the keys steering both ways", withCount(10, std::string("\x00\x40\x00\x06", 4)), false, {}},
        {"format 1, which had no keys apart", withCount(10, std::string("\x00\x40\x00\x02", 4), 1), false, {}},
        {"format 1's flags", withCount(10, std::string("\x00\x40\xff\x01", 4), 1), true,
         {.pause = true, .drs = true, .reset = true, .camera = true, .paused = true, .frozen = true, .drsOpen = true,
          .tilt = true, .damage = true}},
        {"the flags it has", withCount(10, std::string("\x00\x40\xff\x01", 4)), true,
         {.pause = true, .drs = true, .reset = true, .camera = true, .paused = true, .frozen = true, .drsOpen = true,
          .tilt = true, .damage = true}},
        {"a reset at the first frame", withCount(10, std::string("\x00\x80\x01", 3)), true, {.resets = 1}},
        {"more frames than a day", withCount(Replay::kMaxFrames + 1, ""), false, {}},
    };
    for (const auto& c : cases) {
        Result<Replay> r = DecodeReplay(c.bytes);
        // The decoder's own message is added only on a refusal, when there is one to show.
        EXPECT_EQ(r.ok(), c.ok) << c.what << (r ? "" : ": " + r.error());
        if (r) {
            // The cases that are accepted all claim ten frames.
            ASSERT_EQ(r->frames.size(), 10u);
            // Their single record is at the first frame, so the other nine must take its values
            // over.
            for (const InputFrame& f : r->frames) EXPECT_EQ(f, c.held) << c.what << ": held from the first frame on";
        }
    }
}

TEST(ReplayFile, AFileThatIsNotThereOrNoFileIsOneLine) {
    test::TempDir dir;
    // The second path is the directory itself, which exists but cannot be read as a file.
    for (const std::string& path : {dir.File("missing.replay"), dir.path().string()}) {
        Result<Replay> r = ReadReplay(path);
        ASSERT_FALSE(r) << path;
        EXPECT_NE(r.error().find(path), std::string::npos) << r.error();
    }
}

}  // namespace
}  // namespace torvex
