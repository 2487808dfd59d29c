// Leak-check suppressions of the game program (read by LeakSanitizer at exit). Two system
// libraries are named, as in the renderer's tests: the Khronos validation layer keeps
// per-instance tables it never frees, and libdbus keeps the read buffer of the session
// connection SDL's video subsystem opens.
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libVkLayer_khronos_validation.so\n"
           "leak:libdbus-1.so\n";
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VQ_LEAK_CHECKED 1
#endif

#ifdef VQ_LEAK_CHECKED
// A suppression names a library by the mapping of its code: the Vulkan loader unloads the layer
// with the instance, before the leak check runs, so the layer is kept mapped to the end.
__attribute__((constructor)) static void KeepValidationLayerMapped() {
    const char* layers = getenv("VK_INSTANCE_LAYERS");
    if (layers && strstr(layers, "VK_LAYER_KHRONOS_validation"))
        dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
}
#endif
