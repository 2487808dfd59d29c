// The count rule of translated texts: a translation and a count (and sometimes a source) from the
// input. Nothing crashes, and the shown text never comes from a conversion the source lacks: it
// is the translation with its one "%d" filled in when its conversions are exactly the source's,
// else the source filled in (or the source as it stands when it is no single count).
#include <stdint.h>
#include <string.h>

#include <string>

#include "screens/LocalizedFormat.h"

namespace {

// Independent of the code under test: the text with "%%" as "%" and each "%d"/"%i" as the count;
// false when any other conversion (or a lone '%') is present or there is not exactly one count.
bool Fill(const std::string& text, int count, std::string* out) {
    out->clear();
    int counts = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) return false;
        const char c = text[++i];
        if (c == '%') {
            *out += '%';
        } else if (c == 'd' || c == 'i') {
            *out += std::to_string(count);
            ++counts;
        } else {
            return false;
        }
    }
    return counts == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    int32_t count;
    memcpy(&count, data, 4);
    std::string rest((const char*)data + 4, size - 4);
    std::string translated = rest.substr(0, rest.find('\0'));
    std::string source = "%d mods enabled";
    const size_t split = rest.find('\n');
    if (split != std::string::npos) {
        translated = rest.substr(0, split);
        source = rest.substr(split + 1);
        source = source.substr(0, source.find('\0'));
    }
    // The texts reach the rule as C strings.
    translated = translated.substr(0, translated.find('\0'));
    const std::string shown = LocalizedFormat::FormatCount("MOD_STATUS", translated.c_str(), source.c_str(), count);
    std::string from_source, from_translation;
    const bool source_counts = Fill(source, count, &from_source);
    std::string a, b;
    const bool same = LocalizedFormat::ReadConversions(translated.c_str(), &a) &&
                      LocalizedFormat::ReadConversions(source.c_str(), &b) && a == b;
    if (source_counts && same && Fill(translated, count, &from_translation)) {
        if (shown != from_translation) __builtin_trap();
    } else if (source_counts) {
        if (shown != from_source) __builtin_trap();
    } else if (shown != source) {
        __builtin_trap();
    }
    return 0;
}
