#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vimo::protocol {

// Appends s as a JSON string literal: quotation mark and backslash escaped,
// control characters escaped, everything else raw UTF-8. Ill-formed UTF-8 is
// replaced by U+FFFD so the output is always a valid JSON text.
void append_json_string(std::string& out, std::string_view s);

// Appends d in the shortest decimal form that reads back as the same double;
// NaN and the infinities become null.
void append_json_number(std::string& out, double d);

// Minimal compact JSON writer. Members are written in call order; commas are
// placed automatically.
class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view k);
    JsonWriter& value(std::string_view s);
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& value(std::uint64_t n);
    JsonWriter& value(std::uint32_t n) { return value(static_cast<std::uint64_t>(n)); }
    JsonWriter& value(double d);
    JsonWriter& value(bool b);

    const std::string& str() const& { return out_; }
    std::string str() && { return std::move(out_); }

private:
    void before_value();

    std::string out_;
    // One flag per open container: whether it already holds an element.
    std::vector<bool> has_element_;
    bool after_key_ = false;
};

}  // namespace vimo::protocol
