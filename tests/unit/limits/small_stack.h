// Running a piece of a test on a thread with a small stack: work that recursed once per
// level of nesting overflows it at a depth far below what a test could load quickly.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace limits_test {

// Runs `work` on a new thread with a stack of `bytes` and waits for it; false when the
// thread could not be started.
inline bool runOnSmallStack(std::size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, bytes);
    auto body = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    pthread_t thread;
    const bool started = pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attr);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}

}  // namespace limits_test
