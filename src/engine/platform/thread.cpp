/*
 * Sets and reads the calling thread's name through pthreads.
 */
#include "engine/platform/thread.h"

#include <pthread.h>

namespace Plat
{
namespace
{
constexpr size_t kMaxThreadNameLength = 15;  // the system's limit without the terminator
}  // namespace

void SetThreadName(const char* name)
{
    // Cut here because pthread_setname_np refuses a longer name outright instead of shortening it.
    // Null becomes an empty name.
    const std::string truncated =
        std::string(name != nullptr ? name : "").substr(0, kMaxThreadNameLength);
    pthread_setname_np(pthread_self(), truncated.c_str());
}

std::string GetThreadName()
{
    // Room for the terminator, which pthread_getname_np needs.
    char name[kMaxThreadNameLength + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0)
    {
        return std::string();
    }
    return name;
}
}  // namespace Plat
