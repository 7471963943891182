// kestrel.exe's transfers of http: addresses, over a socket of its own and read with
// HttpResponseReader. WinHTTP (under Wine) passes over what is no hex digit in a chunk size, so a
// page cut at a broken chunk would arrive as whole; read here, such a page fails as the native
// build fails it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/http_client.h"

namespace kestrel::platform {

struct SocketGetResult {
    HttpResult result;
    // An https: address the answer redirects to, left for WinHTTP to fetch; empty otherwise.
    std::string redirect;
};

// One GET of an http: address (with the request's fields), directly or through the proxy
// `proxyHost`:`proxyPort` (none when the host is empty), following redirects to other http:
// addresses. `abort`, a manual-reset event, ends it at once whenever it is set; so does the
// transfer's deadline.
SocketGetResult SocketGet(const HttpRequest& request, const std::string& proxyHost,
                          const std::string& proxyPort, HANDLE abort, HttpTransfer& transfer);

// "http://..." in any case of the scheme.
bool IsHttpAddress(const std::string& url);

}  // namespace kestrel::platform
