/*
 * Turns a livery number into the shell's Material by way of one constant table. LiveryDesignAt and
 * LiveryMaterial take a 0-based index and wrap it, while LiverySeason takes a 1-based car number
 * and does not. A row's position is its identity, so inserting or moving one changes the paint,
 * and perhaps the season, of other cars. The rows run by season: cars 1 to 12 are 2018, 13 to 23
 * are 2019, 24 to 33 are 2020, 34 to 43 are 2021 and 44 to 53 are 2022.
 */
#include "vehicles/livery_design.h"

#include <array>

namespace torvex {

namespace {

// Team colours (sRGB).
constexpr Color kWhite{0.94f, 0.94f, 0.95f, 1};
constexpr Color kBlack{0.05f, 0.05f, 0.06f, 1};
constexpr Color kSilver{0.72f, 0.74f, 0.77f, 1};
constexpr Color kGrey{0.45f, 0.46f, 0.48f, 1};
constexpr Color kTeal{0.0f, 0.78f, 0.7f, 1};
constexpr Color kRed{0.85f, 0.04f, 0.04f, 1};
// Lies against kRed in skinFer2020 and, with the roles swapped, in skinFer2021, so the two reds
// must stay far enough apart for the pattern to show.
constexpr Color kBurgundy{0.42f, 0.03f, 0.08f, 1};
constexpr Color kAlfaRed{0.62f, 0.02f, 0.1f, 1};
// Shared between teams: it is the base of both skinTeamBull and skinWill2020, among others, so a
// change here repaints more than one car.
constexpr Color kNavy{0.06f, 0.1f, 0.26f, 1};
constexpr Color kBullRed{0.86f, 0.1f, 0.18f, 1};
constexpr Color kYellow{1.0f, 0.8f, 0.0f, 1};
constexpr Color kPapaya{1.0f, 0.5f, 0.0f, 1};
// Second colour to kPapaya in 2019, 2021 and 2022; skinMCL2020 swaps them and uses this as the
// base.
constexpr Color kMclBlue{0.0f, 0.45f, 0.85f, 1};
constexpr Color kPink{0.96f, 0.45f, 0.68f, 1};
constexpr Color kToroBlue{0.12f, 0.26f, 0.66f, 1};
constexpr Color kRoyalBlue{0.05f, 0.3f, 0.72f, 1};
constexpr Color kLightBlue{0.25f, 0.62f, 0.95f, 1};
constexpr Color kGold{0.78f, 0.6f, 0.25f, 1};
constexpr Color kRacingGreen{0.0f, 0.33f, 0.25f, 1};
constexpr Color kLime{0.62f, 0.88f, 0.12f, 1};
constexpr Color kAlpineBlue{0.02f, 0.38f, 0.82f, 1};
// Also the accent of skinAston2021.
constexpr Color kAlpinePink{0.96f, 0.35f, 0.64f, 1};
constexpr Color kViolet{0.42f, 0.12f, 0.78f, 1};
constexpr Color kCyan{0.0f, 0.62f, 0.72f, 1};

// The ranges of width, angle and offset differ by pattern, so a row given another pattern needs
// all three set again. Bands here keep the angle at 0 and the offset within 0.03 to 0.05 m.
constexpr Pattern kBand = Pattern::Livery;
constexpr Pattern kStripes = Pattern::LiveryStripes;
// Split rows are the ones that use the offset in both directions, from -0.60 to 0.80 m.
constexpr Pattern kSplit = Pattern::LiverySplit;
// The angle may be negative, as in skinAlpha2021 with -20 degrees.
constexpr Pattern kFlash = Pattern::LiveryFlash;
// Chevron rows have the steepest angles, 60 to 72 degrees, and offsets of 1.10 m or more.
constexpr Pattern kChevron = Pattern::LiveryChevron;

// Each season has its own pattern; the game's own cars (Korrin Games, Extra1, OneYear) wear
// colours no team has.
constexpr std::array<LiveryDesign, kLiveryCount> kDesigns{{
    // name                     season base        second      third       pattern   width angle offset
    {"skinKorrinGames",         2018, kViolet,     kYellow,    kWhite,     kBand,    0.30f,  0, 0.05f},
    {"skinAlfaSTeam",           2018, kWhite,      kAlfaRed,   kBlack,     kBand,    0.50f,  0, 0.03f},
    {"skinToroTeam",            2018, kToroBlue,   kSilver,    kRed,       kBand,    0.36f,  0, 0.04f},
    {"skinForcePink",           2018, kPink,       kWhite,     kBlack,     kBand,    0.26f,  0, 0.04f},
    {"skinHSTeam",              2018, kGrey,       kBlack,     kRed,       kBand,    0.40f,  0, 0.05f},
    {"skinTeamDorvel",          2018, kWhite,      kNavy,      kRed,       kBand,    0.18f,  0, 0.05f},
    {"skinTeamRombo",           2018, kYellow,     kBlack,     kWhite,     kBand,    0.44f,  0, 0.03f},
    {"skinTeamMCL",             2018, kPapaya,     kNavy,      kWhite,     kBand,    0.56f,  0, 0.03f},
    {"skinTeamBull",            2018, kNavy,       kBullRed,   kYellow,    kBand,    0.24f,  0, 0.05f, true},
    {"skinScuderiaMaranello",   2018, kRed,        kWhite,     kBlack,     kBand,    0.20f,  0, 0.04f},
    {"skinSilverArrow",         2018, kSilver,     kTeal,      kBlack,     kBand,    0.14f,  0, 0.04f},
    {"skinExtra1",              2018, kCyan,       kWhite,     kBlack,     kBand,    0.34f,  0, 0.04f},

    {"skinWill2019",            2019, kWhite,      kRoyalBlue, kNavy,      kStripes, 0.10f,  0, 0.08f},
    {"skinToro2019",            2019, kToroBlue,   kSilver,    kRed,       kStripes, 0.09f,  0, 0.06f},
    {"skinAlfa2019",            2019, kWhite,      kAlfaRed,   kBlack,     kStripes, 0.14f,  0, 0.04f},
    {"skinRace2019",            2019, kPink,       kRoyalBlue, kWhite,     kStripes, 0.12f,  0, 0.06f},
    {"skinMCL2019",             2019, kPapaya,     kMclBlue,   kWhite,     kStripes, 0.16f,  0, 0.03f},
    {"skinHass2019",            2019, kBlack,      kGold,      kBlack,     kStripes, 0.07f,  0, 0.12f},
    {"skinRen2019",             2019, kYellow,     kBlack,     kWhite,     kStripes, 0.12f,  0, 0.05f},
    {"skinBull2019",            2019, kNavy,       kBullRed,   kYellow,    kStripes, 0.10f,  0, 0.05f, true},
    {"skinFer2019",             2019, kRed,        kBlack,     kWhite,     kStripes, 0.13f,  0, 0.04f, true},
    {"skinMerce2019",           2019, kSilver,     kBlack,     kTeal,      kStripes, 0.12f,  0, 0.05f},
    {"skinOneYear2019",         2019, kLime,       kBlack,     kViolet,    kStripes, 0.10f,  0, 0.07f},

    {"skinWill2020",            2020, kNavy,       kLightBlue, kWhite,     kSplit,   0.10f, 35, 0.40f},
    {"skinHass2020",            2020, kBlack,      kGrey,      kRed,       kSplit,   0.08f, 30, 0.00f},
    {"skinAlfa2020",            2020, kWhite,      kAlfaRed,   kBlack,     kSplit,   0.08f, 40, 0.20f},
    {"skinRace2020",            2020, kPink,       kRoyalBlue, kWhite,     kSplit,   0.10f, 25, 0.60f},
    {"skinAlpha2020",           2020, kNavy,       kWhite,     kRed,       kSplit,   0.08f, 45, -0.20f},
    {"skinRen2020",             2020, kBlack,      kYellow,    kWhite,     kSplit,   0.06f, 30, 0.30f},
    {"skinMCL2020",             2020, kMclBlue,    kPapaya,    kWhite,     kSplit,   0.08f, 35, -0.40f},
    {"skinBull2020",            2020, kNavy,       kBullRed,   kYellow,    kSplit,   0.10f, 40, 0.80f, true},
    {"skinFer2020",             2020, kBurgundy,   kRed,       kWhite,     kSplit,   0.06f, 20, -0.60f},
    {"skinMerce2020",           2020, kBlack,      kSilver,    kTeal,      kSplit,   0.08f, 30, 0.10f},

    {"skinWill2021",            2021, kLightBlue,  kNavy,      kWhite,     kFlash,   0.05f, 18, 0.48f},
    {"skinHass2021",            2021, kWhite,      kRed,       kRoyalBlue, kFlash,   0.06f, 22, 0.46f},
    {"skinAlfa2021",            2021, kAlfaRed,    kWhite,     kBlack,     kFlash,   0.05f, 16, 0.50f},
    {"skinAlpha2021",           2021, kWhite,      kNavy,      kRed,       kFlash,   0.05f, -20, 0.30f},
    {"skinFer2021",             2021, kRed,        kBurgundy,  kWhite,     kFlash,   0.04f, 20, 0.50f},
    {"skinAlpine2021",          2021, kAlpineBlue, kWhite,     kRed,       kFlash,   0.06f, 18, 0.46f},
    {"skinAston2021",           2021, kRacingGreen,kLime,      kAlpinePink,kFlash,   0.04f, 22, 0.48f},
    {"skinMCL2021",             2021, kPapaya,     kMclBlue,   kWhite,     kFlash,   0.05f, 14, 0.52f},
    {"skinBull2021",            2021, kNavy,       kBullRed,   kYellow,    kFlash,   0.06f, 20, 0.47f, true},
    {"skinMerce2021",           2021, kBlack,      kTeal,      kSilver,    kFlash,   0.04f, 26, 0.45f},

    {"skinHass2022",            2022, kWhite,      kRed,       kBlack,     kChevron, 0.36f, 64, 1.20f},
    {"skinAlfa2022",            2022, kAlfaRed,    kWhite,     kBlack,     kChevron, 0.30f, 68, 1.25f},
    {"skinWill2022",            2022, kNavy,       kLightBlue, kRed,       kChevron, 0.32f, 62, 1.15f},
    {"skinAston2022",           2022, kRacingGreen,kLime,      kWhite,     kChevron, 0.26f, 70, 1.30f},
    {"skinAlpha2022",           2022, kWhite,      kNavy,      kRed,       kChevron, 0.40f, 60, 1.10f},
    {"skinAlpine2022",          2022, kAlpineBlue, kAlpinePink,kBlack,     kChevron, 0.32f, 66, 1.20f},
    {"skinMCL2022",             2022, kPapaya,     kMclBlue,   kBlack,     kChevron, 0.44f, 62, 1.10f},
    {"skinFer2022",             2022, kRed,        kBlack,     kWhite,     kChevron, 0.28f, 72, 1.30f},
    {"skinMerce2022",           2022, kSilver,     kTeal,      kBlack,     kChevron, 0.24f, 66, 1.25f},
    {"skinBull2022",            2022, kNavy,       kBullRed,   kYellow,    kChevron, 0.36f, 64, 1.20f, true},
}};

// In C++ the remainder takes the sign of the dividend, so one % is not enough: -1 gives -1, adding
// 53 gives 52, the last row. The second % brings back indices that were already in range: 52
// becomes 105 and then 52 again.
int Wrap(int index) { return ((index % kLiveryCount) + kLiveryCount) % kLiveryCount; }

}  // namespace

// The extent is part of the type, so kLiveryCount and the table must change together: extra rows
// do not compile, while missing ones would become default entries with a null name and season 0.
std::span<const LiveryDesign, kLiveryCount> LiveryDesigns() { return kDesigns; }

// Wrapping comes before the cast, since a negative int would turn into a huge size_t. The
// reference points into the static table and stays valid for the whole run.
const LiveryDesign& LiveryDesignAt(int index) { return kDesigns[static_cast<size_t>(Wrap(index))]; }

// Builds a new Material on each call; fields not set here keep their defaults. Indices 53 apart
// give the same paint, so 0 and 53 look alike.
Material LiveryMaterial(int index) {
    const LiveryDesign& d = LiveryDesignAt(index);
    Material m;
    m.baseColor = d.base;
    m.secondColor = d.second;
    m.thirdColor = d.third;
    m.pattern = d.pattern;
    m.patternScale = d.width;
    m.patternAngle = d.angle;
    m.patternOffset = d.offset;
    // Matte lowers highlight strength and smoothness together. Rows that leave the flag out are
    // glossy; the Bull designs and skinFer2019 set it.
    m.specular = d.matte ? 0.25f : 0.6f;
    m.smoothness = d.matte ? 0.4f : 0.8f;
    return m;
}

int LiverySeason(int carNumber) {
    // Numbers outside the range must not wrap here, or 54 would report the season of car 1. The
    // test also keeps 0 from reaching the subtraction below, where it would become -1 and then a
    // huge index.
    if (carNumber < 1 || carNumber > kLiveryCount) return 0;
    // Car numbers start at 1 and rows at 0: car 12 reads entry 11, skinExtra1, and gives 2018,
    // while car 13 reads entry 12, skinWill2019, and gives 2019.
    return kDesigns[static_cast<size_t>(carNumber - 1)].season;
}

}  // namespace torvex
