#pragma once

// A dropped wargear item lying in the world (entity extension 34, on entities whose blueprint
// has "wargear_drop_ext"): the item it stands for, and the hand-over to the unit that picks it
// up. The hand-over equips the item through the picker's squad (its SquadWargearExt keeps it
// and gives it to the member that suits it), or on the picker itself without a squad, then
// removes the drop from the world. A drop without an item, or one already taken, hands over
// nothing. Saved (chunk "WGDR"): the item by name.
//
// Sync token: the base's entries, then "Type: WargearDropExt": "Wargear ID" (0 for none),
// "Taken".

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensionentry.h"

class Entity;
class Player;
class PropertyBagGroup;

class WargearDropExt : public EntityExtension
{
public:
    static constexpr uint32_t kSaveVersion = 1;

    explicit WargearDropExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's extension, or null.
    static WargearDropExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "WargearDropExt"; }
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    void SetWargear(const PropertyBagGroup* wargear) { m_wargear = wargear; }
    const PropertyBagGroup* GetWargear() const { return m_wargear; }
    bool IsTaken() const { return m_taken; }
    // Gives the item to the picker (and its player) and removes the drop; false when there is
    // nothing to hand over or no picker.
    bool HandOver(Entity& picker, Player* player);

private:
    const PropertyBagGroup* m_wargear = nullptr;
    bool m_taken = false;
};
