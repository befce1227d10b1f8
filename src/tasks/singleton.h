#pragma once

#include "tasks/non_copyable.h"

namespace Util {

// Process-wide object created on first use.
//
// `Instance` takes no lock: every first call is made on the UI thread, before any other thread could ask.
// The object is held by a plain pointer rather than a static object so that the ones nobody tears down
// (application state, package reader) are never destroyed by the exit sequence under a running thread.
//
// A derived class makes its constructor private and befriends `Singleton<T>`.
template <typename T>
class Singleton : public NonCopyable {
public:
    virtual ~Singleton() = default;

    static T* Instance() {
        if (instance_ == nullptr) {
            instance_ = new T();
        }
        return instance_;
    }

    // Tears the instance down; a later `Instance` creates a new one.
    // The pointer is cleared only after the destructor has returned: work that finishes during the
    // teardown (a pool draining its queue) then still reaches the stopping object instead of creating
    // a second one.
    static void Destroy() {
        Singleton* dying = instance_;
        delete dying;
        instance_ = nullptr;
    }

protected:
    Singleton() = default;

private:
    static inline T* instance_ = nullptr;
};

}  // namespace Util
