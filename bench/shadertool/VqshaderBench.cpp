// Building all our shaders (the built-ins under engine/graphics/shaders and the game's under
// data/base/shaders): vqshader's in-process translate-and-compile against one
// glslangValidator -V run per stage over the same translated texts.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "GlslangCompiler.h"
#include "core/EngineFlags.h"
#include "core/Log.h"
#include "core/Threading.h"
#include "filesystem/FileSystemService.h"
#include "filesystem/FileSystemSetup.h"
#include "filesystem/VirtualPath.h"
#include "shadertool/driver/Driver.h"
#include "shadertool/driver/ShaderTargets.h"
#include "shadertool/translators/Translator.h"
#include "shadertool/translators/Translators.h"

namespace {

std::vector<std::string> OurShaders() {
    std::vector<std::string> files;
    const char* folders[] = {"/engine/graphics/shaders", "/data/base/shaders"};
    for (const char* folder : folders) {
        std::string path = std::string(VQ_SOURCE_DIR) + folder;
        DIR* dir = opendir(path.c_str());
        // A folder that can't be opened is passed over, and the "shaders" counter shows how many
        // files were found.
        if (!dir) continue;
        while (struct dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            // Needs at least one character before ".xml". The length test also keeps size() - 4
            // from wrapping round on short names.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) {
                files.push_back("user://" + path.substr(1) + "/" + name);
            }
        }
        closedir(dir);
    }
    return files;
}

// The flag lets both benchmarks call this in any order and on each repetition, with the setup done
// once.
void StartFileSystem() {
    static bool started = false;
    if (started) return;
    started = true;
    VQI_InitMainThread();
    VQI_CreateEngineMutexes();
    VQI_SetConsoleEnabled(true);
    VQI_SetLoggingEnabled(false);
    VQI_GetConsole()->Start(nullptr);
    VQFileSystem::Initialize(VQ_SOURCE_DIR);
    VQFileSystem::SetEarlyStartupDone(true);
    SetBaseFolder(PATH_USER, "/");
}

// Shared by both benchmarks so that they translate for the same target and level; the validator
// one turns compile off.
ShaderTool::TranslateOptions CompileOptions() {
    ShaderTool::TranslateOptions options;
    options.targets = ShaderTool::TARGET_SPIRV;
    options.levels = ShaderTool::LEVEL_SPIRV_DEFAULT;
    options.compile = true;
    return options;
}

void BM_BuildOurShaders_Vqshader(benchmark::State& state) {
    using namespace ShaderTool;
    StartFileSystem();
    std::vector<std::string> files = OurShaders();
    Driver driver;
    driver.Initialize(TARGET_SPIRV, LEVEL_SPIRV_DEFAULT, "", false);
    driver.SetCompiler(TARGET_SPIRV, new GlslangCompiler());
    for (auto _ : state) {
        for (const std::string& file : files) {
            if (!driver.TranslateShaderXml(file.c_str(), CompileOptions())) {
                state.SkipWithError(driver.MainLog().text.Get());
                // Returns, because a break would leave just the inner loop over the files.
                return;
            }
            benchmark::DoNotOptimize(driver.Code().code[STAGE_PIXEL].data);
            // Follows the use of the compiled code above and readies the driver for the next file.
            driver.Reset();
        }
    }
    state.counters["shaders"] = (double)files.size();
}

void BM_BuildOurShaders_GlslangValidator(benchmark::State& state) {
    using namespace ShaderTool;
    StartFileSystem();
    // The same translated texts, each in its own file for one validator run: the Driver writes
    // each stage's text to the output folder, the version line is put in front.
    char folder[] = "/tmp/vq_bench_shaders_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Driver driver;
    driver.Initialize(TARGET_SPIRV, 0, (std::string("user://") + (folder + 1)).c_str(), false);
    std::vector<std::string> paths;
    for (const std::string& file : OurShaders()) {
        TranslateOptions options = CompileOptions();
        options.compile = false;
        options.rootPrefix.Set(file.substr(0, file.rfind('/') + 1).c_str());
        if (!driver.TranslateShaderXml(file.c_str(), options)) {
            state.SkipWithError(driver.MainLog().text.Get());
            return;
        }
        // Indexed by the stage constants, so these two arrays must follow their order, vertex then
        // pixel.
        const char* stages[] = {"vertex", "pixel"};
        const char* extensions[] = {".vert", ".frag"};
        for (int32_t stage = STAGE_VERTEX; stage <= STAGE_PIXEL; ++stage) {
            std::string text = std::string(folder) + "/" + driver.Name().Get() + "." + stages[stage];
            std::ifstream in(text, std::ios::binary);
            // A stage with no text file in the output folder is passed over, so a shader may add
            // one path or two.
            if (!in) continue;
            // glslangValidator tells the stage from the file's extension, so x.pixel is copied to
            // x.pixel.frag.
            std::string path = text + extensions[stage];
            std::ofstream out(path, std::ios::binary);
            out << TargetVersionPrefix(TARGET_SPIRV, stage) << in.rdbuf();
            paths.push_back(path);
        }
        driver.Reset();
    }
    for (auto _ : state) {
        for (const std::string& path : paths) {
            // Both the SPIR-V and the messages go to /dev/null. The time includes starting a shell
            // and the validator for each stage.
            std::string command = "glslangValidator -V --target-env vulkan1.0 -o /dev/null " + path + " >/dev/null";
            if (system(command.c_str()) != 0) {
                state.SkipWithError(("glslangValidator failed on " + path).c_str());
                break;
            }
        }
    }
    // Runs after the timed loop, which still reads the files in the folder.
    std::string clean = std::string("rm -rf '") + folder + "'";
    if (system(clean.c_str()) != 0) state.SkipWithError("could not remove the temporary folder");
    // Counts stage files, while the other benchmark counts shaders, so the two counters differ
    // although the shader set is the same.
    state.counters["stages"] = (double)paths.size();
}

}  // namespace

BENCHMARK(BM_BuildOurShaders_Vqshader)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildOurShaders_GlslangValidator)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
