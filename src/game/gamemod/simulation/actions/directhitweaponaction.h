#pragma once

// The direct hit ("actions\ability\weapon_direct_hit"): the current weapon of the owner
// entity's hardpoint 0 fires "number_of_shots" rounds in manual fire at the victim. A position
// target is the victim as it is; for a squad target a member is drawn from the synchronised
// stream ('DHFT') and the members from it on, wrapping, are tried until one passes
// "target_info". The running state watches the hardpoint until the last round, the end of
// manual fire or a weapon change; once it has fired it gives the weapon back as it found it
// (out of manual fire, or holding fire when it was holding before), also after the last round.
//
//   <actions\ability\weapon_direct_hit> { number_of_shots = 3,
//       target_info = <types\targets\enemy> {} },

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/modevent.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"

class Weapon;
class WeaponHardPoint;

class DirectHitWeaponAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\weapon_direct_hit";
    static constexpr size_t kMaxNameLength = 259;

    // "target_info" (required: false without it), "number_of_shots" (1 to 10000, default 1),
    // "critical" and "damage" (blueprint names, kept when they name a group).
    bool Load(AttributesInterface& attributes) override;
    // The owner has an entity and a squad.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    // The owner may attack the target (a position needs no check) and the validation accepts.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    std::unique_ptr<TargetValidation> validation;
    int32_t numberOfShots = 1;
    const PropertyBagGroup* critical = nullptr;
    const PropertyBagGroup* damage = nullptr;
};

// The victim of a weapon action's target: a position or an entity as it is; for a squad a member
// drawn with `drawTag` from the synchronised stream, from which the members are tried in order,
// wrapping, until one passes the validation; none (kind none) when none does.
Target ChooseWeaponActionVictim(const TargetValidation* validation, const ConstOwnerPointer& owner,
                                const Target& target, FourLetterID drawTag);

class DirectHitWeaponActionState final : public ActionState, public ModEventObserver
{
public:
    enum Phase : int32_t
    {
        P_Start = 0,
        P_Firing = 1,
        P_Done = 2,
    };
    static constexpr uint32_t kObservedEvents = 0x78000u;

    DirectHitWeaponActionState(const Target& owner, const Target& victim,
                               const DirectHitWeaponAction& info);
    // Detaches and, once it has fired, gives the weapon back as it was.
    ~DirectHitWeaponActionState() override;

    bool Update() override;
    // The last round (rounds left 0), the end of manual fire or a weapon change ends it.
    void OnModEvent(const ModEvent& event) override;
    const char* GetName() const override { return "DirectHitWeaponActionState"; }

    int32_t GetPhase() const { return m_phase; }
    bool IsAttached() const { return m_attached; }

private:
    WeaponHardPoint* GetHardPoint() const;
    void Detach();

    const DirectHitWeaponAction& m_info;
    uint32_t m_ownerID = 0;
    int32_t m_phase = P_Start;
    bool m_wasHoldingFire = false;
    bool m_attached = false;
};
