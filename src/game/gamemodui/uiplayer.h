#pragma once

// The interface's copy of one simulation player: id, race, its dead flag in three snapshot
// slots, its squads and its fog-of-war view (the shared grid copy and what the simulation side
// copies from the player's own record at each snapshot). Made when the mirror attaches, deleted
// when it clears.

#include <array>
#include <cstdint>
#include <vector>

#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uisnapshotslots.h"

class PropertyBagGroup;
class UIFogGridCopy;
class UISquad;

// What a player's fog of war looks like to the interface.
struct UIFogView
{
    const UIFogGridCopy* grid = nullptr;  // shared by all players
    uint32_t fieldShift = 0;              // the player's 4-bit field in each cell
    uint32_t visionMask = 0;              // the fields whose sight counts for the player
    std::vector<uint32_t> revealedEntities;
};

class UIPlayer
{
public:
    UIPlayer(uint32_t id, const PropertyBagGroup* race, bool dead);
    ~UIPlayer();
    UIPlayer(const UIPlayer&) = delete;
    UIPlayer& operator=(const UIPlayer&) = delete;

    uint32_t GetID() const { return m_id; }
    const PropertyBagGroup* GetRace() const { return m_race; }
    // At the player read slot.
    bool IsDead() const;
    void SetDeadAt(uint32_t slot, bool dead) { m_dead[slot % kSlots] = dead ? 1 : 0; }

    const UISquadGroupTemp& GetSquads() const { return m_squads; }
    void AddSquad(UISquad* squad);
    // A null squad, or one not there, changes nothing.
    void RemoveSquad(UISquad* squad);

    UIFogView& GetFogView() { return m_fog; }
    const UIFogView& GetFogView() const { return m_fog; }

private:
    static constexpr uint32_t kSlots = UISnapshotSlots::kSlotCount;

    uint32_t m_id;
    const PropertyBagGroup* m_race;
    std::array<uint8_t, kSlots> m_dead;
    UISquadGroupTemp m_squads;
    UIFogView m_fog;
};
