#pragma once

#include <dlfcn.h>

// Points `function` at the symbol `name` of a library opened with dlopen; false when it has none.
template <typename Function>
bool resolveSymbol(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}
