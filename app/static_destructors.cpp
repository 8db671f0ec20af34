// static_destructors.cpp -- the registry of static destructors, which the setup program never runs
//
// The compiler registers each static destructor through atexit. The process
// ends by ExitProcess (process_entry_win32.cpp), which would run none of
// them, and msvcrt.dll's registry would have to be reached by a fix-up of
// our code at load time that nothing applies there. Defined in a module the
// link optimises, the empty registration inlines away, and with it every
// destructor that nothing else calls. A file of its own: the tests that link
// the setup's runtime pieces keep the C runtime's atexit.
extern "C" int __cdecl atexit(void (__cdecl*)()) { return 0; }
