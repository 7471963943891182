// The platform services the core uses. Defaults are the real ones of the build; tests replace
// single services with fakes through ScopedServices.
#pragma once

#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/file_system.h"
#include "platform/http_client.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace kestrel::platform {

struct Services {
    FileSystem* fs = nullptr;
    Clock* clock = nullptr;
    Locale* locale = nullptr;
    Dispatcher* dispatcher = nullptr;
    Registry* registry = nullptr;
    Process* process = nullptr;
    HttpClientFactory* http = nullptr;
};

Services& services();
// The build's own implementations (defined by win32/ or posix/).
Services DefaultServices();

inline FileSystem& Fs() { return *services().fs; }
inline Clock& Clk() { return *services().clock; }
inline Locale& Loc() { return *services().locale; }
inline Dispatcher& Ui() { return *services().dispatcher; }
inline Registry& Reg() { return *services().registry; }
inline Process& Proc() { return *services().process; }
inline HttpClientFactory& Http() { return *services().http; }

// Replaces the non-null members of `with` for its lifetime.
class ScopedServices {
  public:
    explicit ScopedServices(const Services& with);
    ~ScopedServices();
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

  private:
    Services saved_;
};

}  // namespace kestrel::platform
