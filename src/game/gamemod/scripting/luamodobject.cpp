/*
 * Does arithmetic on resource amounts for scripts, one resource kind at a time. The functions take
 * their amounts by value and return a new one, so the operands a script passes in stay as they
 * were. No state is kept and the simulation is not touched, which is why no guard is called.
 */
#include "game/gamemod/scripting/luamodobject.h"

#include "game/gamemod/scripting/gameparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
ResourceAmount Zero()
{
    return ResourceAmount{};
}

float Get(ResourceAmount amount, int index)
{
    // The negative test comes first so that the cast to size_t compares a real index.
    if (index < 0 || static_cast<size_t>(index) >= ResourceAmount::kKinds)
    {
        ThrowLuaBindingException("ResourceAmount_Get: invalid resource index %d", index);
    }
    return amount[static_cast<size_t>(index)];
}

ResourceAmount Add(ResourceAmount a, ResourceAmount b)
{
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        a[kind] += b[kind];
    }
    return a;
}

ResourceAmount Subtract(ResourceAmount a, ResourceAmount b)
{
    // Components may drop below 0 here; ClampToZero is the separate step that removes them.
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        a[kind] -= b[kind];
    }
    return a;
}

ResourceAmount Mult(ResourceAmount amount, float factor)
{
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        amount[kind] *= factor;
    }
    return amount;
}

float Sum(ResourceAmount amount)
{
    return amount.Sum();
}

// Compares kind by kind, not by sum: a stock of 100 and 0 does not cover a cost of 50 and 10.
// Equal amounts are enough.
bool Has(ResourceAmount stock, ResourceAmount cost)
{
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        if (cost[kind] > stock[kind])
        {
            return false;
        }
    }
    return true;
}

ResourceAmount ClampToZero(ResourceAmount amount)
{
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        // Only negative components change: -5 becomes 0, while 20 stays 20.
        if (amount[kind] < 0.0f)
        {
            amount[kind] = 0.0f;
        }
    }
    return amount;
}
}  // namespace

bool LuaModObject::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ResourceAmount_Zero", &Zero));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ResourceAmount_Get", &Get));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ResourceAmount_Subtract", &Subtract));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ResourceAmount_Add", &Add));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ResourceAmount_Mult", &Mult));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ResourceAmount_Sum", &Sum));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ResourceAmount_Has", &Has));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "ResourceAmount_ClampToZero", &ClampToZero));
    return true;
}
