// The language server's JSON (nlohmann's). The engine uses no exceptions: parsing
// reports a bad text as a discarded value, every read below checks the type first,
// and writing replaces bytes that are not UTF-8, so no message of the wrong shape
// can reach a throwing call (which would end the process).
#pragma once

#ifndef JSON_NOEXCEPTION
#define JSON_NOEXCEPTION
#endif
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

using Json = nlohmann::json;

// The member `key` of an object, or null when j is no object or has no such member.
inline const Json* member(const Json* j, std::string_view key) {
    if (!j || !j->is_object()) return nullptr;
    auto it = j->find(key);
    return it == j->end() ? nullptr : &*it;
}
inline const Json* member(const Json& j, std::string_view key) { return member(&j, key); }

// A string member, or "" when it is missing or not a string.
inline std::string_view stringOf(const Json* j) {
    return j && j->is_string() ? std::string_view(j->get_ref<const std::string&>()) : std::string_view();
}

// A whole number (an integer, or a float with no fraction in the 64-bit range).
inline bool integerOf(const Json* j, int64_t& out) {
    if (!j) return false;
    if (j->is_number_integer()) {
        out = j->get<int64_t>();
        return true;
    }
    if (j->is_number_unsigned()) {
        const uint64_t u = j->get<uint64_t>();
        if (u > uint64_t(INT64_MAX)) return false;
        out = int64_t(u);
        return true;
    }
    if (j->is_number_float()) {
        const double d = j->get<double>();
        if (!(d >= -9.2e18 && d <= 9.2e18) || d != double(int64_t(d))) return false;
        out = int64_t(d);
        return true;
    }
    return false;
}

inline bool boolOf(const Json* j) { return j && j->is_boolean() && j->get<bool>(); }

inline std::string dumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Parses a message (a discarded value when it is no JSON). A document's text can be
// nearly all of a message, and the parser reads a string a character at a time:
// strings longer than kLongJsonString are decoded here in bulk, the rest parsed,
// and the texts put back where they stood. The tree is the one the parser makes.
constexpr size_t kLongJsonString = 4096;
Json parseMessage(std::string_view body);
