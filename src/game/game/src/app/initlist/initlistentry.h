#pragma once

// One named step of an initialisation list: a Load that may take several calls and an
// Unload that undoes it. The list (InitList::Manager) owns its entries.
//
// EntryTemplate builds an entry from a load part and an unload part held by value:
//   load part                                   result
//   callable returning bool                     true: Done, false: Failed
//   callable returning LoadResult               the callable's own result
//   EntryLoadVoid over a callable returning     called, always Done
//     nothing
//   NoLoad                                      always Done, nothing called
//   unload part: a callable (its result, if any, is ignored) or NoUnload.
// An empty load part (null function pointer, empty delegate or function) fails the load; an
// empty unload part is not called.

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/base/fastdelegate.h"

namespace InitList
{
enum LoadResult : int
{
    Pending = 0,  // more work: call Load again
    Done = 1,
    Failed = 2,
};

class Entry
{
public:
    Entry() = default;
    virtual ~Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // Called repeatedly while it returns Pending. A Load that fails leaves nothing behind: a
    // failed entry is not unloaded.
    virtual LoadResult Load() = 0;
    // Also called for an entry whose Load was still Pending when its list was unloaded.
    virtual void Unload() = 0;
    // The entry's own loaded fraction 0..1 (lists weigh it by the entry's weight).
    virtual float LoadProgress() { return 0.0f; }
    // Called before loading starts; entries that queue work cancel what an earlier, unfinished
    // load left queued.
    virtual void PreLoad() {}
};

// A load part that loads nothing.
struct NoLoad
{
};

// An unload part that unloads nothing.
struct NoUnload
{
};

// A load part over a callable returning nothing: the load cannot fail.
template <class Function>
struct EntryLoadVoid
{
    Function function;
};

template <class Function>
EntryLoadVoid<Function> LoadVoid(Function function)
{
    return EntryLoadVoid<Function>{std::move(function)};
}

namespace detail
{
template <class T>
struct IsLoadVoid : std::false_type
{
};
template <class F>
struct IsLoadVoid<EntryLoadVoid<F>> : std::true_type
{
};

// False only for a callable that can be empty and is.
template <class F>
bool IsCallable(const F& function)
{
    if constexpr (std::is_constructible_v<bool, const F&>)
    {
        return static_cast<bool>(function);
    }
    else
    {
        return true;
    }
}

template <class LoadPart>
LoadResult RunLoad(LoadPart& load)
{
    if constexpr (std::is_same_v<LoadPart, NoLoad>)
    {
        return Done;
    }
    else if constexpr (IsLoadVoid<LoadPart>::value)
    {
        if (!IsCallable(load.function))
        {
            return Failed;
        }
        load.function();
        return Done;
    }
    else
    {
        if (!IsCallable(load))
        {
            return Failed;
        }
        using Result = std::invoke_result_t<LoadPart&>;
        if constexpr (std::is_same_v<Result, LoadResult>)
        {
            return load();
        }
        else
        {
            static_assert(std::is_same_v<Result, bool>, "a load part returns bool or LoadResult");
            return load() ? Done : Failed;
        }
    }
}

template <class UnloadPart>
void RunUnload(UnloadPart& unload)
{
    if constexpr (!std::is_same_v<UnloadPart, NoUnload>)
    {
        if (IsCallable(unload))
        {
            static_cast<void>(unload());
        }
    }
}
}  // namespace detail

template <class LoadPart, class UnloadPart>
class EntryTemplate : public Entry
{
public:
    EntryTemplate(LoadPart load, UnloadPart unload)
        : m_load(std::move(load)), m_unload(std::move(unload))
    {
    }

    LoadResult Load() override { return detail::RunLoad(m_load); }
    void Unload() override { detail::RunUnload(m_unload); }

private:
    LoadPart m_load;
    UnloadPart m_unload;
};

// The instantiations the program uses.
using BoolDelegate = fastdelegate::FastDelegate<bool()>;
using VoidDelegate = fastdelegate::FastDelegate<void()>;

// Two delegates of an object ("Statgraph").
using EntryDelegates = EntryTemplate<BoolDelegate, VoidDelegate>;
// Nothing at load, a delegate at unload ("Profile Reset").
using EntryNoLoadDelegate = EntryTemplate<NoLoad, VoidDelegate>;
// Two free functions ("Graphics", the game mod's manager start-up).
using EntryFunctions = EntryTemplate<bool (*)(), void (*)()>;
// A free function that cannot fail and its undo ("App Lua", "World Manager").
using EntryVoidFunctions = EntryTemplate<EntryLoadVoid<void (*)()>, void (*)()>;
// Bound members of an object (the game load steps).
using EntryBound = EntryTemplate<std::function<bool()>, std::function<void()>>;
using EntryBoundBoolUnload = EntryTemplate<std::function<bool()>, std::function<bool()>>;
// A free function stepping its own load (the front end's load list).
using EntryLoadResultFunction = EntryTemplate<LoadResult (*)(), NoUnload>;
}  // namespace InitList
