// Text helpers meet names and lists from data files: tokens, splitting, replacing, escaping,
// colours and tag lists must stay inside their buffers for any text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/StringSplitter.h"
#include "core/StringUtil.h"
#include "core/TagSet.h"
#include "core/TextBuffer.h"
#include "core/nString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // First bytes choose parameters; the rest is the text, split into text / pattern / replacement.
    int n = data[0] % 8;
    char sep = (char)data[1];
    std::string rest((const char*)data + 2, size - 2);
    for (char& c : rest)
        if (c == 0) c = ' ';
    size_t a = rest.find('\x01'), b = a == std::string::npos ? a : rest.find('\x01', a + 1);
    std::string text = rest.substr(0, a);
    std::string pattern = a == std::string::npos ? "," : rest.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    std::string replacement = b == std::string::npos ? "" : rest.substr(b + 1);

    nString s(text.c_str());
    s.Replace(pattern.c_str(), replacement.c_str());
    s.Append(pattern.c_str());
    s.Set(s.Get() + s.Length() / 2);
    nString token = GetStringToken(text.c_str(), n, pattern.c_str());
    char small[16];
    CopyStringToken(small, sizeof small, text.c_str(), pattern.c_str(), n);
    char* escaped = EscapeCString(text.c_str());
    free(escaped);
    float colour[4] = {0, 0, 0, 0};
    ParseHexColor(colour, text.c_str());
    StringSplitter splitter(text.c_str(), sep == 0 ? ',' : sep);
    for (int i = 0; i < splitter.Count(); ++i) (void)strlen(splitter.Part(i));
    StringSplitter byString(text.c_str(), 0);
    byString.SetSeparatorString(pattern.c_str());
    byString.Split();
    char storage[32];
    TextBuffer fixed(storage, sizeof storage);
    FormatAppend(&fixed, "%s", text.c_str());
    char shortBuf[1023];
    FormatStringShort(shortBuf, "%s", text.c_str());
    TagSet tags;
    TagSet::SetFromList(tags, text.c_str());
    nString listed = TagSet::ToString(tags);
    return 0;
}
