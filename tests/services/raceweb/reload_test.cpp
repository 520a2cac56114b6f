// serve reading its settings file again on SIGHUP, as `systemctl reload` asks: the new rate
// limit takes effect, and a file that won't do is refused with the settings kept.

#include <gtest/gtest.h>

#include <signal.h>

#include "services/raceweb/program_fixture.h"
#include "services/raceweb/test_client.h"

namespace torvex::test {
namespace {

using raceweb::Fetch;

TEST_P(RacewebProgram, ReloadsItsSettingsOnSighupAndKeepsThemWhenTheFileWontDo) {
    const std::string config = folder_ + "/raceweb.conf";
    WriteFile(config, "# one request a second\nrate-burst = 1\nrate-per-second = 1\n");
    Serve({"--config", config});
    ASSERT_FALSE(address_.empty()) << Served().err;
    auto refused = [&](int requests) {
        int n = 0;
        for (int i = 0; i < requests; ++i) n += Fetch("GET", Url("/ip")).status == 429;
        return n;
    };
    // Five requests would need four seconds to pass a burst of one.
    EXPECT_GE(refused(5), 1);

    WriteFile(config, "rate-burst = 500\nrate-per-second = 1\n");
    kill(serve_, SIGHUP);
    ASSERT_TRUE(WaitForLog("settings reloaded from " + config + ": rate-burst 1 -> 500\n")) << Served().err;
    EXPECT_EQ(refused(100), 0);

    // Its first line alone would do: the whole file is refused all the same.
    WriteFile(config, "rate-burst = 1\nrate-per-second = lots\n");
    kill(serve_, SIGHUP);
    ASSERT_TRUE(WaitForLog("settings reload refused")) << Served().err;
    EXPECT_EQ(refused(100), 0) << "the settings before the bad file stay";

    kill(serve_, SIGTERM);
    ProgramOutput served = Served();
    EXPECT_EQ(served.status, 0) << served.err;
    EXPECT_NE(served.err.find("settings reload refused, the settings stay as they were: " + config +
                              " line 2: rate-per-second takes a whole number"),
              std::string::npos)
        << served.err;
}

}  // namespace
}  // namespace torvex::test
