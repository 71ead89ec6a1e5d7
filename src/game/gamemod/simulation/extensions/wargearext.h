#pragma once

// The wargear an entity wears (entity extension 33, on entities whose blueprint has
// "wargear_ext"), and what wearing it does: the items' weapons go onto the hardpoints of the
// combat extension (slot + index), their owner modifiers hold on the entity, their equip and
// remove actions run, their take-hit actions answer hits, their render models and effect
// actions go to the animator hand-off, and the worn items together name the animator's
// animation template. A squad override of an item gives its squads other weapons, models and
// template. The render models go as one request per item (its name, the squad blueprint and
// the owner): the receiving side picks the models of the owner's chapter, which only it knows.
//
// Weapons, modifiers and equip actions are in force only while the entity is alive and
// spawned (taken back when it leaves the world and given again when it returns); the worn
// list, the attachments and the effects follow the equip calls alone. Removal swaps the last
// item into the freed place. Two items conflict by WargearSlotsConflict (not strict), and an
// item conflicts with itself, so equipping a worn item equips it again.
//
// Saved as the data chunk "WGEX" version 1: the worn items in list order, each a WargearItemRef
// (by blueprint name); an item the database no longer has is dropped. After a load the entity
// wears exactly what it saved (the defaults are not put back over it); an entity loaded without
// the chunk gets its missing defaults. Simulation thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/queries/wargearrecord.h"

class Action;
class PropertyBagGroup;
class Wargear;

class WargearExt : public EntityExtension, public WargearRecord
{
public:
    static constexpr uint32_t kSaveVersion = 1;
    // The most worn items a save may hold.
    static constexpr uint32_t kMaxSavedItems = 64;

    explicit WargearExt(EntityController& controller);
    ~WargearExt() override;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);
    // The entity's extension, or null.
    static WargearExt* Of(const Entity& entity);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "WargearExt"; }
    // 0 placed, 1 removed, 2 killed, 10 creation finished (defaults again), 21 loaded
    // (missing defaults); others nothing.
    void OnEvent(const SimEvent& event) override;
    // "Equipped Wargear:\n", then each worn item's file name and "\n".
    std::string GetDebugString() const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Reads everything before it keeps anything; a damaged chunk, a count the chunk cannot
    // hold, too many items or an unknown version leave the extension as it was (false or the
    // reader's exception). The items are put on when the load ends (event 21).
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Removes what conflicts with the item, then wears it; nothing for null.
    void EquipWargear(const PropertyBagGroup* wargear);
    // Removes every worn copy of the item, then equips the defaults that fit again.
    void UnequipWargear(const PropertyBagGroup* wargear);
    // Removes every worn copy of the item (no defaults).
    void RemoveWargear(const PropertyBagGroup* wargear);
    // Each default that conflicts with nothing worn.
    void EquipMissingDefaults();
    // Everything off, then every default.
    void ReequipDefaults();
    // After a level change: the worn items that are defaults of the blueprint (of any level)
    // off, then the defaults of the entity's current level on; other worn items stay unless
    // they conflict with a default.
    void RefreshWargear();
    // Everything off, then the defaults, skipping weapons whose exclusive flag (and, for an
    // exclusive set, melee-ness) differs.
    void EquipDefaultsFiltered(bool exclusive, bool melee);
    void SetShowMeleeVisuals(bool show);

    const std::vector<const PropertyBagGroup*>& GetEquipped() const { return m_equipped; }
    bool IsWearing(const PropertyBagGroup* wargear) const;
    int32_t GetTotalDefence() const;
    // The default wargear of the entity's blueprint for its level (its squad's, else its own,
    // else 0).
    std::vector<const PropertyBagGroup*> GetDefaultWargear() const;

    // WargearRecord
    float GetDefence() const override;
    // The worn items' take-hit lists against the entity (and the attacker lists against a
    // valid attacker); a call made while one runs does nothing.
    void OnTakeHit(bool melee, Entity* attacker) override;

private:
    struct Modifiers
    {
        const Wargear* wargear = nullptr;
        std::unique_ptr<Action> applied;
    };
    struct Effect
    {
        const Wargear* wargear = nullptr;
        dca::Key key;
        uint32_t handle = 0;  // the action's number on the entity's actor
    };
    // The numbers this extension gives its effect actions on the actor ("WG", per entity).
    static constexpr uint32_t kEffectHandleBase = 0x57470000u;

    const PropertyBagGroup* SquadBlueprint() const;
    bool IsInWorld() const;
    void Add(const PropertyBagGroup* group);
    void RemoveAt(size_t index);
    // Weapons, owner modifiers and equip (or remove) actions.
    void Give(const Wargear& wargear);
    void TakeBack(const Wargear& wargear);
    void AddWeapons(const Wargear& wargear);
    void RemoveWeapons(const Wargear& wargear);
    void ApplyOwnerModifiers(const Wargear& wargear);
    void RemoveOwnerModifiers(const Wargear& wargear);
    void RunActions(const Wargear& wargear, bool equip);
    bool ShowsVisuals(const Wargear& wargear) const;
    void SetAttachments(const PropertyBagGroup& wargear, bool on) const;
    void StartEffects(const Wargear& wargear);
    void StopEffects(const Wargear& wargear);
    void RefreshAnimationTemplate() const;

    std::vector<const PropertyBagGroup*> m_equipped;
    std::vector<Modifiers> m_modifiers;
    std::vector<Effect> m_effects;
    uint32_t m_nextEffectHandle = kEffectHandleBase;
    bool m_inTakeHit = false;
    bool m_showMeleeVisuals = true;
    // The worn items a load read, put on at the load's end.
    std::vector<const PropertyBagGroup*> m_loaded;
    bool m_hasLoaded = false;
};

// What the entities wear: how many wear anything, and how many items in all.
struct WornWargearTotals
{
    size_t wearers = 0;
    size_t items = 0;
};
WornWargearTotals CountWornWargear(const std::vector<Entity*>& entities);

// How often worn items answered hits with take-hit actions (items whose list for the kind of
// hit is empty do not count), since the last reset; for the match summary.
struct TakeHitCounts
{
    uint64_t melee = 0;
    uint64_t ranged = 0;
};
const TakeHitCounts& GetWargearTakeHitCounts();
void ResetWargearTakeHitCounts();

// The animation template name of a set of wargear worn by a squad of the blueprint (null: the
// items' own templates): melee items in front, others behind, joined by "_"; empty when none
// has a template.
std::string ComputeWargearAnimationTemplate(const std::vector<const Wargear*>& wargear,
                                            const PropertyBagGroup* squadBlueprint);
