// Parameter texts from arbitrary bytes: the first byte picks one of a component's parameters,
// the rest is its text. A text that parses formats to a text that parses again to the same text.
#include <cstdint>
#include <string>

#include "ParticleFuzzSupport.h"
#include "particles/ParticleEffectComponent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParticleFuzzSetUp();
    if (size < 1) return 0;
    static ParticleEffectComponent* s_component = new ParticleEffectComponent();
    ParticleEffectParameter* parameter = s_component->parameters[data[0] % s_component->parameters.Count()];
    // Effects and models are loaded by name from files and cached for the whole run: not texts to fuzz.
    if (parameter->kind == PARAMETER_PARTICLE_EFFECT || parameter->kind == PARAMETER_MODELS) return 0;
    std::string text((const char*)data + 1, size - 1);
    if (text.find('\0') != std::string::npos) return 0;
    if (!parameter->Parse(text.c_str())) return 0;
    nString first = parameter->Format();
    if (first.IsEmpty()) return 0;
    if (!parameter->Parse(first.Get())) abort();
    nString second = parameter->Format();
    if (!(first == second)) abort();
    return 0;
}
