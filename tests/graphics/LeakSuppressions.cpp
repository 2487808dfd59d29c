// Leak-check suppressions of the Vulkan read-back tests (read by LeakSanitizer at exit). Only a
// system library is named: libcrypto, loaded with a Vulkan driver the loader probes, keeps two
// small blocks of its own initialisation.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so\n"; }
