// Which of the machine's addresses others on the network can join.

#include <gtest/gtest.h>

#include "platform/net/local_address.h"

namespace torvex::net {
namespace {

TEST(LocalAddress, TheFirstAddressOthersCanReachIsChosen) {
    struct Case {
        const char* what;
        std::vector<InterfaceAddress> addresses;
        // Empty when no listed address could be joined from another machine.
        std::optional<std::string> chosen;
    } cases[] = {
        {"loopback first, as getifaddrs lists it", {{"lo", "127.0.0.1"}, {"eth0", "192.168.1.20"}}, "192.168.1.20"},
        {"the first of several in the order given", {{"eth0", "10.0.0.7"}, {"wlan0", "192.168.1.20"}}, "10.0.0.7"},
        {"Debian's host name address is loopback too", {{"lo", "127.0.1.1"}}, std::nullopt},
        {"link-local only when nothing else", {{"eth1", "169.254.3.4"}, {"eth0", "172.16.0.2"}}, "172.16.0.2"},
        {"link-local rather than nothing", {{"lo", "127.0.0.1"}, {"eth1", "169.254.3.4"}}, "169.254.3.4"},
        {"unspecified and garbage are passed over", {{"x", "0.0.0.0"}, {"y", "not an address"}, {"z", ""}},
         std::nullopt},
        {"no interfaces", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseLocalAddress(c.addresses), c.chosen) << c.what;
}

TEST(LocalAddress, TheMachinesOwnChoiceIsNeverLoopback) {
    // This machine's interfaces may be anything; whatever it picks must be joinable.
    for (const InterfaceAddress& a : InterfaceAddresses()) EXPECT_FALSE(a.address.empty()) << a.name;
    // A machine with no usable interface yields nothing, and the test then passes without checking
    // a choice.
    if (auto chosen = ChooseLocalAddress(InterfaceAddresses())) {
        // LocalAddress must apply the same rule to the same interfaces, so this fails if the two
        // ever diverge.
        EXPECT_EQ(LocalAddress(), chosen);
        EXPECT_FALSE(chosen->starts_with("127.")) << *chosen;
    }
}

}  // namespace
}  // namespace torvex::net
