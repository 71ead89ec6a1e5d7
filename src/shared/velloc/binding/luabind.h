#pragma once

// Binding native functions to Lua: one binding class per signature (ObjInternal0 to
// ObjInternal9, the digit being the argument count) and the factories LuaBinding::Bind for
// free functions and for an object with a member function.
//
// A call from Lua runs, in this order: the argument count check; argument i read from stack
// index i by its type's reader (the first that fails raises the argument error and nothing
// else runs); the delegate; the result pushed by its type's rule; the stack check (one value
// more than before the call with a result, none without; otherwise "Invalid Stack"). It
// returns 1 with a result and 0 without. Every argument local starts cleared.
//
//   StoreLuaBindingObj(state, LuaBinding::Bind(state, "Game_GetTime", &GameGetTime));
//   StoreLuaBindingObj(state, LuaBinding::Bind(state, "Setup_SetName", this, &Setup::SetName));

#include <cstddef>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include <lua.hpp>

#include "engine/base/fastdelegate.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"
#include "shared/velloc/binding/luaargs.h"

namespace LuaBinding
{
// How an argument of declared type T is held during the call.
template <class T>
using ArgStorage = std::remove_cv_t<std::remove_reference_t<T>>;

// Result types the bound function pushes itself.
template <class R>
constexpr bool kResultPushedByFunction =
    std::is_same_v<R, StackVar> || std::is_same_v<R, StackVarTable>;

constexpr size_t kMaxBoundArguments = 9;

template <class R, class... Args>
class ObjInternal : public ObjInternalBase
{
public:
    static_assert(sizeof...(Args) <= kMaxBoundArguments, "at most nine arguments are bound");
    using Delegate = fastdelegate::FastDelegate<R(Args...)>;

    ObjInternal(Velloc* state, const char* name, Delegate delegate)
        : ObjInternalBase(state, name), m_delegate(delegate)
    {
    }

    int Call(lua_State* state) override
    {
        CheckArgs(state, static_cast<int>(sizeof...(Args)));
        std::tuple<ArgStorage<Args>...> arguments{};
        ReadArguments(state, arguments, std::index_sequence_for<Args...>{});
        const int top = lua_gettop(state);
        if constexpr (std::is_void_v<R>)
        {
            std::apply([this](auto&... values) { m_delegate(values...); }, arguments);
            if (lua_gettop(state) != top)
            {
                ThrowLuaBindingException("Invalid Stack");
            }
            return 0;
        }
        else
        {
            const ArgStorage<R> result = std::apply(
                [this](auto&... values) -> R { return m_delegate(values...); }, arguments);
            if constexpr (!kResultPushedByFunction<ArgStorage<R>>)
            {
                PushResult<ArgStorage<R>>(state, result);
            }
            if (lua_gettop(state) != top + 1)
            {
                ThrowLuaBindingException("Invalid Stack");
            }
            return 1;
        }
    }

private:
    template <size_t... I>
    void ReadArguments([[maybe_unused]] lua_State* state,
                       [[maybe_unused]] std::tuple<ArgStorage<Args>...>& arguments,
                       std::index_sequence<I...>)
    {
        (PopArg(*this, state, std::get<I>(arguments), static_cast<int>(I) + 1), ...);
    }

