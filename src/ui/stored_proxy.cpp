#include "ui/stored_proxy.h"

#include "service/proxy_route.h"
#include "state/CGlobal.h"
#include "state/proxy_settings.h"
#include "ui/secret_store.h"

#include <string>

void UseStoredProxy(CGlobal& global) {
    global.ReadProxySettings();
    const AppSettings& settings = global.settings;
    const bool wantsPassword = settings.proxyMode == ProxyMode::Manual && !settings.proxyUser.empty();
    setStoreProxy(proxyChoiceOf(settings, wantsPassword ? WaitForProxyPassword() : std::string()));
}
