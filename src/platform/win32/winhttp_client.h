// kestrel.exe's HTTP client: WinHTTP in asynchronous mode, so the calling thread waits for each
// step of a transfer, its deadline or an abort, whichever comes first, and reads only what
// WinHTTP has at hand.
#pragma once

#include "platform/http_client.h"

namespace kestrel::platform {

HttpClientFactory& WinHttpClients();

}  // namespace kestrel::platform
