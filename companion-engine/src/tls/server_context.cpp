/*
 * Builds the TLS server context from certificate and private-key PEM text. make_server_context
 * clears the thread's OpenSSL error queue around build. build first parses every certificate block
 * into a chain and exactly one key block. It then configures a TLS 1.2 minimum, the TLS 1.2 cipher
 * list and options, the leaf and extra chain certificates, the matching key, no client
 * certificates and the ALPN callback. Each step stops at its first failure with an Error, and
 * openssl_error wraps the OpenSSL steps.
 */
#include <openssl/crypto.h>
#include <openssl/err.h>

#include <array>
#include <exception>
#include <vector>

#include "tls/openssl_util.hpp"
#include "tls/pem.hpp"
#include "tls/tls.hpp"

namespace vimo::engine {
namespace {

using namespace tls_detail;

// TLS 1.2 is limited to forward-secret key exchange with AEAD ciphers;
// TLS 1.3 keeps OpenSSL's default suites, which all qualify.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-CHACHA20-POLY1305";

// ALPN wire form, in our order of preference.
constexpr unsigned char kAlpnProtocols[] = "\x02h2\x08http/1.1";

// Searched in turn for the key. A block found under any of these labels counts toward the one-key
// rule, so a text holding both an RSA block and a PKCS #8 block is refused.
constexpr std::array<const char*, 3> kKeyLabels = {"PRIVATE KEY", "EC PRIVATE KEY",
                                                   "RSA PRIVATE KEY"};

// OpenSSL calls this during the handshake with in holding the client's offer, in the same
// length-prefixed form as kAlpnProtocols.
int select_alpn(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                unsigned int inlen, void*) {
    unsigned char* selected = nullptr;
    // Walks our list first, so our preference wins over the client's.
    if (SSL_select_next_proto(&selected, outlen, kAlpnProtocols, sizeof kAlpnProtocols - 1, in,
                              inlen) != OPENSSL_NPN_NEGOTIATED) {
        // No common protocol: carry on without ALPN; such a client gets HTTP/1.1.
        return SSL_TLSEXT_ERR_NOACK;
    }
    *out = selected;
    return SSL_TLSEXT_ERR_OK;
}

// Every certificate block of the text, in order. The blocks are found and
// decoded exactly as the fingerprint is computed, so the leaf served is the
// certificate the headset pinned.
Result<std::vector<X509Ptr>> parse_certificates(std::string_view pem) {
    std::vector<X509Ptr> chain;
    // Search position. Each found block moves it past that block's end, so the loop stops once no
    // further CERTIFICATE block follows.
    std::size_t from = 0;
    while (auto block = find_pem_block(pem, "CERTIFICATE", from)) {
        from = block->end;
        const auto der = decode_pem_body(block->body);
        // chain.size() + 1 is the 1-based number of the block being decoded, so a failure in the
        // third block reads "certificate 3 ...".
        if (!der) {
            return Error("certificate " + std::to_string(chain.size() + 1) +
                         " is not valid base64");
        }
        const auto* p = reinterpret_cast<const unsigned char*>(der->data());
        X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der->size())));
        // d2i_X509 advances p past the bytes it consumed. Requiring p to land exactly at the end
        // refuses DER that carries trailing bytes after the certificate.
        if (!cert || p != reinterpret_cast<const unsigned char*>(der->data()) + der->size()) {
            return Error(openssl_error("certificate " + std::to_string(chain.size() + 1) +
                                       " is not a valid X.509 certificate"));
        }
        chain.push_back(std::move(cert));
    }
    // Empty text or text without any CERTIFICATE block fails here rather than giving an empty
    // chain, so build can rely on front().
    if (chain.empty()) return Error("no certificate found");
    return chain;
}

Result<PkeyPtr> parse_private_key(std::string_view pem) {
    std::optional<PemBlock> found;
    int count = 0;
    // Every block under every label is counted before one is chosen. found keeps the last block
    // seen, and it is used only when the count is exactly one.
    for (const char* label : kKeyLabels) {
        std::size_t from = 0;
        while (auto block = find_pem_block(pem, label, from)) {
            from = block->end;
            found = block;
            ++count;
        }
    }
    if (count == 0) return Error("no private key found");
    if (count > 1) return Error("more than one private key found");

    auto der = decode_pem_body(found->body);
    if (!der) return Error("private key is not valid base64");
    const auto* p = reinterpret_cast<const unsigned char*>(der->data());
    // Recognises PKCS #8 as well as the older SEC1 and PKCS #1 forms.
    PkeyPtr key(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der->size())));
    // The decoded key bytes are wiped right after parsing, whether or not OpenSSL accepted them.
    OPENSSL_cleanse(der->data(), der->size());
    if (!key) return Error(openssl_error("private key is not valid"));
    return key;
}

Result<std::shared_ptr<boost::asio::ssl::context>> build(std::string_view cert_pem,
                                                         std::string_view key_pem) {
    // Both texts are parsed before any context exists, so malformed input fails without creating
    // one.
    auto chain = parse_certificates(cert_pem);
    if (!chain) return std::move(chain).error();
    auto key = parse_private_key(key_pem);
    if (!key) return std::move(key).error();

    std::shared_ptr<boost::asio::ssl::context> ctx;
    try {
        // The boost constructor reports failure by throwing. Catching here turns that into the
        // same Error result every other step uses.
        ctx = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
    } catch (const std::exception& e) {
        return Error(std::string("creating TLS context: ") + e.what());
    }
    SSL_CTX* ssl = ctx->native_handle();

    // Only a minimum is set, so TLS 1.3 stays available above it.
    if (SSL_CTX_set_min_proto_version(ssl, TLS1_2_VERSION) != 1) {
        return Error(openssl_error("setting protocol versions"));
    }
    SSL_CTX_set_options(
        ssl, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    if (SSL_CTX_set_cipher_list(ssl, kTls12Ciphers) != 1) {
        return Error(openssl_error("setting cipher list"));
    }

    std::vector<X509Ptr>& certs = chain.value();
    // The first block is served as the leaf, and the remaining blocks follow it in file order as
    // the chain.
    if (SSL_CTX_use_certificate(ssl, certs.front().get()) != 1) {
        return Error(openssl_error("certificate rejected"));
    }
    for (std::size_t i = 1; i < certs.size(); ++i) {
        if (SSL_CTX_add1_chain_cert(ssl, certs[i].get()) != 1) {
            return Error(openssl_error("chain certificate rejected"));
        }
    }
    // Checking the leaf against the key directly gives a mismatch its own message before the key
    // is installed.
    if (X509_check_private_key(certs.front().get(), key->get()) != 1) {
        return Error(openssl_error("private key does not match the certificate"));
    }
    if (SSL_CTX_use_PrivateKey(ssl, key->get()) != 1 || SSL_CTX_check_private_key(ssl) != 1) {
        return Error(openssl_error("private key rejected"));
    }

    // Clients are never asked for a certificate.
    SSL_CTX_set_verify(ssl, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_alpn_select_cb(ssl, select_alpn, nullptr);
    return ctx;
}

}  // namespace

Result<std::shared_ptr<boost::asio::ssl::context>> make_server_context(std::string_view cert_pem,
                                                                       std::string_view key_pem) {
    // Clearing first means any OpenSSL detail gathered during build comes from this call only.
    ERR_clear_error();
    auto ctx = build(cert_pem, key_pem);
    ERR_clear_error();  // leave nothing behind for the next caller on this thread
    // Every failure from build gets the same prefix ahead of its own message.
    if (!ctx) return Error("loading TLS cert/key: " + ctx.error().message());
    return ctx;
}

}  // namespace vimo::engine
