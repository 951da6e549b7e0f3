#pragma once

#include <openssl/pem.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tls/openssl_util.hpp"
#include "tls/tls.hpp"

namespace vimo::test {

using engine::tls_detail::PkeyPtr;
using engine::tls_detail::X509Ptr;

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The first certificate of a PEM text, parsed by OpenSSL's own reader (an
// independent check of our PEM and base64 handling).
inline X509Ptr openssl_read_cert(std::string_view pem) {
    engine::tls_detail::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

inline PkeyPtr openssl_read_key(std::string_view pem) {
    engine::tls_detail::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return PkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

inline std::string der_of(X509* cert) {
    unsigned char* buf = nullptr;
    const int len = i2d_X509(cert, &buf);
    std::string der(reinterpret_cast<char*>(buf), static_cast<std::size_t>(len > 0 ? len : 0));
    OPENSSL_free(buf);
    return der;
}

// SHA-256 of the DER of the first certificate, as OpenSSL reads it.
inline std::string openssl_fingerprint(std::string_view pem) {
    X509Ptr cert = openssl_read_cert(pem);
    if (!cert) return "<unparsable>";
    return engine::hex_sha256(der_of(cert.get()));
}

inline std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) {
        s.replace(at, from.size(), to);
    }
    return s;
}

}  // namespace vimo::test
