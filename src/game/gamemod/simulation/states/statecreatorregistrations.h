#pragma once

// The registrations of single state creators that the states' users call: each appends its
// creator to its registry on its first registration and counts the later ones, like every
// state registration (statecreatorregistry.h). RegisterStateCreators (statecreators.h) calls
// them in their place of the start-up list, so the registries keep one fixed order whoever
// registers first.

void RegisterStateDeadCreator();
void RegisterStateKnockbackCreator();
void RegisterStateGarrisonCreator();
void RegisterStateMeleeCreator();
void RegisterStateMoveCreator();
void RegisterStateOutOfControlCreator();
void RegisterStateUnconsciousCreator();
void RegisterStateAbilityCreator();
void RegisterSquadStateCombatCreator();
void RegisterSquadStateAbilityCreator();
