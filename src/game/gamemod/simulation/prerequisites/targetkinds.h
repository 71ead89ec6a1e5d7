#pragma once

// The target kinds of the convert-target actions and prerequisites: a target (or an owner) is
// turned into its entity, its squad, its player, or left as it is; and the position target the
// actions aim their sub-actions at. Simulation thread.

#include <cstdint>
#include <string_view>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"

enum TargetKind : int32_t
{
    TKD_Entity = 0,
    TKD_Squad = 1,
    TKD_Player = 2,
    TKD_Self = 3,  // the target itself, unchanged
};

// "player" 2, "squad" 1, "entity" 0, compared ignoring case; any other name 3.
int32_t TargetKindFromName(std::string_view name);

// Kind 0 the source's entity, 1 its squad (an entity's own squad), 2 its player (an entity's or
// squad's owner), 3 a copy of the source; an empty result when the source has no such object or
// for any other kind.
Target ConvertTarget(int32_t kind, const Target& source);
ConstOwnerPointer ConvertTarget(int32_t kind, const ConstOwnerPointer& source);

// A target of kind position at that point.
Target PositionTarget(const Math::Vector3f& position);
