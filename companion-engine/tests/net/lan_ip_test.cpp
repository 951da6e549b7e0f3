#include "net/lan_ip.hpp"

#include <gtest/gtest.h>

#include <boost/asio/ip/address_v4.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace vimo::engine {
namespace {

TEST(DetectLanIp, GivesAUsableIPv4Address) {
    const std::string ip = detect_lan_ip();
    boost::system::error_code ec;
    const auto addr = boost::asio::ip::make_address_v4(ip, ec);
    ASSERT_FALSE(ec) << ip;
    EXPECT_FALSE(addr.is_unspecified());
    EXPECT_EQ(addr.to_string(), ip);  // dotted decimal, nothing else
}

// Without any network (a fresh network namespace has only a loopback that
// is down) the answer is the loopback address. Needs unshare(1) and the
// right to create namespaces; skipped where that is not allowed.
TEST(DetectLanIp, WithoutANetworkItIsLoopback) {
    const char* self = std::getenv("VIMO_SELF");
    if (self != nullptr && std::string(self) == "child") {
        std::printf("%s\n", detect_lan_ip().c_str());
        return;
    }
    if (std::system("unshare -rn true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no network namespaces here";
    const std::string self_exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "VIMO_SELF=child unshare -rn '" + self_exe +
                            "' --gtest_filter=DetectLanIp.WithoutANetworkItIsLoopback 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
    EXPECT_NE(out.find("\n127.0.0.1\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vimo::engine
