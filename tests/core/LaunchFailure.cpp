// The engine's own objects are linked with pthread_create wrapped (see CMakeLists.txt), so a test
// can make the next thread launch fail the way an exhausted system would.
#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "LaunchFailure.h"

extern "C" int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

static std::atomic<int> s_failures{0};

void FailNextThreadLaunches(int count) { s_failures = count; }

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    int left = s_failures.load();
    while (left > 0) {
        if (s_failures.compare_exchange_weak(left, left - 1)) return EAGAIN;
    }
    return __real_pthread_create(thread, attr, start, arg);
}
