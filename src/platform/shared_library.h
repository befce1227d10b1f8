#pragma once

#include <dlfcn.h>

// Points `function` at the symbol `name` of a library opened with dlopen; null and false when it has
// none, or when no library was opened (a null handle would otherwise search the whole program).
template <typename Function>
bool resolveSymbol(void* library, const char* name, Function& function) {
    function = library != nullptr ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
    return function != nullptr;
}
