// companion-list-bench DIR: lists DIR as the share root, the way the list
// endpoint does, writes the JSON answer and prints its size.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "shares/list_dir.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    auto folder = std::filesystem::canonical(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    const vimo::engine::ShareRoot root{"bench", "bench", std::move(folder)};
    const auto listing = vimo::engine::list_dir(root, "");
    if (!listing) {
        std::fprintf(stderr, "%s: cannot be listed\n", argv[1]);
        return 1;
    }
    const std::string json = listing->to_json();
    std::printf("%zu entries, %zu JSON bytes\n", listing->entries.size(), json.size());
    return 0;
}
