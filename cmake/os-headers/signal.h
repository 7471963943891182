// Stands in for <signal.h> (and <csignal>) in the portable core's layers: only src/platform and
// src/ui talk to the operating system. MinGW's own thread headers include it, so kestrel.exe's
// build passes it through; the native build, the grabber's, stops on it.
#ifdef _WIN32
#include_next <signal.h>
#else
#error "an OS header in the portable core: reach the platform through src/platform's interfaces"
#endif
