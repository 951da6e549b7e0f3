/*
 * Checks the identity from tls_detail::generate_identity. It covers the PEM layout and
 * fingerprint, the subject, issuer and alternative names, the validity bounds with their ASN.1
 * time types, the P-256 key with its ECDSA-SHA256 self-signature, and the serial number. One
 * identity is generated per suite and kept in a static pointer. SetUp builds fresh cert and key
 * objects from its PEM texts for each test. The serial test generates a second identity to show
 * that values change.
 */
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <string>
#include <vector>

#include "tls/certificate.hpp"
#include "tls_test_helpers.hpp"

namespace vimo::engine {
namespace {

// Generation takes a few milliseconds; share one identity across the suite.
class GeneratedCertificate : public ::testing::Test {
protected:
    // generate_identity returns a value or an error whose chain() text explains the failure. The
    // value is moved into a heap object that lives until TearDownTestSuite.
    static void SetUpTestSuite() {
        auto m = tls_detail::generate_identity();
        ASSERT_TRUE(m) << m.error().chain();
        material = new TlsMaterial(std::move(m).value());
    }
    // The pointer is reset so nothing later sees a freed object.
    static void TearDownTestSuite() {
        delete material;
        material = nullptr;
    }
    // Both objects are checked non-null before any test uses them.
    void SetUp() override {
        cert = test::openssl_read_cert(material->cert_pem);
        key = test::openssl_read_key(material->key_pem);
        ASSERT_TRUE(cert);
        ASSERT_TRUE(key);
    }

    static TlsMaterial* material;
    test::X509Ptr cert;
    test::PkeyPtr key;
};

TlsMaterial* GeneratedCertificate::material = nullptr;

// ASN1_TIME_to_tm returns 1 on success. EXPECT is used instead of ASSERT because this function
// returns a value; on failure tm stays zeroed.
std::tm time_of(const ASN1_TIME* t) {
    std::tm tm{};
    EXPECT_EQ(ASN1_TIME_to_tm(t, &tm), 1);
    return tm;
}

// Checks the RFC 7468 form: one block, lines of 64 (the last may be
// shorter), LF after every line, nothing before or after.
void expect_rfc7468(const std::string& pem, const std::string& label) {
    const std::string begin = "-----BEGIN " + label + "-----";
    const std::string end = "-----END " + label + "-----";
    std::vector<std::string> lines;
    std::size_t at = 0;
    // at moves past each LF. For "A\nB" lines is {"A"} and at ends at 2 while the size is 3, so
    // the check below catches a missing final LF.
    for (std::size_t nl; (nl = pem.find('\n', at)) != std::string::npos; at = nl + 1) {
        lines.push_back(pem.substr(at, nl - at));
    }
    ASSERT_EQ(at, pem.size()) << label << ": last line without LF";
    // Three lines is the minimum: BEGIN, one body line and END.
    ASSERT_GE(lines.size(), 3u) << label;
    EXPECT_EQ(lines.front(), begin);
    EXPECT_EQ(lines.back(), end);
    // Body lines are those between the first and last. Only the final body line may be shorter
    // than 64, and '=' is allowed for padding.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const bool last_body_line = i + 2 == lines.size();
        if (last_body_line) {
            EXPECT_GE(lines[i].size(), 1u) << label;
            EXPECT_LE(lines[i].size(), 64u) << label;
        } else {
            EXPECT_EQ(lines[i].size(), 64u) << label << " line " << i;
        }
        EXPECT_EQ(lines[i].find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos)
            << label << " line " << i;
    }
}

TEST_F(GeneratedCertificate, PemTextsAreRfc7468AndKeyIsPkcs8) {
    expect_rfc7468(material->cert_pem, "CERTIFICATE");
    expect_rfc7468(material->key_pem, "PRIVATE KEY");
    // The fingerprint must be the hex SHA-256 of the DER encoding, and certificate_fingerprint on
    // the PEM text must give the same value.
    EXPECT_EQ(material->fingerprint, hex_sha256(test::der_of(cert.get())));
    EXPECT_EQ(certificate_fingerprint(material->cert_pem), material->fingerprint);
}

TEST_F(GeneratedCertificate, NamesAndValidity) {
    EXPECT_EQ(X509_get_version(cert.get()), X509_VERSION_3);

    X509_NAME* subject = X509_get_subject_name(cert.get());
    // The subject holds exactly one entry, a common name.
    ASSERT_EQ(X509_NAME_entry_count(subject), 1);
    const X509_NAME_ENTRY* cn = X509_NAME_get_entry(subject, 0);
    EXPECT_EQ(OBJ_obj2nid(X509_NAME_ENTRY_get_object(cn)), NID_commonName);
    const ASN1_STRING* cn_value = X509_NAME_ENTRY_get_data(cn);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(cn_value)),
                          static_cast<std::size_t>(ASN1_STRING_length(cn_value))),
              "vimo companion");
    // An issuer equal to the subject makes the certificate self-issued.
    EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(cert.get()), subject), 0);

    // The alternative names are the only extension.
    EXPECT_EQ(X509_get_ext_count(cert.get()), 1);
    // The decoded list is newly allocated and freed with GENERAL_NAMES_free once read.
    auto* sans = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(cert.get(), NID_subject_alt_name, nullptr, nullptr));
    ASSERT_NE(sans, nullptr);
    std::vector<std::string> dns;
    for (int i = 0; i < sk_GENERAL_NAME_num(sans); ++i) {
        const GENERAL_NAME* gn = sk_GENERAL_NAME_value(sans, i);
        ASSERT_EQ(gn->type, GEN_DNS);
        dns.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(gn->d.dNSName)),
                         static_cast<std::size_t>(ASN1_STRING_length(gn->d.dNSName)));
    }
    GENERAL_NAMES_free(sans);
    // Comparing vectors also fixes the order of the names.
    EXPECT_EQ(dns, (std::vector<std::string>{"localhost", "vimo-companion.local"}));

    const std::tm nb = time_of(X509_get0_notBefore(cert.get()));
    const std::tm na = time_of(X509_get0_notAfter(cert.get()));
    // tm_year counts from 1900 and tm_mon from zero, so 0 is the first month.
    EXPECT_EQ((std::vector<int>{nb.tm_year + 1900, nb.tm_mon, nb.tm_mday, nb.tm_hour, nb.tm_min,
                                nb.tm_sec}),
              (std::vector<int>{2020, 0, 1, 0, 0, 0}));
    EXPECT_EQ((std::vector<int>{na.tm_year + 1900, na.tm_mon, na.tm_mday, na.tm_hour, na.tm_min,
                                na.tm_sec}),
              (std::vector<int>{4096, 0, 1, 0, 0, 0}));
    // RFC 5280: UTCTime up to 2049, GeneralizedTime after.
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notBefore(cert.get())), V_ASN1_UTCTIME);
    EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(cert.get())), V_ASN1_GENERALIZEDTIME);
}

