// Tips files, tip texts and goal texts from the input. The input is split at the first two zero
// bytes: a tips file, a tip text, a goal text. Nothing crashes; a tip's markup never grows past
// 512 bytes unless the text was already that long; tags are replaced only by the button markup
// (no '%' appears that the text lacked); goal parts are whole parts of the text or empty.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "data/DataManager.h"
#include "screens/HudValues.h"
#include "screens/InteractionTips.h"

namespace {

size_t Count(const std::string& text, char c) {
    size_t n = 0;
    for (char x : text) n += x == c;
    return n;
}

void Check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t first = input.find('\0');
    const std::string file = input.substr(0, first);
    const size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
    const std::string tip = first == std::string::npos ? file : input.substr(first + 1, second - first - 1);
    const std::string goalText = second == std::string::npos ? tip : input.substr(second + 1);

    DMDatabase database;
    InteractionTips tips;
    if (database.LoadFromMemory(file.data(), file.size())) tips.LoadFromDatabase(&database);
    const std::string stored = tips.GetTipTextForType(tip.c_str());

    for (const std::string* text : {&tip, &stored}) {
        const int key = InteractionTips::GetTipKey(text->c_str());
        Check(key >= 0 && key <= 2);
        const std::string image = InteractionTips::GetButtonImageName(key, 1);
        const std::string marked = InteractionTips::InsertButtonMarkup(text->c_str(), image.c_str());
        const std::string plain(text->c_str());
        Check(marked == plain || marked.size() < InteractionTips::kMaxMarkupLength);
        Check(Count(marked, '%') == Count(plain, '%'));
        Check(InteractionTips::DetailedTipText(text->c_str(), image.c_str()).compare(0, 9, "|#ffba00|") == 0);
    }

    std::string goal, subtitle;
    HudValues::SplitGoalText(goalText.c_str(), &goal, &subtitle);
    const std::string whole(goalText.c_str());
    Check(goal.size() < HudValues::kMaxGoalPart && subtitle.size() < HudValues::kMaxGoalPart);
    Check(goal.find('^') == std::string::npos && subtitle.find('^') == std::string::npos);
    Check(goal.empty() || whole.compare(0, goal.size(), goal) == 0);
    Check(subtitle.empty() || whole.find(subtitle) != std::string::npos);
    return 0;
}
