/*
 * Creates a fresh self-signed TLS identity in memory. build_params fills a version 3 certificate
 * with a random serial, fixed validity, subject and alternative names. generate_identity then adds
 * a new P-256 key, signs with SHA-256, and returns the certificate and key as PEM with the
 * certificate's fingerprint. Each failure returns an Error carrying OpenSSL's queued reasons.
 */
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <string>

#include "tls/certificate.hpp"
#include "tls/openssl_util.hpp"
#include "tls/pem.hpp"

namespace vimo::engine::tls_detail {
namespace {

// RFC 5280 allows serials of up to 20 octets. 159 random bits with the top
// one set give a positive number that always encodes in exactly 20 octets.
constexpr int kSerialBits = 159;

// The OpenSSL reasons become the cause under a context such as "building certificate params";
// building it drains the thread's error queue.
Error openssl_failure(const char* context, std::string_view what) {
    return Error(context, Error(openssl_error(what)));
}

// Certificate skeleton: version, serial, subject = issuer, validity and the
// subject alternative names. The key comes later.
Result<X509Ptr> build_params() {
    constexpr const char* ctx_msg = "building certificate params";
    X509Ptr x(X509_new());
    if (!x) return openssl_failure(ctx_msg, "allocating certificate");
    if (X509_set_version(x.get(), X509_VERSION_3) != 1) {
        return openssl_failure(ctx_msg, "setting version");
    }

    BignumPtr serial(BN_new());
    if (!serial || BN_rand(serial.get(), kSerialBits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) != 1 ||
        BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x.get())) == nullptr) {
        return openssl_failure(ctx_msg, "setting serial number");
    }

    // UTCTime for 2020 and GeneralizedTime for 4096, as RFC 5280 requires.
    if (ASN1_TIME_set_string_X509(X509_getm_notBefore(x.get()), "20200101000000Z") != 1 ||
        ASN1_TIME_set_string_X509(X509_getm_notAfter(x.get()), "40960101000000Z") != 1) {
        return openssl_failure(ctx_msg, "setting validity");
    }

    X509NamePtr name(X509_NAME_new());
    // Subject and issuer get the same name, which is what makes the certificate self-signed.
    if (!name ||
        X509_NAME_add_entry_by_NID(name.get(), NID_commonName, MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(kCommonName), -1, -1,
                                   0) != 1 ||
        X509_set_subject_name(x.get(), name.get()) != 1 ||
        X509_set_issuer_name(x.get(), name.get()) != 1) {
        return openssl_failure(ctx_msg, "setting subject");
    }

    X509V3_CTX v3{};
    X509V3_set_ctx(&v3, x.get(), x.get(), nullptr, nullptr, 0);
    // The text reads "DNS:localhost,DNS:vimo-companion.local".
    const std::string san = std::string("DNS:") + kLocalDnsName + ",DNS:" + kMdnsName;
    X509ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, san.c_str()));
    if (!ext || X509_add_ext(x.get(), ext.get(), -1) != 1) {
        return openssl_failure(ctx_msg, "adding subject alternative names");
    }
    return x;
}

// DER of an object through one of OpenSSL's i2d functions.
template <class I2d, class T>
std::string to_der(I2d i2d, const T* obj) {
    // A null output pointer asks only for the length. The second call writes and advances p, and a
    // length mismatch yields an empty string, which callers treat as failure.
    const int len = i2d(obj, nullptr);
    if (len <= 0) return {};
    std::string der(static_cast<std::size_t>(len), '\0');
    auto* p = reinterpret_cast<unsigned char*>(der.data());
    if (i2d(obj, &p) != len) return {};
    return der;
}

}  // namespace

Result<TlsMaterial> generate_identity() {
    // Clears leftover errors so that a failure message holds only reasons from this call.
    ERR_clear_error();

    auto params = build_params();
    if (!params) return std::move(params).error();
    X509Ptr cert = std::move(params).value();

    PkeyPtr key(EVP_EC_gen("P-256"));
    if (!key) return openssl_failure("generating keypair", "generating P-256 key");

    constexpr const char* sign_msg = "self-signing certificate";
    // The public key must be in place before signing, since the signature covers it.
    if (X509_set_pubkey(cert.get(), key.get()) != 1) {
        return openssl_failure(sign_msg, "setting public key");
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
        return openssl_failure(sign_msg, "signing");
    }
    const std::string cert_der = to_der(i2d_X509, cert.get());
    if (cert_der.empty()) return openssl_failure(sign_msg, "encoding certificate");

    // PKCS #8 PrivateKeyInfo, the form behind "BEGIN PRIVATE KEY".
    PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key.get());
    if (p8 == nullptr) return openssl_failure("generating keypair", "encoding private key");
    std::string key_der = to_der(i2d_PKCS8_PRIV_KEY_INFO, p8);
    // p8 has no owning handle, so it is freed by hand before the empty check.
    PKCS8_PRIV_KEY_INFO_free(p8);
    if (key_der.empty()) return openssl_failure("generating keypair", "encoding private key");

    TlsMaterial out;
    out.cert_pem = pem_encode("CERTIFICATE", cert_der);
    out.key_pem = pem_encode("PRIVATE KEY", key_der);
    // Hashes the same DER bytes that certificate_fingerprint recovers from the PEM, so a reloaded
    // identity reports the same value.
    out.fingerprint = hex_sha256(cert_der);
    // Wipes the plain key bytes; the returned key_pem still holds the key.
    OPENSSL_cleanse(key_der.data(), key_der.size());
    return out;
}

}  // namespace vimo::engine::tls_detail
