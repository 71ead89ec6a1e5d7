#pragma once

// Small services that only other subsystems call: a bit of a bit vector, the transposed
// rotation of a transform, and the developer console's fog toggle with the current-atmosphere
// cell it reads. Each is one operation without state of its own. Main thread.

#include <cstdint>

#include "engine/base/bitvector.h"
#include "engine/math/matrix.h"
#include "engine/velloc/luabinding.h"

struct AtmosphereOwner;
struct lua_State;

// Writes bit `index` of the vector's words (word index / 32, bit index % 32) and no other.
// The caller grows the vector first; a bit beyond its words changes nothing and is traced.
void BitVectorSetBit(uint32_t index, ast::BitVector& vector, bool value);

// out's 3x3 part becomes in's transposed, the translation is copied; out may be in. For a pure
// rotation this is its inverse.
Math::Matrix43f& Matrix43TransposeRotation(Math::Matrix43f& out, const Math::Matrix43f& in);

// The current-atmosphere cell: the owner of the atmosphere the console works on, or null. The
// cell exists while the visual debug library is registered (null otherwise).
AtmosphereOwner** GetCurrentAtmosphereCell();
// Makes the cell (empty) when there is none; DeleteCurrentAtmosphereCell removes it.
void CreateCurrentAtmosphereCell();
void DeleteCurrentAtmosphereCell();

// "atmosphere_toggle_fog_premultiplied_alpha": inverts the current atmosphere's fog
// premultiplied-alpha flag and rebuilds its light-scatter pictures; nothing without a current
// atmosphere. No arguments, no results.
int AtmosphereToggleFogPremultipliedAlpha(lua_State* state);

// The visual debug library (LuaSimVis) as far as it binds the console toggle: registering
// binds the one-row table and makes the cell, unregistering clears both.
extern const LuaBinding::StaticBound kLuaSimVisFunctions[1];
void LuaSimVisRegister(Velloc& state);
void LuaSimVisUnregister(Velloc& state);
