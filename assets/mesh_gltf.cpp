// glTF 2.0 reader: the JSON (or the GLB container around it), the buffers it
// names, then the default scene's nodes walked with their transforms, each mesh
// primitive read through its accessors into the engine's meshes.
//
// A reader of our own rather than a general library: it parses the JSON once into a
// flat tree with a depth limit, reads only what the engine draws, checks every
// accessor, view and index against the bytes that hold it before reading, reaches
// files only through the loader (names confined to the data folder) and hands
// pictures to the texture table, whose image checks decide about them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assets/mesh_local.h"
#include "assets/mesh_readers.h"
#include "assets/texture_table.h"

namespace {

// ---- JSON ----

enum class Json : uint8_t { Null, False, True, Number, String, Array, Object };

// One node of the parsed tree. Children of an array or object form a singly linked list through
// first and next, in file order, and count holds their number. Strings live in JsonDoc::strings
// and are referred to by index, so a value stays a few fixed-size fields whatever it holds.
struct JsonValue {
    Json type = Json::Null;
    int32_t first = -1;     // first child (array element, object member value)
    int32_t next = -1;      // next sibling
    int32_t count = 0;      // children
    int32_t key = -1;       // member name (into strings), for object members
    int32_t text = -1;      // string value (into strings)
    double number = 0;
};

// Checked in value() before a value's slot is added: the root is depth 0, so nesting deeper than
// this many containers fails the whole parse rather than recursing further.
constexpr int kMaxJsonDepth = 64;

// A parsed document. values[0] is the root, and a parent always sits before its children because
// value() reserves its own slot before parsing them. p and end are the parse cursor and the end of
// the input; they point into text the caller keeps alive only while parse() runs.
struct JsonDoc {
    std::vector<JsonValue> values;
    std::vector<std::string> strings;
    const char* p = nullptr;
    const char* end = nullptr;
    bool failed = false;

    // Only the four whitespace characters JSON allows are skipped; anything else stops the scan
    // and is left for the caller to judge.
    void ws() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    }

    // Appends code point c as UTF-8 in one to four bytes. For example, c = 0xE9 takes the second
    // branch: 0xC0 | 0x03 gives 0xC3, then 0x80 | 0x29 gives 0xA9.
    static void putUtf8(std::string& s, uint32_t c) {
        if (c < 0x80) {
            s.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            s.push_back(static_cast<char>(0xC0 | c >> 6));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            s.push_back(static_cast<char>(0xE0 | c >> 12));
            s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            s.push_back(static_cast<char>(0xF0 | c >> 18));
            s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    // Reads exactly four hex digits at p into c and moves p past them. It fails when fewer than
    // four bytes remain or a digit is not hex, leaving p partway, which is harmless because every
    // caller then fails the string.
    bool hex4(uint32_t& c) {
        if (end - p < 4) return false;
        c = 0;
        for (int k = 0; k < 4; ++k, ++p) {
            char h = *p;
            int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (d < 0) return false;
            c = c << 4 | static_cast<uint32_t>(d);
        }
        return true;
    }

    // After the opening quote.
    int32_t string() {
        // Runs of plain characters are copied in one append, and the loop only stops at a quote, a
        // backslash or a raw control character.
        std::string s;
        for (;;) {
            const char* q = p;
            while (q < end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20) ++q;
            s.append(p, q);
            p = q;
            // A raw byte below 0x20 inside a string, or reaching the end of the input before the
            // closing quote, makes the string invalid; -1 tells value() to fail.
            if (p == end || static_cast<unsigned char>(*p) < 0x20) return -1;
            if (*p++ == '"') break;
            if (p == end) return -1;
            char e = *p++;
            switch (e) {
                case '"': s.push_back('"'); break;
                case '\\': s.push_back('\\'); break;
                case '/': s.push_back('/'); break;
                case 'b': s.push_back('\b'); break;
                case 'f': s.push_back('\f'); break;
                case 'n': s.push_back('\n'); break;
                case 'r': s.push_back('\r'); break;
                case 't': s.push_back('\t'); break;
                case 'u': {
                    uint32_t c;
                    if (!hex4(c)) return -1;
                    if (c >= 0xD800 && c < 0xDC00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                        p += 2;
                        uint32_t low;
                        if (!hex4(low)) return -1;
                        // If the second escape is not a low surrogate, both escapes together
                        // become U+FFFD.
                        c = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
                    } else if (c >= 0xD800 && c < 0xE000) {
                        // A lone surrogate of either half cannot be written as UTF-8, so it
                        // becomes U+FFFD.
                        c = 0xFFFD;
                    }
                    putUtf8(s, c);
                    break;
                }
                default: return -1;
            }
        }
        // The decoded text is stored once; the returned index is what JsonValue::key and
        // JsonValue::text hold.
        strings.push_back(std::move(s));
        return static_cast<int32_t>(strings.size() - 1);
    }

    // Matches a keyword only if all n bytes fit before end, so a truncated "tru" at the end of
    // input is not read past.
    bool literal(const char* word, size_t n) {
        if (static_cast<size_t>(end - p) < n || memcmp(p, word, n) != 0) return false;
        p += n;
        return true;
    }

    // Parses one value at p and returns its index in values, or -1 on any syntax error or when the
    // depth limit is passed. The parse is recursive only for containers, so depth bounds the
    // stack.
    int32_t value(int depth) {
        ws();
        // At -1 the caller aborts the whole parse, so a slot left half-filled by a failed branch
        // is never read.
        if (p == end || depth > kMaxJsonDepth) return -1;
        // The slot is taken before any child is parsed; references are indices rather than
        // pointers because emplace_back may move the vector.
        const int32_t at = static_cast<int32_t>(values.size());
        values.emplace_back();
        const char c = *p;
        if (c == '{' || c == '[') {
            const bool object = c == '{';
            values[at].type = object ? Json::Object : Json::Array;
            ++p;
            ws();
            int32_t last = -1;
            // An empty container returns at once with first = -1 and count = 0.
            if (p < end && *p == (object ? '}' : ']')) {
                ++p;
                return at;
            }
            for (;;) {
                int32_t key = -1;
                if (object) {
                    ws();
                    if (p == end || *p != '"') return -1;
                    ++p;
                    if ((key = string()) < 0) return -1;
                    ws();
                    if (p == end || *p != ':') return -1;
                    ++p;
                }
                const int32_t v = value(depth + 1);
                if (v < 0) return -1;
                // The member name is stored on the child value itself, so an object's members are
                // just its children with key set; array elements keep key = -1.
                values[v].key = key;
                // The first child is linked from the parent and later ones from the previous
                // sibling, which keeps file order for member() and elements().
                if (last < 0) values[at].first = v;
                else values[last].next = v;
                last = v;
                ++values[at].count;
                ws();
                if (p == end) return -1;
                if (*p == ',') {
                    ++p;
                    continue;
                }
                // After a child only ',' or the matching closer is accepted, so a trailing comma
                // such as [1,] fails when value() finds ']' where a value should be.
                if (*p++ != (object ? '}' : ']')) return -1;
                return at;
            }
        }
        if (c == '"') {
            ++p;
            values[at].type = Json::String;
            return (values[at].text = string()) < 0 ? -1 : at;
        }
        // The comma expression sets the type and then returns the slot's index. A null needs no
        // type change because slots start as Json::Null.
        if (literal("true", 4)) return values[at].type = Json::True, at;
        if (literal("false", 5)) return values[at].type = Json::False, at;
        if (literal("null", 4)) return at;
        // A number, in JSON's own syntax.
        const char* s = p;
        // The number grammar is checked by hand before conversion: an optional minus, at least one
        // digit, digits after any '.', and digits after any exponent sign. A leading '+', ".5" and
        // "1." all fail.
        if (p < end && *p == '-') ++p;
        if (p == end || !isDigit(*p)) return -1;
        while (p < end && isDigit(*p)) ++p;
        if (p < end && *p == '.') {
            ++p;
            if (p == end || !isDigit(*p)) return -1;
            while (p < end && isDigit(*p)) ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            if (p == end || !isDigit(*p)) return -1;
            while (p < end && isDigit(*p)) ++p;
        }
        double d = 0;
        auto [q, ec] = std::from_chars(s, p, d);
        // When from_chars reports a magnitude out of range the value becomes an infinity of the
        // number's sign, so 1e400 parses, and later checks (whole numbers in a range, or finite
        // numbers) refuse it where it is used.
        if (ec == std::errc::result_out_of_range) d = (*s == '-' ? -1 : 1) * HUGE_VAL;
        else if (ec != std::errc() || q != p) return -1;
        values[at].type = Json::Number;
        values[at].number = d;
        return at;
    }

    // The root must be index 0, nothing but whitespace may follow it, and it must be an object.
    // Any other result makes the whole text unusable.
    bool parse(const char* text, size_t size) {
        p = text;
        end = text + size;
        // The reservation guesses one value per 16 bytes, capped, so a small file does not reserve
        // much and a large one grows the vector fewer times.
        values.reserve(std::min<size_t>(size / 16, size_t(1) << 20) + 16);
        if (value(0) != 0) return false;
        ws();
        return p == end && values[0].type == Json::Object;
    }

    // ---- lookups ----
    const JsonValue* at(int32_t i) const { return i >= 0 ? &values[static_cast<size_t>(i)] : nullptr; }
    // Members are searched linearly in file order, and the first one with a matching name wins, so
    // a duplicated key resolves to its first occurrence. A null or non-object o gives null, so
    // lookups can be chained without checks.
    const JsonValue* member(const JsonValue* o, std::string_view name) const {
        if (!o || o->type != Json::Object) return nullptr;
        // Every child of an object was given a key by value(), so indexing strings with it is in
        // range.
        for (int32_t c = o->first; c >= 0; c = values[c].next)
            if (strings[values[c].key] == name) return &values[c];
        return nullptr;
    }
    // The elements of an array, by index.
    std::vector<const JsonValue*> elements(const JsonValue* a) const {
        // A null or non-array argument gives an empty list, which lets callers loop over optional
        // arrays without testing them first.
        std::vector<const JsonValue*> out;
        if (!a || a->type != Json::Array) return out;
        out.reserve(static_cast<size_t>(a->count));
        for (int32_t c = a->first; c >= 0; c = values[c].next) out.push_back(&values[c]);
        return out;
    }
    // Returns null for anything but a string, so a member with the wrong type reads the same as a
    // missing one.
    const std::string* text(const JsonValue* v) const {
        return v && v->type == Json::String ? &strings[static_cast<size_t>(v->text)] : nullptr;
    }
};

// ---- the file ----

// Views and accessors are checked when they are read: what no drawn primitive
// uses may be broken without costing the file.
struct View {
    // buffer stays -1 and the other fields stay zero whenever bad is set; readers check bad before
    // using them.
    int buffer = -1;
    uint64_t offset = 0, length = 0, stride = 0;
    std::string bad;         // why it cannot be read; empty: it can
};

// Filled by readBuffers. A non-empty bad means any use of the accessor fails with that reason,
// while unused broken accessors cost nothing.
struct Accessor {
    int view = -1;           // -1: all zeros
    uint64_t offset = 0;
    int componentType = 0;
    int components = 0;      // 1 SCALAR … 4 VEC4, 16 MAT4
    uint64_t count = 0;
    bool normalized = false;
    bool sparse = false;
    std::string bad;
};

// Byte size of one component for each component type the reader accepts; 0 marks an unknown type,
// which readBuffers refuses.
int componentBytes(int type) {
    switch (type) {
        case 5120: case 5121: return 1;
        case 5122: case 5123: return 2;
        case 5125: case 5126: return 4;
        default: return 0;
    }
}

// Component count per element, which multiplied by componentBytes gives the element size used in
// the view bounds checks. An unknown or missing type gives 0, which readBuffers refuses.
int componentsOf(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    if (type == "MAT2") return 4;
    if (type == "MAT3") return 9;
    if (type == "MAT4") return 16;
    return 0;
}

using Mat4 = std::array<double, 16>;   // column-major

// Returns a * b for column-major matrices, where element (row rr, column c) sits at c * 4 + rr.
// readScene uses it as parent * local, so a node's own transform is applied to its points first.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + rr] * b[c * 4 + k];
            r[c * 4 + rr] = s;
        }
    return r;
}

