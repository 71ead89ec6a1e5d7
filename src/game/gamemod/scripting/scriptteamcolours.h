#pragma once

// The team-colour functions of the squad and entity libraries: a member's own colour scheme,
// kept by the team-colour manager as an override of its owner's scheme and shown by the
// presentation, which colours the entity's actor with it. Nothing here is simulation state or
// read back into it. Without a team-colour manager (a world without presentation) every
// function does nothing after checking its arguments. Bad arguments are script errors.

#include <cstdint>

class Entity;

namespace ScriptTeamColours
{
// 0x00RRGGBB of three fractions: each × 255.99, truncated, clamped to 0 .. 255.
uint32_t MakeColour(float red, float green, float blue);
// Paint slot `slot` (0 primary, 1 secondary, 2 tint, 3 extra) of the entity's scheme gets the
// colour, added to the manager's paints.
void SetColourSlot(const char* function, const Entity& entity, int slot, uint32_t colour);
// A scheme of four paint indices, the default badge of that index and a pattern.
void SetColoursByIndex(const char* function, const Entity& entity, int primary, int secondary,
                       int tint, int extra, int badge, int pattern);
// A scheme of four paints by name, a badge path (one of the known badges) and the pattern as
// decimal text.
void SetColoursByName(const char* function, const Entity& entity, const char* primary,
                      const char* secondary, const char* tint, const char* extra, const char* badge,
                      const char* pattern);
// The default chapter of that name.
void SetColoursByChapter(const Entity& entity, const char* chapter);
}  // namespace ScriptTeamColours
