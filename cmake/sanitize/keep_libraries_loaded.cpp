// Linked into the programs of the sanitizer build only (TORVEX_SANITIZE). The libraries a
// program opens at run time stay loaded until it ends: LeakSanitizer reports at exit, and by
// then the graphics driver would have been closed, its leaks shown as "<unknown module>",
// which no suppression can name (tests/lsan.supp names libraries). The program's own dlclose
// stands in for the C library's for every caller; a library is unloaded at exit anyway.

extern "C" int dlclose(void*) { return 0; }
