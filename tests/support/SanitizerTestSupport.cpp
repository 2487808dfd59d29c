// Leak-check suppressions (read by LeakSanitizer at exit), in every test program, every fuzzer and
// the game program (vq_sanitizer_support in cmake/Vq.cmake). Only system libraries are named, never
// our own code: the Khronos validation layer keeps per-instance tables it never frees, and libdbus
// keeps the read buffer of the session connection SDL's video subsystem opens. A program may name
// more libraries (VQ_LEAK_SUPPRESSED_LIBRARIES, comma-separated), and libraries to keep mapped
// until the leak check (VQ_LEAK_KEEP_MAPPED).
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef VQ_LEAK_SUPPRESSED_LIBRARIES
#define VQ_LEAK_SUPPRESSED_LIBRARIES ""
#endif

extern "C" const char* __lsan_default_suppressions() {
    static char text[1024];
    int used = snprintf(text, sizeof(text), "leak:libVkLayer_khronos_validation.so\nleak:libdbus-1.so\n");
    const char* names = VQ_LEAK_SUPPRESSED_LIBRARIES;
    while (*names && used > 0 && (size_t)used < sizeof(text)) {
        size_t length = strcspn(names, ",");
        if (length > 0) used += snprintf(text + used, sizeof(text) - used, "leak:%.*s\n", (int)length, names);
        names += length + (names[length] == ',');
    }
    return text;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VQ_LEAK_CHECKED 1
#endif

#ifndef VQ_LEAK_KEEP_MAPPED
#define VQ_LEAK_KEEP_MAPPED ""
#endif

#ifdef VQ_LEAK_CHECKED
// A suppression names a library by the mapping of its code: the Vulkan loader unloads the layer
// with the instance, before the leak check runs, so the layer is kept mapped to the end. So are
// the libraries a program names in VQ_LEAK_KEEP_MAPPED (comma-separated): a Vulkan driver unloaded
// with its instance leaves the blocks its globals held unreachable, and unnamed.
__attribute__((constructor)) static void KeepLibrariesMapped() {
    const char* layers = getenv("VK_INSTANCE_LAYERS");
    if (layers && strstr(layers, "VK_LAYER_KHRONOS_validation"))
        dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
    const char* names = VQ_LEAK_KEEP_MAPPED;
    char name[256];
    while (*names) {
        size_t length = strcspn(names, ",");
        if (length > 0 && length < sizeof(name)) {
            memcpy(name, names, length);
            name[length] = 0;
            dlopen(name, RTLD_NOW | RTLD_NODELETE);
        }
        names += length + (names[length] == ',');
    }
}
#endif
