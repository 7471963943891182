#include "platform/win32/win32_services.h"

#include "platform/win32/winhttp_client.h"

namespace kestrel::platform {

// First called from the UI thread (the entry point), so the dispatcher belongs to it.
Services DefaultServices() {
    static Win32FileSystem fs;
    static Win32Clock clock;
    static Win32Locale locale;
    static Win32Dispatcher dispatcher;
    static Win32Registry registry;
    static Win32Process process;
    Services s;
    s.fs = &fs;
    s.clock = &clock;
    s.locale = &locale;
    s.dispatcher = &dispatcher;
    s.registry = &registry;
    s.process = &process;
    s.http = &WinHttpClients();
    return s;
}

}  // namespace kestrel::platform
