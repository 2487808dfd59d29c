#include "core/runtime/ProgramConfigLoader.h"

#include "core/CoreServices.h"
#include "core/EngineFlags.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/ProgramConfig.h"
#include "core/ProgramDescription.h"
#include "core/nString.h"
#include "core/vq_api.h"
#include "core/runtime/FeatureLists.h"
#include "core/runtime/Packages.h"
#include "data/EngineDataManager.h"
#include "data/Manifests.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/SearchPaths.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char kProgXmlPath[] = "res://prog.xml";
const char kDeveloperXmlPath[] = "res://developer.xml";
const int kMaxManifestEntry = 511;

const char kDesktopResolutions[] =
    "7680x4320,6400x3600,5120x2880,4096x2160,3840x2160,3840x1600,3440x1440,3200x1800,2800x1575,2560x1440,"
    "2560x1080,2048x1152,1920x1440,1920x1200,1920x1080,1856x1392,1768x992,1680x1050,1600x1200,1600x1024,"
    "1600x900,1536x864,1440x900,1400x1050,1366x768,1360x768,1280x1024,1280x960,1280x800,1280x768,1280x720,"
    "1152x864,1024x768,1024x600,960x600,800x600,640x480";
const char kLargePortrait[] = "2048x2732,1668x2388,1668x2224,1536x2048,768x1024";
const char kLargeLandscape[] = "2732x2048,2388x1668,2224x1668,2048x1536,1024x768";
const char kSmallPortrait[] = "1242x2688,1125x2436,1242x2208,1125x2001,828x1792,750x1334,640x1136,640x960,320x480";
const char kSmallLandscape[] = "2688x1242,2436x1125,2208x1242,2001x1125,1792x828,1334x750,1136x640,960x640,480x320";

bool IsTrue(const char* value) { return value && (value[0] == 't' || value[0] == '1'); }

char* CopyText(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* copy = (char*)malloc(n + 1);
    if (copy) memcpy(copy, text, n + 1);
    return copy;
}

// The word after a switch found anywhere in the arguments ("--features A;B ..."): the text
// from the switch is split at blanks and the second field taken. Empty when none follows.
nString WordAfter(const char* from) {
    const char* p = from;
    while (*p && *p != ' ') ++p;
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    nString word;
    word.Format("%.*s", (int)(p - start), start);
    return word;
}

// "--developer" as a switch of its own among the arguments, not the value of another switch
// (a launch address may well hold that text).
bool HasDeveloperSwitch(const char* args) {
    bool valueNext = false;
    for (const char* p = args; *p;) {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p && *p != ' ') ++p;
        const size_t n = (size_t)(p - start);
        if (n == 0) break;
        if (!valueNext && n == 11 && strncmp(start, "--developer", n) == 0) return true;
        valueNext = !valueNext && ((n == 10 && strncmp(start, "--features", n) == 0) ||
                                   (n == 12 && strncmp(start, "--launch-uri", n) == 0));
    }
    return false;
}

void AddManifests(const char* list, bool report) {
    const char* p = list;
    while (p && *p) {
        const char* comma = strchr(p, ',');
        size_t n = comma ? (size_t)(comma - p) : strlen(p);
        if (n > 0 && n <= (size_t)kMaxManifestEntry) {
            nString path;
            path.Format("res://%.*s", (int)n, p);
            VQFileSystem::AddManifest(path.Get(), report ? 1 : 0);
        }
        p = comma ? comma + 1 : nullptr;
    }
}

void NativeAlert(int level, const char* text) { VQI_ShowNativeAlert(level, 0, text); }

// Reads one value of a node, or null.
const char* Value(const EngineDMNode* node, const char* key) { return node ? node->GetValue(key) : nullptr; }

