/*
 * Builds compact JSON text. append_json_string repairs invalid UTF-8 and then escapes, and
 * append_json_number writes shortest round-trip doubles. JsonWriter chains calls that emit
 * objects, arrays, keys and values into out_, and a stack of per-container flags (has_element_)
 * decides where commas go. after_key_ lets the value that follows a key skip the comma step.
 * Callers must balance begin and end calls and give each object member a key first.
 */
#include "vimo/protocol/json_writer.hpp"

#include <charconv>
#include <cmath>

#include "vimo/protocol/utf8.hpp"

namespace vimo::protocol {
namespace {

void append_escaped_valid(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.substr(run, i - run));
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(s.substr(run));
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    // Checking first avoids a repaired copy in the common valid case.
    if (is_valid_utf8(s)) {
        append_escaped_valid(out, s);
    } else {
        append_escaped_valid(out, to_valid_utf8(s));
    }
    out += '"';
}

void append_json_number(std::string& out, double d) {
    // NaN and infinities have no JSON form, so they become null. to_chars without a format gives
    // the shortest text that reads back to the same double.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, res.ptr);
}

// Runs before every key and before every value or container start. A value right after a key only
// clears the flag; otherwise a comma goes before every element of the open container except the
// first. At top level, with an empty stack, nothing is added.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!has_element_.empty()) {
        if (has_element_.back()) out_ += ',';
        has_element_.back() = true;
    }
}

JsonWriter& JsonWriter::begin_object() {
    before_value();
    out_ += '{';
    has_element_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    out_ += '}';
    has_element_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    before_value();
    out_ += '[';
    has_element_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    out_ += ']';
    has_element_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
    before_value();
    append_json_string(out_, k);
    out_ += ':';
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
    before_value();
    append_json_string(out_, s);
    return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t n) {
    before_value();
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, res.ptr);
    return *this;
}

JsonWriter& JsonWriter::value(double d) {
    before_value();
    append_json_number(out_, d);
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    before_value();
    out_ += b ? "true" : "false";
    return *this;
}

}  // namespace vimo::protocol
