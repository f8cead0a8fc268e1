/*
 * Answers questions over the static command tables of vocabulary.h: linear lookups of a class by
 * id or keyword, and the dispatcher's containment match and an exact match of a word. It also
 * builds the strings that explain a command to an author. nearestWords ranks misspellings by an
 * edit distance that counts a swap of neighbours as one edit. didYouMean, describeValueCounts,
 * describeTakes and commandSignature turn words and counts into English. unrecognisedReason
 * combines a record's class, line and element with these suggestions into one message.
 */
#include "script/vocabulary.h"

#include <algorithm>
#include <cctype>
#include <vector>

std::span<const CommandClassInfo> commandClasses() { return kCommandClasses; }

const CommandClassInfo* commandClassInfo(int classId) {
    // Linear scan of kCommandClasses; the first row with that id wins.
    for (const CommandClassInfo& c : kCommandClasses)
        if (c.classId == classId) return &c;
    return nullptr;
}

const CommandClassInfo* commandClassByKeyword(std::string_view keyword) {
    for (const CommandClassInfo& c : kCommandClasses)
        if (keyword == c.keyword) return &c;
    return nullptr;
}

int matchWord(std::span<const CommandWord> words, const char* name) {
    // Order decides: the first row the name contains wins. That is why a table lists a longer word
    // before a shorter one inside it, as scene lists fogcolor before color.
    for (size_t i = 0; i < words.size(); ++i)
        if (containsWord(name, words[i].word)) return int(i);
    return -1;
}

const CommandWord* wordFor(const CommandClassInfo& c, const char* name) {
    const int i = matchWord(c.words, name);
    return i < 0 ? nullptr : &c.words[size_t(i)];
}

const CommandWord* exactWord(const CommandClassInfo& c, std::string_view name) {
    for (const CommandWord& w : c.words)
        if (name == w.word || (w.alias && name == w.alias)) return &w;
    return nullptr;
}

namespace {

// Edits from a to b: insertions, deletions, substitutions and swaps of two
// neighbours, each 1. With fold, letters differing only in case are equal.
int editDistance(std::string_view a, std::string_view b, bool fold) {
    auto same = [fold](char x, char y) {
        return fold ? std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y))
                    : x == y;
    };
    const size_t n = a.size(), m = b.size();
    // Three rolling rows: row is being filled, prev is the row above it, and prev2 the one above
    // that, which the swap case needs.
    std::vector<int> prev2(m + 1), prev(m + 1), row(m + 1);
    for (size_t j = 0; j <= m; ++j) prev[j] = int(j);
    for (size_t i = 1; i <= n; ++i) {
        row[0] = int(i);
        for (size_t j = 1; j <= m; ++j) {
            const int cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
            row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + cost});
            // Example: 'ab' against 'ba' costs 2 by substitutions, but 1 here through prev2[0] +
            // 1.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                row[j] = std::min(row[j], prev2[j - 2] + 1);
        }
        // After the two swaps, prev holds the row just finished, so prev[m] is the result. For an
        // empty a the loop never runs and the result is m.
        prev2.swap(prev);
        prev.swap(row);
    }
    return prev[m];
}

}  // namespace

int nearestWords(const CommandClassInfo& c, std::string_view name, const CommandWord* out[3]) {
    struct Candidate {
        int folded, exact;
        size_t order;
        const CommandWord* word;
    };
    std::vector<Candidate> found;
    // Names far longer than any word are no misspelling of one.
    if (name.empty() || name.size() > 64) return 0;
    for (size_t i = 0; i < c.words.size(); ++i) {
        const CommandWord& w = c.words[i];
        const std::string_view word = w.word;
        const size_t longer = std::max(word.size(), name.size());
        // Short words allow one edit, longer ones two, the longest three.
        const int allowed = longer <= 4 ? 1 : longer <= 7 ? 2 : 3;
        const int d = editDistance(name, word, true);
        if (d > allowed || d >= int(word.size())) continue;
        // The case-sensitive distance is computed only for kept words and serves only to break
        // ties.
        found.push_back({d, editDistance(name, word, false), i, &w});
    }
    // Ties on the case-blind distance go to the closer case match, then to the earlier row, so
    // equal candidates keep matching order.
    std::sort(found.begin(), found.end(), [](const Candidate& x, const Candidate& y) {
        if (x.folded != y.folded) return x.folded < y.folded;
        if (x.exact != y.exact) return x.exact < y.exact;
        return x.order < y.order;
    });
    int n = 0;
    for (const Candidate& k : found) {
        if (n == 3) break;
        out[n++] = k.word;
    }
    return n;
}

