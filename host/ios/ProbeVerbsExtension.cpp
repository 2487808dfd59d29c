// Probe verb "ext NAME [PARAMETER]": one extension call, logged with its answer.
#include "core/Log.h"
#include "core/runtime/ExtensionCalls.h"
#include "ios/ProbeScript.h"

#include <string>

static void RunExtensionCall(const char* args) {
    std::string line = args ? args : "";
    size_t blank = line.find(' ');
    std::string name = line.substr(0, blank);
    // The parameter is the rest of the line as written, blanks and all; none without one.
    bool hasParameter = blank != std::string::npos;
    std::string parameter = hasParameter ? line.substr(blank + 1) : std::string();
    const char* answer = VQ_CallExtension(name.c_str(), hasParameter ? parameter.c_str() : nullptr);
    VQ_Log(0, "Probe program: extension %s -> %s", name.c_str(), answer ? answer : "(null)");
}

static ProbeVerb g_extension_verb("ext", RunExtensionCall);
