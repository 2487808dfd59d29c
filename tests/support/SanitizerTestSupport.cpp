// Leak-check suppressions (read by LeakSanitizer at exit), linked into every test program, every
// fuzzer and the game program. Only system libraries are named: the Khronos validation layer keeps
// per-instance tables it never frees, and libdbus keeps the read buffer of the session connection
// SDL's video subsystem opens. Our own leaks are never suppressed.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libVkLayer_khronos_validation.so\n"
           "leak:libdbus-1.so\n";
}
