#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vimo::engine::tls_detail {

// One "-----BEGIN <label>-----" ... "-----END <label>-----" block of a text.
struct PemBlock {
    std::string_view body;  // everything between the two markers
    std::size_t end;        // offset just past the END marker
};

// The first block with this label whose BEGIN marker starts at or after
// `from`: the first END marker after that BEGIN closes it.
std::optional<PemBlock> find_pem_block(std::string_view text, std::string_view label,
                                       std::size_t from = 0);

// The bytes a block body encodes: white space (ASCII and Unicode, so CRLF
// files and wrapped or indented bodies read the same) is dropped, the rest
// must be strict base64.
std::optional<std::string> decode_pem_body(std::string_view body);

// The block in RFC 7468 form: BEGIN line, base64 in 64-character lines,
// END line, every line ending with LF.
std::string pem_encode(std::string_view label, std::string_view der);

}  // namespace vimo::engine::tls_detail
