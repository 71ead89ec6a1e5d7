#pragma once

// A small copyable callback: an object pointer with a member function, or a free function.
// Two delegates are equal when they call the same function on the same object. The member
// pointer is kept as its bytes and turned back into its own type by a trampoline made for
// that class, so no member pointer is ever cast to an unrelated type.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

namespace fastdelegate
{
template <class Signature>
class FastDelegate;

template <class R, class... Args>
class FastDelegate<R(Args...)>
{
public:
    using Function = R (*)(Args...);

    FastDelegate() = default;
    template <class C>
    FastDelegate(C* object, R (C::*method)(Args...))
    {
        bind(object, method);
    }
    template <class C>
    FastDelegate(const C* object, R (C::*method)(Args...) const)
    {
        bind(object, method);
    }
    FastDelegate(Function function) { bind(function); }

    template <class C>
    void bind(C* object, R (C::*method)(Args...))
    {
        Store(static_cast<void*>(object), &CallMember<C, R (C::*)(Args...)>, method);
    }
    template <class C>
    void bind(const C* object, R (C::*method)(Args...) const)
    {
        Store(const_cast<void*>(static_cast<const void*>(object)),
              &CallMember<const C, R (C::*)(Args...) const>, method);
    }
    void bind(Function function)
    {
        if (function == nullptr)
        {
            clear();
            return;
        }
        Store(nullptr, &CallFunction, function);
    }

    // Calling an empty delegate does nothing and returns a value-initialised result.
    R operator()(Args... args) const
    {
        if (m_trampoline == nullptr)
        {
            return EmptyResult();
        }
        return m_trampoline(m_object, m_target, std::forward<Args>(args)...);
    }

    bool empty() const { return m_trampoline == nullptr; }
    explicit operator bool() const { return m_trampoline != nullptr; }
    void clear() { *this = FastDelegate(); }

    bool operator==(const FastDelegate& other) const
    {
        return m_object == other.m_object && m_trampoline == other.m_trampoline &&
               std::memcmp(m_target, other.m_target, kTargetSize) == 0;
    }
    bool operator!=(const FastDelegate& other) const { return !(*this == other); }

private:
    using Trampoline = R (*)(void* object, const unsigned char* target, Args... args);

    // Member pointers of the Itanium C++ ABI take two words.
    static constexpr size_t kTargetSize = 2 * sizeof(void*);

    template <class Target>
    void Store(void* object, Trampoline trampoline, Target target)
    {
        static_assert(sizeof(Target) <= kTargetSize);
        static_assert(std::is_trivially_copyable_v<Target>);
        std::memset(m_target, 0, kTargetSize);
        std::memcpy(m_target, &target, sizeof(Target));
        m_object = object;
        m_trampoline = trampoline;
    }

    template <class C, class Method>
    static R CallMember(void* object, const unsigned char* target, Args... args)
    {
        Method method;
        std::memcpy(&method, target, sizeof(Method));
        return (static_cast<C*>(object)->*method)(std::forward<Args>(args)...);
    }

    static R CallFunction(void*, const unsigned char* target, Args... args)
    {
        Function function;
        std::memcpy(&function, target, sizeof(Function));
        return function(std::forward<Args>(args)...);
    }

    static R EmptyResult()
    {
        if constexpr (std::is_void_v<R>)
        {
            return;
        }
        else if constexpr (std::is_default_constructible_v<R>)
        {
            return R();
        }
        else
        {
            std::abort();
        }
    }

    void* m_object = nullptr;
    Trampoline m_trampoline = nullptr;
    alignas(void*) unsigned char m_target[kTargetSize] = {};
};

// The numbered forms: argument types first, result last (void by default).
template <class R = void>
using FastDelegate0 = FastDelegate<R()>;
template <class A1, class R = void>
using FastDelegate1 = FastDelegate<R(A1)>;
template <class A1, class A2, class R = void>
using FastDelegate2 = FastDelegate<R(A1, A2)>;
template <class A1, class A2, class A3, class R = void>
using FastDelegate3 = FastDelegate<R(A1, A2, A3)>;
template <class A1, class A2, class A3, class A4, class R = void>
using FastDelegate4 = FastDelegate<R(A1, A2, A3, A4)>;
template <class A1, class A2, class A3, class A4, class A5, class R = void>
using FastDelegate5 = FastDelegate<R(A1, A2, A3, A4, A5)>;

// The object may be of a class derived from the method's class.
template <class X, class C, class R, class... Args>
FastDelegate<R(Args...)> MakeDelegate(X* object, R (C::*method)(Args...))
{
    return FastDelegate<R(Args...)>(static_cast<C*>(object), method);
}

template <class X, class C, class R, class... Args>
FastDelegate<R(Args...)> MakeDelegate(const X* object, R (C::*method)(Args...) const)
{
    return FastDelegate<R(Args...)>(static_cast<const C*>(object), method);
}

template <class R, class... Args>
FastDelegate<R(Args...)> MakeDelegate(R (*function)(Args...))
{
    return FastDelegate<R(Args...)>(function);
}
}  // namespace fastdelegate
