#include "service/proxy_choice.h"

#include <algorithm>
#include <cctype>

std::string_view withoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

bool isProxyHost(std::string_view host) {
    const std::string_view bare = withoutBrackets(host);
    if (bare.size() != host.size() && bare.find(':') == std::string_view::npos) {
        return false;  // brackets hold an IPv6 address only
    }
    if (bare.empty() || bare.size() > 253) {
        return false;
    }
    if (bare.find(':') != std::string_view::npos) {
        return std::all_of(bare.begin(), bare.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
        });
    }
    return bare.front() != '-' && bare.front() != '.' && std::all_of(bare.begin(), bare.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
           });
}

bool isUsable(const ProxyChoice& choice) {
    return choice.mode != ProxyMode::Manual || (isProxyHost(choice.host) && isProxyPort(choice.port));
}
