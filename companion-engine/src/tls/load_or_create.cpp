#include <system_error>

#include "tls/certificate.hpp"
#include "tls/files.hpp"
#include "tls/tls.hpp"

namespace vimo::engine {

Result<TlsMaterial> load_or_create(const std::filesystem::path& cert_path,
                                   const std::filesystem::path& key_path) {
    namespace fs = std::filesystem;
    // Both reads always happen, even when the first one already failed.
    std::optional<std::string> cert_pem = tls_detail::read_utf8_file(cert_path);
    std::optional<std::string> key_pem = tls_detail::read_utf8_file(key_path);
    if (cert_pem && key_pem) {
        // The stored identity is reused as long as its fingerprint can be
        // derived; anything deeper (a bad key, a key that does not match)
        // surfaces when the server context is built, without replacing the
        // identity the headset has pinned.
        if (auto fingerprint = certificate_fingerprint(*cert_pem)) {
            return TlsMaterial{std::move(*cert_pem), std::move(*key_pem), std::move(*fingerprint)};
        }
    }

    auto generated = tls_detail::generate_identity();
    if (!generated) return std::move(generated).error();
    TlsMaterial material = std::move(generated).value();

    if (cert_path.has_parent_path()) {
        std::error_code ignored;  // the write below reports a folder that is not there
        fs::create_directories(cert_path.parent_path(), ignored);
    }

    if (auto written = tls_detail::write_file_atomically(cert_path, material.cert_pem, 0666, false);
        !written) {
        return Error("writing cert to " + cert_path.string(), std::move(written).error());
    }
    // Created 0600 before the first byte lands, so the key is never readable
    // by others, not even for a moment.
    if (auto written = tls_detail::write_file_atomically(key_path, material.key_pem, 0600, true);
        !written) {
        return Error("writing key to " + key_path.string(), std::move(written).error());
    }
    return material;
}

}  // namespace vimo::engine
