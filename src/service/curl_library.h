#pragma once

#include <curl/curl.h>

#include <memory>

// libcurl, opened at run time rather than linked: its chain of TLS, Kerberos, LDAP and SSH libraries
// takes longer to load than the rest of the program's libraries together, and every start would wait for
// it before `main`. Start-up opens it on a thread of its own while it does other work (see main).
struct CurlLibrary {
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
    void (*slistFreeAll)(curl_slist*) = nullptr;
};

// The library, opened and initialised on the first call; a call on another thread meanwhile waits for
// that one. nullptr when libcurl cannot be opened: every transfer then fails as one that found no server.
const CurlLibrary* curlLibrary();

struct EasyCleanup {
    const CurlLibrary* curl;
    void operator()(CURL* handle) const { curl->easyCleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

// Sets the options of one handle and remembers whether libcurl refused any of them.
class CurlOptions {
public:
    CurlOptions(const CurlLibrary& library, CURL* curl) : library_(library), curl_(curl) {}

    template <class Value>
    void set(CURLoption option, Value value) {
        ok_ = ok_ && library_.easySetopt(curl_, option, value) == CURLE_OK;
    }
    // Fails the handle's setup although libcurl took every option: it must not be used as it is.
    void refuse() { ok_ = false; }
    bool ok() const { return ok_; }

private:
    const CurlLibrary& library_;
    CURL* curl_;
    bool ok_ = true;
};
