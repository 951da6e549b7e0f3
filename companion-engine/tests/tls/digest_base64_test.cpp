/*
 * Checks hex_sha256 against fixed digests, including an empty input, embedded NUL and high bytes,
 * and a million-byte input. Checks that base64_decode_strict accepts only canonical, padded,
 * standard-alphabet text. Checks that it reverses tls_detail::base64_encode for every length from
 * 1 to 300.
 */
#include <gtest/gtest.h>

#include <string>

#include "tls/base64.hpp"
#include "tls/tls.hpp"

namespace vimo::engine {
namespace {

using namespace std::string_literals;

TEST(HexSha256, KnownVectors) {
    struct Case {
        std::string input;
        std::string digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Embedded NULs and high bytes are hashed as bytes.
        {"\x00\xff\x80vimo\x00"s,
         "f89287ad9f46ab6ac3f7e6e644c0cfcc0e4032fef96e244d70f15a44d6f32542"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // Only the size is printed, because inputs may be unprintable or a million bytes long.
        EXPECT_EQ(hex_sha256(c.input), c.digest) << "input of " << c.input.size() << " bytes";
    }
}

TEST(Base64DecodeStrict, AcceptsOnlyCanonicalText) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> decoded;
    };
    // Rejection gives nullopt, while "" decodes to an empty string. "YWJ=" differs from the
    // canonical "YWI=" only in unused low bits, so accepting it would give "ab" two spellings.
    const Case cases[] = {
        {"empty", "", ""s},
        {"no padding", "YWJj", "abc"s},
        {"one pad", "YWI=", "ab"s},
        {"two pads", "YQ==", "a"s},
        {"whole alphabet", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
         "\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61\x96\x9b"
         "\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c\xb3\xd3\x5d\xb7"
         "\xe3\x9e\xbb\xf3\xdf\xbf"s},
        {"missing padding (2)", "YQ", std::nullopt},
        {"missing padding (1)", "YWI", std::nullopt},
        {"extra padding", "YQ===", std::nullopt},
        {"padding block only", "====", std::nullopt},
        {"three pads", "Y===", std::nullopt},
        {"padding in the middle", "YQ==YWJj", std::nullopt},
        {"padding then data", "YW=j", std::nullopt},
        {"trailing bits set (1 pad)", "YWJ=", std::nullopt},
        {"trailing bits set (2 pads)", "YR==", std::nullopt},
        {"url-safe alphabet", "-_-_", std::nullopt},
        {"white space", "YW Jj", std::nullopt},
        {"line break", "YWJj\n", std::nullopt},
        {"NUL byte", "YW\0j"s, std::nullopt},
        {"non-ASCII", "YWJ\xc3\xa9", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64_decode_strict(c.text), c.decoded) << c.name;
    }
}

// Since 167 is odd, i from 0 to 255 yields each byte value once; for example i=0 gives 13 and i=1
// gives 180. Lengths 1 to 300 cover all three remainders modulo 3, so both padded forms and the
// unpadded form are tested.
TEST(Base64DecodeStrict, RoundTripsEveryLengthAndByteValue) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes += static_cast<char>((i * 167 + 13) & 0xff);
        const std::string text = tls_detail::base64_encode(bytes);
        ASSERT_EQ(text.size() % 4, 0u);
        ASSERT_EQ(base64_decode_strict(text), bytes) << "length " << bytes.size();
    }
}

}  // namespace
}  // namespace vimo::engine