// Column-major identity; placeMesh compares the world matrix against it exactly to skip
// transforming positions.
constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Accepts both the standard and the URL-safe base64 alphabets, so '+' and '-' both map to 62 and
// '/' and '_' both map to 63.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

// Decodes base64 into out, six bits per character, emitting a byte whenever eight bits are
// gathered. Four characters give 24 bits and three bytes; a trailing pair gives 12 bits, one byte,
// and the leftover bits are dropped. Decoding stops at the first '=', skips whitespace and fails
// on any other character.
template <typename Bytes>
bool base64(std::string_view in, Bytes& out) {
    out.clear();
    out.reserve(in.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        // Padding ends the data, and whatever follows it is not examined.
        if (c == '=') break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        int v = base64Value(c);
        if (v < 0) return false;
        acc = acc << 6 | static_cast<uint32_t>(v);
        bits += 6;
        // acc keeps shifting left and is not masked, but only its low bits matter: the byte taken
        // is always the eight bits just above the bits still pending.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(acc >> bits));
        }
    }
    return true;
}

// %XX escapes of a relative URI.
std::string percentDecoded(const std::string& uri) {
    // A '%' followed by two hex digits becomes one byte; any other '%' is copied as it stands, so
    // "100%" passes through unchanged.
    std::string s;
    for (size_t i = 0; i < uri.size(); ++i) {
        auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1; };
        // i + 2 < size makes sure both digits exist before they are read.
        if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
            s.push_back(static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2])));
            i += 2;
        } else {
            s.push_back(uri[i]);
        }
    }
    return s;
}

// Required extensions that change what the geometry is: a file that needs one the
// engine does not read is refused. Others (materials, techniques, texture
// transforms) only change the look: the file is drawn without them, and says so.
bool geometryExtension(const std::string& name) {
    // Each of these changes how a primitive's vertices or instances are read, which this reader
    // does not do, so geometry read without them would be wrong rather than just plainer.
    return name == "KHR_draco_mesh_compression" || name == "EXT_meshopt_compression" ||
           name == "KHR_meshopt_compression" || name == "EXT_mesh_gpu_instancing";
}


// ---- glTF 1.0 ----
//
// Version 1 keeps its objects in dictionaries named by strings, strides on the
// accessors and several meshes per node. Its geometry is rewritten as version 2
// JSON (what the engine reads of it: buffers, views, accessors, meshes, materials'
// diffuse colour or texture, images, nodes, scenes) and read as such.
struct Upgrade {
    // The version 1 document being rewritten. out collects the version 2 JSON text, and why holds
    // the reason when run() fails.
    const JsonDoc& d;
    std::string out;
    std::string why;

    explicit Upgrade(const JsonDoc& doc) : d(doc) {}

