// Colour texts and parameter texts from the input: each text goes through ParseColorString and the
// colour picker's "InitialColor" (every channel must stay within 0..1 and the hexadecimal code keep
// its nine characters), and through the effect editor as the "Parm," answer for the parameter the
// first byte picks (or a name from the input), followed by ApplySettings and a spawn. Nothing may
// crash or leave the picker's sliders out of range.
//
// Input: the first byte picks a parameter; the rest is split at the byte 0xFF into texts; a text
// that starts with '@' gives its remainder as the parameter name of the next one.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <string>

#include "../EditorTestSupport.h"
#include "core/EngineFlags.h"
#include "editor/screens/ScreenColorPicker.h"
#include "editor/screens/ScreenParticleEffectEditor.h"
#include "particles/ParticleEffectComponent.h"
#include "particles/ParticleEffectLibrary.h"
#include "ui/ScreenManager.h"

namespace {

class Harness : public EditorTest {
public:
    using EditorTest::SetUp;
    using EditorTest::TearDown;
    void TestBody() override {}
};

Harness* g_world = nullptr;
ScreenColorPicker* g_picker = nullptr;
ScreenParticleEffectEditor* g_effects = nullptr;

void Start() {
    if (g_world) return;
    g_world = new Harness();
    g_world->SetUp();
    VQI_SetVerbosity(3);  // the parameters' reports of bad texts would fill the console
    ParticleEffectLibrary::Init();
    g_picker = new ScreenColorPicker();
    g_effects = new ScreenParticleEffectEditor();
    if (!Screen::Preload(g_picker) || !Screen::Preload(g_effects)) abort();
    ScreenManager::Data().stack.Add(g_effects);
    g_effects->OnEnter();
    g_effects->OnClick(g_effects->GetComp("NewEffect"), 0);
    atexit([] {
        ScreenManager::Data().stack.Clear();
        g_world->TearDown();
        delete g_world;
    });
}

void CheckColour(const float c[4], const std::string& text) {
    for (int i = 0; i < 4; ++i)
        if (!(c[i] >= 0 && c[i] <= 1)) {
            fprintf(stderr, "channel %d out of range (%f) for '%.200s'\n", i, (double)c[i], text.c_str());
            abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    if (size == 0) return 0;
    ParticleEffectComponent* component = g_effects->CurrentComponent();
    if (!component || component->parameters.Count() == 0) abort();
    std::string parameter = component->parameters[data[0] % component->parameters.Count()]->name;
    std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    int texts = 0;
    while (start <= input.size() && texts++ < 16) {
        size_t end = input.find('\xff', start);
        if (end == std::string::npos) end = input.size();
        const std::string text = input.substr(start, end - start);
        start = end + 1;
        if (!text.empty() && text[0] == '@') {
            parameter = text.substr(1);
            continue;
        }
        float colour[4];
        ParseColorString(colour, text.c_str());
        CheckColour(colour, text);
        g_picker->OnScreenMessage(nullptr, "InitialColor", text.c_str());
        CheckColour(g_picker->Color(), text);
        if (ScreenColorPicker::HexCode(g_picker->Color()).size() != 9) abort();
        g_effects->OnScreenMessage(nullptr, ("Parm," + parameter).c_str(), text.c_str());
        g_effects->OnScreenMessage(nullptr, ("AddParm," + parameter).c_str(), text.c_str());
        g_effects->ApplySettings();
    }
    g_effects->SpawnTest();
    g_effects->System().Update(0.05f);
    g_effects->System().Clear();
    // Back to a fresh effect now and then, so the parameters do not only grow.
    if (data[0] == 0xFF) g_effects->OnClick(g_effects->GetComp("NewEffect"), 0);
    return 0;
}
