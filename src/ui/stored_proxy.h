#pragma once

class CGlobal;

// Before the first request of a session: the proxy's settings read alone, the password of a manual proxy
// with a user read from the secret store (waiting for its answer), and the store's requests and pictures
// set to go that way. The engine follows once it runs (ApplyProxy with storeProxy()).
void UseStoredProxy(CGlobal& global);