void ReadApplicationNode(const EngineDMNode* app, vq_program_t* program, ProgramConfig* config,
                         FeatureLists* features) {
    if (const char* v = Value(app, "program_id"))
        VQI_CopyProgramField(program->id, sizeof program->id, v, "program_id");
    if (const char* v = Value(app, "name")) VQI_CopyProgramField(program->title, sizeof program->title, v, "name");
    if (const char* v = Value(app, "user_dir_name"))
        VQI_CopyProgramField(program->user_dir_name, sizeof program->user_dir_name, v, "user_dir_name");
    else
        VQI_CopyProgramField(program->user_dir_name, sizeof program->user_dir_name, program->title, "name");
    if (const char* v = Value(app, "developer"))
        VQI_CopyProgramField(program->developer_name, sizeof program->developer_name, v, "developer");
    if (const char* v = Value(app, "version"))
        VQI_CopyProgramField(program->version, sizeof program->version, v, "version");
    if (const char* v = Value(app, "locale")) {
        VQI_SetConfigText(&config->locale, v);
        program->locale = config->locale;
    }
    if (const char* v = Value(app, "fps_limit")) config->frame_period_ns = VQI_FramePeriodFromFpsLimit(v);
    if (const char* v = Value(app, "control_interfaces")) VQI_SetConfigText(&config->control_interfaces, v);
    if (const char* v = Value(app, "reference_resolution")) {
        VQI_ParseResolution(v, &program->reference_width, &program->reference_height);
        VQI_ParseResolution(v, &config->layout_reference_width, &config->layout_reference_height);
    }
    if (const char* v = Value(app, "packages")) VQI_SetConfigText(&config->packages, v);
    if (const char* v = Value(app, "manifest")) AddManifests(v, false);
    features->Append(Value(app, "features"), FeatureLists::PROGRAM);
}

void ReadDeveloperNode(const EngineDMNode* dev, ProgramConfig* config, FeatureLists* features) {
    if (const char* v = Value(dev, "logging")) VQI_SetLoggingEnabled(IsTrue(v));
    if (const char* v = Value(dev, "logging_verbose_level")) {
        config->logging_verbose_level = VQI_VerbosityFromText(v);
        VQI_SetVerbosity(config->logging_verbose_level);
    }
    if (const char* v = Value(dev, "console")) VQI_SetConsoleEnabled(IsTrue(v));
    features->Append(Value(dev, "features"), FeatureLists::PROGRAM_DEVELOPER);
    if (const char* v = Value(dev, "console_toggle_key")) config->console_toggle_key = VQI_KeyCodeFromName(v);
}

// Developer mode: two variants with one id fail the load; deprecated keys are pointed out.
bool CheckVariants(const EngineDMArray* variants) {
    const int count = variants->GetNumberOfNodes();
    for (int i = 0; i < count; ++i) {
        const EngineDMNode* a = variants->GetNodeByIndex(i);
        for (int j = i + 1; j < count; ++j) {
            const EngineDMNode* b = variants->GetNodeByIndex(j);
            if (a->id && b->id && strcmp(a->id, b->id) == 0) {
                VQ_Popup(1, "There are multiple VARIANTS with id '%s' in prog.xml. There can be only one.", a->id);
                return false;
            }
        }
    }
    static const char* const deprecated[] = {"program_library", "music_format", "sound_fx_format"};
    for (int i = 0; i < count; ++i) {
        const EngineDMNode* node = variants->GetNodeByIndex(i);
        for (int k = 0; k < node->GetNumberOfValues(); ++k) {
            for (const char* key : deprecated) {
                if (node->pairs[k].key && strcmp(node->pairs[k].key, key) == 0) {
                    nString message;
                    message.Format("Deprecated parm '%s' in prog.xml. Remove it.", key);
                    NativeAlert(1, message.Get());
                }
            }
        }
    }
    return true;
}

