/*
 * Gives tests simulation parts whose answers are plain public members, so a test can set up a
 * situation directly instead of playing it out. Each fake extension derives both from the engine's
 * extension base, which lets a controller hold it, and from the record interface that the
 * simulation code queries. Install swaps a fake in under its own id and returns a reference,
 * through which the test then changes the values. In the other direction, RecordingAnimator
 * registers itself as the animator instance and turns what it receives into maps and logs that a
 * test can compare.
 */
#pragma once

// Stand-ins of the extensions that movement and posture read through their records (combat,
// formation, element, health), a combat extension of one settable weapon, a squad state that
// runs until it is left, an animator that records what the simulation hands it, and replacing an
// object's extension of an id with one of these.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/squadextension.h"
#include "engine/corvane/state/basestate.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/formation/formationrecord.h"
#include "game/gamemod/simulation/queries/combatrecord.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

namespace simtest
{
// Kept apart from the FakeCombat template so that the squad and the entity variant share one type
// of values. The defaults describe an object that has not fought, is not suppressed and can fire
// without setup.
struct CombatValues
{
    bool fought = false;
    uint32_t lastTick = 0;
    bool suppressed = false;
    bool setupNeeded = false;
    int32_t beAttackedTick = -1;
    int32_t doAttackTick = -1;
};

// One body serves squads and entities: the template arguments choose the extension base, the
// controller type it is built with, and the id under which Install replaces the existing
// extension.
template <typename Base, typename Controller, int32_t ID>
class FakeCombat : public Base, public CombatRecord
{
public:
    // The flag is qualified because Base depends on a template argument, and an unqualified name
    // is not looked up in such a base. The fakes further down are not templates and can write it
    // plainly.
    explicit FakeCombat(Controller& controller) : Base(controller, Extension::EXTF_None) {}
    int32_t GetExtensionID() const override { return ID; }
    const char* GetName() const override { return "FakeCombat"; }
    bool GetLastInCombatTick(uint32_t& tick) const override
    {
        // The tick is written even when the answer is false, so a caller must go by the return
        // value and not by the tick.
        tick = values.lastTick;
        return values.fought;
    }
    bool IsSuppressed() const override { return values.suppressed; }
    int32_t GetBeAttackedTick() const override { return values.beAttackedTick; }
    int32_t GetDoAttackTick() const override { return values.doAttackTick; }
    // The stored value is the opposite of the question: setupNeeded false, the default, means the
    // object can fire at once.
    bool CanFireWithoutSetup() const override { return !values.setupNeeded; }
    CombatValues values;
};
using FakeSquadCombat = FakeCombat<SquadExtension, SquadController, SEXTID_CombatBehaviour>;
using FakeEntityCombat = FakeCombat<EntityExtension, EntityController, EXTID_Combat>;

class FakeHealth : public EntityExtension, public HealthRecord
{
public:
    explicit FakeHealth(EntityController& controller) : EntityExtension(controller, EXTF_None) {}
    int32_t GetExtensionID() const override { return EXTID_Health; }
    const char* GetName() const override { return "FakeHealth"; }
    bool IsUnconscious() const override { return unconscious; }
    int32_t GetBeAttackedTick() const override { return beAttackedTick; }
    int32_t GetDoAttackTick() const override { return doAttackTick; }
    float GetInvulnerability() const override { return invulnerability; }
    // Starts out true, so merely installing this fake makes the entity unconscious. A test that
    // needs a conscious one has to clear it.
    bool unconscious = true;
    int32_t beAttackedTick = -1;
    int32_t doAttackTick = -1;
    float invulnerability = 0.0f;
};

class FakeFormation : public SquadExtension, public FormationRecord
{
public:
    explicit FakeFormation(SquadController& controller) : SquadExtension(controller, EXTF_None) {}
    int32_t GetExtensionID() const override { return SEXTID_Formation; }
    const char* GetName() const override { return "FakeFormation"; }
    bool IsFormationActive() const override { return active; }
    // Active by default, so installing the fake already puts the squad in formation; set it to
    // false for the other case.
    bool active = true;
};

class FakeElement : public EntityExtension, public FormationRecord
{
public:
    explicit FakeElement(EntityController& controller) : EntityExtension(controller, EXTF_None) {}
    int32_t GetExtensionID() const override { return EXTID_Element; }
    const char* GetName() const override { return "FakeElement"; }
    int32_t GetFormationSlot() const override { return slot; }
    float GetFormationSpeedFactor() const override { return speedFactor; }
    int32_t slot = 0;
    // A factor of 1 leaves a speed that is multiplied by it unchanged.
    float speedFactor = 1.0f;
};

// Runs until it is left.
class RunningState : public BaseState
{
public:
    explicit RunningState(int32_t id) : BaseState(id, "RunningState")
    {
        // The single internal state answers every event with NO_TRANSITION, so nothing inside it
        // can end it; only a change of state from outside does.
        AddInternalState(
            0, 0, IK_Plain, [](const Event&) { return NO_TRANSITION; }, "Running");
    }
};

// The controller's extension of the fake's id replaced by the fake; the fake for the test.
template <typename Fake, typename Controller>
Fake& Install(Controller& controller)
{
    // The reference is taken before the pointer is moved away, because fake is empty after
    // AddExtension. The old extension goes first so that the controller does not hold two under
    // one id. The returned reference is good only as long as the controller keeps the fake.
    auto fake = std::make_unique<Fake>(controller);
    Fake& ref = *fake;
    controller.RemoveExtension(ref.GetExtensionID());
    controller.AddExtension(std::move(fake));
    return ref;
}

// Installed as the sink; Take drains the hand-off queue into it, as the session's frame boundary
// does.
class RecordingAnimator : public ActorAnimator
{
public:
    RecordingAnimator()
    {
        // Drops whatever an earlier test left in the shared queue, which the first Take would
        // otherwise record as this test's output.
        AnimatorDispatch::Instance().Clear();
        ActorAnimator::SetInstance(this);
    }
    ~RecordingAnimator() override
    {
        // The instance pointer is global, so it must be reset before this object goes away, or
        // later calls would reach a destroyed animator. Because of that, only one recorder should
        // be alive at a time.
        AnimatorDispatch::Instance().Clear();
        ActorAnimator::SetInstance(nullptr);
    }
    void Take() { AnimatorDispatch::Instance().Flush(*this); }
    void SetVariable(uint32_t, std::string_view name, float value, bool) override
    {
        // Only the name is the key; the id in the first parameter is dropped. Two objects setting
        // the same variable overwrite each other, and the last value stays.
        variables[std::string(name)] = value;
    }
    void SetTextVariable(uint32_t, std::string_view name, std::string_view value) override
    {
        texts[std::string(name)] = std::string(value);
        // The map keeps the last text per name and the log keeps each one in order. Setting "a" to
        // "x" and then "y" leaves texts["a"] as "y" and the log as "a=x", "a=y".
        textLog.push_back(std::string(name) + "=" + std::string(value));
    }
    void FireEvent(uint32_t, std::string_view name) override { events.emplace_back(name); }
    void SetState(uint32_t, dca::Key machine, dca::Key state, float blend) override
    {
        states.push_back(std::string(dca::GetString(machine)) + ":" + dca::GetString(state) + "@" +
                         std::to_string(blend));
    }
    // "ally|enemy|neutral owner <id>" and "ally|other owner <id>" by name.
    void SetViewerTextVariable(uint32_t, std::string_view name, uint32_t owner,
                               std::string_view ally, std::string_view enemy,
                               std::string_view neutral) override
    {
        // Texts "a", "b" and "c" with owner 3 are stored as "a|b|c owner 3".
        viewer[std::string(name)] = std::string(ally) + "|" + std::string(enemy) + "|" +
                                    std::string(neutral) + " owner " + std::to_string(owner);
    }
    void SetViewerVariable(uint32_t, std::string_view name, uint32_t owner, float ally,
                           float other) override
    {
        // The values 1 and 0 with owner 7 become "1.000000|0.000000 owner 7". This shares the map
        // with the text variant above, so a name used for both keeps only the later entry.
        viewer[std::string(name)] =
            std::to_string(ally) + "|" + std::to_string(other) + " owner " + std::to_string(owner);
    }
    std::map<std::string, float> variables;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> viewer;
    std::vector<std::string> textLog;
    std::vector<std::string> events;
    std::vector<std::string> states;
};
// A weapon of settable answers.
class FakeWeapon : public WeaponRecord
{
public:
    int32_t GetWeaponState() const override { return state; }
    bool IsEnabled() const override { return enabled; }
    int32_t GetSetupDuration() const override { return setup; }
    int32_t GetTeardownDuration() const override { return teardown; }
    float GetSetupRotationRate() const override { return rotationRate; }
    bool IsMelee() const override { return melee; }
    bool CanMeleeBuildings() const override { return false; }
    float GetDamageHp() const override { return damage; }
    bool IgnoresRelationship() const override { return false; }
    int32_t TestAttack(const Target&) const override { return attackTest; }
    bool IsPositionInArc(const Math::Vector3f&) const override { return inArc; }
    bool AcceptsTarget(const Entity&) const override { return accepts; }

