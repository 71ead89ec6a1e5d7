#pragma once

// What the ability effects tell a squad that carries out an ability: one of its casters fired
// (or gave up firing) for it. Kept apart from the squad ability state so the actions need not
// know the state's class.

class Entity;
class Squad;

// When the entity's squad runs the squad ability state as its active state: marks the ability
// triggered, and with `markInstance` sets the two fired flags of the entity's (else the
// squad's) running instance of the ability. Nothing otherwise.
void MarkSquadAbilityTriggered(const Entity& entity, bool markInstance);
// When the squad runs the squad ability state as its active state: marks its ability started
// (a member began using it).
void MarkSquadAbilityStarted(const Squad& squad);
