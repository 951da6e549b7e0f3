/*
 * Reads and writes PEM blocks: finding a labelled block, decoding its base64 body, writing the
 * 64-column form. certificate_fingerprint chains find_pem_block, decode_pem_body and hex_sha256 to
 * hash a certificate's DER.
 */
#include "tls/pem.hpp"

#include "lib/text.hpp"
#include "tls/base64.hpp"
#include "tls/tls.hpp"

namespace vimo::engine {
namespace tls_detail {
namespace {

std::string begin_marker(std::string_view label) {
    return "-----BEGIN " + std::string(label) + "-----";
}

std::string end_marker(std::string_view label) {
    return "-----END " + std::string(label) + "-----";
}

}  // namespace

std::optional<PemBlock> find_pem_block(std::string_view text, std::string_view label,
                                       std::size_t from) {
    const std::string begin = begin_marker(label);
    const std::size_t begin_at = text.find(begin, from);
    if (begin_at == std::string_view::npos) return std::nullopt;
    const std::size_t body_at = begin_at + begin.size();
    const std::string end = end_marker(label);
    // Searching from the body keeps an END marker that comes before BEGIN from closing the block.
    const std::size_t end_at = text.find(end, body_at);
    if (end_at == std::string_view::npos) return std::nullopt;
    return PemBlock{text.substr(body_at, end_at - body_at), end_at + end.size()};
}

std::optional<std::string> decode_pem_body(std::string_view body) {
    std::string compact;
    compact.reserve(body.size());
    while (!body.empty()) {
        // Each run of white space is skipped whole; every other byte is kept for the strict
        // decoder to judge.
        if (const std::size_t n = leading_space_length(body)) {
            body.remove_prefix(n);
        } else {
            compact += body.front();
            body.remove_prefix(1);
        }
    }
    return base64_decode_strict(compact);
}

std::string pem_encode(std::string_view label, std::string_view der) {
    const std::string b64 = base64_encode(der);
    std::string out = begin_marker(label) + "\n";
    // append stops at the end of b64, so the last line may be shorter; an empty der gives only the
    // BEGIN and END lines.
    for (std::size_t i = 0; i < b64.size(); i += 64) {
        out.append(b64, i, 64);
        out += '\n';
    }
    out += end_marker(label) + "\n";
    return out;
}

}  // namespace tls_detail

std::optional<std::string> certificate_fingerprint(std::string_view cert_pem) {
    // Only the first CERTIFICATE block counts; later ones are ignored.
    const auto block = tls_detail::find_pem_block(cert_pem, "CERTIFICATE");
    if (!block) return std::nullopt;
    const auto der = tls_detail::decode_pem_body(block->body);
    if (!der) return std::nullopt;
    return hex_sha256(*der);
}

}  // namespace vimo::engine
