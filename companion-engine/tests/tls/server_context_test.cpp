#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <functional>
#include <string>
#include <vector>

#include "tls/certificate.hpp"
#include "tls/pem.hpp"
#include "tls_test_helpers.hpp"

namespace vimo::engine {
namespace {

using tls_detail::SslCtxPtr;
using tls_detail::SslPtr;

TlsMaterial fresh_identity() {
    auto m = tls_detail::generate_identity();
    if (!m) throw std::runtime_error(m.error().chain());
    return std::move(m).value();
}

// The key of a PEM text in its type-specific form (SEC1 for EC keys).
std::string as_sec1(const std::string& key_pem) {
    test::PkeyPtr key = test::openssl_read_key(key_pem);
    unsigned char* der = nullptr;
    const int len = i2d_PrivateKey(key.get(), &der);
    std::string out = tls_detail::pem_encode(
        "EC PRIVATE KEY",
        std::string_view(reinterpret_cast<char*>(der), static_cast<std::size_t>(len)));
    OPENSSL_free(der);
    return out;
}

class ServerContext : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        identity = new TlsMaterial(fresh_identity());
        other = new TlsMaterial(fresh_identity());
    }
    static void TearDownTestSuite() {
        delete identity;
        delete other;
    }
    static TlsMaterial* identity;
    static TlsMaterial* other;
};

TlsMaterial* ServerContext::identity = nullptr;
TlsMaterial* ServerContext::other = nullptr;

TEST_F(ServerContext, ServesTheFirstCertificateFollowedByTheRestOfTheChain) {
    struct Case {
        const char* name;
        std::string cert;
        std::string key;
        std::size_t extra_chain;
    };
    const Case cases[] = {
        {"as generated", identity->cert_pem, identity->key_pem, 0},
        {"SEC1 key", identity->cert_pem, as_sec1(identity->key_pem), 0},
        {"CRLF", test::replace_all(identity->cert_pem, "\n", "\r\n"),
         test::replace_all(identity->key_pem, "\n", "\r\n"), 0},
        {"two certificates, text around",
         "leaf:\n" + identity->cert_pem + "issuer:\n" + other->cert_pem,
         "the key:\n" + identity->key_pem, 1},
    };
    for (const Case& c : cases) {
        auto ctx = make_server_context(c.cert, c.key);
        ASSERT_TRUE(ctx) << c.name << ": " << ctx.error().chain();
        SSL_CTX* native = (*ctx)->native_handle();
        X509* leaf = SSL_CTX_get0_certificate(native);
        ASSERT_NE(leaf, nullptr) << c.name;
        EXPECT_EQ(hex_sha256(test::der_of(leaf)), identity->fingerprint) << c.name;
        STACK_OF(X509)* chain = nullptr;
        ASSERT_EQ(SSL_CTX_get0_chain_certs(native, &chain), 1);
        EXPECT_EQ(chain ? static_cast<std::size_t>(sk_X509_num(chain)) : 0u, c.extra_chain)
            << c.name;
    }
}

TEST_F(ServerContext, RejectsUnusableMaterialWithAReadableCause) {
    const std::string garbage_der_cert =
        "-----BEGIN CERTIFICATE-----\nYWJjZGVm\n-----END CERTIFICATE-----\n";
    const std::string bad_base64_cert =
        "-----BEGIN CERTIFICATE-----\nYWJjZGV\n-----END CERTIFICATE-----\n";
    const std::string garbage_key =
        "-----BEGIN PRIVATE KEY-----\nYWJjZGVm\n-----END PRIVATE KEY-----\n";

    struct Case {
        const char* name;
        std::string cert;
        std::string key;
        std::string cause;  // what follows the common prefix
    };
    const Case cases[] = {
        {"two keys", identity->cert_pem, identity->key_pem + identity->key_pem,
         "more than one private key found"},
        {"two keys of different forms", identity->cert_pem,
         identity->key_pem + as_sec1(identity->key_pem), "more than one private key found"},
        {"no key", identity->cert_pem, "", "no private key found"},
        {"key is a certificate", identity->cert_pem, identity->cert_pem, "no private key found"},
        {"no certificate", "", identity->key_pem, "no certificate found"},
        {"certificate is not DER", garbage_der_cert, identity->key_pem,
         "certificate 1 is not a valid X.509 certificate"},
        {"certificate is not base64", bad_base64_cert, identity->key_pem,
         "certificate 1 is not valid base64"},
        {"second certificate broken", identity->cert_pem + garbage_der_cert, identity->key_pem,
         "certificate 2 is not a valid X.509 certificate"},
        {"key is not DER", identity->cert_pem, garbage_key, "private key is not valid"},
        {"key of another certificate", identity->cert_pem, other->key_pem,
         "private key does not match the certificate"},
    };
    for (const Case& c : cases) {
        auto ctx = make_server_context(c.cert, c.key);
        ASSERT_FALSE(ctx) << c.name;
        const std::string& msg = ctx.error().message();
        EXPECT_EQ(msg.rfind("loading TLS cert/key: " + c.cause, 0), 0u) << c.name << ": " << msg;
    }
    EXPECT_EQ(ERR_peek_error(), 0u) << "OpenSSL error queue left dirty";
}

// A client and the server context talking through an in-memory BIO pair;
// no sockets involved.
struct Handshake {
    bool ok = false;
    std::string alpn;
    int version = 0;
    std::string peer_fingerprint;
    std::string server_error;  // OpenSSL's reason when the server gave up
};

