#pragma once

// Every RapidJSON include goes through this header, so that the whole program agrees on how the
// library reports a broken assumption: it raises the mapping layer's error with the assertion text
// ("IsObject()", ...) instead of stopping the process.

namespace json {
[[noreturn]] void raiseAssertion(const char* text);
}

#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif
#define RAPIDJSON_ASSERT(x)               \
    do {                                  \
        if (!(x)) ::json::raiseAssertion(#x); \
    } while (0)

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
