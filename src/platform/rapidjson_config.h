#pragma once

// Every RapidJSON include goes through this header, so that the whole program agrees on how the
// library reports a broken assumption: it raises json::Error with the assertion text ("IsObject()",
// ...) instead of stopping the process.

#include <stdexcept>

namespace json {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void raiseAssertion(const char* text) {
    throw Error(text);
}

}  // namespace json

#ifdef RAPIDJSON_ASSERT
#error "include platform/rapidjson_config.h before any RapidJSON header"
#endif

#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif
#define RAPIDJSON_ASSERT(x)             \
    do {                                \
        if (!(x))                       \
            ::json::raiseAssertion(#x); \
    } while (0)

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
