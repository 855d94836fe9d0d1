// Running a piece of a test on a thread with a small stack: work that recursed once per
// level of nesting overflows it at a depth far below what a test could load quickly.
#pragma once

#include <cstddef>
#include <functional>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <pthread.h>
#endif

namespace limits_test {

// Runs `work` on a new thread with a stack of `bytes` and waits for it; false when the
// thread could not be started.
inline bool runOnSmallStack(std::size_t bytes, const std::function<void()>& work)
{
    void* arg = const_cast<std::function<void()>*>(&work);
#if defined(_WIN32)
    auto body = [](LPVOID w) -> DWORD {
        (*static_cast<const std::function<void()>*>(w))();
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, bytes, body, arg, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return false;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return true;
#else
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, bytes);
    auto body = [](void* w) -> void* {
        (*static_cast<const std::function<void()>*>(w))();
        return nullptr;
    };
    pthread_t thread;
    const bool started = pthread_create(&thread, &attr, body, arg) == 0;
    pthread_attr_destroy(&attr);
    if (started)
        pthread_join(thread, nullptr);
    return started;
#endif
}

}  // namespace limits_test
