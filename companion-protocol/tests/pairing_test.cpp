/*
 * Checks percent-encoding byte by byte, then the full pairing link for ordinary, empty and extreme
 * field values.
 */
#include "vimo/protocol/pairing.hpp"

#include <gtest/gtest.h>

namespace vimo::protocol {
namespace {

TEST(PctEncode, Table) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"My PC", "My%20PC"},
        {"a+b&c=d/e", "a%2Bb%26c%3Dd%2Fe"},
        {"\xC3\xA9", "%C3%A9"},
        {"line\nbreak", "line%0Abreak"},
        {std::string("\x00\x7f", 2), "%00%7F"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"!*'();:@$,?#[]%", "%21%2A%27%28%29%3B%3A%40%24%2C%3F%23%5B%5D%25"},
        {"192.168.1.20", "192.168.1.20"},
        {"ABC234", "ABC234"},
        {"\xFF", "%FF"},
    };
    // Only letters, digits and -._~ pass through. Reserved characters, % itself, control bytes,
    // NUL and non-ASCII bytes all become %XX with uppercase hex.
    for (const auto& c : cases) EXPECT_EQ(pct_encode(c.in), c.out) << c.in;
}

TEST(PairingInfo, WholeLink) {
    const std::string fp(64, 'a');
    const struct {
        PairingInfo in;
        std::string out;
    } cases[] = {
        {{"192.168.1.20", 8770, "K7M2QX", "Living Room+PC & \xC3\xA9=1/2", fp, 2},
         "vimo-companion://pair?host=192.168.1.20&port=8770&token=K7M2QX"
         "&name=Living%20Room%2BPC%20%26%20%C3%A9%3D1%2F2&fp=" + fp + "&v=2"},
        {{"127.0.0.1", 1, "T", "", "", 0},
         "vimo-companion://pair?host=127.0.0.1&port=1&token=T&name=&fp=&v=0"},
        {{"10.0.0.2", 65535, "ABCDEF", "tab\there", "00ff", 4294967295u},
         "vimo-companion://pair?host=10.0.0.2&port=65535&token=ABCDEF&name=tab%09here&fp=00ff&v=4294967295"},
    };
    // Empty fields still get their key with nothing after the =. port and v are printed in plain
    // decimal, up to 65535 and 4294967295.
    for (const auto& c : cases) EXPECT_EQ(c.in.to_uri(), c.out);
}

}  // namespace
}  // namespace vimo::protocol
