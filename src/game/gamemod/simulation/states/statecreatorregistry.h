#pragma once

// The two ordered registries of state creators, one for entities and one for squads, that a
// controller walks when it is built (after its extensions): each creator makes one state of
// its kind, which the controller adds and owns. Every state accepts every blueprint.
//
// Registrations are counted per creator: the first Acquire appends the creator, later ones only
// count, and the Release that brings the count back to 0 removes it, so each creator is in its
// registry at most once however often it is registered. The mod start-up fills them through
// RegisterStateCreators (statecreators.h); nothing is registered by static initialisers.

#include <memory>
#include <vector>

class BaseState;
class EntityController;
class SquadController;

struct EntityStateCreator
{
    const char* name;
    std::unique_ptr<BaseState> (*create)(EntityController& controller);
};

struct SquadStateCreator
{
    const char* name;
    std::unique_ptr<BaseState> (*create)(SquadController& controller);
};

class StateCreatorRegistry
{
public:
    StateCreatorRegistry() = delete;

    static void Acquire(const EntityStateCreator& creator);
    static void Release(const EntityStateCreator& creator);
    static void Acquire(const SquadStateCreator& creator);
    static void Release(const SquadStateCreator& creator);
    // 0 for a creator that is not registered.
    static int GetUseCount(const EntityStateCreator& creator);
    static int GetUseCount(const SquadStateCreator& creator);

    // In registration order.
    static const std::vector<const EntityStateCreator*>& GetEntityCreators();
    static const std::vector<const SquadStateCreator*>& GetSquadCreators();
};
