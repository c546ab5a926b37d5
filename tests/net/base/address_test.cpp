/*
 * Checks the conversion of addresses from and to dotted text, and the Internet checksum, against
 * tables of expected values.
 */
#include "net/base/address.h"

#include "net/base/checksum.h"
#include "tests/support/fixture.h"

namespace tarnel::test {
namespace {

// A result of 0 means that the text was refused. A number above 255 keeps its low byte: 300 - 256
// = 44 = 0x2C.
TEST(Address, DottedTextIsReadLeniently) {
    const std::pair<const char*, ip_addr> cases[] = {
        {"[10.1.2.3]", 0x0A010203},
        {"10.1.2.3.4", 0x0A010203},
        {"10. 1. 2. 3", 0x0A010203},
        {"300.1.2.3", 0x2C010203},
        {"10..2.3", 0x0A000203},
        {"10.1.2", 0},
        {"10.1.2.3a", 0},
        {"", 0},
    };
    for (const auto& [dotted, address] : cases) EXPECT_EQ(dotted_to_ip(dotted), address) << dotted;
    // Unlike dotted_to_ip(), parse_dotted() does not mind what follows the address.
    EXPECT_EQ(parse_dotted("10.1.2.3a"), 0x0A010203U);

    char buffer[16];
    EXPECT_STREQ(ip_to_dotted(buffer, 0x0A000001), "10.0.0.1");
    EXPECT_STREQ(ip_to_dotted(buffer, 0xFFFFFFFF), "255.255.255.255");
}

// Words are read low byte first and the sum is not inverted. An odd last byte is the low half of a
// word: 0x6261 + 0x0063 = 0x62C4.
TEST(Checksum, SumsInMemoryOrderWithCarries) {
    const std::pair<bytes, uint16_t> cases[] = {
        {{}, 0},
        {text("abc"), 0x62C4},
        {hex("0001 F203 F4F5 F6F7"), 0xF2DD}, // the example of RFC 1071
        {bytes(65534, 0xFF), 0xFFFF},
    };
    for (const auto& [data, sum] : cases) EXPECT_EQ(inet_checksum(data.data(), data.size()), sum);
}

} // namespace
} // namespace tarnel::test