Handshake run_handshake(
    SSL_CTX* server_ctx, const std::function<void(SSL_CTX*, SSL*)>& setup_client,
    const std::function<void(SSL*)>& setup_server = [](SSL*) {}) {
    SslCtxPtr client_ctx(SSL_CTX_new(TLS_client_method()));
    SslPtr client(SSL_new(client_ctx.get()));
    SslPtr server(SSL_new(server_ctx));
    BIO* client_bio = nullptr;
    BIO* server_bio = nullptr;
    BIO_new_bio_pair(&client_bio, 0, &server_bio, 0);
    SSL_set_bio(client.get(), client_bio, client_bio);
    SSL_set_bio(server.get(), server_bio, server_bio);
    SSL_set_connect_state(client.get());
    SSL_set_accept_state(server.get());
    setup_client(client_ctx.get(), client.get());
    setup_server(server.get());

    Handshake result;
    bool client_done = false;
    bool server_done = false;
    for (int round = 0; round < 50 && !(client_done && server_done); ++round) {
        for (auto [ssl, done] :
             {std::pair{client.get(), &client_done}, std::pair{server.get(), &server_done}}) {
            if (*done) continue;
            const int rc = SSL_do_handshake(ssl);
            if (rc == 1) {
                *done = true;
            } else {
                const int err = SSL_get_error(ssl, rc);
                if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
                    if (ssl == server.get()) {
                        const char* reason = ERR_reason_error_string(ERR_peek_last_error());
                        result.server_error = reason ? reason : "?";
                    }
                    ERR_clear_error();
                    return result;
                }
            }
        }
    }
    ERR_clear_error();
    result.ok = client_done && server_done;
    const unsigned char* proto = nullptr;
    unsigned int len = 0;
    SSL_get0_alpn_selected(client.get(), &proto, &len);
    result.alpn.assign(reinterpret_cast<const char*>(proto), len);
    result.version = SSL_version(client.get());
    if (X509* peer = SSL_get0_peer_certificate(client.get())) {
        result.peer_fingerprint = hex_sha256(test::der_of(peer));
    }
    return result;
}

TEST_F(ServerContext, AlpnPrefersH2AndFallsBackToNone) {
    auto ctx = make_server_context(identity->cert_pem, identity->key_pem);
    ASSERT_TRUE(ctx) << ctx.error().chain();

    struct Case {
        const char* name;
        std::string offer;  // ALPN wire form
        std::string selected;
    };
    const Case cases[] = {
        {"http/1.1 then h2: our order wins", "\x08http/1.1\x02h2", "h2"},
        {"h2 only", "\x02h2", "h2"},
        {"http/1.1 only", "\x08http/1.1", "http/1.1"},
        {"nothing in common", "\x06spdy/3", ""},
        {"no ALPN", "", ""},
    };
    for (const Case& c : cases) {
        const Handshake h = run_handshake((*ctx)->native_handle(), [&](SSL_CTX*, SSL* ssl) {
            if (!c.offer.empty()) {
                SSL_set_alpn_protos(ssl, reinterpret_cast<const unsigned char*>(c.offer.data()),
                                    static_cast<unsigned int>(c.offer.size()));
            }
        });
        ASSERT_TRUE(h.ok) << c.name;
        EXPECT_EQ(h.alpn, c.selected) << c.name;
        // The certificate on the wire is the one the headset pinned.
        EXPECT_EQ(h.peer_fingerprint, identity->fingerprint) << c.name;
    }
}

TEST_F(ServerContext, OnlyModernProtocolsAndCiphers) {
    auto ctx = make_server_context(identity->cert_pem, identity->key_pem);
    ASSERT_TRUE(ctx) << ctx.error().chain();

    struct Case {
        const char* name;
        int version;
        const char* tls12_ciphers;
        const char* refusal;  // server's reason, or nullptr when accepted
    };
    const Case cases[] = {
        {"TLS 1.3", TLS1_3_VERSION, nullptr, nullptr},
        {"TLS 1.2 ECDHE + AES-GCM", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", nullptr},
        {"TLS 1.2 ECDHE + ChaCha20", TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", nullptr},
        {"TLS 1.2 ECDHE + CBC", TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA256:ECDHE-ECDSA-AES128-SHA",
         "no shared cipher"},
        {"TLS 1.1", TLS1_1_VERSION, "ALL:@SECLEVEL=0", "unsupported protocol"},
        {"TLS 1.0", TLS1_VERSION, "ALL:@SECLEVEL=0", "unsupported protocol"},
    };
    for (const Case& c : cases) {
        const Handshake h = run_handshake((*ctx)->native_handle(),
                                          [&](SSL_CTX* cctx, SSL* ssl) {
                                              // Let the client really offer the old protocol, so
                                              // the refusal comes from the server.
                                              SSL_CTX_set_security_level(cctx, 0);
                                              SSL_set_security_level(ssl, 0);
                                              SSL_set_min_proto_version(ssl, c.version);
                                              SSL_set_max_proto_version(ssl, c.version);
                                              if (c.tls12_ciphers)
                                                  SSL_set_cipher_list(ssl, c.tls12_ciphers);
                                          },
                                          [](SSL* server) {
                                              // OpenSSL's default security level alone already
                                              // rules out TLS < 1.2; lower it so the test sees our
                                              // own protocol floor.
                                              SSL_set_security_level(server, 0);
                                          });
        if (c.refusal == nullptr) {
            EXPECT_TRUE(h.ok) << c.name << ": " << h.server_error;
            EXPECT_EQ(h.version, c.version) << c.name;
        } else {
            EXPECT_FALSE(h.ok) << c.name;
            EXPECT_EQ(h.server_error, c.refusal) << c.name;
        }
    }
}

}  // namespace
}  // namespace vimo::engine