    Delegate m_delegate;
};

// The binding classes by argument count: argument types, delegate type, result type.
template <class D, class R>
class ObjInternal0 : public ObjInternal<R>
{
public:
    using ObjInternal<R>::ObjInternal;
};
template <class A1, class D, class R>
class ObjInternal1 : public ObjInternal<R, A1>
{
public:
    using ObjInternal<R, A1>::ObjInternal;
};
template <class A1, class A2, class D, class R>
class ObjInternal2 : public ObjInternal<R, A1, A2>
{
public:
    using ObjInternal<R, A1, A2>::ObjInternal;
};
template <class A1, class A2, class A3, class D, class R>
class ObjInternal3 : public ObjInternal<R, A1, A2, A3>
{
public:
    using ObjInternal<R, A1, A2, A3>::ObjInternal;
};
template <class A1, class A2, class A3, class A4, class D, class R>
class ObjInternal4 : public ObjInternal<R, A1, A2, A3, A4>
{
public:
    using ObjInternal<R, A1, A2, A3, A4>::ObjInternal;
};
template <class A1, class A2, class A3, class A4, class A5, class D, class R>
class ObjInternal5 : public ObjInternal<R, A1, A2, A3, A4, A5>
{
public:
    using ObjInternal<R, A1, A2, A3, A4, A5>::ObjInternal;
};
template <class A1, class A2, class A3, class A4, class A5, class A6, class D, class R>
class ObjInternal6 : public ObjInternal<R, A1, A2, A3, A4, A5, A6>
{
public:
    using ObjInternal<R, A1, A2, A3, A4, A5, A6>::ObjInternal;
};
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class D, class R>
class ObjInternal7 : public ObjInternal<R, A1, A2, A3, A4, A5, A6, A7>
{
public:
    using ObjInternal<R, A1, A2, A3, A4, A5, A6, A7>::ObjInternal;
};
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8, class D,
          class R>
class ObjInternal8 : public ObjInternal<R, A1, A2, A3, A4, A5, A6, A7, A8>
{
public:
    using ObjInternal<R, A1, A2, A3, A4, A5, A6, A7, A8>::ObjInternal;
};
template <class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8, class A9,
          class D, class R>
class ObjInternal9 : public ObjInternal<R, A1, A2, A3, A4, A5, A6, A7, A8, A9>
{
public:
    using ObjInternal<R, A1, A2, A3, A4, A5, A6, A7, A8, A9>::ObjInternal;
};

// The binding class of a signature.
template <class R, class... Args>
struct BinderFor;
template <class R>
struct BinderFor<R>
{
    using type = ObjInternal0<fastdelegate::FastDelegate<R()>, R>;
};
template <class R, class A1>
struct BinderFor<R, A1>
{
    using type = ObjInternal1<A1, fastdelegate::FastDelegate<R(A1)>, R>;
};
template <class R, class A1, class A2>
struct BinderFor<R, A1, A2>
{
    using type = ObjInternal2<A1, A2, fastdelegate::FastDelegate<R(A1, A2)>, R>;
};
template <class R, class A1, class A2, class A3>
struct BinderFor<R, A1, A2, A3>
{
    using type = ObjInternal3<A1, A2, A3, fastdelegate::FastDelegate<R(A1, A2, A3)>, R>;
};
template <class R, class A1, class A2, class A3, class A4>
struct BinderFor<R, A1, A2, A3, A4>
{
    using type = ObjInternal4<A1, A2, A3, A4, fastdelegate::FastDelegate<R(A1, A2, A3, A4)>, R>;
};
template <class R, class A1, class A2, class A3, class A4, class A5>
struct BinderFor<R, A1, A2, A3, A4, A5>
{
    using type =
        ObjInternal5<A1, A2, A3, A4, A5, fastdelegate::FastDelegate<R(A1, A2, A3, A4, A5)>, R>;
};
template <class R, class A1, class A2, class A3, class A4, class A5, class A6>
struct BinderFor<R, A1, A2, A3, A4, A5, A6>
{
    using type = ObjInternal6<A1, A2, A3, A4, A5, A6,
                              fastdelegate::FastDelegate<R(A1, A2, A3, A4, A5, A6)>, R>;
};
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7>
struct BinderFor<R, A1, A2, A3, A4, A5, A6, A7>
{
    using type = ObjInternal7<A1, A2, A3, A4, A5, A6, A7,
                              fastdelegate::FastDelegate<R(A1, A2, A3, A4, A5, A6, A7)>, R>;
};
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8>
struct BinderFor<R, A1, A2, A3, A4, A5, A6, A7, A8>
{
    using type = ObjInternal8<A1, A2, A3, A4, A5, A6, A7, A8,
                              fastdelegate::FastDelegate<R(A1, A2, A3, A4, A5, A6, A7, A8)>, R>;
};
template <class R, class A1, class A2, class A3, class A4, class A5, class A6, class A7, class A8,
          class A9>
struct BinderFor<R, A1, A2, A3, A4, A5, A6, A7, A8, A9>
{
    using type = ObjInternal9<A1, A2, A3, A4, A5, A6, A7, A8, A9,
                              fastdelegate::FastDelegate<R(A1, A2, A3, A4, A5, A6, A7, A8, A9)>, R>;
};

// Makes the binding of `name` in `state`: a handle on it (null when it cannot be allocated),
// whose global function exists while the handle or a copy of it does. A null function gives
// a binding whose calls do nothing and return a cleared result.
template <class R, class... Args>
Obj Bind(Velloc& state, const char* name, R (*function)(Args...))
{
    using Binder = typename BinderFor<R, Args...>::type;
    fastdelegate::FastDelegate<R(Args...)> delegate;
    delegate.bind(function);
    return Obj(new (std::nothrow) Binder(&state, name, delegate));
}

template <class X, class C, class R, class... Args>
Obj Bind(Velloc& state, const char* name, X* object, R (C::*method)(Args...))
{
    using Binder = typename BinderFor<R, Args...>::type;
    fastdelegate::FastDelegate<R(Args...)> delegate;
    delegate.bind(static_cast<C*>(object), method);
    return Obj(new (std::nothrow) Binder(&state, name, delegate));
}

template <class X, class C, class R, class... Args>
Obj Bind(Velloc& state, const char* name, const X* object, R (C::*method)(Args...) const)
{
    using Binder = typename BinderFor<R, Args...>::type;
    fastdelegate::FastDelegate<R(Args...)> delegate;
    delegate.bind(static_cast<const C*>(object), method);
    return Obj(new (std::nothrow) Binder(&state, name, delegate));
}
}  // namespace LuaBinding
