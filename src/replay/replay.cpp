/*
 * Turns a Replay into bytes and back, and moves those bytes to and from disk. Writer and Reader
 * are the mirrored primitives: the format has no field tags, so both sides must handle the same
 * fields in the same order. Encoding stores only frames that differ from the one before; decoding
 * checks the checksum, then the header, then unrolls the records into one InputFrame per game
 * frame. Reader remembers its first failure, so decoding can read several fields and test for an
 * error once.
 */
#include "replay/replay.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/checksum.h"

namespace torvex {
namespace {

constexpr std::string_view kMagic = "TORVEXRP";
constexpr uint32_t kMaxText = 4096;  ///< (bytes) of any text field
constexpr uint64_t kMaxFileBytes = 64ull << 20;

// What changed in a frame, one bit a field.
enum : uint8_t {
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kJump = 1 << 2,
    kAccelX = 1 << 3,
    kAccelY = 1 << 4,
    kAccelZ = 1 << 5,
    kFlags = 1 << 6,   ///< the buttons, the pause, the time stopped, DRS and the driving options
    kResets = 1 << 7,  ///< the resets so far
};

constexpr uint16_t kFlagBits = 0x7FF;         ///< the eleven flags; the others mean nothing
constexpr uint16_t kFormat1FlagBits = 0x1FF;  ///< format 1's nine
// The keys' steering has three values, so it takes two bits; neither set means 0.
constexpr uint16_t kKeysLeft = 1 << 9, kKeysRight = 1 << 10;

// Packs the booleans and the sign of keySteer into one word that SetFlags unpacks, so a bit must
// mean the same in both. DRS held while steering right gives 2 + 1024 = 1026.
uint16_t Flags(const InputFrame& f) {
    return static_cast<uint16_t>(f.pause | f.drs << 1 | f.reset << 2 | f.camera << 3 | f.paused << 4 | f.frozen << 5 |
                                 f.drsOpen << 6 | f.tilt << 7 | f.damage << 8 | (f.keySteer < 0 ? kKeysLeft : 0) |
                                 (f.keySteer > 0 ? kKeysRight : 0));
}

void SetFlags(InputFrame& f, uint16_t bits) {
    f.pause = bits & 1;
    f.drs = bits & 2;
    f.reset = bits & 4;
    f.camera = bits & 8;
    f.paused = bits & 16;
    f.frozen = bits & 32;
    f.drsOpen = bits & 64;
    f.tilt = bits & 128;
    f.damage = bits & 256;
    f.keySteer = (bits & kKeysRight ? 1 : 0) - (bits & kKeysLeft ? 1 : 0);
}

// Appends values to a byte string. Integers are split by shifts, low byte first, so the result
// does not depend on the machine's own byte order.
class Writer {
public:
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // The bits are stored as they are, so -0 and every last digit survive the round trip.
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Text(std::string_view s) {
        U32(static_cast<uint32_t>(s.size()));
        out_.append(s);
    }
    /// 7 bits a byte, low first: most frame gaps take one.
    void Varint(uint32_t v) {
        // The high bit of a byte says that another follows. 300 becomes 0xAC, 0x02: its low seven
        // bits, 0x2C, with the high bit set, then 300 >> 7 = 2.
        while (v >= 0x80) {
            U8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        U8(static_cast<uint8_t>(v));
    }
    void Raw(std::string_view s) { out_.append(s); }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

/// Reads what Writer wrote; the first thing it cannot read ends it, with why.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool atEnd() const { return at_ == in_.size(); }
    void Refuse(const std::string& why) {
        // The first reason is kept, since later failures are often only its consequences.
        if (error_.empty()) error_ = why;
    }

    uint8_t U8() {
        // At the end of the input a read yields 0 and the position stays put, so at_ never passes
        // the size and a caller may go on reading until it tests ok().
        if (at_ >= in_.size()) {
            Refuse("cut short");
            return 0;
        }
        return static_cast<uint8_t>(in_[at_++]);
    }
    uint16_t U16() {
        // Read in a statement of its own: the operands of | have no fixed order of evaluation, and
        // the two bytes could otherwise be swapped.
        const uint8_t lo = U8();
        return static_cast<uint16_t>(lo | U8() << 8);
    }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
        return v;
    }
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32(const char* what) {
        const float v = std::bit_cast<float>(U32());
        // NaN and the infinities are refused, but the value is still returned; the caller has to
        // look at ok() before using it.
        if (!std::isfinite(v)) Refuse(std::string(what) + " is not a number");
        return v;
    }
    std::string Text(const char* what) {
        const uint32_t n = U32();
        // The length is compared with the bytes that remain, rather than added to at_, so a huge n
        // cannot wrap round. It is tested before the copy, so a false length allocates nothing.
        if (n > kMaxText || n > in_.size() - std::min(at_, in_.size())) {
            Refuse(std::string(what) + " runs past its bounds");
            return {};
        }
        std::string s(in_.substr(at_, n));
        at_ += n;
        return s;
    }
    uint32_t Varint() {
        uint32_t v = 0;
        // Five groups of seven bits cover 32 bits, so the shift goes 0, 7, 14, 21, 28 and a fifth
        // byte that still asks for another is refused. Past the end of the input U8 gives 0, which
        // ends the loop with "cut short" as the reason.
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = U8();
            v |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        Refuse("a frame gap runs past its bounds");
        return 0;
    }

private:
    std::string_view in_;
    size_t at_ = 0;
    std::string error_;
};

// ReadSetup reads these fields back by position alone. A field added, dropped or moved here needs
// the same change there, and files already written would no longer line up under the same format
// number.
void WriteSetup(Writer& w, const RaceSetup& s) {
    w.I32(s.type);
    w.I32(s.circuit);
    w.I32(s.laps);
    w.I32(s.difficulty);
    w.I32(s.livery);
    w.Text(s.challenge.id);
    w.Text(s.challenge.track);
    w.Text(s.challenge.username);
    w.Text(s.challenge.userNumber);
    w.F32(s.challenge.bestTime);
    for (int points : s.standings) w.I32(points);
    w.U64(s.seed);
    w.U64(s.circuitHash);
}

RaceSetup ReadSetup(Reader& r) {
    RaceSetup s;
    s.type = r.I32();
    s.circuit = r.I32();
    s.laps = r.I32();
    s.difficulty = r.I32();
    s.livery = r.I32();
    s.challenge.id = r.Text("the challenge");
    s.challenge.track = r.Text("the challenge's track");
    s.challenge.username = r.Text("the challenge's name");
    s.challenge.userNumber = r.Text("the challenge's number");
    s.challenge.bestTime = r.F32("the challenge's best lap");
    for (int& points : s.standings) points = r.I32();
    s.seed = r.U64();
    s.circuitHash = r.U64();
    // After a failed read the fields may be mere zeros, so their ranges are not worth judging.
    if (!r.ok()) return s;
    // What the menus can set up, and nothing else: a race the game could not have run is no
    // race to run again.
    if (s.type < RaceType::Race || s.type > RaceType::Challenge) r.Refuse("race type " + std::to_string(s.type) + " is none");
    if (s.laps < 0) r.Refuse(std::to_string(s.laps) + " laps is no distance");
    if (s.difficulty < 1 || s.difficulty > 3) r.Refuse("difficulty " + std::to_string(s.difficulty) + " is none");
    if (s.livery < 1 || s.livery > 53) r.Refuse("car " + std::to_string(s.livery) + " is none");
    return s;
}

}  // namespace

std::string_view GameVersion() { return TORVEX_GAME_VERSION; }

// If frames 0 to 2 are at rest, the throttle goes to 1 at frame 3 and back to 0 at frame 10, two
// records are written: gap 3 with vertical 1, then gap 7 with vertical 0. The frame count in the
// header accounts for all the frames between and after them.
std::string EncodeReplay(const Replay& replay) {
    Writer w;
    w.Raw(kMagic);
    w.U32(Replay::kFormat);
    w.Text(replay.gameVersion);
    w.Text(replay.scene);
    WriteSetup(w, replay.setup);
    w.I32(replay.coins);
    w.I32(replay.lap);
    w.F32(replay.lapTime);
    w.F32(replay.frameTime);
    w.F32(replay.fixedDeltaTime);
    w.U32(static_cast<uint32_t>(replay.frames.size()));
    // Changes only: each record is the frames since the last one, what changed and the new
    // values. The frame before the first is the input at rest.
    InputFrame last;
    uint32_t lastAt = 0;
    // By the bits: -0 and 0 are two values to the simulation.
    auto differs = [](float a, float b) { return std::bit_cast<uint32_t>(a) != std::bit_cast<uint32_t>(b); };
    for (uint32_t i = 0; i < replay.frames.size(); ++i) {
        const InputFrame& f = replay.frames[i];
        uint8_t changed = 0;
        if (differs(f.horizontal, last.horizontal)) changed |= kHorizontal;
        if (differs(f.vertical, last.vertical)) changed |= kVertical;
        if (differs(f.jump, last.jump)) changed |= kJump;
        if (differs(f.acceleration.x, last.acceleration.x)) changed |= kAccelX;
        if (differs(f.acceleration.y, last.acceleration.y)) changed |= kAccelY;
        if (differs(f.acceleration.z, last.acceleration.z)) changed |= kAccelZ;
        // All the flags are compared and written as one word, so a change in one of them stores
        // the others again as well.
        if (Flags(f) != Flags(last)) changed |= kFlags;
        if (f.resets != last.resets) changed |= kResets;
        // last and lastAt stay where they are, so the next record's gap also spans this frame.
        if (!changed) continue;
        w.Varint(i - lastAt);
        w.U8(changed);
        if (changed & kHorizontal) w.F32(f.horizontal);
        if (changed & kVertical) w.F32(f.vertical);
        if (changed & kJump) w.F32(f.jump);
        if (changed & kAccelX) w.F32(f.acceleration.x);
        if (changed & kAccelY) w.F32(f.acceleration.y);
        if (changed & kAccelZ) w.F32(f.acceleration.z);
        if (changed & kFlags) w.U16(Flags(f));
        // The running total is stored, not the increase.
        if (changed & kResets) w.Varint(static_cast<uint32_t>(f.resets));
        last = f;
        lastAt = i;
    }
    // The checksum is worked out before its own four bytes are appended, so it covers everything
    // from the magic to the last record.
    w.U32(Crc32(w.bytes()));
    return std::move(w.bytes());
}

// Checks run from cheap to costly: magic and length, checksum, format, version, header, and only
// then the frames. Any failure gives one refusal, and no partly filled replay comes out.
Result<Replay> DecodeReplay(std::string_view bytes, uint32_t mostFrames) {
    auto refuse = [](const std::string& why) { return Fail("replay refused: " + why); };
    // Eight bytes beyond the magic leave room for the format number and the checksum, so taking
    // four off the end below cannot underflow.
    if (bytes.size() < kMagic.size() + 8 || bytes.substr(0, kMagic.size()) != kMagic) return refuse("not a replay");
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader check(bytes.substr(bytes.size() - 4));
    if (check.U32() != Crc32(body)) return refuse("damaged (its check does not match)");

    Reader r(body.substr(kMagic.size()));
    const uint32_t format = r.U32();
    if (format < Replay::kOldestFormat || format > Replay::kFormat)
        return refuse("format " + std::to_string(format) + ", this game reads " + std::to_string(Replay::kOldestFormat) +
                      " to " + std::to_string(Replay::kFormat));
    Replay replay;
    replay.gameVersion = r.Text("the game's version");
    // A version that could not be read is left to the r.ok() test after the header, which reports
    // the real cause instead of a mismatch.
    if (r.ok() && replay.gameVersion != GameVersion())
        return refuse("made by Torvex " + replay.gameVersion + ", this is " + std::string(GameVersion()));
    replay.scene = r.Text("the scene");
    replay.setup = ReadSetup(r);
    replay.coins = r.I32();
    replay.lap = r.I32();
    replay.lapTime = r.F32("the lap's time");
    replay.frameTime = r.F32("the frame time");
    replay.fixedDeltaTime = r.F32("the physics step");
    const uint32_t count = r.U32();
    if (!r.ok()) return refuse(r.error());
    // Tested before reserve(), because the count is just a number in the file and could ask for
    // far more memory than its bytes justify. The caller's limit can lower kMaxFrames, 5,184,000,
    // but not raise it.
    if (count > std::min(mostFrames, Replay::kMaxFrames))
        return refuse(std::to_string(count) + " frames is past the most a replay holds here");
    if (replay.lap < 0 || replay.lapTime < 0) return refuse("the lap it was kept for is none");
    // Both times must lie above 0 and at most 1 second.
    if (!(replay.frameTime > 0 && replay.frameTime <= 1 && replay.fixedDeltaTime > 0 && replay.fixedDeltaTime <= 1))
        return refuse("its frame times are none the game runs");

    replay.frames.reserve(count);
    InputFrame now;
    uint32_t at = 0;
    bool first = true;
    while (r.ok() && !r.atEnd()) {
        const uint32_t gap = r.Varint();
        const uint8_t changed = r.U8();
        if (!r.ok()) break;
        // Each record moves on from the last (the first may stand at frame 0), changes
        // something, and stays inside the frames the header counts.
        if ((!first && gap == 0) || changed == 0 || static_cast<uint64_t>(at) + gap >= count) {
            r.Refuse("a frame record out of order");
            break;
        }
        // Until this record, every frame holds what the last one set.
        while (replay.frames.size() < static_cast<size_t>(at) + gap) replay.frames.push_back(now);
        at += gap;
        first = false;
        if (changed & kHorizontal) now.horizontal = r.F32("an axis");
        if (changed & kVertical) now.vertical = r.F32("an axis");
        if (changed & kJump) now.jump = r.F32("an axis");
        if (changed & kAccelX) now.acceleration.x = r.F32("the tilt");
        if (changed & kAccelY) now.acceleration.y = r.F32("the tilt");
        if (changed & kAccelZ) now.acceleration.z = r.F32("the tilt");
        if (changed & kFlags) {
            const uint16_t bits = r.U16();
            // Format 1 has no bits for the keys' steering, so keySteer stays 0 throughout such a
            // replay.
            const uint16_t meaningful = format == 1 ? kFormat1FlagBits : kFlagBits;
            if ((bits & ~meaningful) || (bits & kKeysLeft && bits & kKeysRight))
                r.Refuse("a frame's flags hold a bit that means nothing");
            SetFlags(now, bits);
        }
        if (changed & kResets) {
            // Resets only add up.
            const uint32_t resets = r.Varint();
            // A record that names resets must raise the total, as the encoder writes it only on a
            // change. The upper bound also keeps the value within an int for the cast below.
            if (resets <= static_cast<uint32_t>(now.resets) || resets > Replay::kMaxFrames) r.Refuse("a frame's resets go back");
            now.resets = static_cast<int>(resets);
        }
        replay.frames.push_back(now);
    }
    // A refusal inside a record does not leave the loop at once; it ends at the loop's own test,
    // and the frames gathered are dropped here.
    if (!r.ok()) return refuse(r.error());
    while (replay.frames.size() < count) replay.frames.push_back(now);
    return replay;
}

Status WriteReplay(const std::string& path, const Replay& replay) {
    // Written beside the file and moved over it: a crash leaves the old replay or the new one.
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        const std::string bytes = EncodeReplay(replay);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, so that a failure to flush the last bytes shows in the stream's
        // state and the old file is not replaced.
        out.close();
        if (!out) return Fail("replay " + path + ": cannot be written");
    }
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return Fail("replay " + path + ": cannot be written (" + ec.message() + ")");
    }
    return Ok();
}

Result<Replay> ReadReplay(const std::string& path) {
    std::error_code ec;
    // The error code version does not throw. A path whose status cannot be told has a type other
    // than regular, so it is refused below.
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::not_found) return Fail("replay " + path + ": no such file");
    if (type != std::filesystem::file_type::regular) return Fail("replay " + path + ": not a regular file");
    // file_size gives the largest possible value when it fails, so that case is refused here too.
    // The test comes before the whole file is read into memory.
    if (std::filesystem::file_size(path, ec) > kMaxFileBytes)
        return Fail("replay " + path + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return Fail("replay " + path + ": cannot be read");
    // No limit is passed, so files may hold up to Replay::kMaxFrames frames. An empty file gets
    // this far and is refused as not a replay.
    Result<Replay> replay = DecodeReplay(bytes.str());
    if (!replay) return Fail(path + ": " + replay.error());
    return replay;
}

}  // namespace torvex
