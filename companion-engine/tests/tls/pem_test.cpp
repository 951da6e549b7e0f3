#include "tls/pem.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tls/tls.hpp"

namespace vimo::engine {
namespace {

using tls_detail::decode_pem_body;
using tls_detail::pem_encode;

// A tiny stand-in for a certificate: the fingerprint only looks at base64.
const std::string kBlock = "-----BEGIN CERTIFICATE-----\nYWJj\nZGVm\n-----END CERTIFICATE-----\n";
const std::string kBlockHash = hex_sha256("abcdef");

TEST(CertificateFingerprint, HashesTheFirstBlockWhateverItsLayout) {
    struct Case {
        const char* name;
        std::string pem;
    };
    const Case cases[] = {
        {"LF", kBlock},
        {"CRLF", "-----BEGIN CERTIFICATE-----\r\nYWJj\r\nZGVm\r\n-----END CERTIFICATE-----\r\n"},
        {"blank lines and indentation",
         "-----BEGIN CERTIFICATE-----\n\n  YWJj\t\n\n ZGVm\n\n-----END CERTIFICATE-----"},
        {"one long line", "-----BEGIN CERTIFICATE-----YWJjZGVm-----END CERTIFICATE-----"},
        {"Unicode spaces",
         "-----BEGIN CERTIFICATE-----\xc2\xa0YWJj\xe2\x80\xa8ZGVm\xe3\x80\x80"
         "-----END CERTIFICATE-----"},
        {"text around", "subject=CN=x\n" + kBlock + "trailing\n"},
        {"second block ignored",
         kBlock + "-----BEGIN CERTIFICATE-----\nenp6\n-----END CERTIFICATE-----\n"},
        {"stray END before the block", "-----END CERTIFICATE-----\n" + kBlock},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(certificate_fingerprint(c.pem), kBlockHash) << c.name;
    }
}

TEST(CertificateFingerprint, NothingWithoutACompleteStrictBlock) {
    struct Case {
        const char* name;
        std::string pem;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no BEGIN", "YWJj\n-----END CERTIFICATE-----\n"},
        {"no END", "-----BEGIN CERTIFICATE-----\nYWJj\n"},
        {"END only before BEGIN", "-----END CERTIFICATE-----\n-----BEGIN CERTIFICATE-----\nYWJj\n"},
        {"other label", "-----BEGIN PRIVATE KEY-----\nYWJj\n-----END PRIVATE KEY-----\n"},
        {"missing padding", "-----BEGIN CERTIFICATE-----\nYQ\n-----END CERTIFICATE-----\n"},
        {"non-zero trailing bits",
         "-----BEGIN CERTIFICATE-----\nYR==\n-----END CERTIFICATE-----\n"},
        {"PEM header line",
         "-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\nYWJj\n-----END CERTIFICATE-----\n"},
        {"lone UTF-8 lead byte",
         "-----BEGIN CERTIFICATE-----\nYWJj\xc2\n-----END CERTIFICATE-----\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(certificate_fingerprint(c.pem), std::nullopt) << c.name;
    }
}

// Splits on LF; the text must end with one, so no piece is left over.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        lines.push_back(text.substr(at, nl - at));
    }
    EXPECT_EQ(at, text.size()) << "text does not end with LF";
    return lines;
}

TEST(PemEncode, WritesRfc7468Lines) {
    EXPECT_EQ(pem_encode("PRIVATE KEY", "abc"),
              "-----BEGIN PRIVATE KEY-----\nYWJj\n-----END PRIVATE KEY-----\n");

    // 48 bytes fill one 64-character line exactly; 49 spill into a second.
    struct Case {
        std::size_t bytes;
        std::vector<std::size_t> body_lines;
    };
    const Case cases[] = {{1, {4}}, {48, {64}}, {49, {64, 4}}, {100, {64, 64, 8}}};
    for (const Case& c : cases) {
        std::string der;
        for (std::size_t i = 0; i < c.bytes; ++i) der += static_cast<char>(i * 37);
        const std::string pem = pem_encode("CERTIFICATE", der);
        const std::vector<std::string> lines = lines_of(pem);
        ASSERT_EQ(lines.size(), c.body_lines.size() + 2) << c.bytes << " bytes";
        EXPECT_EQ(lines.front(), "-----BEGIN CERTIFICATE-----");
        EXPECT_EQ(lines.back(), "-----END CERTIFICATE-----");
        for (std::size_t i = 0; i < c.body_lines.size(); ++i) {
            EXPECT_EQ(lines[i + 1].size(), c.body_lines[i]) << c.bytes << " bytes, line " << i;
        }
        const auto block = tls_detail::find_pem_block(pem, "CERTIFICATE");
        ASSERT_TRUE(block);
        EXPECT_EQ(decode_pem_body(block->body), der);
    }
}

}  // namespace
}  // namespace vimo::engine
