// Leak-check suppressions of this test program (read by LeakSanitizer at exit). Only two system
// libraries are named: the Khronos validation layer keeps per-instance tables it never frees,
// and libdbus keeps the read buffer of the session connection SDL's video subsystem opens.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libVkLayer_khronos_validation.so\n"
           "leak:libdbus-1.so\n";
}
