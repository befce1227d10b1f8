#pragma once

#include "service/curl_library.h"

// The rules every transfer of the client keeps, whatever it asks for: the address and every redirect
// must be https, with at most 50 redirects; the server's certificate and host name are verified against
// the trusted CAs, those of the system or, when caFile() names a file, that file's alone; the client
// names itself by its User-Agent. Set on a handle before the caller's own options.
void applyHttpsPolicy(CurlOptions& options);
