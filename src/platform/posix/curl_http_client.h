// The native build's HTTP client: libcurl's multi interface, so a wait for network events can end
// at the caller's idle deadline or at an abort from another thread.
#pragma once

#include "platform/http_client.h"

namespace kestrel::platform {

HttpClientFactory& CurlHttpClients();

}  // namespace kestrel::platform
