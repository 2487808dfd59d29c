// The display options' texts from the input: a resolution list, a desktop answer and a stored
// "!SETTINGS" value, split at the first two NUL bytes. Nothing crashes; every parsed pair is
// positive, the pairs are unique and sorted largest first; the offered modes respect the window's
// limits; a stored text reads as on exactly by the rule checked here on its own.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <utility>

#include "screens/ScreenDisplayOptions.h"
#include "screens/SettingCheckboxes.h"

namespace {

// Independent of the code under test: none or "" on; '0' or 'f' first off; "1", "true", "TRUE" on.
bool ReadsOn(const std::string& text, bool present) {
    if (!present || text.empty()) return true;
    if (text[0] == '0' || text[0] == 'f') return false;
    return text == "1" || text == "true" || text == "TRUE";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\0');
    const size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
    const std::string list = input.substr(0, first);
    const std::string desktop =
        first == std::string::npos
            ? ""
            : input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    const std::string stored = second == std::string::npos ? "" : input.substr(second + 1);

    const auto pairs = DisplayModes::ParseResolutionList(list.c_str());
    std::set<std::pair<int, int>> seen;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first <= 0 || pairs[i].second <= 0) abort();
        if (!seen.insert(pairs[i]).second) abort();
        if (i > 0 && pairs[i - 1] < pairs[i]) abort();
    }
    const int side = DisplayModes::ParseDecimal(desktop.c_str(), desktop.size());
    for (const auto& p : pairs) {
        for (bool windowed : {false, true}) {
            if (!DisplayModes::IsOffered(p.first, p.second, windowed, side, side)) continue;
            if (p.first < 640 || p.second < 480) abort();
            const bool desktop_size = p.first == side && p.second == side;
            if (windowed && !desktop_size &&
                ((long long)p.second > (long long)side - 70 || (long long)p.first > (long long)side - 40))
                abort();
        }
    }
    const float angle = DisplayModes::CountdownAngle((float)side / 7.0f);
    if (!(angle >= -1.5708f && angle <= 1.5708f)) abort();
    const bool present = second != std::string::npos;
    const std::string text = stored.substr(0, strlen(stored.c_str()));
    if (SettingCheckboxes::TextIsOn(present ? text.c_str() : nullptr) != ReadsOn(text, present)) abort();
    return 0;
}
