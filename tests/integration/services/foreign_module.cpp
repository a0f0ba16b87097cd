// A loadable library that is not the program's HTTP module: it lacks the
// module's entry point.

extern "C" __attribute__((visibility("default"))) int harbovane_foreign_module() { return 0; }
