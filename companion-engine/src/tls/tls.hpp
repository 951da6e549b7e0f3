#pragma once

#include <boost/asio/ssl/context.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace vimo::engine {

// The server's identity: certificate and key PEM texts as stored, and the
// SHA-256 of the certificate's DER as 64 lower-case hex characters.
struct TlsMaterial {
    std::string cert_pem;
    std::string key_pem;
    std::string fingerprint;
};

// Loads the certificate and key files, or creates and stores a new
// self-signed identity when they are missing or unusable.
Result<TlsMaterial> load_or_create(const std::filesystem::path& cert_path,
                                   const std::filesystem::path& key_path);

// Lower-case hex SHA-256 of the bytes.
std::string hex_sha256(std::string_view bytes);

// Standard base64 with canonical padding; non-zero trailing bits are refused.
std::optional<std::string> base64_decode_strict(std::string_view text);

// hex_sha256 of the DER in the first CERTIFICATE block, or nothing.
std::optional<std::string> certificate_fingerprint(std::string_view cert_pem);

// The TLS server context for serve(): every certificate block in order,
// exactly one private-key block, ALPN "h2" then "http/1.1", TLS 1.2+.
// Fails with "loading TLS cert/key: " and the cause.
Result<std::shared_ptr<boost::asio::ssl::context>> make_server_context(std::string_view cert_pem,
                                                                       std::string_view key_pem);

}  // namespace vimo::engine
