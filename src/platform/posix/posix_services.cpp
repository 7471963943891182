/*
 * Fills the service table with pointers to function-local statics, which outlive each copy of the
 * table.
 */
#include "platform/posix/posix_services.h"

#include "platform/posix/curl_http_client.h"

namespace kestrel::platform {

PosixDispatcher& NativeDispatcher() {
    static PosixDispatcher dispatcher;
    return dispatcher;
}

Services DefaultServices() {
    static PosixFileSystem fs;
    static PosixClock clock;
    static PosixLocale locale;
    static PosixRegistry registry;
    static PosixProcess process;
    Services s;
    s.fs = &fs;
    s.clock = &clock;
    s.locale = &locale;
    // The same object that StopSignals posts to, so a queued stop reaches the pump behind Ui().
    s.dispatcher = &NativeDispatcher();
    s.registry = &registry;
    s.process = &process;
    s.http = &CurlHttpClients();
    return s;
}

}  // namespace kestrel::platform
