/*
 * Holds a bit writer, a rotation transpose and the console's fog toggle. The toggle works through
 * a heap cell that LuaSimVisRegister makes and LuaSimVisUnregister frees, so a caller must allow
 * for two kinds of null: no cell at all, and a cell that names no owner yet.
 */
#include "shared/renderanim/subsystemhelpers.h"

#include <memory>

#include "engine/debug/trace.h"
#include "shared/renderanim/atmosphere.h"

namespace
{
// Owns just the pointer slot; resetting it does not destroy the AtmosphereOwner the slot points
// to.
std::unique_ptr<AtmosphereOwner*> g_currentAtmosphere;
}  // namespace

void BitVectorSetBit(uint32_t index, ast::BitVector& vector, bool value)
{
    const uint32_t word = index / 32;
    if (word >= vector.Capacity() / 32)
    {
        dbTracef("RENDER ANIM -- BitVectorSetBit: bit %u beyond the %u bits of the vector", index,
                 vector.Capacity());
        return;
    }
    // Bit 37 lies in word 1 under mask 0x20.
    const uint32_t mask = 1u << (index % 32);
    uint32_t& bits = vector.Words()[word];
    bits = (bits & ~mask) | (value ? mask : 0u);
}

Math::Matrix43f& Matrix43TransposeRotation(Math::Matrix43f& out, const Math::Matrix43f& in)
{
    // The copy lets out and in be the same matrix; otherwise the loop would read elements it had
    // already overwritten.
    const Math::Matrix43f source = in;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            out.m[row][column] = source.m[column][row];
        }
    }
    out.SetRow(3, source.Row(3));
    return out;
}

AtmosphereOwner** GetCurrentAtmosphereCell()
{
    return g_currentAtmosphere.get();
}

void CreateCurrentAtmosphereCell()
{
    // A repeated call keeps the existing cell and the owner stored in it.
    if (g_currentAtmosphere == nullptr)
    {
        g_currentAtmosphere = std::make_unique<AtmosphereOwner*>(nullptr);
    }
}

void DeleteCurrentAtmosphereCell()
{
    g_currentAtmosphere.reset();
}

int AtmosphereToggleFogPremultipliedAlpha(lua_State* /*state*/)
{
    AtmosphereOwner** cell = GetCurrentAtmosphereCell();
    if (cell == nullptr || *cell == nullptr || (*cell)->atmosphere == nullptr)
    {
        return 0;
    }
    Atmosphere& atmosphere = *(*cell)->atmosphere;
    atmosphere.fogPremultipliedAlpha = !atmosphere.fogPremultipliedAlpha;
    BuildLightScatterTextures(atmosphere);
    return 0;
}

const LuaBinding::StaticBound kLuaSimVisFunctions[1] = {
    {"atmosphere_toggle_fog_premultiplied_alpha", &AtmosphereToggleFogPremultipliedAlpha},
};

void LuaSimVisRegister(Velloc& state)
{
    LuaBinding::StaticBind(state, kLuaSimVisFunctions, 1);
    CreateCurrentAtmosphereCell();
}

void LuaSimVisUnregister(Velloc& state)
{
    LuaBinding::StaticClear(state, kLuaSimVisFunctions, 1);
    DeleteCurrentAtmosphereCell();
}
