/*
 * Checks small engine services one by one: random numbers, the log, the link opener, the data
 * directory and Base64 text. The tests share no fixture, but several reach state that belongs to
 * the whole process, such as the log's secrets and file, the link opener and environment
 * variables. A test therefore sets what it depends on before it reads a result, and a LogCapture
 * in scope collects the lines written.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "platform/engine/app.h"
#include "platform/engine/base64.h"
#include "platform/engine/log.h"
#include "platform/engine/paths.h"
#include "platform/engine/random.h"

namespace torvex {
namespace {

TEST(Random, SameSeedSameSequenceAndRangesHoldTheirEnds) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);

    Random r(7);
    float lo = 10, hi = -10;
    for (int i = 0; i < 20000; ++i) {
        float f = r.Range(2.0f, 6.0f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
        // The whole-number range leaves out its upper end, so 9998 is the largest value allowed,
        // while the float checks accept 6.0 itself.
        int k = r.Range(1000, 9999);
        ASSERT_GE(k, 1000);
        ASSERT_LT(k, 9999);
    }
    EXPECT_GE(lo, 2.0f);
    EXPECT_LE(hi, 6.0f);
    // With 20000 draws over a width of 4, about 50 fall within 0.01 of either end, and the fixed
    // seed makes the outcome repeatable.
    EXPECT_LT(lo, 2.01f);
    EXPECT_GT(hi, 5.99f);
    EXPECT_EQ(r.Range(5, 5), 5);
}

TEST(Log, SecretsAreMaskedEverywhere) {
    LogCapture log;
    Log::AddSecret("s3cr3t-key");
    Log::Write("Authorization: s3cr3t-key and again s3cr3t-key");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Authorization: *** and again ***");
}

TEST(Log, FileKeepsOneEarlierLogOnceItGrowsLarge) {
    auto dir = std::filesystem::temp_directory_path() / ("log-test-" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart. The directory does not exist after this, so
    // OpenFile() has to create it.
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "game.log").string();
    ASSERT_TRUE(Log::OpenFile(path));
    Log::Write("first run");
    Log::CloseFile();
    ASSERT_TRUE(Log::OpenFile(path));  // small: appended to
    Log::Write("second run");
    Log::CloseFile();
    EXPECT_FALSE(std::filesystem::exists(path + ".1"));
    // Grows the file to 5 MiB without writing that many log lines.
    std::filesystem::resize_file(path, 5u << 20);
    ASSERT_TRUE(Log::OpenFile(path));  // large: moved aside, a fresh file begins
    Log::Write("third run");
    Log::CloseFile();
    EXPECT_TRUE(std::filesystem::exists(path + ".1"));
    EXPECT_LT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove_all(dir);
}

TEST(App, OpenUrlPassesTheLinkAsOneArgumentAndRefusesOptions) {
    std::vector<std::string> opened;
    App::SetUrlOpener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    LogCapture log;
    EXPECT_TRUE(App::OpenURL("https://example.invalid/a b;rm -rf ~"));
    EXPECT_FALSE(App::OpenURL("--help"));
    EXPECT_FALSE(App::OpenURL(""));
    // The opener holds a reference to the local vector, so it is removed before the test ends.
    App::SetUrlOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/a b;rm -rf ~"});
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_FALSE(App::IsIOS());
}

TEST(Paths, OwnVariableThenXdgThenHome) {
    struct Case {
        const char* own;
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/tmp/own", "/tmp/xdg", "/home/p", "/tmp/own"},
        {nullptr, "/tmp/xdg", "/home/p", "/tmp/xdg/torvex"},
        {nullptr, "", "/home/p", "/home/p/.local/share/torvex"},  // empty means unset
    };
    for (const auto& c : cases) {
        // A null own value has to unset the variable, or the one set by the case before would
        // still win.
        c.own ? setenv("TORVEX_DATA_DIR", c.own, 1) : unsetenv("TORVEX_DATA_DIR");
        setenv("XDG_DATA_HOME", c.xdg, 1);
        setenv("HOME", c.home, 1);
        EXPECT_EQ(DataDir(), c.expected);
    }
}

TEST(Base64, WritesTheStandardTextReadsItBackAndRefusesWhatItNeverWrites) {
    const std::pair<const char*, const char*> known[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : known) {
        EXPECT_EQ(EncodeBase64(bytes), text);
        EXPECT_EQ(DecodeBase64(text), std::string(bytes)) << text;
    }
    // Covers the zero byte and those above 127. At 256 bytes, 85 groups of three and one left
    // over, the text also ends in padding.
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    EXPECT_EQ(DecodeBase64(EncodeBase64(every)), every) << "a byte value lost";
    for (const char* bad : {"Zg=", "Zg=a", "====", "Zm9v\n", "Zm-v", "Z===", "Zm9v===="})
        EXPECT_FALSE(DecodeBase64(bad).has_value()) << bad;
}

}  // namespace
}  // namespace torvex