    void text(const std::string& s) {
        out.push_back('"');
        for (char c : s) {
            if (c == '"' || c == '\\') out.push_back('\\');
            // The backslash pushed above is only for quote and backslash, neither of which is
            // below 0x20, so the two cases never overlap.
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
                continue;
            }
            out.push_back(c);
        }
        out.push_back('"');
    }
    // %.17g prints enough digits for a double to read back to the same value when the text is
    // parsed again.
    void number(double v) {
        char n[32];
        snprintf(n, sizeof n, "%.17g", v);
        out += n;
    }
    // A value copied as it is (numbers and arrays of numbers).
    void copy(const JsonValue* v) {
        // Copies a value by recursing through arrays. Objects are not copied: they fall through to
        // the literal branch and are written as null.
        if (v->type == Json::Number) return number(v->number);
        if (v->type == Json::Array) {
            out.push_back('[');
            bool first = true;
            for (const JsonValue* e : d.elements(v)) {
                if (!first) out.push_back(',');
                first = false;
                copy(e);
            }
            out.push_back(']');
            return;
        }
        if (v->type == Json::String) return text(*d.text(v));
        out += v->type == Json::True ? "true" : v->type == Json::False ? "false" : "null";
    }

    // The members of a dictionary, in file order, and their numbers by name.
    struct Dict {
        // items and names are parallel: position k in both belongs to the same dictionary entry,
        // and k is the number that entry gets in the version 2 arrays.
        std::vector<const JsonValue*> items;
        std::vector<std::string> names;
        int find(const std::string& n) const {
            for (size_t k = 0; k < names.size(); ++k)
                if (names[k] == n) return static_cast<int>(k);
            return -1;
        }
    };
    // Reads the named top-level dictionary of the version 1 root. Anything other than an object
    // gives an empty Dict, so every reference into it resolves to -1.
    Dict dict(const char* name) {
        Dict r;
        const JsonValue* o = d.member(d.at(0), name);
        if (!o || o->type != Json::Object) return r;
        for (int32_t c = o->first; c >= 0; c = d.values[c].next) {
            r.items.push_back(&d.values[c]);
            r.names.push_back(d.strings[d.values[c].key]);
        }
        return r;
    }
    // A reference by name, written as the number of what it names (-1: nothing).
    int ref(const JsonValue* v, const Dict& in) {
        // A version 1 reference is a string key; a non-string or an unknown name gives -1, and
        // each caller decides whether that means leaving the member out or failing.
        const std::string* n = d.text(v);
        return n ? in.find(*n) : -1;
    }
    // Writes a member name and colon, with a comma before it unless it is the first; first is
    // shared by one object's writers.
    void member(const char* name, bool& first) {
        if (!first) out.push_back(',');
        first = false;
        text(name);
        out.push_back(':');
    }
    // Nothing is written when the member is absent, so optional fields stay absent in the version
    // 2 text.
    void copyMember(const JsonValue* from, const char* name, bool& first) {
        if (const JsonValue* v = d.member(from, name)) {
            member(name, first);
            copy(v);
        }
    }

    // Writes the whole version 2 document in one pass, section by section. Version 1 string keys
    // become array positions through the Dict lookups, so sections can be written in any order as
    // long as every Dict is built first.
    bool run() {
        const Dict buffers = dict("buffers"), views = dict("bufferViews"), accessors = dict("accessors"),
                   meshes = dict("meshes"), materials = dict("materials"), textures = dict("textures"),
                   images = dict("images"), nodes = dict("nodes"), scenes = dict("scenes");
        // The written version string is what read() checks on the second parse, so the rewritten
        // text is never taken for version 1 again.
        out = "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[";
        for (size_t k = 0; k < buffers.items.size(); ++k) {
            bool first = true;
            out += k ? ",{" : "{";
            copyMember(buffers.items[k], "uri", first);
            copyMember(buffers.items[k], "byteLength", first);
            out += "}";
        }
        // One view per accessor: version 2 keeps the stride on the view.
        out += "],\"bufferViews\":[";
        // View k belongs to accessor k: each accessor gets its own copy of its version 1 view's
        // buffer, offset and length plus its own stride. An accessor without a resolvable view
        // gets an empty view object.
        for (size_t k = 0; k < accessors.items.size(); ++k) {
            const JsonValue* a = accessors.items[k];
            const int v = ref(d.member(a, "bufferView"), views);
            bool first = true;
            out += k ? ",{" : "{";
            if (v >= 0) {
                member("buffer", first);
                number(ref(d.member(views.items[v], "buffer"), buffers));
                copyMember(views.items[v], "byteOffset", first);
                copyMember(views.items[v], "byteLength", first);
                const JsonValue* stride = d.member(a, "byteStride");
                // Strides below 4 are left out, so the view falls back to packed elements, and
                // readBuffers would otherwise refuse a stride outside 4 to 252.
                if (stride && stride->type == Json::Number && stride->number >= 4) copyMember(a, "byteStride", first);
            }
            out += "}";
        }
        out += "],\"accessors\":[";
        for (size_t k = 0; k < accessors.items.size(); ++k) {
            const JsonValue* a = accessors.items[k];
            bool first = true;
            out += k ? ",{" : "{";
            // The accessor points at its own view k only when its version 1 view exists; otherwise
            // it has no view and reads as zeros.
            if (ref(d.member(a, "bufferView"), views) >= 0) {
                member("bufferView", first);
                number(static_cast<double>(k));
            }
            // byteStride is not copied here because it already went onto the matching view above.
            for (const char* m : {"byteOffset", "componentType", "count", "type"}) copyMember(a, m, first);
            out += "}";
        }
        out += "],\"meshes\":[";
        for (size_t k = 0; k < meshes.items.size(); ++k) {
            out += k ? ",{\"primitives\":[" : "{\"primitives\":[";
            bool firstPrim = true;
            for (const JsonValue* p : d.elements(d.member(meshes.items[k], "primitives"))) {
                out += firstPrim ? "{" : ",{";
                firstPrim = false;
                bool first = true;
                member("attributes", first);
                out += "{";
                bool firstAttr = true;
                // Only the three attributes the engine reads are carried over; others are dropped,
                // as are names that do not resolve to an accessor.
                for (const char* attr : {"POSITION", "NORMAL", "TEXCOORD_0"}) {
                    const int a = ref(d.member(d.member(p, "attributes"), attr), accessors);
                    if (a < 0) continue;
                    member(attr, firstAttr);
                    number(a);
                }
                out += "}";
                // A primitive's indices and material are kept only if they name a known accessor
                // or material; anything else is dropped rather than failing.
                const int ind = ref(d.member(p, "indices"), accessors);
                if (ind >= 0) {
                    member("indices", first);
                    number(ind);
                }
                const int mat = ref(d.member(p, "material"), materials);
                if (mat >= 0) {
                    member("material", first);
                    number(mat);
                }
                copyMember(p, "mode", first);
                out += "}";
            }
            out += "]}";
        }
        // The diffuse value: a colour, or the name of a texture (also inside the
        // common-materials extension).
        out += "],\"materials\":[";
        for (size_t k = 0; k < materials.items.size(); ++k) {
            const JsonValue* m = materials.items[k];
            const JsonValue* values = d.member(m, "values");
            if (const JsonValue* common = d.member(d.member(m, "extensions"), "KHR_materials_common"))
                values = d.member(common, "values");
            const JsonValue* diffuse = d.member(values, "diffuse");
            out += k ? ",{\"pbrMetallicRoughness\":{" : "{\"pbrMetallicRoughness\":{";
            // A four-number diffuse becomes the base colour factor; a string naming a texture
            // becomes a base colour texture; any other diffuse leaves an empty
            // pbrMetallicRoughness, which readMaterials reads as white.
            if (diffuse && diffuse->type == Json::Array && diffuse->count == 4) {
                out += "\"baseColorFactor\":";
                copy(diffuse);
            } else if (ref(diffuse, textures) >= 0) {
                out += "\"baseColorTexture\":{\"index\":";
                number(ref(diffuse, textures));
                out += "}";
            }
            out += "}}";
        }
        out += "],\"textures\":[";
        for (size_t k = 0; k < textures.items.size(); ++k) {
            out += k ? ",{" : "{";
            // A texture whose source names no image is written as an empty object, so
            // readMaterials finds no source and the material keeps its colour only.
            const int source = ref(d.member(textures.items[k], "source"), images);
            if (source >= 0) {
                out += "\"source\":";
                number(source);
            }
            out += "}";
        }
        out += "],\"images\":[";
        for (size_t k = 0; k < images.items.size(); ++k) {
            bool first = true;
            out += k ? ",{" : "{";
            copyMember(images.items[k], "uri", first);
            out += "}";
        }
        // A node's further meshes become children of their own, after the file's nodes.
        out += "],\"nodes\":[";
        std::string extra;
        size_t extraCount = 0;
        for (size_t k = 0; k < nodes.items.size(); ++k) {
            const JsonValue* n = nodes.items[k];
            bool first = true;
            out += k ? ",{" : "{";
            // Only the transform, matrix or TRS, and the name are carried; other node members are
            // dropped.
            for (const char* m : {"matrix", "translation", "rotation", "scale", "name"}) copyMember(n, m, first);
            std::vector<int> kids;
            for (const JsonValue* c : d.elements(d.member(n, "children"))) {
                const int kid = ref(c, nodes);
                // Unlike bad mesh references, a child or mesh that does not resolve fails the
                // whole rewrite.
                if (kid < 0) return fail("a node's child is not among the nodes");
                kids.push_back(kid);
            }
            bool firstMesh = true;
            for (const JsonValue* mv : d.elements(d.member(n, "meshes"))) {
                const int mesh = ref(mv, meshes);
                if (mesh < 0) return fail("a node's mesh is not among the meshes");
                if (firstMesh) {
                    member("mesh", first);
                    number(mesh);
                    firstMesh = false;
                    continue;
                }
                // Extra nodes are numbered after all the file's own nodes, in the order they are
                // met. For example, with 3 nodes, where node 0 lists meshes a, b and c, node 0
                // keeps a, and b and c become nodes 3 and 4 among node 0's children.
                kids.push_back(static_cast<int>(nodes.items.size() + extraCount++));
                extra += ",{\"mesh\":" + std::to_string(mesh) + "}";
            }
            if (!kids.empty()) {
                member("children", first);
                out += "[";
                for (size_t c = 0; c < kids.size(); ++c) out += (c ? "," : "") + std::to_string(kids[c]);
                out += "]";
            }
            out += "}";
        }
        // Each extra entry starts with a comma; the first one loses it when there are no file
        // nodes before it.
        if (!extra.empty()) out += nodes.items.empty() ? extra.substr(1) : extra;
        out += "],\"scenes\":[";
        for (size_t k = 0; k < scenes.items.size(); ++k) {
            out += k ? ",{\"nodes\":[" : "{\"nodes\":[";
            bool first = true;
            for (const JsonValue* v : d.elements(d.member(scenes.items[k], "nodes"))) {
                const int n = ref(v, nodes);
                if (n < 0) return fail("a scene's node is not among the nodes");
                out += (first ? "" : ",") + std::to_string(n);
                first = false;
            }
            out += "]}";
        }
        out += "]";
        // The default scene is written only when the version 1 name resolves; otherwise readScene
        // falls back to scene 0.
        const int scene = ref(d.member(d.at(0), "scene"), scenes);
        if (scene >= 0) out += ",\"scene\":" + std::to_string(scene);
        out += "}";
        return true;
    }

    // Records the reason and returns false so run() can return it directly.
    bool fail(const char* w) {
        why = w;
        return false;
    }
};

