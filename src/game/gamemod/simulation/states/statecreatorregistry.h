#pragma once

// The two ordered registries of state creators, one for entities and one for squads, that a
// controller walks when it is built (after its extensions): each creator makes one state of
// its kind for a controller that suits it, which the controller adds and owns.
//
// Registrations are counted per creator (RegisterStateCreator): the first appends the creator,
// later ones only count, and the UnregisterStateCreator that brings the count back to 0 removes
// it, so each creator is in its registry at most once however often it is registered. The mod
// start-up fills them through RegisterStateCreators (statecreators.h); nothing is registered by
// static initialisers.

#include <cstdint>
#include <memory>
#include <vector>

class BaseState;
class EntityController;
class SquadController;

struct EntityStateCreator
{
    // The state's class name.
    const char* name;
    // Null while the state's class is not part of the program: the creator makes nothing.
    std::unique_ptr<BaseState> (*create)(EntityController& controller);
    // Whether the controller's blueprint and extensions call for the state; null: always.
    bool (*suits)(const EntityController& controller) = nullptr;
    // The id of the state `create` makes, which the controller then makes at its first use
    // (AddStateTo); -1: the controller makes it at once.
    int32_t stateID = -1;

    // The state for the controller, null when it does not suit it or there is no class.
    std::unique_ptr<BaseState> CreateFor(EntityController& controller) const;
    // Adds the state to a controller it suits: made at once, or on first use with a stateID.
    void AddStateTo(EntityController& controller) const;
    // The record's companion filter: every controller passes it, and the controllers do not
    // consult it (`suits` decides).
    bool PassesFilter(const EntityController& /*controller*/) const { return true; }
};

struct SquadStateCreator
{
    const char* name;
    std::unique_ptr<BaseState> (*create)(SquadController& controller);
    bool (*suits)(const SquadController& controller) = nullptr;
    int32_t stateID = -1;

    std::unique_ptr<BaseState> CreateFor(SquadController& controller) const;
    void AddStateTo(SquadController& controller) const;
    bool PassesFilter(const SquadController& /*controller*/) const { return true; }
};

class StateCreatorRegistry
{
public:
    StateCreatorRegistry() = delete;

    static void RegisterStateCreator(const EntityStateCreator& creator);
    static void UnregisterStateCreator(const EntityStateCreator& creator);
    static void RegisterStateCreator(const SquadStateCreator& creator);
    static void UnregisterStateCreator(const SquadStateCreator& creator);
    // 0 for a creator that is not registered.
    static int GetUseCount(const EntityStateCreator& creator);
    static int GetUseCount(const SquadStateCreator& creator);

    // In registration order.
    static const std::vector<const EntityStateCreator*>& GetEntityCreators();
    static const std::vector<const SquadStateCreator*>& GetSquadCreators();
};