void ReadVariantNode(const EngineDMNode* variant, vq_program_t* program, ProgramConfig* config, FeatureLists* features,
                     const char* platformName) {
    const bool developerMode = VQ_IsDeveloperModeEnabled();
    const char* name = Value(variant, "name");
    if (name) VQI_CopyProgramField(program->title, sizeof program->title, name, "name");
    if (const char* v = Value(variant, "user_dir_name"))
        VQI_CopyProgramField(program->user_dir_name, sizeof program->user_dir_name, v, "user_dir_name");
    else if (name)
        VQI_CopyProgramField(program->user_dir_name, sizeof program->user_dir_name, name, "name");
    if (const char* v = Value(variant, "developer"))
        VQI_CopyProgramField(program->developer_name, sizeof program->developer_name, v, "developer");
    if (const char* v = Value(variant, "version"))
        VQI_CopyProgramField(program->version, sizeof program->version, v, "version");
    if (Value(variant, "renderer_implementation"))
        VQ_Popup(2, "Deprecated 'renderer_implementation' definition in prog.xml. Remove it.");
    if (const char* v = Value(variant, "input_implementations")) {
        nString text(v);
        if (!strstr(v, ".dll")) text.Append(".dll");
        VQI_SetConfigText(&config->input_implementations, text.Get());
    } else if (Value(variant, "input_implementation")) {
        VQ_Popup(1,
                 "In prog.xml parameter input_implementation is not in use: use input_implementations instead "
                 "(note the s).");
    }
    if (const char* v = Value(variant, "reference_resolution"))
        VQI_ParseResolution(v, &program->reference_width, &program->reference_height);
    if (const char* v = Value(variant, "locale")) {
        const char* locale = v;
        nString lowered;
        // The extension call installed for the engine's data, else the service table's.
        vq_extension_call_t callExtension = EngineDataManager::GetExtensionCall();
        if (!callExtension && vq) callExtension = vq->CallExtension;
        if (strcmp(v, "auto") == 0 && callExtension) {
            if (const char* language = callExtension("GetLanguage", nullptr)) {
                lowered.Set(language);
                for (char* c = (char*)lowered.Get(); *c; ++c) {
                    if (*c >= 'A' && *c <= 'Z') *c = (char)(*c - 'A' + 'a');
                }
                locale = lowered.Get();
            }
        }
        VQI_SetConfigText(&config->locale, locale);
        program->locale = config->locale;
    }

    const char* resolutionsValue = Value(variant, "resolutions");
    if (VQI_GetDeviceInfo()->platform_kind == VQ_PLATFORM_IOS && resolutionsValue && resolutionsValue[0] != '*')
        NativeAlert(1, "Replace prog.xml VARIANT IOS/* resolutions parameter with \"*\" or remove completely.");
    char* resolutions = VQI_ResolveSupportedResolutions(resolutionsValue, VQI_GetDeviceInfo()->platform_kind,
                                                        VQI_GetDeviceInfo()->screen_size_class,
                                                        program->reference_width, program->reference_height);
    free(config->supported_resolutions);
    config->supported_resolutions = resolutions;
    VQ_Log(3, "Supported resolutions: '%s'.", resolutions ? resolutions : "");

    features->Append(Value(variant, "features"), FeatureLists::VARIANT);
    VQI_SetFeatureText(VQ_FEATURES_VARIANT, features->Variant().Get());

    if (const char* v = Value(variant, "control_interfaces")) VQI_SetConfigText(&config->control_interfaces, v);
    if (Value(variant, "music_format")) {
        nString message;
        message.Format(
            "No longer supported 'music_format' specified for '%s' in prog.xml. Include music packages "
            "into data package, or specify them in 'addon_packages'.",
            platformName);
        NativeAlert(2, message.Get());
    }
    if (Value(variant, "sound_fx_format")) {
        nString message;
        message.Format(
            "No longer supported 'sound_fx_format' specified for '%s' in prog.xml. Include sfx packages "
            "into data package, or specify them in 'addon_packages'.",
            platformName);
        NativeAlert(2, message.Get());
    }
    if (const char* v = Value(variant, "packages")) {
        if (!developerMode) VQI_CheckPackagesExist(v, "Variant package");
        VQI_SetConfigText(&config->packages, v);
    }
    if (const char* v = Value(variant, "base_package_height")) config->base_package_height = atoi(v);
    if (const char* v = Value(variant, "addon_packages")) {
        if (!developerMode) VQI_CheckPackagesExist(v, "Add-on package");
        VQI_SetConfigText(&config->addon_packages, v);
    }
    if (const char* v = Value(variant, "gfx_packages")) {
        if (!developerMode) VQI_CheckPackagesExist(v, "GFX package");
        VQI_SetConfigText(&config->gfx_packages, v);
    }
    if (Value(variant, "sound_implementation"))
        NativeAlert(1, "Deprecated 'sound_implementation' definition in prog.xml. Remove it.");
    if (const char* v = Value(variant, "manifest")) AddManifests(v, !developerMode);
}

}  // namespace

void VQI_CopyProgramField(char* field, size_t size, const char* value, const char* key) {
    if (!field || size == 0) return;
    if (!value) value = "";
    size_t n = strlen(value);
    if (n < size) {
        memcpy(field, value, n + 1);
        return;
    }
    // Cut, without leaving half of a UTF-8 sequence at the end.
    n = size - 1;
    while (n > 0 && ((unsigned char)value[n] & 0xC0) == 0x80) --n;
    memcpy(field, value, n);
    field[n] = '\0';
    VQ_Popup(1, "prog.xml: value of '%s' is longer than %d characters and was cut to '%s'.", key ? key : "?",
             (int)(size - 1), field);
}

int64_t VQI_FramePeriodFromFpsLimit(const char* value) {
    long fps = value ? atol(value) : 0;
    if (fps < 2) fps = 2;
    if (fps > 1000) fps = 1000;
    return 1000000000LL / fps;
}

int VQI_VerbosityFromText(const char* value) {
    if (!value) return 0;
    static const char* const names[] = {"INFO", "WARNING", "ERROR", "SYSTEM"};
    for (int level = 0; level < 4; ++level) {
        if (strstr(value, names[level])) return level;
    }
    return 0;
}

