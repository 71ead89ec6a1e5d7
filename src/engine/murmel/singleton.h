#pragma once

// The audio library's parts that exist while it runs (volume manager, listener...), reached
// as Singleton<T>: valid() tells whether the part exists, instance() gives it. The library
// makes them at start-up and removes them at shut-down.

#include <atomic>
#include <memory>

namespace murmel
{
template <typename T>
class Singleton
{
public:
    static bool valid() { return s_instance.load() != nullptr; }
    // Only while valid().
    static T& instance() { return *s_instance.load(); }

    // The library's start-up and shut-down.
    static void create()
    {
        if (!s_owned)
        {
            s_owned = std::make_unique<T>();
            s_instance.store(s_owned.get());
        }
    }
    static void destroy()
    {
        s_instance.store(nullptr);
        s_owned.reset();
    }

private:
    static inline std::atomic<T*> s_instance{nullptr};
    static inline std::unique_ptr<T> s_owned;
};
}  // namespace murmel
