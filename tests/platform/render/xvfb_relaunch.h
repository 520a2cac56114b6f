#pragma once
// For the render test programs: where this machine gives no OpenGL context offscreen (or no
// display for a window test), the program runs itself again under Xvfb, once, when xvfb-run
// is installed. Without either the tests skip with the reason.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace torvex::testing {

class XvfbRelaunch : public ::testing::Environment {
public:
    /// `ready` says whether the program can do its work here as it is.
    explicit XvfbRelaunch(std::function<bool()> ready) : ready_(std::move(ready)) {}

    void SetUp() override {
        if (std::getenv("TORVEX_UNDER_XVFB") || ready_()) return;
        if (system("command -v xvfb-run >/dev/null 2>&1") != 0) return;
        // Our own command line, word for word.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> words;
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find('\0', start);
            words.push_back(all.substr(start, end - start));
            start = end == std::string::npos ? all.size() : end + 1;
        }
        if (words.empty()) return;
        std::vector<char*> argv = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        setenv("TORVEX_UNDER_XVFB", "1", 1);
        execvp("xvfb-run", argv.data());  // returns only when it could not start
        unsetenv("TORVEX_UNDER_XVFB");
    }

private:
    std::function<bool()> ready_;
};

}  // namespace torvex::testing
