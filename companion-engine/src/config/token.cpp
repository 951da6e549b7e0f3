/*
 * Draws the access token by rejection sampling over a 31-character alphabet, taking random bytes
 * from the OS generator sixteen at a time.
 */
#include <openssl/rand.h>

#include <array>
#include <stdexcept>
#include <string_view>

#include "config/companion_config.hpp"

namespace vimo::engine {

namespace {
constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
static_assert(kAlphabet.size() == 31);
// Bytes at or above this are redrawn, so every character is equally likely.
constexpr unsigned kLimit = 256 - 256 % 31;  // 248
}  // namespace

std::string generate_token() {
    std::string token;
    std::array<unsigned char, 16> pool{};
    // Starting the pool as fully used forces a fill on the first pass.
    std::size_t used = pool.size();
    while (token.size() < 6) {
        if (used == pool.size()) {
            if (RAND_bytes(pool.data(), static_cast<int>(pool.size())) != 1) {
                throw std::runtime_error("secure random generator unavailable");
            }
            used = 0;
        }
        const unsigned b = pool[used++];
        // For example, byte 40 gives index 9. Byte 250 is dropped, because bytes 248 to 255 would
        // favour the first eight characters.
        if (b < kLimit) token += kAlphabet[b % kAlphabet.size()];
    }
    return token;
}

}  // namespace vimo::engine