void VQI_ParseResolution(const char* value, int32_t* width, int32_t* height) {
    if (!value) return;
    const char* x = strchr(value, 'x');
    if (width) *width = (int32_t)atoi(value);
    if (height) *height = x ? (int32_t)atoi(x + 1) : 0;
}

char* VQI_ResolveSupportedResolutions(const char* value, int platformId, int sizeClass, int referenceWidth,
                                      int referenceHeight) {
    if (!value) value = "*";
    if (value[0] != '*') return CopyText(value);
    switch (platformId) {
        case VQ_PLATFORM_LINUX:
        case VQ_PLATFORM_MAC:
        case VQ_PLATFORM_WINDOWS:
            return CopyText(kDesktopResolutions);
        case VQ_PLATFORM_IOS: {
            const bool portrait = referenceWidth < referenceHeight;
            if (sizeClass == VQ_SIZE_CLASS_LARGE) return CopyText(portrait ? kLargePortrait : kLargeLandscape);
            if (sizeClass == VQ_SIZE_CLASS_SMALL) return CopyText(portrait ? kSmallPortrait : kSmallLandscape);
            return CopyText("*");
        }
        default:
            return CopyText("*");
    }
}

bool VQI_LoadProgramConfig(void) {
    ProgramConfig* config = VQI_GetProgramConfig();
    vq_program_t* program = VQI_GetConfiguredProgram();
    FeatureLists features;

    // 1. Start arguments: command-line features are visible for the rest of loading. Developer
    // mode comes from the command line too: the shipped prog.xml leaves it off for players.
    bool developerSwitch = false;
    if (const char* args = VQI_GetStartArguments()) {
        developerSwitch = HasDeveloperSwitch(args);
        if (const char* f = strstr(args, "--features")) {
            nString word = WordAfter(f);
            features.Append(word.Get(), FeatureLists::COMMAND_LINE);
            VQI_SetFeatureText(VQ_FEATURES_COMMAND_LINE, features.CommandLine().Get());
            features.WarnUnknownCommandLine();
        }
        if (const char* u = strstr(args, "--launch-uri")) {
            nString word = WordAfter(u);
            VQI_SetConfigText(&config->launch_uri, word.Get());
        }
    }

    // 2. Opening the files.
    // NO_POPUPS (command line at this point) is taken by the feature store as it is set.
    config->byte_order = VQ_BYTE_ORDER_LITTLE_ENDIAN;
    if (!VQ_FileSystem_FileExists(kProgXmlPath)) {
        NativeAlert(2, "Cannot find prog.xml. It should be located in res://.");
        return false;
    }
    EngineDMDatabase* prog = EngineDataManager::GetDatabase(kProgXmlPath);
    if (!prog || prog->GetNumberOfArrays() == 0) return false;

    const vq_device_info_t* device = VQI_GetDeviceInfo();
    const char* platformName = VQI_GetPlatformName(device->platform_kind);
    char variantId[64];
    snprintf(variantId, sizeof variantId, "%s/%s", platformName, VQI_SizeClassName(device->screen_size_class));

    const EngineDMArray* parameters = prog->GetArray("PARAMETERS");
    if (parameters) {
        const EngineDMNode* developer = nullptr;
        if (VQ_FileSystem_FileExists(kDeveloperXmlPath)) {
            const EngineDMDatabase* devXml = EngineDataManager::GetDatabase(kDeveloperXmlPath);
            const EngineDMArray* devParameters = devXml ? devXml->GetArray("PARAMETERS") : nullptr;
            developer = devParameters ? devParameters->GetNode("DEVELOPER") : nullptr;
        }
        if (!developer) developer = parameters->GetNode("DEVELOPER");

        // 3. Developer mode, then the application node.
        if (developerSwitch || (developer && IsTrue(Value(developer, "developer_mode")))) {
            VQI_SetDeveloperMode(true);
            program->developer_mode = 1;  // the program sees it once its record is completed
            features.Append("DEVELOPER_MODE", FeatureLists::PROGRAM);
            features.SetCheck(true);
        }
        if (const EngineDMNode* app = parameters->GetNode("APPLICATION"))
            ReadApplicationNode(app, program, config, &features);

        // 4. The developer node.
        if (developer) ReadDeveloperNode(developer, config, &features);
        VQI_SetFeatureText(VQ_FEATURES_PROGRAM, features.Program().Get());

        // 8 (first half). Developer packages are read only in developer mode.
        if (developer && VQ_IsDeveloperModeEnabled()) {
            if (const char* v = Value(developer, "developer_packages"))
                VQI_SetConfigText(&config->developer_packages, v);
        }
    } else {
        VQI_SetFeatureText(VQ_FEATURES_PROGRAM, features.Program().Get());
    }
    VQI_SetProgramId(program->id);

    // 5.-7. Variants.
    if (const EngineDMArray* variants = prog->GetArray("VARIANTS")) {
        if (VQ_IsDeveloperModeEnabled() && !CheckVariants(variants)) return false;
        const EngineDMNode* chosen = variants->GetNode(variantId);
        if (!chosen) chosen = variants->GetNode(platformName);
        if (!chosen) {
            VQ_Popup(2,
                     "No build variant found for current platform id '%s'.\n\nUse force_variant to use another "
                     "platform for development purposes.",
                     platformName);
            return false;
        }
        features.AddPlatformFeatures(chosen->id);
        VQI_SetConfigText(&config->variant_id, chosen->id);
        ReadVariantNode(chosen, program, config, &features, platformName);
    }

    // 8. NO_POPUPS now holds over every feature text (the feature store re-tests it on each set).
    return true;
}

