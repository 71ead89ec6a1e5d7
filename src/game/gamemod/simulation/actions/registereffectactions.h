#pragma once

// The creators of the action descriptions that change what the simulation's extensions hold
// (health, damage resistance, modifiers, simulation variables). They sit above the blueprint
// layer, so the mod registers them beside the blueprint kinds.

namespace GameActions
{
// Registers each creator under its template path; a second call changes nothing.
void RegisterEffectActionCreators();
}  // namespace GameActions