    // The defaults describe an idle, enabled ranged weapon that needs no setup and can attack any
    // target it is asked about. A test changes just the member its case depends on; the answers on
    // buildings and relationship are fixed at false.
    int32_t state = WS_Idle;
    bool enabled = true;
    int32_t setup = 0;
    int32_t teardown = 0;
    float rotationRate = 0.0f;
    bool melee = false;
    float damage = 10.0f;
    int32_t attackTest = AT_CanAttack;
    bool inArc = true;
    bool accepts = true;
};

// A combat extension of one hardpoint holding a FakeWeapon.
class FakeCombatWeapons : public EntityExtension, public CombatWeaponsRecord
{
public:
    // Answers to EXTID_Combat, as FakeEntityCombat does, so installing one of them removes the
    // other. This one offers the weapons record and not the combat record.
    explicit FakeCombatWeapons(EntityController& controller)
        : EntityExtension(controller, EXTF_None)
    {
    }
    int32_t GetExtensionID() const override { return EXTID_Combat; }
    const char* GetName() const override { return "FakeCombatWeapons"; }
    size_t GetHardpointRecordCount() const override { return 1; }
    // The index can be ignored because the count above is 1. The record points at the member
    // below, so changes a test makes to the weapon show at once, and the pointer is valid only
    // while this extension lives.
    Hardpoint GetHardpointRecord(size_t /*index*/) const override { return {0, &weapon}; }
    const WeaponRecord* GetCurrentWeapon() const override { return &weapon; }
    float GetMaxWeaponRange() const override { return 30.0f; }
    FakeWeapon weapon;
};

}  // namespace simtest
