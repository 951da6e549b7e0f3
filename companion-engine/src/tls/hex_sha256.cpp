#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "tls/openssl_util.hpp"
#include "tls/tls.hpp"

namespace vimo::engine {

std::string hex_sha256(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1) {
        // Only a broken OpenSSL installation gets here; an empty or wrong
        // fingerprint would silently break pairing, so fail loudly.
        throw std::runtime_error(tls_detail::openssl_error("computing SHA-256"));
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * len);
    for (unsigned int i = 0; i < len; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0x0f];
    }
    return out;
}

}  // namespace vimo::engine