TEST_F(GeneratedCertificate, P256KeySelfSignedWithEcdsaSha256) {
    // "prime256v1" is OpenSSL's group name for the NIST P-256 curve.
    EXPECT_TRUE(EVP_PKEY_is_a(key.get(), "EC"));
    char group[64] = {};
    ASSERT_EQ(EVP_PKEY_get_group_name(key.get(), group, sizeof group, nullptr), 1);
    EXPECT_STREQ(group, "prime256v1");

    EXPECT_EQ(X509_get_signature_nid(cert.get()), NID_ecdsa_with_SHA256);
    // These check that the key matches the certificate, that its signature verifies with its own
    // public key, and that it counts as issued by itself.
    EXPECT_EQ(X509_check_private_key(cert.get(), key.get()), 1);
    EXPECT_EQ(X509_verify(cert.get(), X509_get0_pubkey(cert.get())), 1);
    EXPECT_EQ(X509_check_issued(cert.get(), cert.get()), X509_V_OK);
}

TEST_F(GeneratedCertificate, SerialIsPositiveAndFreshEachTime) {
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert.get());
    // Length is in content bytes, and a negative value would be typed V_ASN1_NEG_INTEGER.
    EXPECT_EQ(ASN1_STRING_type(serial), V_ASN1_INTEGER);  // not V_ASN1_NEG_INTEGER
    EXPECT_GE(ASN1_STRING_length(serial), 16);
    EXPECT_LE(ASN1_STRING_length(serial), 20);  // RFC 5280 limit

    // A second generation must differ in serial, fingerprint and key, so none of them comes from
    // fixed data.
    auto again = tls_detail::generate_identity();
    ASSERT_TRUE(again) << again.error().chain();
    test::X509Ptr other = test::openssl_read_cert(again->cert_pem);
    ASSERT_TRUE(other);
    EXPECT_NE(ASN1_INTEGER_cmp(serial, X509_get0_serialNumber(other.get())), 0);
    EXPECT_NE(again->fingerprint, material->fingerprint);
    EXPECT_NE(again->key_pem, material->key_pem);
}

}  // namespace
}  // namespace vimo::engine
