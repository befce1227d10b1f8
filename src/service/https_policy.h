#pragma once

#include "service/curl_library.h"
#include "service/proxy_route.h"

// The rules every transfer of the client keeps, whatever it asks for: the address and every redirect
// must be https, with at most 50 redirects; the server's certificate and host name are verified against
// the trusted CAs, those of the system or, when caFile() names a file, that file's alone; the client
// names itself by its User-Agent; it goes the way the user's proxy choice says (storeProxyRoute). Set
// on a handle before the caller's own options.
void applyHttpsPolicy(CurlOptions& options);
// The same through `route` in place of the user's choice.
void applyHttpsPolicy(CurlOptions& options, const ProxyRoute& route);
