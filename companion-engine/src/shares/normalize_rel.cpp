/*
 * Gives a relative share path in its plain form, as list_dir echoes it back.
 */
#include "shares/list_dir.hpp"

namespace vimo::engine {

std::string normalize_rel(std::string_view rel) {
    std::string out;
    out.reserve(rel.size());
    std::size_t start = 0;
    // The <= also visits the text after the last slash; "/a//./b/" gives "a/b".
    while (start <= rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        const std::string_view part = rel.substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out += part;
        }
        start = end + 1;
    }
    return out;
}

}  // namespace vimo::engine
