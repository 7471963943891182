// Under ThreadSanitizer: the HTTP library is a prebuilt, uninstrumented library, so
// ThreadSanitizer sees only half of its locking and reports races between its own worker threads
// when the in-process listing site serves several clients at once. Those are its, not ours.
extern "C" const char* __tsan_default_suppressions() { return "race:libcpp-httplib.so\n"; }
