#pragma once

// Throws an accessory weapon ("actions\ability\use_accessory_weapon"): the slot item's
// accessory weapon (weapon type 2) goes onto the item's hardpoint of the owner entity, fires
// "number_of_shots" rounds in manual fire at the victim (a squad target gives a member drawn
// with 'AWFT'), uses a charge of the decrement item for each shot unless "no_decrement" is set,
// and after "switch_back_duration" the hardpoint returns to the weapon it had before.
//
//   <actions\ability\use_accessory_weapon> { number_of_shots = 1, switch_back_duration = 0.5,
//       accessory_weapon_item = "slot_item\\frag_grenades", target_info = <types\targets\enemy> {}
//       }
//
// The running state goes through its steps: equip, wait until the weapon is ready, fire, firing
// (until the last round, or the combat tuning's fire timeout), the switch-back delay, waiting for
// the switch, done. A firing that times out without a shot during a squad ability finishes that
// ability. Its destructor always switches back unless it is done.
//
// Run by an ability used on several targets (its "number_of_targets" above 1), the state keeps
// the use's targets ("_target0" to "_target4" of the context's environment) and, with more than
// one shot, turns to the next of them after each shot. An ability with a proxy caster
// ("proxy_caster_range" above 0) gave the caster's stand-in as its first target: the throw
// starts at the second and never turns back to the first.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/corvane/controller/modevent.h"
#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

class SlotItemBag;
class Weapon;
class WeaponHardPoint;

class UseAccessoryWeaponAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\use_accessory_weapon";
    static constexpr size_t kMaxNameLength = 259;

    // "target_info", "number_of_shots" (from 1, default 1), "switch_back_duration" (seconds 0 to
    // 10000, kept as ticks), "no_decrement" (default false), "accessory_weapon_item" (required)
    // and, unless "no_decrement", "decrement_accessory_item" (empty: the accessory item). A name
    // that gives no loaded blueprint fails with a warning; an empty accessory item fails
    // silently.
    bool Load(AttributesInterface& attributes) override;
    // The accessory item carries an accessory weapon; else a content message and false. Keeps
    // the group as the owner group.
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    // The owner's entity is alive, its combat extension has the item's hardpoint and that
    // hardpoint offers no accessory weapon yet; with decrementing, the owner carries a ready
    // decrement item.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    // CheckOwner; the owner may attack an entity target; the validation accepts.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // A running state from a saved game (UseAccessoryWeaponActionState::ReadState).
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;
    bool AcceptsOwnerType(int32_t type) const override { return type >= 1 && type <= 3; }
    // AQ_Item: the decrement item; AQ_UseCount: the owner's uses left of it (as a slot-item
    // use answers).
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;

    const SlotItemBag* GetAccessoryBag() const;
    const PropertyBagGroup* GetDecrementItem() const
    {
        return decrementItem != nullptr ? decrementItem : accessoryItem;
    }

    std::unique_ptr<TargetValidation> validation;
    int32_t numberOfShots = 1;
    int32_t switchBackTicks = 0;
    bool decrement = true;
    const PropertyBagGroup* accessoryItem = nullptr;
    const PropertyBagGroup* decrementItem = nullptr;  // null: the accessory item
    // The blueprint whose list holds the action (its ability data decide the target slots).
    const PropertyBagGroup* ownerGroup = nullptr;
};

class UseAccessoryWeaponActionState final : public ActionState, public ModEventObserver
{
public:
    enum Step : int32_t
    {
        S_Equip = 0,
        S_WaitReady = 1,
        S_Fire = 2,
        S_Firing = 3,
        S_Retarget = 4,
        S_SwitchBackDelay = 5,
        S_WaitSwitch = 6,
        S_Done = 7,
    };
    static constexpr uint32_t kObservedEvents = 0x78000u;
    static constexpr size_t kTargetSlots = 5;

    // The target slots come from the context's environment when the owner group's ability
    // data allow more than one target.
    UseAccessoryWeaponActionState(const Target& owner, const Target& victim,
                                  const UseAccessoryWeaponAction& info,
                                  const ActionExecuteContext& context);
    ~UseAccessoryWeaponActionState() override;

    bool Update() override;
    void OnModEvent(const ModEvent& event) override;
    const char* GetName() const override { return "UseAccessoryWeaponActionState"; }
    // "UseAccessoryWeaponActionState": the target, the owner, "OldWeaponPBG", "State",
    // "Weapon Fired", "AttachedToHardPoint", "FireTimeoutTicks".
    void GetSyncToken(CRCBlock& block) const override;
    // Saved games: the old weapon, the step, the shots fired, attached, the fire timeout, the
    // switch-back countdown, the target slots and the multi-target flag. ReadState reads
    // everything before it changes anything (damaged data throws fs::Chunky::Exception); an
    // attached state observes the hardpoint again at once, so the owner's combat extension
    // must be loaded before it.
    void SaveState(fs::Chunky& chunky) const override;
    void ReadState(fs::Chunky& chunky);
    // Stops observing the hardpoint; its end gives no weapon back.
    void Abandon() override;

    int32_t GetStep() const { return m_step; }
    int32_t GetShotsFired() const { return m_fired; }
    // The shots every such state counted since the last reset (the match summary's).
    static uint64_t GetTotalShots();
    static void ResetTotalShots();
    const PropertyBagGroup* GetOldWeapon() const { return m_oldWeapon; }
    bool IsMultiTarget() const { return m_multiTarget; }

private:
    Entity* GetOwnerEntity() const;
    WeaponHardPoint* GetHardPoint() const;
    const PropertyBagGroup* AccessoryWeapon() const;
    // Counts the shots with `remaining` rounds left, using a charge for each new one; true
    // when every shot is counted.
    bool CountShots(int32_t remaining);
    // After a shot: the next of the target slots becomes the target (State 4), when the slots
    // hold more targets than the first (or, with a proxy caster, the first two).
    void TurnToNextTarget();
    void SwitchBack();
    void Attach();
    void Detach();

    const UseAccessoryWeaponAction& m_info;
    uint32_t m_ownerID = 0;
    const PropertyBagGroup* m_oldWeapon = nullptr;
    int32_t m_step = S_Equip;
    int32_t m_fired = 0;
    bool m_attached = false;
    int32_t m_fireTimeout = 0;
    int32_t m_switchBackCountdown = 0;
    std::array<Target, kTargetSlots> m_targetSlots;
    bool m_multiTarget = false;
    // Set while a saved state is read: one refused leaves the hardpoint as it is when it goes.
    bool m_holdsNothing = false;
};
