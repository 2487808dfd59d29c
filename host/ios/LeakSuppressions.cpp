// Leak-check suppressions of the game program (read by LeakSanitizer at exit). One system library
// is named: libdbus keeps the read buffer of the session connection SDL's video subsystem opens.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
