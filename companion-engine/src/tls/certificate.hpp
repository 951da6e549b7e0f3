#pragma once

#include "lib/error.hpp"
#include "tls/tls.hpp"

namespace vimo::engine::tls_detail {

// The names the certificate is issued for. The headset pins the fingerprint
// and does not check names; these only make the certificate look sane to
// other tools (curl, browsers) on this machine and on the LAN.
inline constexpr const char* kCommonName = "vimo companion";
inline constexpr const char* kLocalDnsName = "localhost";
inline constexpr const char* kMdnsName = "vimo-companion.local";

// A new self-signed ECDSA P-256 identity as PEM texts with its fingerprint.
// Nothing is written to disk.
Result<TlsMaterial> generate_identity();

}  // namespace vimo::engine::tls_detail
