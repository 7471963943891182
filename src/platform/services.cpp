/*
 * Keeps the one table of service pointers that Fs(), Ui() and the others read, and swaps entries
 * in it for a scope.
 */
#include "platform/services.h"

namespace kestrel::platform {

Services& services() {
    static Services s = DefaultServices();
    return s;
}

// Saves the whole table before changing it, so nested scopes must end in reverse order.
ScopedServices::ScopedServices(const Services& with) : saved_(services()) {
    Services& s = services();
    if (with.fs) s.fs = with.fs;
    if (with.clock) s.clock = with.clock;
    if (with.locale) s.locale = with.locale;
    if (with.dispatcher) s.dispatcher = with.dispatcher;
    if (with.registry) s.registry = with.registry;
    if (with.process) s.process = with.process;
    if (with.http) s.http = with.http;
}

ScopedServices::~ScopedServices() { services() = saved_; }

}  // namespace kestrel::platform
