// Helpers of the Vulkan renderer tests: the validation layer writing to a file, and the
// renderer's log lines collected in memory.
#pragma once

#include "renderer_vulkan/RendererVulkanErrors.h"

#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace vqtest {

// Turns the Khronos validation layer on for instances created afterwards in this process and
// sends its errors and warnings to a file of its own.
class ValidationLog {
public:
    ValidationLog() {
        char dir[] = "/tmp/vq_validation_XXXXXX";
        dir_ = mkdtemp(dir) ? dir : "/tmp";
        path_ = dir_ + "/validation.log";
        std::ofstream settings(dir_ + "/vk_layer_settings.txt");
        settings << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                 << "khronos_validation.log_filename = " << path_ << "\n"
                 << "khronos_validation.report_flags = error,warn\n"
                 // Hazards between frames in flight show up only with synchronization checks.
                 << "khronos_validation.enables = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT\n";
        settings.close();
        setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        // Keep the layer and the software driver mapped after the loader closes them, so that
        // leak reports name them.
        dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        setenv("VK_LAYER_SETTINGS_PATH", (dir_ + "/vk_layer_settings.txt").c_str(), 1);
    }
    ~ValidationLog() {
        unlink(path_.c_str());
        unlink((dir_ + "/vk_layer_settings.txt").c_str());
        rmdir(dir_.c_str());
        unsetenv("VK_INSTANCE_LAYERS");
        unsetenv("VK_LAYER_SETTINGS_PATH");
    }
    const std::string& Path() const { return path_; }
    std::string Contents() const {
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string dir_;
    std::string path_;
};

// Collects the renderer's log lines while alive.
class RendererLines {
public:
    RendererLines() { VQ_Vulkan_SetLogListener(&RendererLines::Add, this); }
    ~RendererLines() { VQ_Vulkan_SetLogListener(nullptr, nullptr); }
    std::vector<std::pair<int, std::string>> Lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    int Count(int level, const std::string& text) {
        int n = 0;
        for (auto& line : Lines())
            if (line.first == level && line.second == text) n++;
        return n;
    }
    int CountAtLevel(int level) {
        int n = 0;
        for (auto& line : Lines()) n += line.first == level;
        return n;
    }

private:
    static void Add(int level, const char* text, void* user) {
        RendererLines* self = static_cast<RendererLines*>(user);
        std::lock_guard<std::mutex> guard(self->lock_);
        self->lines_.emplace_back(level, text);
    }
    std::mutex lock_;
    std::vector<std::pair<int, std::string>> lines_;
};

}  // namespace vqtest