std::string didYouMean(const CommandWord* const* words, int count) {
    if (count <= 0) return "";
    std::string s = "did you mean ";
    for (int i = 0; i < count; ++i) {
        // One word gives "did you mean 'x'?", two give "'a' or 'b'", and three give "'a', 'b' or
        // 'c'".
        if (i > 0) s += i + 1 == count ? " or " : ", ";
        s += '\'';
        s += words[i]->word;
        s += '\'';
    }
    s += '?';
    return s;
}

std::string describeValueCounts(uint16_t mask) {
    std::vector<std::string> parts;
    // Bit n stands for n values. Light's mask 10 (bits 1 and 3) gives "1 or 3 values"; only the
    // lone count 1 takes the singular.
    for (int n = 0; n <= kMaxCommandValues; ++n)
        if (mask & (1u << n)) parts.push_back(n == 0 ? "none" : std::to_string(n));
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) s += i + 1 == parts.size() ? " or " : ", ";
        s += parts[i];
    }
    const bool one = parts.size() == 1 && parts[0] == "1";
    return s + (one ? " value" : " values");
}

std::string describeValues(const CommandWord& w) {
    const int n = valueCount(w);
    if (n == 0) return "no values";
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i > 0) s += ", ";
        s += w.values[i];
    }
    return s;
}

std::string describeTakes(const CommandWord& w) {
    const int most = valueCount(w), fewest = fewestValues(w);
    if (most == 0) return "takes no values";
    // Example: new's cFramer row has one value and fewest 0, so it reads "takes 0 to 1 values
    // (target)"; the singular needs both counts to be 1.
    const std::string n =
        fewest == most ? std::to_string(most) : std::to_string(fewest) + " to " + std::to_string(most);
    return "takes " + n + (most == 1 && fewest == 1 ? " value (" : " values (") + describeValues(w) + ")";
}

std::string commandSignature(const CommandClassInfo& c, const CommandWord& w) {
    std::string s = std::string(c.keyword) + " ";
    // Every element class gets the E placeholder, including bloom, blur and glow, whose number is
    // ignored.
    if (c.element) s += "E ";
    s += w.word;
    if (valueCount(w) > 0) s += "(" + describeValues(w) + ")";
    return s;
}

std::string unrecognisedReason(const CommandRecord& rec) {
    // The place is built first: "line N, " only for a positive line, then the keyword, then the
    // element number for element classes that are not singletons. The class id is read from
    // rec.state.
    std::string place = rec.line > 0 ? "line " + std::to_string(rec.line) + ", " : "";
    const CommandClassInfo* c = commandClassInfo(rec.state);
    if (!c) return place + "command class " + std::to_string(rec.state) + " does not exist";
    place += c->keyword;
    if (c->element && !c->singleton) place += " " + std::to_string(toInt(rec.a0));
    place += ": ";
    const std::string name = rec.name;
    const CommandWord* near[3];
    // A suggestion is computed for every class. Load's empty word table yields none, and the
    // AssetName branch does not use it anyway.
    const std::string suggestion = didYouMean(near, nearestWords(*c, name, near));
    switch (c->otherNames) {
        case OtherNames::AssetName:
            return place + "no mesh, image or program file '" + name +
                   "' (.gfx, .3ds, .obj, .png, .jpg, .vp, .fp, .vert or .frag) in the data folder";
        case OtherNames::FaceSet:
            return place + "'" + name + "' is no skybox word, and the six face images " + name + "_top, _bottom, " +
                   "_left, _right, _back, _front are not all there" + (suggestion.empty() ? "" : "; " + suggestion);
        case OtherNames::Unrecognised: break;
    }
    // new has no cObject row, so this case is answered before the generic suggestion could propose
    // another word.
    if (c->classId == kClassNew && containsWord(rec.name, "cObject"))
        return place + "objects are made by load(\"name\"), not by new";
    if (!suggestion.empty()) return place + suggestion;
    std::string what;
    switch (c->classId) {
        case kClassNew: what = "a class new makes"; break;
        case kClassDelete: what = "a class delete knows"; break;
        case kClassStatus: what = "a status query"; break;
        // Yields "an object command", "a light command" and so on; only object takes "an".
        default: what = std::string(c->classId == kClassObject ? "an " : "a ") + c->keyword + " command";
    }
    return place + "'" + name + "' is not " + what;
}
