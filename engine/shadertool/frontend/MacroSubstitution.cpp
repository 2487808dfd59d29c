// The last step of the preprocessor: every macro, in table order, replaces the whole-word
// occurrences of its name in the output. Done naively that is one scan of the whole text per
// macro; here the text is read once, word by word. A word at "stage" s is replaced by the
// first macro at index >= s with that name, and a macro k's replacement is itself expanded
// at stage k + 1 (text a macro inserts is seen only by the macros after it), so each needed
// macro is expanded once, from the last to the first.
#include <string.h>

#include <string_view>

#include "shadertool/frontend/Preprocessor.h"

namespace ShaderTool {

namespace {

bool IsWordCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Calls visit(start, length) for every maximal run of word characters, and gap(start,
// length) for the text between them.
template <typename Word, typename Gap>
void ScanWords(const std::string& text, Word visit, Gap gap) {
    const char* p = text.data();
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        size_t start = i;
        while (i < n && !IsWordCharacter((unsigned char)p[i])) ++i;
        if (i > start) gap(start, i - start);
        start = i;
        while (i < n && IsWordCharacter((unsigned char)p[i])) ++i;
        if (i > start) visit(start, i - start);
    }
}

class MacroIndex {
public:
    explicit MacroIndex(const std::vector<MacroText>& macros) : next_(macros.size(), -1) {
        first_.reserve(macros.size() * 2);
        for (size_t k = macros.size(); k-- > 0;) {
            std::string_view name(macros[k].name);
            auto found = first_.find(name);
            if (found != first_.end()) {
                next_[k] = found->second;
                found->second = (int32_t)k;
            } else {
                first_.emplace(name, (int32_t)k);
            }
            size_t length = name.size();
            if (length < 64) {
                lengths_ |= 1ull << length;
            } else {
                longNames_ = true;
            }
            unsigned char c = (unsigned char)name[0];
            firstCharacters_[c >> 6] |= 1ull << (c & 63);
        }
    }

    // The first macro at index >= stage named like the word, or -1.
    int32_t Find(const char* word, size_t length, int32_t stage) const {
        if (length < 64 ? !(lengths_ & (1ull << length)) : !longNames_) return -1;
        unsigned char c = (unsigned char)word[0];
        if (!(firstCharacters_[c >> 6] & (1ull << (c & 63)))) return -1;
        auto found = first_.find(std::string_view(word, length));
        if (found == first_.end()) return -1;
        int32_t k = found->second;
        while (k >= 0 && k < stage) k = next_[(size_t)k];
        return k;
    }

private:
    std::unordered_map<std::string_view, int32_t> first_;
    std::vector<int32_t> next_;
    uint64_t lengths_ = 0;
    uint64_t firstCharacters_[4] = {0, 0, 0, 0};
    bool longNames_ = false;
};

}  // namespace

bool SubstituteMacroTexts(const std::vector<MacroText>& macros, std::string* text, size_t limit) {
    if (macros.empty()) return text->size() <= limit;
    for (const MacroText& macro : macros) {
        bool plain = !macro.name.empty();
        for (char c : macro.name) plain = plain && IsWordCharacter((unsigned char)c);
        // A name that is not one word can only be found by scanning for it.
        if (!plain) return SubstituteMacroTextsInOrder(macros, text, limit);
    }
    MacroIndex index(macros);

    // Which macros the text reaches, directly or through replacements.
    std::vector<char> needed(macros.size(), 0);
    std::vector<int32_t> work;
    auto mark = [&](const std::string& source, int32_t stage) {
        ScanWords(
            source,
            [&](size_t start, size_t length) {
                int32_t k = index.Find(source.data() + start, length, stage);
                if (k >= 0 && !needed[(size_t)k]) {
                    needed[(size_t)k] = 1;
                    work.push_back(k);
                }
            },
            [](size_t, size_t) {});
    };
    mark(*text, 0);
    if (work.empty()) return text->size() <= limit;
    while (!work.empty()) {
        int32_t k = work.back();
        work.pop_back();
        mark(macros[(size_t)k].replacement, k + 1);
    }

    // Expansions from the last macro to the first: each depends on later ones only.
    std::vector<std::string> expanded(macros.size());
    size_t budget = limit * 4;
    auto build = [&](const std::string& source, int32_t stage, std::string* out) {
        bool fits = true;
        ScanWords(
            source,
            [&](size_t start, size_t length) {
                if (!fits) return;
                int32_t k = index.Find(source.data() + start, length, stage);
                const char* piece = source.data() + start;
                size_t size = length;
                if (k >= 0) {
                    piece = expanded[(size_t)k].data();
                    size = expanded[(size_t)k].size();
                }
                if (out->size() + size > limit) {
                    fits = false;
                    return;
                }
                out->append(piece, size);
            },
            [&](size_t start, size_t length) {
                if (!fits) return;
                if (out->size() + length > limit) {
                    fits = false;
                    return;
                }
                out->append(source.data() + start, length);
            });
        return fits;
    };
    for (size_t k = macros.size(); k-- > 0;) {
        if (!needed[k]) continue;
        if (!build(macros[k].replacement, (int32_t)k + 1, &expanded[k])) return false;
        if (expanded[k].size() > budget) return false;
        budget -= expanded[k].size();
    }
    std::string out;
    out.reserve(text->size() + text->size() / 4);
    if (!build(*text, 0, &out)) return false;
    text->swap(out);
    return true;
}

bool SubstituteMacroTextsInOrder(const std::vector<MacroText>& macros, std::string* text, size_t limit) {
    for (const MacroText& macro : macros) {
        const std::string& name = macro.name;
        if (name.empty()) continue;
        std::string out;
        size_t copied = 0;
        size_t at = text->find(name);
        bool changed = false;
        while (at != std::string::npos) {
            size_t after = at + name.size();
            bool before = at > 0 && IsWordCharacter((unsigned char)(*text)[at - 1]);
            bool follows = after < text->size() && IsWordCharacter((unsigned char)(*text)[after]);
            if (before || follows) {
                at = text->find(name, at + 1);
                continue;
            }
            out.append(*text, copied, at - copied);
            out += macro.replacement;
            if (out.size() > limit) return false;
            copied = after;
            changed = true;
            at = text->find(name, after);
        }
        if (!changed) continue;
        out.append(*text, copied, std::string::npos);
        if (out.size() > limit) return false;
        text->swap(out);
    }
    return text->size() <= limit;
}

}  // namespace ShaderTool
