// Linked into every program of a sanitizer build (-DKELVO_SANITIZE=...): the options each run
// starts from. They are compiled in because a program may be started with an environment of its
// own (the command-line tests start kelvo-cli with only HOME, XDG_CONFIG_HOME and PATH), and it
// must still stop at its first finding. It stops by SIGABRT, so no finding can pass for one of
// the program's own exit statuses. $ASAN_OPTIONS, $UBSAN_OPTIONS and $TSAN_OPTIONS still
// override any of these.

extern "C" {

__attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:"
         "strict_init_order=1";
}

__attribute__((used, visibility("default"))) const char* __ubsan_default_options() {
  return "halt_on_error=1:abort_on_error=1:print_stacktrace=1";
}

// A race report does not stop the run, so one run lists them all; the exit status (66) still
// fails the test.
__attribute__((used, visibility("default"))) const char* __tsan_default_options() {
  return "halt_on_error=0:second_deadlock_stack=1";
}

// FFmpeg's slice threads (libavutil's slicethread, used by the DV coder and by swscale) hand out
// jobs and report them done through C11 atomics inside libavutil. Debian's FFmpeg libraries are
// not built for ThreadSanitizer, so it sees only their pthread calls, not those atomics: each
// worker's writes look unordered with the caller's reads after the call returned, and with
// another worker's writes to the same scratch buffer at the next call. Those reports are about
// libav* internals, not about this program's threads, and are left out. A race between two of our
// own threads whose stacks do not pass through libav* is still reported.
//
// Qt's image code (painting a window, converting a picture) splits its work onto Qt's own pooled
// threads and hands it over through atomics inside Debian's Qt libraries, which are not built for
// ThreadSanitizer either: the pool's copies, frees and reallocations of Qt's own buffers look
// unordered. The memory calls Qt Core and Qt Gui make themselves are therefore not watched
// (called_from_lib); our own code's accesses still are, and our threads hand calls to the
// user-interface thread through a std::mutex (app/shell/ui_mailbox.h), so races between them are
// still reported.
//
// The player's sound goes out through Qt Multimedia, which talks to the sound server through
// libpulse's own thread ("threaded-ml") and its mutexes, again in libraries not built for
// ThreadSanitizer: the reports are inside libpulse, and are left out the same way.
__attribute__((used, visibility("default"))) const char* __tsan_default_suppressions() {
  return "race:libavcodec.so\n"
         "race:libavutil.so\n"
         "race:libswscale.so\n"
         "race:libpulsecommon\n"
         "race:libpulse.so\n"
         "called_from_lib:libQt6Core.so\n"
         "called_from_lib:libQt6Gui.so\n"
         "called_from_lib:libQt6Multimedia.so\n"
         "called_from_lib:libpulse.so\n"
         "called_from_lib:libpulsecommon\n";
}

// fontconfig, which Qt's font database starts, keeps its configuration and caches in memory it
// frees only in FcFini, which Qt never calls; LeakSanitizer sees that as lost at exit. Every
// stack of those reports ends in libfontconfig, none in this program's code.
__attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

}  // extern "C"
