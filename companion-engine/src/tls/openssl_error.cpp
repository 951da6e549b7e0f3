/*
 * Builds an error message from a caller's description plus every reason OpenSSL queued on this
 * thread, draining that queue.
 */
#include <openssl/err.h>

#include "tls/openssl_util.hpp"

namespace vimo::engine::tls_detail {

std::string openssl_error(std::string_view what) {
    std::string reasons;
    while (const unsigned long code = ERR_get_error()) {
        if (!reasons.empty()) reasons += "; ";
        if (const char* reason = ERR_reason_error_string(code)) {
            reasons += reason;
        } else {
            // Without a reason string, the code's full error text is used, cut to fit the buffer.
            char buf[256];
            ERR_error_string_n(code, buf, sizeof buf);
            reasons += buf;
        }
    }
    std::string out(what);
    if (!reasons.empty()) {
        out += ": ";
        out += reasons;
    }
    return out;
}

}  // namespace vimo::engine::tls_detail
