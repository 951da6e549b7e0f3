/*
 * Implements header lookup and the three response builders. text and json add a content-type
 * header, while empty leaves the headers and body unset.
 */
#include "http/message.hpp"

namespace vimo::engine::http {

namespace {
const std::string* find_header(const std::vector<Header>& headers, std::string_view name) {
    for (const Header& h : headers) {
        // The match is exact, so callers must pass the lower-case name the front ends store; when
        // a header repeats, the first occurrence wins.
        if (h.name == name) return &h.value;
    }
    return nullptr;
}
}  // namespace

const std::string* Request::header(std::string_view lower_name) const {
    return find_header(headers, lower_name);
}

const std::string* Response::header(std::string_view lower_name) const {
    return find_header(headers, lower_name);
}

Response Response::text(unsigned status, std::string body) {
    Response r;
    r.status = status;
    r.headers.push_back({"content-type", "text/plain; charset=utf-8"});
    r.body = std::move(body);
    return r;
}

Response Response::json(std::string body) {
    Response r;
    r.status = 200;
    r.headers.push_back({"content-type", "application/json"});
    r.body = std::move(body);
    return r;
}

Response Response::empty(unsigned status) {
    Response r;
    r.status = status;
    return r;
}

}  // namespace vimo::engine::http
