/*
 * Builds the JSON answers for the info and shares endpoints from the live state, so each call
 * reflects the current name or share list.
 */
#include "http/handlers.hpp"

#include "vimo/protocol/platform.hpp"
#include "vimo/protocol/records.hpp"

namespace vimo::engine::http {

Response info_handler(const AppState& state) {
    protocol::ServerInfo info{std::string(protocol::kAppId), std::string(protocol::kServerVersion),
                              state.name(), std::string(protocol::kPlatform),
                              protocol::kProtocolVersion};
    return Response::json(info.to_json());
}

Response shares_handler(const AppState& state) {
    protocol::SharesResponse response{state.share_list()};
    return Response::json(response.to_json());
}

}  // namespace vimo::engine::http
