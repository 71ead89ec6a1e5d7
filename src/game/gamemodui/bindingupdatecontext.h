#pragma once

// What the HUD bindings and the world view's modal command need to know about the current
// selection, gathered once per frame: the selected squads and the part of them that orders go
// to, a selected entity without squad, and whether the local player may give them orders.
// Valid for the frame in which it was updated. Main thread.

#include <cstdint>

#include "engine/corvane/target/grouptemp.h"

class CommandIssueProxy;
class ConstUIEntityGroupTemp;
class ConstUISquadGroupTemp;
class Entity;
class ModPlayer;
class Squad;
class UIWorld;
class World;

class BindingUpdateContext
{
public:
    // `localPlayer` is null for an observer.
    BindingUpdateContext(const World* world, UIWorld* uiWorld, const ModPlayer* localPlayer,
                         CommandIssueProxy* proxy)
        : m_localPlayer(localPlayer), m_world(world), m_uiWorld(uiWorld), m_proxy(proxy)
    {
    }

    // From the selection: its UI entities, its UI squads (read when no entity of the
    // selection is alive) and its sub-selection.
    void Update(const ConstUIEntityGroupTemp& selected, const ConstUISquadGroupTemp& squads,
                const ConstUIEntityGroupTemp& subSelected);

    const SquadGroupTemp& GetSelectedSquads() const { return m_selectedSquads; }
    const SquadGroupTemp& GetActiveSquads() const { return m_activeSquads; }
    const Entity* GetSelectedEntity() const { return m_selectedEntity; }
    bool CanCommand() const { return m_canCommand; }
    bool CanOrder() const { return m_canOrder; }
    bool CanUseAbilities() const { return m_canUseAbilities; }
    // True when the can-command flag changed in the last update.
    bool CanCommandChanged() const { return m_canCommandChanged; }

    // A selected single entity, or exactly one selected squad.
    bool IsSingleSelection() const;
    // The id of the single entity's owner, else of the first selected squad's; the invalid
    // player id when nothing is selected.
    uint32_t GetSelectionOwnerID() const;
    // At least two squads, all of one blueprint.
    bool AllSquadsShareBlueprint() const;

    const World* GetWorld() const { return m_world; }
    UIWorld* GetUIWorld() const { return m_uiWorld; }
    CommandIssueProxy* GetProxy() const { return m_proxy; }
    // Null for an observer.
    const ModPlayer* GetLocalPlayer() const { return m_localPlayer; }

private:
    void AddHeldSquads(const Entity& entity);
    void UpdateFlags();

    const ModPlayer* m_localPlayer;
    const World* m_world;
    UIWorld* m_uiWorld;
    CommandIssueProxy* m_proxy;
    SquadGroupTemp m_selectedSquads;
    SquadGroupTemp m_activeSquads;
    const Entity* m_selectedEntity = nullptr;
    bool m_canCommand = false;
    bool m_canOrder = false;
    bool m_canUseAbilities = false;
    bool m_canCommandChanged = false;
};