// Reads one glTF document into out. read() runs the steps in order (container and JSON, buffers
// and views and accessors, materials, then the scene walk), and each step relies on the tables the
// earlier ones filled. Its first error wins, and the state stays only for one call.
struct Reader {
    JsonDoc doc;
    const GltfFiles& files;
    GltfContent& out;
    const uint8_t* glbBin = nullptr;
    size_t glbBinSize = 0;
    // One entry per buffer in the file, filled only for buffers that needed bytes of their own;
    // buffers holds a pointer and length for every buffer, pointing into owned, the binary chunk
    // or nothing else.
    std::vector<ByteArray> owned;                    // buffers read from files or data URIs
    std::vector<std::pair<const uint8_t*, size_t>> buffers;
    std::vector<View> views;
    std::vector<Accessor> accessors;
    // Filled by readScene and read by placeMesh; the pointers are into doc.values, which does not
    // change after the final parse.
    std::vector<const JsonValue*> meshes, nodes;
    int64_t built = 0;                               // vertices and triangles made so far
    size_t bytesRead = 0;                            // the file and the buffers it named
    long skippedModes = 0, skippedPrimitives = 0;
    std::vector<std::string> notes;
    std::string upgraded;                            // a version 1 file, as version 2
    MeshBlock scratch;                               // the mesh being placed
    std::vector<uint32_t> scratchIndices;

    // files and out are held by reference and must outlive the Reader.
    Reader(const GltfFiles& f, GltfContent& o) : files(f), out(o) {}

    // Keeps the first reason only, so a failure deep in a call chain is not replaced by the more
    // general reasons its callers add.
    bool fail(std::string why) {
        if (out.error.empty()) out.error = std::move(why);
        return false;
    }

    // An integer member: absent gives fallback; present, it must be a whole number
    // in [low, high].
    bool integer(const JsonValue* o, std::string_view name, int64_t low, int64_t high, int64_t fallback, int64_t& v,
                 const char* what) {
        // Fetches a whole-number member. Absent gives fallback, which may lie outside [low, high],
        // and that is how -1 marks "none" for optional references. A present value must be a
        // number, whole, and inside the range; 2.5, "3" and 1e400 all fail. With high = low - 1,
        // as for an empty list, any present value fails.
        const JsonValue* m = doc.member(o, name);
        if (!m) {
            v = fallback;
            return true;
        }
        // The comparisons are done in double, so a bound near INT64_MAX is rounded; the ranges
        // used stay far below where that would matter.
        if (m->type != Json::Number || m->number != std::floor(m->number) || m->number < double(low) ||
            m->number > double(high))
            return fail(std::string(what) + " " + std::string(name) + " is not a whole number in range");
        v = static_cast<int64_t>(m->number);
        return true;
    }

    // Reads exactly n finite numbers from an array. A wrong count, a non-number element or an
    // infinity fails with what named; a missing array counts as zero elements.
    bool numbers(const JsonValue* a, double* v, int n, const char* what) {
        std::vector<const JsonValue*> e = doc.elements(a);
        if (static_cast<int>(e.size()) != n) return fail(std::string(what) + " does not have " + std::to_string(n) + " numbers");
        for (int k = 0; k < n; ++k) {
            if (e[k]->type != Json::Number) return fail(std::string(what) + " holds something other than a number");
            if (!std::isfinite(e[k]->number)) return fail(std::string(what) + " holds a number that is not finite");
            v[k] = e[k]->number;
        }
        return true;
    }

