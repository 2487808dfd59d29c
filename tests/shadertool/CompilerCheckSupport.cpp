/*
 * Writes shader texts into a temporary folder and runs the command line tools over them through
 * the shell. Add records each file name, and the checks build one shell script or one job per
 * recorded name, so files must be added before a check runs. A check answers with an empty string
 * unless the collected output holds the word FAILED, which the scripts echo when a tool exits with
 * an error. Reflect depends on the .spv file an earlier compile left in the folder. The two free
 * functions pick single facts out of reflection JSON and shader text.
 */
#include "CompilerCheckSupport.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "shadertool/driver/ShaderTargets.h"

namespace ShaderTool {

CompilerCheck::CompilerCheck() {
    // mkdtemp replaces the six X in place, so this has to be a writable array.
    char pattern[] = "/tmp/vq_shader_check_XXXXXX";
    const char* folder = mkdtemp(pattern);
    folder_ = folder ? folder : "/tmp";
}

CompilerCheck::~CompilerCheck() {
    // The compared prefix is 21 characters long. Only a folder made by the constructor is deleted;
    // the fallback /tmp stays.
    if (folder_ != "/tmp" && folder_.compare(0, 21, "/tmp/vq_shader_check_") == 0) {
        Run("rm -rf '" + folder_ + "'");
    }
}

bool CompilerCheck::ToolsPresent() {
    return system(
               "command -v glslangValidator >/dev/null && command -v spirv-val >/dev/null && "
               "command -v spirv-cross >/dev/null") == 0;
}

const char* CompilerCheck::Extension(int32_t stage) {
    static const char* const kExtensions[] = {"vert", "frag", "rchit", "rgen", "rmiss"};
    return stage >= 0 && stage < STAGE_COUNT ? kExtensions[stage] : "glsl";
}

void CompilerCheck::Add(const std::string& name, const std::string& text) {
    std::ofstream file(folder_ + "/" + name, std::ios::binary);
    file << text;
    files_.push_back(name);
}

std::string CompilerCheck::Run(const std::string& script) {
    // The braces make 2>&1 cover every command of the script, and && keeps it from running when cd
    // fails.
    std::string command = "cd '" + folder_ + "' && { " + script + "; } 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "could not run the check\n";
    std::string output;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
    return output;
}

std::string CompilerCheck::CheckOpenGL() {
    if (files_.empty()) return "";
    std::string script = "glslangValidator";
    for (const std::string& file : files_) script += " " + file;
    script += " >compile.log || { echo CHECK FAILED; cat compile.log; }";
    for (const auto& pair : pairs_) {
        // Linking finds mismatches between two stages that compiling each file alone can't show.
        script += "; glslangValidator -l " + pair.first + " " + pair.second + " >link.log || { echo LINK FAILED " +
                  pair.first + " " + pair.second + "; cat link.log; }";
    }
    std::string output = Run(script);
    return output.find("FAILED") == std::string::npos ? "" : output;
}

// One small script per file, run four at a time; a failing job prints FAILED and its log.
std::string CompilerCheck::RunJobs(const std::vector<std::string>& jobs) {
    // There is one job per added file and names are only ever added, so a later check overwrites
    // all job scripts of an earlier one.
    for (size_t i = 0; i < jobs.size(); ++i) {
        std::ofstream script(folder_ + "/job_" + std::to_string(i) + ".sh", std::ios::binary);
        script << jobs[i] << "\n";
    }
    std::string output = Run("ls job_*.sh | xargs -P 4 -n 1 sh");
    return output.find("FAILED") == std::string::npos ? "" : output;
}

std::string CompilerCheck::CheckVulkan() {
    std::vector<std::string> jobs;
    for (const std::string& file : files_) {
        // The echo branch runs when either tool fails, as A && B || C does; both write to the same
        // log.
        jobs.push_back("glslangValidator -V --target-env vulkan1.0 -o " + file + ".spv " + file + " >" + file +
                       ".log 2>&1 && spirv-val --target-env vulkan1.0 " + file + ".spv >>" + file +
                       ".log 2>&1 || { echo FAILED " + file + "; cat " + file + ".log; }");
    }
    return RunJobs(jobs);
}

std::string CompilerCheck::CheckHLSL(const std::string& definitions) {
    std::vector<std::string> jobs;
    for (const std::string& file : files_) {
        // The stage is the last extension: "glow.frag" gives "frag" for -S.
        std::string stage = file.substr(file.rfind('.') + 1);
        jobs.push_back("glslangValidator -D -V -e main " + definitions + " -S " + stage + " -o " + file + ".spv " +
                       file + " >" + file + ".log 2>&1 && spirv-val " + file + ".spv >>" + file +
                       ".log 2>&1 || { echo FAILED " + file + "; cat " + file + ".log; }");
    }
    return RunJobs(jobs);
}

std::string CompilerCheck::Reflect(const std::string& name) { return Run("spirv-cross " + name + ".spv --reflect"); }

int32_t ReflectedField(const std::string& json, const std::string& name, const std::string& field) {
    // A name appears in the type list and in the resource lists: the first of its entries
    // (from the opening brace before the name to the closing one after) holding the field.
    std::string key = "\"name\" : \"" + name + "\"";
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
        size_t begin = json.rfind('{', at);
        size_t end = json.find('}', at);
        std::string entry = json.substr(begin, end - begin);
        size_t found = entry.find("\"" + field + "\" : ");
        // Quotes, spaces and colon add 5 characters to the field name: for "offset" the number
        // starts 6 + 5 = 11 characters after the match.
        if (found != std::string::npos) return atoi(entry.c_str() + found + field.size() + 5);
    }
    return -1;
}

std::vector<std::string> InterfaceVariables(const std::string& text, const char* direction, const char* prefix) {
    std::vector<std::string> variables;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Stays -1 without a layout. "layout(location = 2) in vec2 _vary_uv;" becomes "2 vec2
        // _vary_uv".
        int location = -1;
        std::string rest = line;
        if (sscanf(line.c_str(), "layout(location = %d) ", &location) == 1) rest = line.substr(line.find(") ") + 2);
        std::string head = std::string(direction) + " ";
        if (rest.compare(0, head.size(), head) != 0) continue;
        std::istringstream words(rest.substr(head.size()));
        std::string type, name;
        words >> type >> name;
        if (name.compare(0, strlen(prefix), prefix) != 0) continue;
        if (!name.empty() && name.back() == ';') name.pop_back();
        variables.push_back(std::to_string(location) + " " + type + " " + name);
    }
    // The order is by text, so location 10 comes before location 2.
    std::sort(variables.begin(), variables.end());
    return variables;
}

}  // namespace ShaderTool
