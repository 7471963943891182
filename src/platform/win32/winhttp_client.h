// kestrel.exe's HTTP clients. https: addresses go through WinHTTP in asynchronous mode, so the
// calling thread waits for each step of a transfer, its deadline or an abort, whichever comes
// first, and reads only what WinHTTP has at hand; http: ones over a socket of kestrel.exe's own
// (socket_http.h), whose reader judges a broken response as the native build does.
#pragma once

#include "platform/http_client.h"

namespace kestrel::platform {

// The product's clients.
HttpClientFactory& WinHttpClients();
// Clients that send every address through WinHTTP, http: ones too, for the tests of that path.
HttpClientFactory& WinHttpLibraryClients();

}  // namespace kestrel::platform
