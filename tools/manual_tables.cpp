/*
 * Rewrites a manual by locating each region that opens with a begin marker naming a command-class
 * keyword and closes with the end marker. withCommandTables replaces the body of every region
 * whose keyword resolves through commandClassByKeyword with a markdown table from commandTable,
 * and copies the bodies of unresolved regions unchanged while reporting their keywords. Classes
 * that have words but no region are reported separately. In each table, consecutive words with
 * equal values and description share one row, so the order of words in a class decides which words
 * can be merged.
 */
#include "tools/manual_tables.h"

#include <cstring>
#include <set>

namespace {

const char* kBegin = "<!-- command table: ";
const char* kEnd = "<!-- end of command table -->";

// Escapes each '|' as "\|" so a description cannot split a markdown table cell.
std::string cell(std::string_view text) {
    std::string s;
    for (char c : text) {
        if (c == '|') s += '\\';
        s += c;
    }
    return s;
}

// "r, g, b"; the values that may be left out in brackets: "object[, caster]", "[start, end, speed]"; "—" for none.
std::string valuesOf(const CommandWord& w) {
    // Values from index fewest onward are optional: with n=3 and fewest=0 the result is "[start,
    // end, speed]". When fewest equals n, no bracket is opened and none is closed.
    const int n = valueCount(w), fewest = fewestValues(w);
    if (n == 0) return "—";
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i == fewest) s += i == 0 ? "[" : "[, ";
        else if (i > 0) s += ", ";
        s += w.values[i];
    }
    if (fewest < n) s += "]";
    return s;
}

std::string wordOf(const CommandWord& w) {
    std::string s = std::string("`") + w.word + "`";
    if (w.alias) s += std::string(" (`") + w.alias + "`)";
    return s;
}

}  // namespace

std::string commandTable(const CommandClassInfo& c) {
    const char* header = c.classId == kClassNew      ? "| class | values | makes |\n"
                         : c.classId == kClassDelete ? "| class | values | effect |\n"
                         : c.classId == kClassStatus ? "| query | value | result |\n"
                                                     : "| word | values | effect |\n";
    std::string s = header;
    s += "|---|---|---|\n";
    // Only adjacent words are merged, so j scans forward while values and description match, and i
    // then jumps past the whole group.
    for (size_t i = 0; i < c.words.size();) {
        const CommandWord& w = c.words[i];
        std::string words = wordOf(w);
        size_t j = i + 1;
        for (; j < c.words.size() && valuesOf(c.words[j]) == valuesOf(w) &&
               std::string_view(c.words[j].description) == w.description;
             ++j)
            words += ", " + wordOf(c.words[j]);
        s += "| " + words + " | " + valuesOf(w) + " | " + cell(w.description) + " |\n";
        i = j;
    }
    return s;
}

std::string withCommandTables(const std::string& manual, std::vector<std::string>& unmarked,
                              std::vector<std::string>& unknown) {
    std::string out;
    std::set<std::string> marked;
    size_t at = 0;
    for (;;) {
        const size_t begin = manual.find(kBegin, at);
        if (begin == std::string::npos) break;
        const size_t nameEnd = manual.find(" -->", begin);
        const size_t end = manual.find(kEnd, begin);
        // A region without a closing marker stops the scan, and everything from at onward is
        // copied unchanged below.
        if (nameEnd == std::string::npos || end == std::string::npos) break;
        const std::string keyword = manual.substr(begin + strlen(kBegin), nameEnd - begin - strlen(kBegin));
        // The body starts on the line after the begin marker, so that line, keyword included, is
        // kept as written.
        const size_t bodyBegin = manual.find('\n', nameEnd) + 1;
        out += manual.substr(at, bodyBegin - at);
        const CommandClassInfo* c = commandClassByKeyword(keyword);
        if (c) {
            out += commandTable(*c);
            marked.insert(keyword);
        } else {
            unknown.push_back(keyword);
            out += manual.substr(bodyBegin, end - bodyBegin);
        }
        out += kEnd;
        at = end + strlen(kEnd);
    }
    out += manual.substr(at);
    // Keywords that had a region are skipped, as are classes with no words.
    for (const CommandClassInfo& c : commandClasses())
        if (!c.words.empty() && !marked.count(c.keyword)) unmarked.push_back(c.keyword);
    return out;
}