    // Resolves every buffer to bytes, then checks every view and accessor against them. Buffer
    // problems fail the file; view and accessor problems are stored on the entry, so only a
    // primitive that uses the entry later fails.
    bool readBuffers() {
        const std::vector<const JsonValue*> list = doc.elements(doc.member(doc.at(0), "buffers"));
        owned.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const JsonValue* b = list[i];
            int64_t length;
            // byteLength is read before the bytes but judged after them, so a missing length
            // reports only once its source was found.
            if (!integer(b, "byteLength", 0, INT64_MAX / 2, -1, length, "buffer")) return false;
            const std::string* uri = doc.text(doc.member(b, "uri"));
            const uint8_t* data = nullptr;
            size_t size = 0;
            const std::string n = std::to_string(i);
            if (!uri) {
                // Only buffer 0 may omit its uri, and only in a binary container with a binary
                // chunk, which it then refers to.
                if (i != 0 || !glbBin) return fail("buffer " + n + " has no uri and there is no binary chunk");
                data = glbBin;
                size = glbBinSize;
            } else if (uri->compare(0, 5, "data:") == 0) {
                size_t comma = uri->find(',');
                // The data URI must end its header in ";base64" just before the comma; plain text
                // data URIs are refused.
                if (comma == std::string::npos || comma < 7 || uri->compare(comma - 7, 7, ";base64") != 0)
                    return fail("buffer " + n + ": a data URI that is not base64");
                if (!base64(std::string_view(*uri).substr(comma + 1), owned[i])) return fail("buffer " + n + ": bad base64 data");
                data = owned[i].data();
                size = owned[i].size();
            } else {
                // The decoded name must pass isConfinedName and contain no colon, so a name with a
                // scheme or drive letter is refused before the loader sees it.
                const std::string name = withoutDotSlash(percentDecoded(*uri));
                if (!isConfinedName(name.c_str()) || name.find(':') != std::string::npos)
                    return fail("buffer \"" + name + "\" lies outside the data folder");
                if (!files.read || !files.read(files.context, name, owned[i])) return fail("buffer file " + name + " not found");
                data = owned[i].data();
                size = owned[i].size();
            }
            if (length < 0) return fail("buffer " + n + " has no byteLength");
            // A buffer may hold more bytes than byteLength declares but not fewer. Only the
            // declared length is kept, so views are checked against byteLength, not the file size.
            if (static_cast<uint64_t>(length) > size)
                return fail("buffer " + n + " claims " + std::to_string(length) + " bytes and has " + std::to_string(size));
            // External files add to bytesRead, which sizes the vertex budget in placeMesh. Data
            // URI bytes are part of the JSON already counted by read().
            if (uri && uri->compare(0, 5, "data:") != 0) bytesRead += size;
            buffers.emplace_back(data, static_cast<size_t>(length));
        }
        // A failed check leaves its reason on the view or accessor instead of the file.
        auto keep = [&](bool ok, std::string& bad) {
            // Moves a failed check's reason from out.error onto the entry's bad and clears
            // out.error, so the file can go on. An entry already marked keeps its first reason.
            if (!ok && bad.empty()) bad = out.error.empty() ? "it cannot be read" : out.error;
            out.error.clear();
            return ok;
        };
        for (const JsonValue* v : doc.elements(doc.member(doc.at(0), "bufferViews"))) {
            View& w = views.emplace_back();
            int64_t buffer, offset, length, stride;
            const std::string n = std::to_string(views.size() - 1);
            // byteStride 0 (absent) means packed elements. Present, it must be 4 to 252; the
            // integer checks stop at the first failure, and the entry is skipped with its reason.
            if (!keep(integer(v, "buffer", 0, INT32_MAX, -1, buffer, "buffer view") &&
                          integer(v, "byteOffset", 0, INT64_MAX / 4, 0, offset, "buffer view") &&
                          integer(v, "byteLength", 1, INT64_MAX / 4, -1, length, "buffer view") &&
                          integer(v, "byteStride", 4, 252, 0, stride, "buffer view"),
                      w.bad))
                continue;
            // The view must name an existing buffer and end inside its declared length. For
            // example, offset 100 with length 60 in a 150-byte buffer fails because 160 > 150.
            if (buffer < 0 || static_cast<size_t>(buffer) >= buffers.size()) keep(fail("buffer view " + n + " names no buffer"), w.bad);
            else if (length < 0) keep(fail("buffer view " + n + " has no byteLength"), w.bad);
            else if (static_cast<uint64_t>(offset + length) > buffers[buffer].second)
                keep(fail("buffer view " + n + " runs past its buffer"), w.bad);
            // Fields are filled only for a view that passed every check, so a bad view keeps
            // buffer = -1.
            if (!w.bad.empty()) continue;
            w.buffer = static_cast<int>(buffer);
            w.offset = static_cast<uint64_t>(offset);
            w.length = static_cast<uint64_t>(length);
            w.stride = static_cast<uint64_t>(stride);
        }
        for (const JsonValue* a : doc.elements(doc.member(doc.at(0), "accessors"))) {
            Accessor& c = accessors.emplace_back();
            int64_t view, offset, type, count;
            const std::string n = std::to_string(accessors.size() - 1);
            // count is required: its fallback 0 is below the range and is caught by the count
            // check further down.
            if (!keep(integer(a, "bufferView", 0, INT32_MAX, -1, view, "accessor") &&
                          integer(a, "byteOffset", 0, INT64_MAX / 4, 0, offset, "accessor") &&
                          integer(a, "componentType", 0, 1 << 20, 0, type, "accessor") &&
                          integer(a, "count", 1, INT64_MAX / 4, 0, count, "accessor"),
                      c.bad))
                continue;
            const std::string* t = doc.text(doc.member(a, "type"));
            // A missing type, or one not in the table, gives 0 components, which is refused below
            // before any size is worked out.
            c.components = t ? componentsOf(*t) : 0;
            const JsonValue* norm = doc.member(a, "normalized");
            c.normalized = norm && norm->type == Json::True;
            c.sparse = doc.member(a, "sparse") != nullptr;
            c.view = static_cast<int>(view);
            c.offset = static_cast<uint64_t>(offset);
            c.componentType = static_cast<int>(type);
            c.count = static_cast<uint64_t>(count);
            // Size of one element in bytes; for example, a VEC3 of 5126 gives 4 × 3 = 12.
            const uint64_t element = uint64_t(componentBytes(c.componentType)) * uint64_t(c.components);
            if (c.components == 0) keep(fail("accessor " + n + " has no known type"), c.bad);
            else if (componentBytes(c.componentType) == 0) keep(fail("accessor " + n + " has no known componentType"), c.bad);
            else if (count <= 0) keep(fail("accessor " + n + " has no count"), c.bad);
            else if (c.view >= 0) {
                if (static_cast<size_t>(c.view) >= views.size()) {
                    keep(fail("accessor " + n + " names no buffer view"), c.bad);
                } else if (!views[c.view].bad.empty()) {
                    c.bad = views[c.view].bad;
                } else {
                    const View& w = views[c.view];
                    // With no stride the elements are packed, so the stride is the element size.
                    const uint64_t stride = w.stride ? w.stride : element;
                    // Components must start on a multiple of their own size inside the view, so a
                    // 5123 accessor at an odd offset is refused.
                    if (c.offset % componentBytes(c.componentType) != 0) keep(fail("accessor " + n + " is not aligned"), c.bad);
                    // The last element must end inside the view.
                    else if (c.count > (UINT64_MAX / 2) / stride || c.offset + stride * (c.count - 1) + element > w.length)
                        keep(fail("accessor " + n + " runs past its buffer view"), c.bad);
                }
            } else if (static_cast<int64_t>(c.count) > kMaxGltfZeroElements) {
                // Without a view the accessor is all zeros: a few bytes could claim
                // millions of them.
                keep(fail("accessor " + n + " has no buffer view and more than " + std::to_string(kMaxGltfZeroElements) +
                          " elements"),
                     c.bad);
            }
        }
        // Always true: failures here are recorded on entries, and any that were not stored on an
        // entry were cleared by keep.
        return true;
    }

    // Accessor a, checked for reading n components per element; its element count.
    bool readable(int a, int n, const char* what, uint64_t& count) {
        // The checks a primitive makes before reading: the stored reason, sparse storage, and at
        // least n components. count is set only on success.
        const Accessor& c = accessors[static_cast<size_t>(a)];
        if (!c.bad.empty()) return fail(c.bad);
        if (c.sparse) return fail(std::string(what) + " is a sparse accessor, which is not read");
        if (c.components < n) return fail(std::string(what) + " has too few components");
        count = c.count;
        return true;
    }

    // Accessor a (checked by readable) as floats, n per element, into out
    // (components beyond n dropped). Normalized integers map to [0, 1] or [-1, 1].
    // With place (a column-major 4 × 4 matrix, n = 3) the points are placed by it
    // on the way.
    bool floats(int a, int n, float* out, const char* what, const float* place = nullptr) {
        // Reads accessor a as n floats per element. Float data is copied directly, with a packed
        // memcpy when stride is exactly 4 × n, and other types are converted one by one. Any
        // non-finite result fails with what named. out must hold count × n floats.
        const Accessor& c = accessors[static_cast<size_t>(a)];
        // No overflow here: readBuffers already bounded count so that the view holds every
        // element.
        const size_t total = c.count * static_cast<size_t>(n);
        if (c.view < 0) {
            std::fill(out, out + total, 0.0f);
            return true;
        }
        const View& w = views[c.view];
        const int cb = componentBytes(c.componentType);
        const uint64_t element = uint64_t(cb) * uint64_t(c.components);
        const uint64_t stride = w.stride ? w.stride : element;
        const uint8_t* base = buffers[w.buffer].first + w.offset + c.offset;
        // Float positions are placed while they are copied, and place is then cleared so the
        // general pass below does not transform them a second time.
        if (c.componentType == 5126 && place && n == 3) {
            const float* m = place;
            for (uint64_t i = 0; i < c.count; ++i) {
                float p[3];
                memcpy(p, base + i * stride, sizeof p);
                float* q = out + 3 * i;
                q[0] = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
                q[1] = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
                q[2] = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
            }
            place = nullptr;
        } else if (c.componentType == 5126 && stride == 4 * uint64_t(n)) {
            memcpy(out, base, total * sizeof(float));
        } else if (c.componentType == 5126) {
            for (uint64_t i = 0; i < c.count; ++i) memcpy(out + i * n, base + i * stride, 4 * static_cast<size_t>(n));
        } else {
            for (uint64_t i = 0; i < c.count; ++i) {
                const uint8_t* e = base + i * stride;
                for (int k = 0; k < n; ++k) {
                    const uint8_t* q = e + k * cb;
                    float v = 0;
                    switch (c.componentType) {
                        // -128 / 127 is slightly below -1, so normalized signed values are clamped
                        // to -1, as for 16-bit values below.
                        case 5120: { int8_t x; memcpy(&x, q, 1); v = c.normalized ? std::max(x / 127.0f, -1.0f) : x; break; }
                        case 5121: v = c.normalized ? *q / 255.0f : *q; break;
                        case 5122: { int16_t x; memcpy(&x, q, 2); v = c.normalized ? std::max(x / 32767.0f, -1.0f) : x; break; }
                        case 5123: { uint16_t x; memcpy(&x, q, 2); v = c.normalized ? x / 65535.0f : x; break; }
                        case 5125: { uint32_t x; memcpy(&x, q, 4); v = static_cast<float>(x); break; }
                    }
                    out[i * n + k] = v;
                }
            }
        }
        // Placement for data that was not float or not read by the combined path: the converted
        // values are transformed in place, reading all three coordinates before writing any.
        if (place) {
            for (uint64_t i = 0; i < c.count; ++i) {
                float* q = out + 3 * i;
                const float x = q[0], y = q[1], z = q[2];
                for (int r = 0; r < 3; ++r) q[r] = place[r] * x + place[4 + r] * y + place[8 + r] * z + place[12 + r];
            }
        }
        // Infinities and NaNs have every exponent bit set (a test the compiler
        // runs many floats at a time).
        uint32_t nonFinite = 0;
        // All values are checked after placement, so a matrix that overflows a coordinate to
        // infinity is caught as well.
        for (size_t k = 0; k < total; ++k) {
            uint32_t bits;
            memcpy(&bits, out + k, 4);
            nonFinite |= static_cast<uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
        }
        // Evaluates to true when no value was flagged, and otherwise to fail(), which records the
        // reason and returns false.
        return !nonFinite || fail(std::string(what) + " holds a number that is not finite");
    }

    // Reads accessor a as indices into out and checks that the highest one lies below vertexCount.
    // For example, with 4 vertices an index of 4 fails. Only scalar unsigned 8, 16 or 32-bit
    // components are accepted.
    bool indices(int a, uint64_t vertexCount, std::vector<uint32_t>& out) {
        const Accessor& c = accessors[static_cast<size_t>(a)];
        if (!c.bad.empty()) return fail(c.bad);
        if (c.sparse) return fail("indices in a sparse accessor are not read");
        if (c.components != 1 || (c.componentType != 5121 && c.componentType != 5123 && c.componentType != 5125))
            return fail("indices are not unsigned integers");
        // out keeps its capacity between calls, since placeMesh passes the same scratch vector for
        // every primitive.
        out.resize(c.count);
        if (c.view < 0) {
            std::fill(out.begin(), out.end(), 0u);
        } else {
            const View& w = views[c.view];
            const int cb = componentBytes(c.componentType);
            const uint64_t stride = w.stride ? w.stride : uint64_t(cb);
            const uint8_t* base = buffers[w.buffer].first + w.offset + c.offset;
            // Packed 32-bit indices are copied in one step; every other layout is read one index
            // at a time.
            if (cb == 4 && stride == 4) {
                memcpy(out.data(), base, 4 * out.size());
            } else {
                for (uint64_t i = 0; i < c.count; ++i) {
                    const uint8_t* q = base + i * stride;
                    uint32_t v;
                    if (cb == 1) v = *q;
                    else if (cb == 2) { uint16_t x; memcpy(&x, q, 2); v = x; }
                    else memcpy(&v, q, 4);
                    out[i] = v;
                }
            }
        }
        uint32_t high = 0;
        for (uint32_t v : out) high = std::max(high, v);
        // The maximum is found over all indices before any is used, so one out-of-range index
        // refuses the whole primitive.
        if (!out.empty() && high >= vertexCount)
            return fail("an index (" + std::to_string(high) + ") lies outside its " + std::to_string(vertexCount) + " vertices");
        return true;
    }

    // The node's local transform as a column-major matrix. A matrix member wins over translation,
    // rotation and scale; the three TRS parts default to none, identity and one, and any malformed
    // part sets ok to false.
    Mat4 localMatrix(const JsonValue* node, bool& ok) {
        ok = true;
        Mat4 m = kIdentity;
        // When a matrix is given, any translation, rotation or scale on the same node is ignored.
        if (const JsonValue* mm = doc.member(node, "matrix")) {
            ok = numbers(mm, m.data(), 16, "a node matrix");
            return m;
        }
        double t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        if (const JsonValue* v = doc.member(node, "translation")) ok = ok && numbers(v, t, 3, "a node translation");
        if (const JsonValue* v = doc.member(node, "rotation")) ok = ok && numbers(v, r, 4, "a node rotation");
        if (const JsonValue* v = doc.member(node, "scale")) ok = ok && numbers(v, s, 3, "a node scale");
        if (!ok) return m;
        // The quaternion is normalized first. A zero quaternion is left as it is, and its rotation
        // terms then reduce to the identity, leaving just the scale.
        double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
        if (len > 0) for (double& q : r) q /= len;
        const double x = r[0], y = r[1], z = r[2], w = r[3];
        // T * R * S, column-major.
        m = {(1 - 2 * (y * y + z * z)) * s[0], (2 * (x * y + z * w)) * s[0], (2 * (x * z - y * w)) * s[0], 0,
             (2 * (x * y - z * w)) * s[1], (1 - 2 * (x * x + z * z)) * s[1], (2 * (y * z + x * w)) * s[1], 0,
             (2 * (x * z + y * w)) * s[2], (2 * (y * z - x * w)) * s[2], (1 - 2 * (x * x + y * y)) * s[2], 0,
             t[0], t[1], t[2], 1};
        return m;
    }

    // One node's mesh, placed by its world matrix, as one engine mesh with a group
    // per primitive.
    bool placeMesh(int meshIndex, const Mat4& world, const std::string& name) {
        // Builds one engine mesh for one placement of a glTF mesh. Every primitive becomes a group
        // in scratch, positions and normals are placed by world, and the block is appended to out
        // at the end. Any failure leaves the block partly filled, and read() then fails the file.
        const JsonValue* mesh = meshes[static_cast<size_t>(meshIndex)];
        // One block for every mesh of the file: its arrays keep their room.
        MeshBlock& block = scratch;
        // The arrays are cleared rather than replaced, so their capacity from earlier meshes is
        // reused.
        block.vertices.clear();
        block.normals.clear();
        block.texCoords.clear();
        // Groups are cleared, not dropped, so their face lists keep their room too.
        for (MeshBlock::Group& g : block.groups) g.faces.clear();
        // Counts the groups this mesh uses; groups past it keep no faces from before.
        size_t groupsUsed = 0;
        block.name = name;
        // Normals go through the inverse transpose of the upper 3 × 3.
        const double* w = world.data();
        // The upper 3 × 3 of the column-major world matrix, named by row: a b c is the first row.
        const double a = w[0], b = w[4], c = w[8], d = w[1], e = w[5], f = w[9], g = w[2], h = w[6], i = w[10];
        // A negative determinant means the placement mirrors the mesh; triangle winding is then
        // reversed so faces keep facing out.
        const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
        const double n[9] = {e * i - f * h, -(d * i - f * g), d * h - e * g, -(b * i - c * h), a * i - c * g,
                             -(a * h - b * g), b * f - c * e, -(a * f - c * d), a * e - b * d};   // cofactors
        // Worked example: a uniform scale of 2 gives det = 8 and cofactors equal to 4 times the
        // rotation. unit is 1 / 8^(2/3) = 1/4, so unit normals stay unit, and the loop below needs
        // no square root for them.
        const bool mirrored = det < 0;
        float wf[16], nf[9];
        for (int k = 0; k < 16; ++k) wf[k] = static_cast<float>(w[k]);
        // Scaled so that a rotation with a uniform scale turns unit normals into unit
        // normals (those need no square root below), and turned round for a mirror.
        const double unit = det != 0 ? (mirrored ? -1.0 : 1.0) / std::pow(std::fabs(det), 2.0 / 3.0) : 1.0;
        // Without the scale, a matrix with zero determinant would zero every cofactor; unit stays
        // 1 then, and the normal loop turns those normals into zero vectors.
        for (int k = 0; k < 9; ++k) nf[k] = static_cast<float>(n[k] * unit);
        // An exact match skips the placement arithmetic for positions, and the cofactors are then
        // the identity too.
        const bool identity = world == kIdentity;
        std::vector<uint32_t>& idx = scratchIndices;
        bool anyNormals = false, anyCoords = false;
        std::vector<const JsonValue*> prims = doc.elements(doc.member(mesh, "primitives"));
        // Decided first: the block keeps a normal and a coordinate pair for every
        // vertex or none.
        for (const JsonValue* p : prims) {
            // Decided across every primitive first: if any has normals or coordinates, all
            // vertices of the block get them, and those of primitives without them are zeros.
            anyNormals = anyNormals || doc.member(doc.member(p, "attributes"), "NORMAL");
            anyCoords = anyCoords || doc.member(doc.member(p, "attributes"), "TEXCOORD_0");
        }
        for (const JsonValue* p : prims) {
            int64_t mode, material, ind, position, normal, texcoord;
            const JsonValue* attributes = doc.member(p, "attributes");
            const int64_t accessorCount = static_cast<int64_t>(accessors.size());
            // Mode defaults to 4 and indices, material and the attributes default to -1. Indices
            // and attributes must name accessors the file has; a present value out of range fails
            // the file.
            if (!integer(p, "mode", 0, 6, 4, mode, "a primitive") ||
                !integer(p, "material", 0, INT32_MAX, -1, material, "a primitive") ||
                !integer(p, "indices", 0, accessorCount - 1, -1, ind, "a primitive") ||
                !integer(attributes, "POSITION", 0, accessorCount - 1, -1, position, "a primitive's attribute") ||
                !integer(attributes, "NORMAL", 0, accessorCount - 1, -1, normal, "a primitive's attribute") ||
                !integer(attributes, "TEXCOORD_0", 0, accessorCount - 1, -1, texcoord, "a primitive's attribute"))
                return false;
            // Modes below 4 are points and lines, which the engine does not draw; they are counted
            // for a note and skipped.
            if (mode < 4) {
                ++skippedModes;
                continue;
            }
            // A primitive without positions is skipped and counted, not refused.
            if (position < 0) {
                ++skippedPrimitives;
                continue;
            }
            // material -1 (none) passes, since it is below the size.
            if (material >= static_cast<int64_t>(out.materials.size())) return fail("a primitive names no material");
            uint64_t nv = 0, nn = 0, nt = 0;
            if (!readable(static_cast<int>(position), 3, "POSITION", nv)) return false;
            if (normal >= 0 && !readable(static_cast<int>(normal), 3, "NORMAL", nn)) return false;
            if (texcoord >= 0 && !readable(static_cast<int>(texcoord), 2, "TEXCOORD_0", nt)) return false;
            // Normals and coordinates must have exactly one value per position, since they share
            // the position's index.
            if ((normal >= 0 && nn != nv) || (texcoord >= 0 && nt != nv)) return fail("a primitive's attributes differ in count");
            if (ind >= 0) {
                if (!indices(static_cast<int>(ind), nv, idx)) return false;
            } else {
                // Without indices, vertices are used in order, 0, 1, 2 and so on.
                idx.resize(nv);
                for (uint64_t k = 0; k < nv; ++k) idx[k] = static_cast<uint32_t>(k);
            }
            // Nodes may place one mesh many times: what is built is paid for first.
            built += static_cast<int64_t>(nv + idx.size() / 3);
            // The budget grows with the bytes read, capped. built adds up across all placements,
            // so one small mesh placed by many nodes still runs into it.
            const int64_t budget = std::min<int64_t>(kMaxGltfVertices, kGltfVerticesPerByte * static_cast<int64_t>(bytesRead) +
                                                                           kGltfVertexSlack);
            if (built > budget)
                return fail("more than " + std::to_string(budget) + " vertices and triangles to build from " +
                            std::to_string(bytesRead) + " bytes");

            // Indices of this primitive are offset by first, the number of vertices already in the
            // block, so all groups share one vertex array.
            const int32_t first = static_cast<int32_t>(block.vertices.size() / 3);
            block.vertices.resize(block.vertices.size() + 3 * nv);
            float* bv = &block.vertices[3 * static_cast<size_t>(first)];
            // wf is the world matrix in float, used only when the placement is not the identity.
            if (!floats(static_cast<int>(position), 3, bv, "POSITION", identity ? nullptr : wf)) return false;
            if (anyNormals) {
                block.normals.resize(block.vertices.size());
                float* bn = &block.normals[3 * static_cast<size_t>(first)];
                // A primitive without normals gets zero normals, which keeps the per-vertex arrays
                // aligned with positions.
                if (normal < 0) std::fill(bn, bn + 3 * nv, 0.0f);
                if (normal >= 0 && !floats(static_cast<int>(normal), 3, bn, "NORMAL")) return false;
                // The cofactors are the inverse transpose times the determinant.
                for (uint64_t k = 0; normal >= 0 && k < nv; ++k) {
                    float* q = bn + 3 * k;
                    float o[3];
                    for (int r = 0; r < 3; ++r) o[r] = nf[3 * r] * q[0] + nf[3 * r + 1] * q[1] + nf[3 * r + 2] * q[2];
                    // Lengths within 1e-5 of one in square are taken as unit and left unscaled.
                    // Others are normalized, and a zero or non-finite length becomes a zero
                    // vector.
                    const float l2 = o[0] * o[0] + o[1] * o[1] + o[2] * o[2];
                    float s = 1.0f;
                    if (!(std::fabs(l2 - 1.0f) < 1e-5f)) {
                        const float len = std::sqrt(l2);
                        s = len > 0 && std::isfinite(len) ? 1.0f / len : 0.0f;
                    }
                    for (int r = 0; r < 3; ++r) q[r] = o[r] * s;
                }
            }
            if (anyCoords) {
                // Two coordinates per vertex, sized from the vertex count so earlier primitives'
                // coordinates stay in place.
                block.texCoords.resize(2 * (block.vertices.size() / 3));
                float* bt = &block.texCoords[2 * static_cast<size_t>(first)];
                if (texcoord < 0) std::fill(bt, bt + 2 * nv, 0.0f);
                if (texcoord >= 0 && !floats(static_cast<int>(texcoord), 2, bt, "TEXCOORD_0")) return false;
                // glTF counts v from the top of the picture; the engine from the bottom.
                for (uint64_t k = 0; texcoord >= 0 && k < nv; ++k) bt[2 * k + 1] = 1.0f - bt[2 * k + 1];
            }
            // A new group is added only when every reused one is taken; later meshes then reuse
            // it.
            if (groupsUsed == block.groups.size()) block.groups.emplace_back();
            MeshBlock::Group& group = block.groups[groupsUsed++];
            group.material = static_cast<int32_t>(material);
            IndexArray& faces = group.faces;
            // Emits one triangle offset by first, swapping the last two corners when mirrored to
            // keep the winding.
            auto tri = [&](uint32_t x, uint32_t y, uint32_t z) {
                if (mirrored) std::swap(y, z);
                faces.insert(faces.end(), {first + int32_t(x), first + int32_t(y), first + int32_t(z)});
            };
            const size_t m = idx.size();
            if (mode == 4) {
                // A trailing incomplete triangle is dropped. For example, 7 indices give 6 face
                // entries, two triangles.
                faces.resize(m - m % 3);
                // Mirroring swaps which index goes second and third, as tri does for the other
                // modes.
                const int b = mirrored ? 2 : 1, c = mirrored ? 1 : 2;
                for (size_t k = 0; k + 2 < m; k += 3) {
                    faces[k] = first + static_cast<int32_t>(idx[k]);
                    faces[k + 1] = first + static_cast<int32_t>(idx[k + b]);
                    faces[k + 2] = first + static_cast<int32_t>(idx[k + c]);
                }
            } else if (mode == 5) {
                // Strip: odd triangles swap their first two corners to keep one winding. For
                // example, 0 1 2 3 gives (0,1,2) then (2,1,3).
                for (size_t k = 0; k + 2 < m; ++k) k % 2 ? tri(idx[k + 1], idx[k], idx[k + 2]) : tri(idx[k], idx[k + 1], idx[k + 2]);
            } else {
                // Fan: every triangle shares the first index. For example, 0 1 2 3 gives (0,1,2)
                // then (0,2,3).
                for (size_t k = 1; k + 1 < m; ++k) tri(idx[0], idx[k], idx[k + 1]);
            }
        }
        // Groups left from an earlier mesh hold no faces: appending leaves them out.
        appendBlockMeshes(block, out.meshes, out.groups);
        return true;
    }

    // One engine material per glTF material, in file order, so a primitive's material number
    // indexes out.materials directly. Pictures are added to out.images only when a material's
    // texture reaches them, and each only once.
    bool readMaterials() {
        const JsonValue* root = doc.at(0);
        const std::vector<const JsonValue*> images = doc.elements(doc.member(root, "images"));
        const std::vector<const JsonValue*> textures = doc.elements(doc.member(root, "textures"));
        // Caches each image's slot in out.images, so images shared by several textures are added
        // once and those no material uses are never read.
        std::vector<int> imageSlot(images.size(), -2);   // -2 not read yet, -1 unusable
        // Marked unusable before any check, so every early return below leaves -1 in the cache.
        auto image = [&](size_t i) -> int {
            if (imageSlot[i] != -2) return imageSlot[i];
            imageSlot[i] = -1;
            GltfContent::Image img;
            const JsonValue* im = images[i];
            const std::string* uri = doc.text(doc.member(im, "uri"));
            int64_t view;
            // A bad bufferView costs only this texture: the error is cleared and noted, and the
            // material keeps its colour.
            if (!integer(im, "bufferView", 0, static_cast<int64_t>(views.size()) - 1, -1, view, "an image")) {
                out.error.clear();   // a bad picture costs its texture only
                notes.push_back("image " + std::to_string(i) + " skipped: it names no buffer view");
                return -1;
            }
            // A uri wins over a bufferView. A data URI is decoded here; a file name is only
            // stored, and the texture table reads it.
            if (uri && uri->compare(0, 5, "data:") == 0) {
                size_t comma = uri->find(',');
                if (comma == std::string::npos || comma < 7 || uri->compare(comma - 7, 7, ";base64") != 0 ||
                    !base64(std::string_view(*uri).substr(comma + 1), img.bytes)) {
                    notes.push_back("image " + std::to_string(i) + " skipped: a data URI that is not base64");
                    return -1;
                }
            } else if (uri) {
                img.file = withoutDotSlash(percentDecoded(*uri));
            } else if (view >= 0) {
                const View& w = views[static_cast<size_t>(view)];
                if (!w.bad.empty()) {
                    notes.push_back("image " + std::to_string(i) + " skipped: " + w.bad);
                    return -1;
                }
                // The view was bounds-checked in readBuffers, so all length bytes lie inside the
                // buffer.
                const uint8_t* b = buffers[w.buffer].first + w.offset;
                img.bytes.assign(b, b + w.length);
            } else {
                // An image with neither a uri nor a bufferView is skipped without a note.
                return -1;
            }
            out.images.push_back(std::move(img));
            return imageSlot[i] = static_cast<int>(out.images.size() - 1);
        };
        for (const JsonValue* m : doc.elements(doc.member(root, "materials"))) {
            GltfContent::Material mat;
            // A material without pbrMetallicRoughness is allowed, and member() on the null then
            // gives null, so the colour stays white.
            const JsonValue* pbr = doc.member(m, "pbrMetallicRoughness");
            if (pbr && pbr->type != Json::Object) return fail("a material's pbrMetallicRoughness is not an object");
            const JsonValue* sg = doc.member(doc.member(m, "extensions"), "KHR_materials_pbrSpecularGlossiness");
            double colour[4] = {1, 1, 1, 1};
            const JsonValue* factor = doc.member(pbr, "baseColorFactor");
            const JsonValue* texture = doc.member(pbr, "baseColorTexture");
            // The specular-glossiness extension is used only when the core block is missing; its
            // diffuse factor and texture stand in for the base colour.
            if (!pbr && sg) {
                factor = doc.member(sg, "diffuseFactor");
                texture = doc.member(sg, "diffuseTexture");
            }
            if (factor && !numbers(factor, colour, 4, "a baseColorFactor")) return false;
            // Colour values are clamped to [0, 1]; 1.5 becomes 1.
            for (int k = 0; k < 4; ++k) mat.colour[k] = static_cast<float>(std::clamp(colour[k], 0.0, 1.0));
            const std::string* mode = doc.text(doc.member(m, "alphaMode"));
            // Only BLEND turns blending on; MASK and OPAQUE are both drawn as opaque.
            mat.blend = mode && *mode == "BLEND";
            int64_t t;
            if (texture) {
                // A texture reference must name an existing texture, or the file fails; a texture
                // without a source just leaves no image.
                if (!integer(texture, "index", 0, static_cast<int64_t>(textures.size()) - 1, -1, t, "a texture"))
                    return false;
                int64_t source = -1;
                // The textures list is indexed only when t >= 0, and the source must name an
                // existing image.
                if (t >= 0 && !integer(textures[static_cast<size_t>(t)], "source", 0, static_cast<int64_t>(images.size()) - 1, -1, source, "a texture"))
                    return false;
                if (source >= 0) mat.image = image(static_cast<size_t>(source));
            }
            out.materials.push_back(mat);
        }
        return true;
    }

    // Walks the default scene's node trees depth first, multiplying each node's local matrix into
    // its parent's, and places every node's mesh with the result. A node reached twice fails the
    // file.
    bool readScene() {
        const JsonValue* root = doc.at(0);
        meshes = doc.elements(doc.member(root, "meshes"));
        nodes = doc.elements(doc.member(root, "nodes"));
        const std::vector<const JsonValue*> scenes = doc.elements(doc.member(root, "scenes"));
        int64_t scene;
        // With no scenes the allowed range is empty, so any present scene number fails, and an
        // absent one gives 0, which is then unused.
        if (!integer(root, "scene", 0, static_cast<int64_t>(scenes.size()) - 1, 0, scene, "the file's")) return false;
        std::vector<int32_t> roots;
        // Reads a list of node numbers into into, failing on anything that is not a whole number
        // naming an existing node.
        auto nodeList = [&](const JsonValue* list, std::vector<int32_t>& into, const char* what) {
            for (const JsonValue* v : doc.elements(list)) {
                if (v->type != Json::Number || v->number != std::floor(v->number) || v->number < 0 ||
                    v->number >= static_cast<double>(nodes.size()))
                    return fail(std::string(what) + " names a node the file does not have");
                into.push_back(static_cast<int32_t>(v->number));
            }
            return true;
        };
        // The chosen scene's node list gives the roots.
        if (!scenes.empty()) {
            if (!nodeList(doc.member(scenes[static_cast<size_t>(scene)], "nodes"), roots, "the scene")) return false;
        } else {
            // No scene: every node that is no other node's child is a root.
            std::vector<uint8_t> child(nodes.size(), 0);
            // Every child list is checked here as well as during the walk, so a bad reference
            // fails even in nodes that are never reached.
            for (const JsonValue* n : nodes) {
                std::vector<int32_t> kids;
                if (!nodeList(doc.member(n, "children"), kids, "a node")) return false;
                for (int32_t k : kids) child[k] = 1;
            }
            for (size_t k = 0; k < nodes.size(); ++k)
                if (!child[k]) roots.push_back(static_cast<int32_t>(k));
        }
        // Walked with a stack of our own; a node met twice means the graph is no tree
        // (a node among its own descendants would repeat for ever).
        std::vector<uint8_t> seen(nodes.size(), 0);
        // An explicit stack means deep node trees cannot exhaust the call stack.
        std::vector<std::pair<int32_t, Mat4>> stack;
        // Roots are pushed in reverse so they are popped, and their meshes placed, in file order;
        // children below are pushed the same way.
        for (auto r = roots.rbegin(); r != roots.rend(); ++r) stack.emplace_back(*r, kIdentity);
        while (!stack.empty()) {
            auto [k, parent] = stack.back();
            stack.pop_back();
            // Each node is placed at most once; a shared or cyclic graph is refused rather than
            // drawn repeatedly or looped over.
            if (seen[k]) return fail("node " + std::to_string(k) + " is reached twice: the node graph is recursive or shared");
            seen[k] = 1;
            const JsonValue* node = nodes[static_cast<size_t>(k)];
            bool ok;
            // parent * local, so the node's own transform is applied first and its ancestors'
            // after it.
            const Mat4 world = multiply(parent, localMatrix(node, ok));
            if (!ok) return false;
            int64_t mesh;
            // A mesh number outside the file's meshes fails the file.
            if (!integer(node, "mesh", 0, static_cast<int64_t>(meshes.size()) - 1, -1, mesh, "a node")) return false;
            if (mesh >= 0) {
                const std::string* name = doc.text(doc.member(node, "name"));
                // A node's own name is used first, then its mesh's, and otherwise the name is left
                // empty.
                if (!name) name = doc.text(doc.member(meshes[static_cast<size_t>(mesh)], "name"));
                if (!placeMesh(static_cast<int>(mesh), world, name ? *name : std::string())) return false;
            }
            std::vector<int32_t> kids;
            if (!nodeList(doc.member(node, "children"), kids, "a node")) return false;
            // Children inherit this node's world matrix.
            for (auto c = kids.rbegin(); c != kids.rend(); ++c) stack.emplace_back(*c, world);
        }
        return true;
    }

    // Entry point. It finds the JSON (plain or inside a binary container), parses it, rewrites
    // version 1 as version 2, refuses required geometry extensions, then runs the three reading
    // steps. Notes are joined into out.notes only on success.
    bool read(const uint8_t* data, size_t size) {
        bytesRead = size;
        const char* json = reinterpret_cast<const char*>(data);
        size_t jsonSize = size;
        // The container header gives magic, version, total length, then the first chunk's length
        // and type, 20 bytes in all.
        if (size >= 4 && memcmp(data, "glTF", 4) == 0) {
            auto u32 = [&](size_t at) { uint32_t v; memcpy(&v, data + at, 4); return v; };
            if (size < 20) return fail("the binary container is cut short");
            if (u32(4) != 2) return fail("binary container version " + std::to_string(u32(4)) + ", not 2");
            // The stated total length is trusted only up to the bytes actually given.
            const uint64_t total = std::min<uint64_t>(u32(8), size);
            const uint64_t jsonLength = u32(12);
            // The first chunk must have the JSON chunk type and fit inside the total.
            if (u32(16) != 0x4E4F534A || 20 + jsonLength > total) return fail("the binary container has no JSON chunk");
            json = reinterpret_cast<const char*>(data + 20);
            jsonSize = jsonLength;
            uint64_t at = 20 + jsonLength;
            // Chunks start on 4-byte boundaries. For example, JSON of 45 bytes ends at 65, and the
            // next chunk header is at 68.
            at = (at + 3) & ~uint64_t(3);
            // The binary chunk is optional and is used only when its header fits and carries the
            // binary type.
            if (at + 8 <= total && u32(at + 4) == 0x004E4942) {
                const uint64_t binLength = u32(at);
                // A binary chunk longer than the container is refused rather than cut short.
                if (at + 8 + binLength > total) return fail("the binary chunk is cut short");
                glbBin = data + at + 8;
                glbBinSize = binLength;
            }
        }
        // A three-byte marker at the start of the text is skipped before parsing.
        if (jsonSize >= 3 && memcmp(json, "\xEF\xBB\xBF", 3) == 0) json += 3, jsonSize -= 3;
        // The same message covers all parse failures, including the depth limit in value().
        if (!doc.parse(json, jsonSize)) return fail("not JSON of at most 64 levels");
        const JsonValue* root = doc.at(0);
        const JsonValue* asset = doc.member(doc.member(root, "asset"), "version");
        const std::string* version = doc.text(asset);
        // Version 1 names its objects in dictionaries (and may write its version as
        // a number).
        const JsonValue* meshList = doc.member(root, "meshes");
        // Version 1 is recognized by a numeric version below 2, a version string starting with
        // '1', or, with no version at all, meshes kept in a dictionary.
        const bool first = (asset && asset->type == Json::Number && asset->number < 2) ||
                           (version && !version->empty() && (*version)[0] == '1') ||
                           (!asset && meshList && meshList->type == Json::Object);
        if (first) {
            // A version 1 file with a binary chunk is refused; only its JSON form is rewritten.
            if (glbBin) return fail("binary glTF 1.0 is not read");
            Upgrade up(doc);
            if (!up.run()) return fail(up.why);
            upgraded = std::move(up.out);
            // The old tree is dropped and the rewritten text parsed in its place; upgraded must
            // stay alive, since the parse reads from it, and root is taken anew from the new tree.
            doc = JsonDoc{};
            if (!doc.parse(upgraded.data(), upgraded.size())) return fail("its version 1 objects cannot be read");
            // The rewrite keeps only geometry, diffuse colours and textures, so the caller is told
            // what was read.
            notes.push_back("glTF 1.0: geometry and diffuse colours read");
            root = doc.at(0);
        } else if (!version) {
            return fail("no asset version");
        } else if (version->empty() || (*version)[0] != '2') {
            return fail("glTF version " + *version + ", not 2.0");
        }
        // Required extensions that only change the look are noted and ignored; quantization is
        // read without a note, since floats() converts integer attributes.
        for (const JsonValue* r : doc.elements(doc.member(root, "extensionsRequired"))) {
            const std::string* name = doc.text(r);
            // Entries that are not strings are skipped.
            if (!name || *name == "KHR_mesh_quantization") continue;
            if (geometryExtension(*name)) return fail("it requires the extension " + *name);
            notes.push_back("drawn without the required extension " + *name);
        }
        // The order matters: materials must be read before the scene, since placeMesh checks
        // material numbers against out.materials, and both use the buffers, views and accessors.
        if (!readBuffers() || !readMaterials() || !readScene()) return false;
        if (skippedModes) notes.push_back("skipped " + std::to_string(skippedModes) + (skippedModes == 1 ? " primitive" : " primitives") + " of points or lines");
        if (skippedPrimitives) notes.push_back("skipped " + std::to_string(skippedPrimitives) + (skippedPrimitives == 1 ? " primitive" : " primitives") + " without positions");
        // Notes are joined with "; " into one line.
        for (size_t k = 0; k < notes.size(); ++k) out.notes += (k ? "; " : "") + notes[k];
        return true;
    }
};

}  // namespace

// Reads a glTF file into out and returns whether it succeeded. Failure leaves out empty apart from
// the error, so no partial meshes or materials reach the caller.
bool parseGltf(const uint8_t* data, size_t size, const GltfFiles& files, GltfContent& out) {
    out = GltfContent{};
    Reader r(files, out);
    if (r.read(data, size)) return true;
    // A failure without a recorded reason still gets a message.
    const std::string why = out.error.empty() ? std::string("it cannot be read") : out.error;
    // Everything read before the failure is discarded, and only the reason is kept.
    out = GltfContent{};
    out.error = why;
    return false;
}
