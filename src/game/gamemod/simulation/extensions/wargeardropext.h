#pragma once

// A dropped wargear item lying in the world (entity extension 34, on entities whose blueprint
// has "wargear_drop_ext"): the item it stands for, and what picking it up grants. CreateWargearDrop
// makes one from the tuning's "wargear_drop_entity". When it appears it shows its consumable kind
// and quality on its animator and tells the game events (GE_WargearDropped). A pickup runs the
// item's "on_grant_player_actions" for the owner player, its "on_grant_entity_actions" for the
// picker's squad (or, with "apply_grant_action_to_all_squads", for every squad of the player or
// of its whole team), the drop's own "on_pickup_actions" against the picker, sends
// GE_WargearAcquired and leaves the drop empty; it is deleted "pickup_lifetime" ticks later (0:
// it stays). A drop without an item is deleted when picked up.
//
// Saved (data chunk "WGDR" version 2): the item by name and the removal countdown, so a loaded
// drop still carries its item. No sync entries of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/corvane/controller/entityextension.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class Entity;
class Player;
class PropertyBagGroup;

class WargearDropExt : public EntityExtension
{
public:
    static constexpr uint32_t kSaveVersion = 2;

    explicit WargearDropExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's extension, or null.
    static WargearDropExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "WargearDropExt"; }
    // 0 appeared: its animator shows the item, GE_WargearDropped; 4 the step: the removal
    // countdown.
    void OnEvent(const SimEvent& event) override;
    // CMD_GrantWargear: Pickup for the command's player without a picker. Refused (false,
    // traced) when the drop belongs to another player.
    bool PerformCommand(const WorldCommand& command) override;
    // "Wargear Drop: " and the item's file name, or "None".
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // A damaged chunk or an unknown version leave the drop as it was (false or the reader's
    // exception).
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Takes the old item's drop model off the drop's actor and shows the new one's
    // (Wargear::GetDropEntityModel).
    void SetWargear(const PropertyBagGroup* wargear);
    const PropertyBagGroup* GetWargear() const { return m_wargear; }
    // -1 until picked up.
    int32_t GetRemovalCountdown() const { return m_removalCountdown; }
    // The pickup for the player by the picker (null: granted without one).
    void Pickup(const Player* player, Entity* picker);

private:
    void SetAnimatorTexts(std::string_view consumable, std::string_view quality) const;
    void ShowDropModel(bool show) const;
    void DeleteDrop();

    const PropertyBagGroup* m_wargear = nullptr;
    int32_t m_removalCountdown = -1;
};

// A drop of the wargear for the player: at a spawnable point near the position without a killed
// entity (or when the killed entity sits in a hold), else at the killed entity's position. The
// new drop entity's id; 0 when the tuning names no drop entity or none could be made.
uint32_t CreateWargearDrop(const Math::Vector3f& position, const Player* player,
                           const PropertyBagGroup* wargear, const Entity* killed);

// The wargear a killed unit of the drop type ("unit_wargear_drop_type" index) and level leaves
// for the player, by the wargear tuning's chance and choice, or null. The choice belongs to the
// mod, which installs it (SetDeathWargearSelector; without one nothing drops).
using DeathWargearSelector = const PropertyBagGroup* (*)(const Player& player, int32_t dropType,
                                                         int32_t level);
void SetDeathWargearSelector(DeathWargearSelector selector);
const PropertyBagGroup* SelectDeathWargear(const Player& player, int32_t dropType, int32_t level);
