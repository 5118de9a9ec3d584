// What the sanitizers leave out of every test program's reports: the inside of
// Mesa's software driver and LLVM, which the OpenGL tests run and which are not
// instrumented.

// The driver keeps allocations of its own to the end of the process, and so does the
// D-Bus library SDL opens for the program-start tests.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libdbus-1.so\n";
}

// Its rasteriser threads synchronise in ways ThreadSanitizer cannot see: what happens
// inside them is left out of the reports.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\nmutex:swrast_dri.so\ndeadlock:"
           "swrast_dri.so\n"
           "called_from_lib:libLLVM\nrace:libLLVM\nmutex:libLLVM\ndeadlock:libLLVM\n"
           // The code the rasteriser compiles registers its unwind tables under libgcc's lock.
           "deadlock:__register_frame_info_bases\ndeadlock:__deregister_frame_info_bases\n";
}