const char* VQI_GetProgramParameter(const char* name) {
    if (!name) return nullptr;
    const EngineDMDatabase* prog = EngineDataManager::GetDatabase(kProgXmlPath);
    if (!prog) return nullptr;
    const EngineDMArray* variants = prog->GetArray("VARIANTS");
    if (!variants) return nullptr;
    const char* variantId = VQI_GetProgramConfig()->variant_id;
    const EngineDMNode* variant = variantId ? variants->GetNode(variantId) : nullptr;
    if (variant) {
        if (const char* v = variant->GetValue(name)) return v;
    } else {
        VQ_Popup(2, "Missing platform variant '%s' in '%s'.", variantId ? variantId : "", kProgXmlPath);
    }
    return prog->GetValue("PARAMETERS", "APPLICATION", name);
}

bool VQI_ReferenceForSizeClass(int sizeClass, int32_t* width, int32_t* height) {
    const EngineDMDatabase* prog = EngineDataManager::GetDatabase(kProgXmlPath);
    const EngineDMArray* variants = prog ? prog->GetArray("VARIANTS") : nullptr;
    if (!variants || !width || !height) return false;
    const char* platformName = VQI_GetPlatformName(VQI_GetDeviceInfo()->platform_kind);
    char variantId[64];
    snprintf(variantId, sizeof variantId, "%s/%s", platformName, VQI_SizeClassName(sizeClass));
    // The same choice as at start-up: the size class's own node, else the platform's.
    const EngineDMNode* chosen = variants->GetNode(variantId);
    if (!chosen) chosen = variants->GetNode(platformName);
    const char* value = chosen ? chosen->GetValue("reference_resolution") : nullptr;
    if (!value) value = prog->GetValue("PARAMETERS", "APPLICATION", "reference_resolution");
    int32_t w = 0, h = 0;
    VQI_ParseResolution(value, &w, &h);
    if (w <= 0 || h <= 0) return false;
    *width = w;
    *height = h;
    return true;
}

void VQI_CheckProgramConfigDuplicates(const EngineDMArray* array) {
    if (!array) return;
    const int count = array->GetNumberOfNodes();
    for (int i = 0; i < count; ++i) {
        const EngineDMNode* a = array->GetNodeByIndex(i);
        for (int j = i + 1; j < count; ++j) {
            const EngineDMNode* b = array->GetNodeByIndex(j);
            if (a->id && b->id && strcmp(a->id, b->id) == 0)
                VQ_Popup(1, "Array '%s' contains two nodes with id '%s'.", array->id ? array->id : "null", a->id);
        }
    }
    for (int i = 0; i < count; ++i) {
        const EngineDMNode* node = array->GetNodeByIndex(i);
        const int values = node->GetNumberOfValues();
        for (int a = 0; a < values; ++a) {
            for (int b = a + 1; b < values; ++b) {
                const char* ka = node->pairs[a].key;
                const char* kb = node->pairs[b].key;
                if (ka && kb && strcmp(ka, kb) == 0)
                    VQ_Popup(1, "Node '%s' contains duplicate parameters with id '%s'.", node->id ? node->id : "null",
                             ka);
            }
        }
    }
}

void VQI_CheckProgramConfig(void) {
    if (!VQ_IsDeveloperModeEnabled()) return;
    const EngineDMDatabase* prog = EngineDataManager::GetDatabase(kProgXmlPath);
    for (int i = 0; prog && i < prog->GetNumberOfArrays(); ++i)
        VQI_CheckProgramConfigDuplicates(prog->GetArrayByIndex(i));
}
