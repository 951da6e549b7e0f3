#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vimo/protocol/records.hpp"

struct UCaseMap;

namespace vimo::engine {

// Lower-cases UTF-8 names with the full Unicode mapping of the root locale
// (final sigma and the other context-dependent cases included).
class LowerCaser {
public:
    LowerCaser() = default;
    ~LowerCaser();
    LowerCaser(const LowerCaser&) = delete;
    LowerCaser& operator=(const LowerCaser&) = delete;

    // Appends the lower-case form of the valid UTF-8 text name to out.
    void append(std::string& out, std::string_view name);

private:
    UCaseMap* map_ = nullptr;  // opened on the first name that is not ASCII
};

// Puts directories first, then orders by lower-cased name compared byte by
// byte; entries with equal keys keep their relative order.
void sort_entries(std::vector<protocol::Entry>& entries);

}  // namespace vimo::engine
