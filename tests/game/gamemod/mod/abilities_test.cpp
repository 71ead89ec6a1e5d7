// Abilities over the small world of both races: a timed ability's cost, energy, busy caster
// and recharge; a toggled ability switched off by its second use; an always-on aura that
// stops while its check fails; shared timers; the container's update order, a clear from
// inside a step and an initial recharge held back by its cost; energy bounds, limit-break
// points, the squad container's sync entries and refused ability commands; running abilities
// through a squad's save, and damaged saved abilities refused; the population an ability holds
// for the squads it spawns.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "checksworld.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/squadavailabilitytracker.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/timedability.h"
#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
using checkstest::kOrdovar;
using checkstest::kVendrake;

// Write appends these four empty requirement tables to each ability it makes, so no requirement
// ever blocks a use. Where a test sees a use refused, the reason must lie in cost, recharge, lock
// state, ownership or population.
constexpr const char* kReady =
    "requirements = {}, requirements_to_reveal = {}, requirements_to_sustain = {}, "
    "requirements_on_target_to_sustain = {}";
// Start actions that keep running for ten seconds.
constexpr const char* kLongRun =
    "action_list = { start_self_actions = { <actions\\ability\\delay> { delay = 10 } } }";

// An ability that records its steps and, once, creates two more while it is stepped, or
// clears its container.
class ProbeAbility final : public Ability
{
public:
    // The owner comes from the container, while the targets are left empty. The container and the
    // log are kept by reference, so both must outlive every step of the probe. The bag is
    // dereferenced at once, so the blueprint must carry an ability bag; the tests pass "fury".
    ProbeAbility(const PropertyBagGroup& blueprint, AbilityContainer& container,
                 std::vector<std::string>& log, std::string name)
        : Ability(blueprint, *RequireAbilityBag(blueprint), OwnerWithPlayer{container.GetOwner()},
                  AbilityTargets{}, nullptr, true),
          m_container(container),
          m_log(log),
          m_name(std::move(name))
    {
    }
    // Reporting active on every call keeps the container from removing the probe as finished. It
    // can therefore be stepped again in a later update, and only a clear takes it out.
    int32_t GetStatus() const override { return AbilityContainer::kActive; }
    bool spawnTwo = false;
    bool clear = false;

protected:
    // Nothing happens on activation: the tests hand probes straight to AddAbility and look only at
    // what the steps record.
    void DoActivate() override {}
    void OnUpdate() override
    {
        // The name is logged before anything is spawned or cleared, so the log gives the order in
        // which the steps began, and "first" precedes the abilities it creates.
        m_log.push_back(m_name);
        if (spawnTwo)
        {
            // The flag drops before the additions, so a second update adds no further pair. The
            // new probes start with their own flag false, so they cannot spawn in turn, even
            // though they are stepped within the same update.
            spawnTwo = false;
            // The names follow the order of creation: "older" goes in first and "newer" second. As
            // the container steps abilities made during a step newest first, the log shows them
            // the other way round.
            m_container.AddAbility(
                std::make_unique<ProbeAbility>(GetBlueprint(), m_container, m_log, "older"));
            m_container.AddAbility(
                std::make_unique<ProbeAbility>(GetBlueprint(), m_container, m_log, "newer"));
        }
        if (clear)
        {
            // The flag is reset before the call, and no member is touched after it, so the probe
            // does not depend on still existing once its container has been cleared.
            clear = false;
            m_container.Clear(false);
        }
    }

private:
    // Both references belong to the test's surroundings, and the probe owns only its name. The
    // probes it spawns get the same two references, which is why all their steps end up in one
    // log.
    AbilityContainer& m_container;
    std::vector<std::string>& m_log;
    std::string m_name;
};

class AbilitiesTest : public checkstest::ChecksWorld
{
protected:
    // Writes each blueprint as a file in the test folder and only then starts the world, so a new
    // blueprint must be written before Start. Times are in seconds and the simulation counts ten
    // ticks to a second, so a recharge of 1.0 becomes 10 ticks and a busy time of 0.3 becomes 3.
    void SetUp() override
    {
        // The timer name "drill" declared here is the one drill_a and drill_b refer to. The timer
        // test depends on the three names matching.
        m_folder.Write("attributes.attr",
                       "type_construction_menu = { \"core\" }\n"
                       "shared_timers = { \"drill\" }\n");
        m_folder.Write("EBPs/rifleman.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        // Three levelling rows with energy 40, 60 and 90 and regeneration 2, 4 and 6 a second.
        // There are fewer rows than the energy points a veterans squad can gather, so the test can
        // also reach past the last row.
        m_folder.Write("EBPs/veteran.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "leveling_ext = { attrib_levels = {"
                       " { skills = { energy = 40, energy_regeneration = 2 } },"
                       " { skills = { energy = 60, energy_regeneration = 4 } },"
                       " { skills = { energy = 90, energy_regeneration = 6 } } } }\n");
        // The 100 energy here holds only until the squad levels; it differs from every row of the
        // veteran, so a maximum read from the wrong place shows. The bonus limit of 5 lets the
        // test add 0, 1 and 4 points.
        m_folder.Write("SBPs/veterans.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_energy_ext = { starting_energy = 100, regen_rate = 10 }\n"
                       "squad_leveling_ext = { max_bonus_attribute_points = { energy = 5 } }\n");
        m_folder.Write("EBPs/grenadier.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "ability_ext = { abilities = { \"ability\\grenade\" } }\n");
        // Only fury and grenade are listed. The command test needs rally to stay off this list,
        // and the limit-break test needs fury's cost of 3 to be the largest among the listed
        // abilities.
        m_folder.Write("SBPs/line.attr",
                       "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n"
                       "squad_energy_ext = { starting_energy = 100, regen_rate = 10 }\n"
                       "squad_ability_ext = { abilities = { \"ability\\fury\", "
                       "\"ability\\grenade\" } }\n");
        // In ticks the caster is busy for 3, the ability runs for 5 and the recharge takes 10. The
        // start actions would run for ten seconds, so it is the duration that ends them. The
        // damaged-save test searches the saved bytes for the 5 followed by the 3, so changing
        // either time breaks that search.
        Write("grenade",
              "activation = \"timed\", squad_caster = \"squad\", cost = { requisition = 20, "
              "power = 0, popcap = 0, grakka = 0 }, energy_cost = 15, entity_busy_time = 0.3, "
              "duration_time = 0.5, recharge_time = 1.0, " +
                  std::string(kLongRun));
        // The two recharges differ, 3 ticks after switching on and 5 after switching off, so the
        // toggle test can tell which of them is running.
        Write("rally",
              "activation = \"toggled\", squad_caster = \"squad\", "
              "toggled_recharge_time_on = 0.3, toggled_recharge_time_off = 0.5, " +
                  std::string(kLongRun));
        Write("aura",
              "activation = \"always_on\", squad_caster = \"squad\", " + std::string(kLongRun));
        // Sets neither a recharge nor a shared timer. The timer test gives it a recharge by hand
        // to see a timer of its own, and the probes borrow it as their blueprint.
        Write("fury", "activation = \"timed\", limit_break_points_cost = 3");
        // Five ticks of duration and no cost. The tests that run it step 11 ticks, well past its
        // end.
        Write("ward",
              "activation = \"timed\", squad_caster = \"squad\", duration_time = 0.5, "
              "incoming_munition_type_override = \"deflected\", " +
                  std::string(kLongRun));
        // A muster that spawns a squad of two recruits (2 personnel each) a moment after its use.
        m_folder.Write("EBPs/recruit.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\n"
                       "population_ext = { personnel_pop = 2, vehicle_pop = 0 }\n");
        m_folder.Write("SBPs/recruits.attr",
                       "squad_loadout_ext = { unit_list = { { type = \"ebps\\recruit\", num = 2, "
                       "max = 2 } } }\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n");
        // The spawn comes 3 ticks after the use and the ability lasts 10. That leaves a span in
        // which the squad is only reserved, and another in which it exists while the ability still
        // runs; the reservation tests look at both.
        Write("muster",
              "activation = \"timed\", squad_caster = \"squad\", duration_time = 1, "
              "action_list = { start_target_actions = { <actions\\ability\\delay> { delay = 0.3, "
              "delayed_actions = { <actions\\ability\\spawn_squad> { squad_name = "
              "\"sbps\\recruits\" } } } } }");
        Write("drill_a", "activation = \"timed\", shared_timer = \"drill\"");
        Write("drill_b", "activation = \"timed\", shared_timer = \"drill\"");
        // The cost of 600 is above the 500 requisition a player starts with. The initial recharge
        // therefore stands still until a test raises the player's resources.
        Write("costly",
              "activation = \"timed\", initial_recharge = true, cost = { requisition = 600, "
              "power = 0, popcap = 0, grakka = 0 }");
        // Start comes last, after every blueprint file has been written. A derived fixture that
        // has to register something first must do so before calling this SetUp.
        Start();
    }
    // The file Ability/name.attr is later looked up as "ability\name". The body is followed by a
    // comma and the empty requirements, so it must not end in a comma itself.
    void Write(const char* name, const std::string& body)
    {
        m_folder.Write(std::string("Ability/") + name + ".attr",
                       "ability_bag = { " + body + ", " + kReady + " }");
    }
    // Builds the standard squad: two riflemen, the ability and energy extensions, and a full store
    // of 100 energy. The energy is set last, so costs can be read off directly: a grenade leaves
    // 85.
    Squad* Line(uint32_t owner)
    {
        Squad* squad = m_world->CreateSquad(Group("sbps\\line"), owner);
        // This world's controllers start bare: the squad gets the two extensions here.
        SquadController& controller = *squad->GetController();
        controller.AddExtension(std::make_unique<SquadAbilityExt>(controller));
        controller.AddExtension(std::make_unique<SquadEnergyExt>(controller));
        squad->AddEntity(*Spawn("ebps\\rifleman", owner, 4.0f));
        squad->AddEntity(*Spawn("ebps\\rifleman", owner, 6.0f));
        Energy(squad)->SetEnergy(100.0f);
        return squad;
    }
    static SquadEnergyExt* Energy(Squad* squad) { return FindSquadEnergyExt(squad); }
    // Meant for squads that carry the squad ability extension, as those from Line do. The
    // reference belongs to the squad's extension, so it is good only as long as the squad is.
    static AbilityContainer& Container(Squad* squad)
    {
        auto* ext = dynamic_cast<SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability));
        EXPECT_NE(ext, nullptr);
        return ext->GetAbilities();
    }
    // Fills only the first target and leaves the rest empty, which makes it a use with a single
    // target. Calling it twice for one squad gives equal targets, and the toggle test needs that
    // to switch its ability off.
    static AbilityTargets On(Squad* squad)
    {
        AbilityTargets targets;
        targets[0].SetSquad(*squad);
        return targets;
    }
    // A player starts with 500, so an untouched amount shows that nothing was charged, and 480
    // shows exactly one grenade.
    float Requisition(uint32_t player) { return Player(player).GetResources().requisition; }
};

// Follows one grenade from payment to deletion: the use charges the player and the squad once, the
// container keeps the timer, and stepping the container moves the ability from active through
// recharging to ready.
TEST_F(AbilitiesTest, ATimedAbilityPaysRunsKeepsItsCasterBusyAndRecharges)
{
    Squad* squad = Line(kVendrake);
    AbilityContainer& abilities = Container(squad);
    const PropertyBagGroup* grenade = Group("ability\\grenade");
    abilities.ActivateAbility(grenade, On(squad), false, nullptr);
    // The use pays from two stores: 500 - 20 requisition from the player and 100 - 15 energy from
    // the squad.
    EXPECT_FLOAT_EQ(Requisition(kVendrake), 480.0f);
    EXPECT_FLOAT_EQ(Energy(squad)->GetEnergy(), 85.0f);
    auto* timed = dynamic_cast<TimedAbility*>(abilities.FindAbility(grenade));
    ASSERT_NE(timed, nullptr);
    EXPECT_TRUE(timed->AreActionsRunning());
    EXPECT_EQ(timed->GetCasterStatus(), Ability::kCasterBusy);
    ASSERT_NE(abilities.FindTimer(*grenade), nullptr);  // the squad keeps the recharge
    EXPECT_EQ(abilities.FindTimer(*grenade)->totalTicks, 10u);

    // A second use while it runs is refused and charges nothing.
    UseReasonList reasons;
    // The refusal is checked twice, by asking CanUse and by trying the activation, because the
    // activation must make the check itself and not rely on its caller having asked.
    EXPECT_FALSE(abilities.CanUse(grenade, false, false, reasons, true, nullptr));
    abilities.ActivateAbility(grenade, On(squad), false, nullptr);
    EXPECT_FLOAT_EQ(Requisition(kVendrake), 480.0f);

    std::vector<int32_t> statuses;
    // Eleven updates are one more than the recharge of 10 ticks. The fifth ends the duration, so
    // the status turns to 1. The tenth ends the recharge and gives 2. The ability itself is
    // removed only at the start of the eleventh, because removals come before the timers are
    // counted.
    for (int tick = 0; tick < 11; ++tick)
    {
        abilities.Update();
        statuses.push_back(abilities.GetAbilityStatus(grenade));
    }
    // Active for its duration (the start actions end with it), recharging to the tenth tick.
    const std::vector<int32_t> expected{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2};
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(abilities.FindAbility(grenade), nullptr);  // deleted once ready
    EXPECT_EQ(abilities.FindTimer(*grenade), nullptr);
    reasons.clear();
    EXPECT_TRUE(abilities.CanUse(grenade, false, false, reasons, true, nullptr));
}

// While an ability with an incoming munition override runs, the squad's members with an
// ability extension show that munition when hit; its end takes it back.
TEST_F(AbilitiesTest, ARunningAbilitySetsTheMembersIncomingMunition)
{
    Squad* squad = Line(kVendrake);
    Entity* member = m_world->GetEntityFromID(squad->GetMemberIDs().front());
    EntityController& controller = *member->GetController();
    // Only the first member gets the extension. The second rifleman has none, so the activation
    // also shows that setting the override copes with such a member.
    controller.AddExtension(std::make_unique<AbilityExt>(controller));
    auto* ext = dynamic_cast<AbilityExt*>(controller.QI(EXTID_Ability));
    ASSERT_NE(ext, nullptr);
    const dca::Key deflected = dca::GetKey("deflected");
    AbilityContainer& abilities = Container(squad);
    abilities.ActivateAbility(Group("ability\\ward"), On(squad), false, nullptr);
    EXPECT_EQ(ext->GetMunitionOverride(), deflected);  // the member without the extension: skipped
    // The ward lasts 5 ticks, so 11 updates take it past its end, and the override must have been
    // withdrawn by then.
    for (int tick = 0; tick < 11; ++tick)
    {
        abilities.Update();
    }
    EXPECT_EQ(ext->GetMunitionOverride(), dca::Key::INVALID) << "the ward ended";
}

// The override is presentation's, outside saved games: a squad loaded with the ward running
// gives its member the munition again once the game is loaded.
TEST_F(AbilitiesTest, ALoadedRunningAbilitySetsTheMembersIncomingMunitionAgain)
{
    const dca::Key deflected = dca::GetKey("deflected");
    // Builds the same kind of squad for the source and the copy, each with one member able to show
    // a munition. It returns that member's extension too, as the test compares the override before
    // and after loading.
    const auto warded = [this]
    {
        Squad* squad = Line(kVendrake);
        EntityController& controller =
            *m_world->GetEntityFromID(squad->GetMemberIDs().front())->GetController();
        controller.AddExtension(std::make_unique<AbilityExt>(controller));
        return std::make_pair(squad, dynamic_cast<AbilityExt*>(controller.QI(EXTID_Ability)));
    };
    Squad* source = nullptr;
    AbilityExt* sourceMember = nullptr;
    std::tie(source, sourceMember) = warded();
    Container(source).ActivateAbility(Group("ability\\ward"), On(source), false, nullptr);
    ASSERT_EQ(sourceMember->GetMunitionOverride(), deflected);
    // The extension is written inside a folder chunk that the reader opens under the same name and
    // version. Only the squad's ability extension is saved, not the member's, so the override
    // cannot come back through the bytes.
    const std::vector<uint8_t> bytes = worldchunktest::Write(
        [&](fs::Chunky& out)
        {
            out.WriteFolderChunk("EXTN", SquadAbilityExt::kSaveVersion);
            dynamic_cast<SquadAbilityExt*>(source->GetController()->QI(SEXTID_Ability))
                ->SaveExt(out);
            out.PopChunk();
        });
    Squad* copy = nullptr;
    AbilityExt* copyMember = nullptr;
    std::tie(copy, copyMember) = warded();
    worldchunktest::Read(
        bytes,
        [&](fs::Chunky& in)
        {
            in.ReadFolderChunk("EXTN", SquadAbilityExt::kSaveVersion);
            EXPECT_TRUE(dynamic_cast<SquadAbilityExt*>(copy->GetController()->QI(SEXTID_Ability))
                            ->LoadExt(in, SquadAbilityExt::kSaveVersion));
        });
    ASSERT_NE(Container(copy).FindAbility(Group("ability\\ward")), nullptr);
    // Loading the bytes brings the ability back, but the override is expected only after this
    // event. Without it the copy's member would have no reason to show the munition yet.
    copy->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(copyMember->GetMunitionOverride(), deflected);
    // The loaded ward must also end by itself: at most 5 ticks of its duration remain, and 11
    // updates are enough to see the override withdrawn.
    for (int tick = 0; tick < 11; ++tick)
    {
        Container(copy).Update();
    }
    EXPECT_EQ(copyMember->GetMunitionOverride(), dca::Key::INVALID) << "the loaded ward ended";
}

// Walks a toggle through on, held on by its on-recharge, off, and deleted. The pointer taken at
// the first use is kept throughout, so the checks concern the same ability object and not a
// replacement.
TEST_F(AbilitiesTest, AToggledAbilitySwitchesOffOnItsSecondUse)
{
    Squad* squad = Line(kVendrake);
    AbilityContainer& abilities = Container(squad);
    const PropertyBagGroup* rally = Group("ability\\rally");
    abilities.ActivateAbility(rally, On(squad), false, nullptr);
    Ability* on = abilities.FindAbility(rally);
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->AreActionsRunning());

    // Its on-recharge of three ticks keeps it on.
    UseReasonList reasons;
    EXPECT_FALSE(abilities.CanUse(rally, false, false, reasons, true, nullptr));
    EXPECT_EQ(reasons[0], AR_Recharging);
    // A second use with the right targets, but too early: the on-recharge still runs, so it must
    // not switch the ability off.
    abilities.ActivateAbility(rally, On(squad), false, nullptr);
    EXPECT_TRUE(on->AreActionsRunning());
    // Three updates use up the 0.3 s on-recharge, after which a further use is judged by its
    // targets alone.
    for (int tick = 0; tick < 3; ++tick)
    {
        abilities.Update();
    }
    // Other targets leave it alone; the same targets switch it off.
    abilities.ActivateAbility(rally, AbilityTargets{}, false, nullptr);
    EXPECT_TRUE(on->AreActionsRunning());
    abilities.ActivateAbility(rally, On(squad), false, nullptr);
    EXPECT_FALSE(on->AreActionsRunning());
    // The actions have stopped, yet the ability still counts as active, so the container keeps it
    // for the 5 ticks of the off-recharge.
    EXPECT_EQ(on->GetStatus(), AbilityContainer::kActive);  // while the off-recharge runs
    for (int tick = 0; tick < 5; ++tick)
    {
        abilities.Update();
    }
    // The timer ran out after this step's removals; the next step deletes the ability.
    EXPECT_EQ(abilities.FindTimer(*rally), nullptr);
    EXPECT_NE(abilities.FindAbility(rally), nullptr);
    abilities.Update();
    EXPECT_EQ(abilities.FindAbility(rally), nullptr);
}

// An always-on ability is checked again as it is stepped: a failing check stops its actions but
// leaves the object in the container, and they start again once the check passes.
TEST_F(AbilitiesTest, AnAlwaysOnAuraStopsWhileItsCheckFails)
{
    Squad* squad = Line(kVendrake);
    AbilityContainer& abilities = Container(squad);
    const PropertyBagGroup* aura = Group("ability\\aura");
    abilities.ActivateAbility(aura, On(squad), false, nullptr);
    Ability* running = abilities.FindAbility(aura);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->AreActionsRunning());

    Player(kVendrake).SetAbilityState(aura, 0);  // locked: the check fails
    abilities.Update();
    EXPECT_FALSE(running->AreActionsRunning());
    // The second update with the lock in place shows that the actions stay stopped and do not
    // flicker back on every other step.
    abilities.Update();
    EXPECT_FALSE(running->AreActionsRunning());
    EXPECT_EQ(abilities.FindAbility(aura), running);  // always active: never removed
    Player(kVendrake).SetAbilityState(aura, 1);
    abilities.Update();
    EXPECT_TRUE(running->AreActionsRunning());
    // The aura names no cost, so neither its first start nor its restart after the lock may touch
    // the player's 500.
    EXPECT_FLOAT_EQ(Requisition(kVendrake), 500.0f);
}

// Uses the player's container directly, without a squad or a running ability, so the timers are
// tested by themselves.
TEST_F(AbilitiesTest, TimersAreSharedByTheirPairAndZeroErasesThem)
{
    AbilityContainer& timers = Player(kVendrake).GetAbilities();
    const PropertyBagGroup& a = *Group("ability\\drill_a");
    const PropertyBagGroup& b = *Group("ability\\drill_b");
    const PropertyBagGroup& own = *Group("ability\\fury");
    timers.SetRecharge(a, 10);
    // Setting the timer through drill_b changes the remaining ticks from 10 to 4 but keeps the
    // total of 10. For the player the shared timer is then one recharge that is 4 ticks from its
    // end.
    timers.SetRecharge(b, 4);  // the same shared timer: restarted, its total kept
    timers.SetRecharge(own, 7);
    // Three calls leave two timers: one for the drill pair and one for fury. Fury names no shared
    // timer, so its timer is marked as not specified and is keyed by its blueprint's id.
    ASSERT_EQ(timers.GetTimers().size(), 2u);
    EXPECT_EQ(timers.FindTimer(a), timers.FindTimer(b));
    EXPECT_FLOAT_EQ(timers.FindTimer(a)->rechargeTicks, 4.0f);
    EXPECT_EQ(timers.FindTimer(a)->totalTicks, 10u);
    EXPECT_TRUE(timers.FindTimer(a)->specified);
    EXPECT_FALSE(timers.FindTimer(own)->specified);
    EXPECT_EQ(timers.FindTimer(own)->timerGroupId, own.GetID());

    // A recharge of zero erases the entry instead of storing a zero, and doing so through drill_b
    // frees drill_a as well.
    timers.SetRecharge(b, 0);
    EXPECT_EQ(timers.FindTimer(a), nullptr);
    EXPECT_FALSE(timers.IsRecharging(a));
    // Only fury's timer is left, with 7 ticks, so the seventh update takes it to 0 and must erase
    // it in that same update.
    for (int tick = 0; tick < 7; ++tick)
    {
        timers.Update();
    }
    EXPECT_TRUE(timers.GetTimers().empty());  // counted down to 0 and erased
}

// Pins the update order when abilities are added during a step. The second update gives the same
// log, so the order belongs to the container and is not a side effect of the moment of creation.
TEST_F(AbilitiesTest, AbilitiesMadeDuringAStepRunInItNewestFirst)
{
    Squad* squad = Line(kVendrake);
    AbilityContainer& abilities = Container(squad);
    std::vector<std::string> log;
    auto first = std::make_unique<ProbeAbility>(*Group("ability\\fury"), abilities, log, "first");
    first->spawnTwo = true;
    abilities.AddAbility(std::move(first));
    abilities.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "newer", "older"}));
    log.clear();
    abilities.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "newer", "older"}));
}

// The probe clears the container in the middle of an update. The abilities are gone afterwards,
// but the grenade's timer has gone from 2 to 1: the clear left it in place, and the update still
// went on to count it down. A dropped timer would be missing, and an update cut short would leave
// 2.
TEST_F(AbilitiesTest, AClearFromInsideAStepWaitsForItsTimers)
{
    Squad* squad = Line(kVendrake);
    AbilityContainer& abilities = Container(squad);
    std::vector<std::string> log;
    auto probe = std::make_unique<ProbeAbility>(*Group("ability\\fury"), abilities, log, "p");
    probe->clear = true;
    abilities.AddAbility(std::move(probe));
    abilities.SetRecharge(*Group("ability\\grenade"), 2);
    abilities.Update();
    EXPECT_TRUE(abilities.GetActive().empty());
    ASSERT_NE(abilities.FindTimer(*Group("ability\\grenade")), nullptr);
    EXPECT_FLOAT_EQ(abilities.FindTimer(*Group("ability\\grenade"))->rechargeTicks, 1.0f);
}

TEST_F(AbilitiesTest, AnInitialRechargeCountsOnlyWhileTheCostCanBePaid)
{
    Squad* squad = Line(kVendrake);
    AbilityContainer& abilities = Container(squad);
    const PropertyBagGroup* costly = Group("ability\\costly");
    // The first entry stands: the second call with 5 is turned down, and the count stays at 300,
    // as the checks below show.
    ASSERT_TRUE(abilities.AddInitialRecharge(costly, 300));
    EXPECT_FALSE(abilities.AddInitialRecharge(costly, 5));
    // With 500 requisition against a cost of 600, two updates leave the count at 300, although the
    // entry is still reported as counting.
    abilities.Update();
    abilities.Update();
    EXPECT_EQ(abilities.GetInitialRecharges()[0].count, 300);
    EXPECT_EQ(abilities.GetInitialRechargeState(costly), AbilityContainer::kInitialCounting);
    UseReasonList reasons;
    // Now the cost can be paid, so the initial recharge is what still refuses the use. It is read
    // as the last of the reasons, and the next update takes the count from 300 to 299.
    Player(kVendrake).SetResources({700.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(abilities.CanUse(costly, false, false, reasons, true, nullptr));
    EXPECT_EQ(reasons.back(), AR_InitialRecharge);
    abilities.Update();
    EXPECT_EQ(abilities.GetInitialRecharges()[0].count, 299);
    EXPECT_EQ(abilities.GetInitialRechargeState(Group("ability\\aura")),
              AbilityContainer::kInitialNoEntry);
}

// The bounds are 0 and the maximum of 100, which for this squad comes from its starting energy.
// The regeneration of 10 a second is reported as 1 per tick.
TEST_F(AbilitiesTest, EnergyStaysWithinItsBounds)
{
    Squad* squad = Line(kVendrake);
    SquadEnergyExt& energy = *Energy(squad);
    EXPECT_FLOAT_EQ(energy.GetMaxEnergy(), 100.0f);
    EXPECT_FLOAT_EQ(energy.GetRegenRate(), 1.0f);  // 10 a second
    struct Case
    {
        float stored;
        float amount;
        float expected;
    };
    // Setting the energy stores even 120 as it is; the bounds are applied when an amount is added.
    // A store above the maximum is first brought down to it, so 120 - 30 gives 100 - 30 = 70 and
    // not 90, and adding 0 to 120 gives 100.
    const Case cases[] = {
        {40.0f, 30.0f, 70.0f},  {90.0f, 30.0f, 100.0f},  {10.0f, -30.0f, 0.0f},
        {50.0f, -30.0f, 20.0f}, {120.0f, -30.0f, 70.0f},  // above the maximum: max + amount
        {120.0f, 0.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        energy.SetEnergy(c.stored);
        energy.AddEnergy(c.amount);
        EXPECT_FLOAT_EQ(energy.GetEnergy(), c.expected) << c.stored << " " << c.amount;
    }
    energy.SetEnergy(25.0f);
    EXPECT_FLOAT_EQ(energy.GetEnergyFraction(), 0.25f);
}

// A levelling squad led by a veteran takes its maximum and regeneration from the veteran's
// levelling row at the squad's energy points (the last row beyond them), not from
// "starting_energy"; the stored energy is kept and regenerates towards the new maximum.
TEST_F(AbilitiesTest, ALevellingSquadTakesItsEnergyFromItsLeadersRow)
{
    // This squad is not made by Line, because it needs a veteran as its leader and only the
    // extensions that bear on its energy. The levelling extension is added later, so the same
    // squad can be seen before and after it levels.
    Squad* squad = m_world->CreateSquad(Group("sbps\\veterans"), kVendrake);
    SquadController& controller = *squad->GetController();
    controller.AddExtension(std::make_unique<SquadEnergyExt>(controller));
    // The veteran leads by its element record (without one the squad would have no leader).
    Entity* veteran = Spawn("ebps\\veteran", kVendrake, 4.0f);
    veteran->GetController()->AddExtension(std::make_unique<ElementExt>(*veteran->GetController()));
    squad->AddEntity(*veteran);
    SquadEnergyExt& energy = *Energy(squad);
    EXPECT_FLOAT_EQ(energy.GetMaxEnergy(), 100.0f);  // not levelling yet
    // A level table of six rows lets the squad hold up to 5 energy points.
    auto& info =
        const_cast<SquadLevelingExtInfo&>(*Query<SquadLevelingExtInfo>(*Group("sbps\\veterans")));
    // The table is put into the blueprint's own bag, so every squad of this blueprint in the world
    // would see it. It is filled before the levelling extension is made, so that the extension
    // finds it from the start.
    info.overrideTables = std::make_unique<LevelXPTableSet>();
    info.overrideTables->rows.Rows().resize(6);
    controller.AddExtension(std::make_unique<SquadLevelingExt>(controller));
    SquadLevelingExt& leveling = *FindSquadLevelingExt(squad);
    struct Case
    {
        int32_t addedPoints;
        float maximum;
        float regenPerTick;
    };
    // The points add up over the cases: 0, then 1, then 5. The first two pick rows 0 and 1. Five
    // lies beyond the three rows, so the last one counts, with 90 energy. The regeneration is the
    // row's value over ten ticks: 6 a second gives 0.6.
    for (const Case& c : {Case{0, 40.0f, 0.2f}, Case{1, 60.0f, 0.4f}, Case{4, 90.0f, 0.6f}})
    {
        leveling.AddBonusAttributePoints(AttributePoints::kEnergy, c.addedPoints);
        EXPECT_FLOAT_EQ(energy.GetMaxEnergy(), c.maximum) << c.addedPoints;
        EXPECT_FLOAT_EQ(energy.GetRegenRate(), c.regenPerTick) << c.addedPoints;
    }
    // One tick of regeneration on a store of 30 gives 30 + 0.6. The store is neither refilled nor
    // scaled when the maximum changes from 100 to 90.
    energy.SetEnergy(30.0f);
    energy.AddEnergy(energy.GetRegenRate());
    EXPECT_FLOAT_EQ(energy.GetEnergy(), 30.6f);
}

// A use with two or more targets names each leading target for its actions ("_target0" on)
// and each leading direction ("_direction0" on); a use with one target names none.
TEST_F(AbilitiesTest, TargetsAndDirectionsBecomeNamedVariables)
{
    Squad* squad = Line(kVendrake);
    AbilityContainer& container = Container(squad);
    AbilityTargets targets = On(squad);
    container.ActivateAbility(Group("ability\\ward"), targets, true, nullptr);
    const Ability* single = container.FindAbility(Group("ability\\ward"));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetActionContext().GetEnvironment(), nullptr);

    // With the squad already at index 0, this fills indexes 1 to 3, so the use has four leading
    // targets without a gap.
    for (int i = 1; i < 4; ++i)
    {
        targets[i].SetPosition({static_cast<float>(i), 0.0f, 8.0f});
    }
    AbilityTargets directions;
    directions[0].SetDirection({1.0f, 0.0f, 0.0f});
    directions[1].SetDirection({0.0f, 0.0f, 1.0f});
    directions[3].SetDirection({-1.0f, 0.0f, 0.0f});  // after a gap: not named
    container.ActivateAbilityWithDirections(Group("ability\\grenade"), targets, directions, true,
                                            nullptr);
    const Ability* multiple = container.FindAbility(Group("ability\\grenade"));
    ASSERT_NE(multiple, nullptr);
    const FunctionalActions::ContextMapPtr& names = multiple->GetActionContext().GetEnvironment();
    ASSERT_NE(names, nullptr);
    // Four targets and two directions make six names. The direction at index 3 adds none, because
    // index 2 is empty and the naming stops at the first gap.
    EXPECT_EQ(names->size(), 6u);
    Dictionary& dictionary = Dictionary::Instance();
    // Each name must give back the very target at its index, so a name shifted by one place would
    // fail here. The x value of each position equals its index, which keeps the positions apart.
    for (int i = 0; i < 4; ++i)
    {
        Target named;
        EXPECT_TRUE(FunctionalActions::LookupEnvironmentTarget(
            dictionary.GetKey(("_target" + std::to_string(i)).c_str()), *names, named));
        EXPECT_EQ(named, targets[i]) << i;
    }
    Target named;
    EXPECT_TRUE(FunctionalActions::LookupEnvironmentTarget(dictionary.GetKey("_direction1"), *names,
                                                           named));
    EXPECT_EQ(named, directions[1]);
    EXPECT_FALSE(FunctionalActions::LookupEnvironmentTarget(dictionary.GetKey("_direction3"),
                                                            *names, named));
}

// The upper bound is the largest cost among the squad's listed abilities, here fury's 3. So 2 + 5
// stops at 3, and 3 - 10 stops at 0.
TEST_F(AbilitiesTest, LimitBreakPointsStayWithinTheLargestCost)
{
    Squad* squad = Line(kVendrake);
    auto* ext = dynamic_cast<SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability));
    ASSERT_NE(ext, nullptr);
    EXPECT_FLOAT_EQ(ext->GetMaxLimitBreakCost(), 3.0f);
    ext->AddLimitBreakPoints(2.0f);
    EXPECT_FLOAT_EQ(ext->GetLimitBreakPoints(), 2.0f);
    ext->AddLimitBreakPoints(5.0f);
    EXPECT_FLOAT_EQ(ext->GetLimitBreakPoints(), 3.0f);
    ext->AddLimitBreakPoints(-10.0f);
    EXPECT_FLOAT_EQ(ext->GetLimitBreakPoints(), 0.0f);
}

TEST_F(AbilitiesTest, SquadContainersShowTheirStateAtTheFullSyncLevel)
{
    Squad* squad = Line(kVendrake);
    AbilityContainer& abilities = Container(squad);
    // Sets the grenade's recharge and hashes the container. As only the ticks differ between two
    // calls, the two values differ exactly when the container's state goes into the block.
    auto checksum = [&](uint32_t ticks)
    {
        abilities.SetRecharge(*Group("ability\\grenade"), ticks);
        CRCBlock block;
        abilities.GetSyncToken(block);
        return block.GetCRCValue();
    };
    // The level is a setting of the world and not of the container, so the same squad can be
    // hashed under both levels.
    m_world->SetSyncCheckingLevel(0);
    EXPECT_EQ(checksum(5), checksum(9));  // only the section's push and pop
    m_world->SetSyncCheckingLevel(1);
    EXPECT_NE(checksum(5), checksum(9));
}

TEST_F(AbilitiesTest, AbilityCommandsReachOnlyTheirOwnersListedAbilities)
{
    Squad* squad = Line(kVendrake);
    AbilityContainer& abilities = Container(squad);
    // Builds an immediate order naming the ability by its blueprint id and hands it to the
    // extension directly. The result says only that the order was dealt with; whether the ability
    // started has to be read from the container.
    auto command = [&](uint32_t player, const char* ability)
    {
        WorldCommand made(SCMD_Ability, WorldCommand::PT_Immediate, player);
        made.AddReceiver(*squad->GetController());
        EXPECT_TRUE(PackCustomData(made, AbilityIdData{Group(ability)->GetID(), false}));
        return squad->GetController()->QI(SEXTID_Ability)->PerformCommand(made);
    };
    EXPECT_TRUE(command(kOrdovar, "ability\\grenade"));  // handled: refused
    EXPECT_EQ(abilities.FindAbility(Group("ability\\grenade")), nullptr);
    EXPECT_TRUE(command(kVendrake, "ability\\rally"));  // not listed
    EXPECT_EQ(abilities.FindAbility(Group("ability\\rally")), nullptr);
    // Neither refused order may have been charged: the rival's order for a listed ability and the
    // owner's order for an unlisted one both leave the 500 untouched.
    EXPECT_FLOAT_EQ(Requisition(kVendrake), 500.0f);
    EXPECT_TRUE(command(kVendrake, "ability\\grenade"));
    EXPECT_NE(abilities.FindAbility(Group("ability\\grenade")), nullptr);
    EXPECT_FLOAT_EQ(Requisition(kVendrake), 480.0f);
}

// A player's own ability order (kind 25) runs in the player's container with the player as its
// target; an order the container's check refuses starts nothing.
TEST_F(AbilitiesTest, APlayersAbilityOrderRunsInThePlayersContainerOnThePlayer)
{
    ModPlayer& player = Player(kVendrake);
    // Sends the order through the world's command handling and not straight to the container, so
    // the path from the command to the player's container is tested as well. The simulation scope
    // is open only while the command runs.
    const auto order = [&](const char* ability)
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandPlayer(PCMD_Ability, false, &player, player);
        EXPECT_TRUE(PackCustomData(*command, AbilityIdData{Group(ability)->GetID(), false}));
        GameEventSys::SimulationScope scope;
        m_world->DoCommand(*command);
    };
    order("ability\\drill_a");
    const Ability* used = player.GetAbilities().FindAbility(Group("ability\\drill_a"));
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->GetTargets()[0].GetPlayer(), &player);
    // This ability costs 600 against the player's 500 and starts with an initial recharge, so the
    // check refuses the order without the test having to set anything up.
    order("ability\\costly");  // held back by its initial recharge
    EXPECT_EQ(player.GetAbilities().FindAbility(Group("ability\\costly")), nullptr);
}

// Stays until it is left.
class HeldState : public BaseState
{
public:
    // Has a single inner state whose handler answers every event with no transition. The squad
    // thus stays in whichever state id the case gives it, and the real move or idle state cannot
    // change it in the meantime.
    explicit HeldState(int32_t id) : BaseState(id, "HeldState")
    {
        AddInternalState(
            0, 0, IK_Plain, [](const Event&) { return NO_TRANSITION; }, "Held");
    }
};

// A queued ability order is left to the state machine while the squad does anything but idle;
// an immediate one, or a queued one to an idle squad (or one without a state), is taken.
TEST_F(AbilitiesTest, AQueuedAbilityOrderWaitsWhileTheSquadIsBusy)
{
    struct Case
    {
        const char* name;
        WorldCommand::ProcessType type;
        int32_t state;  // -1: no state
        bool handled;
    };
    const Case cases[] = {
        {"queued, busy", WorldCommand::PT_Queued, SSID_Move, false},
        {"queued, idle", WorldCommand::PT_Queued, SSID_Idle, true},
        {"queued, no state", WorldCommand::PT_Queued, -1, true},
        {"immediate, busy", WorldCommand::PT_Immediate, SSID_Move, true},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh squad, so the recharge left by an earlier case's grenade cannot
        // cause a refusal. All cases draw on one player's requisition, which easily covers the
        // three grenades that are used.
        Squad* squad = Line(kVendrake);
        SquadController& controller = *squad->GetController();
        // For -1 no state is added, so the squad is left without an active one; such a squad must
        // take a queued order just as an idle one does.
        if (c.state >= 0)
        {
            auto* state = new HeldState(c.state);
            controller.AddState(state, true);
            controller.SetActiveState(state);
        }
        WorldCommand command(SCMD_Ability, c.type, kVendrake);
        command.AddReceiver(controller);
        ASSERT_TRUE(
            PackCustomData(command, AbilityIdData{Group("ability\\grenade")->GetID(), false}));
        EXPECT_EQ(controller.QI(SEXTID_Ability)->PerformCommand(command), c.handled) << c.name;
        // The ability must have started exactly when the order was reported as handled. An order
        // left to the state machine must not have been carried out here already.
        EXPECT_EQ(Container(squad).FindAbility(Group("ability\\grenade")) != nullptr, c.handled)
            << c.name;
    }
}
}  // namespace

namespace
{
// Gives the extension itself, which the save and load calls need. The result is dereferenced
// unchecked, so it is only for squads that have the extension, such as those from Line.
SquadAbilityExt& AbilityExtOf(Squad* squad)
{
    return *dynamic_cast<SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability));
}
}  // namespace

// A squad saved with a timed ability and a toggle running: another squad loads both running,
// with their timers, and saves the same bytes; every cut is refused and leaves that squad's
// container as it was.
TEST_F(AbilitiesTest, RunningAbilitiesComeBackFromASquadsSaveAndACutLeavesTheSquadAlone)
{
    const PropertyBagGroup* grenade = Group("ability\\grenade");
    const PropertyBagGroup* rally = Group("ability\\rally");
    Squad* source = Line(kVendrake);
    AbilityContainer& abilities = Container(source);
    abilities.ActivateAbility(grenade, On(source), false, nullptr);
    abilities.ActivateAbility(rally, On(source), false, nullptr);
    // One step before saving puts the timers in mid-run, the grenade's at 9 of 10 and the rally's
    // at 2 of 3. A load that started them afresh would then show up as a difference.
    abilities.Update();
    const auto save = [](Squad* squad)
    {
        return worldchunktest::Write(
            [&](fs::Chunky& out)
            {
                out.WriteFolderChunk("EXTN", SquadAbilityExt::kSaveVersion);
                AbilityExtOf(squad).SaveExt(out);
                out.PopChunk();
            });
    };
    // Opens the same folder chunk that the save wrote and lets the extension read from it. A
    // damaged stream leaves this function as an exception, which the loop over the cuts depends
    // on.
    const auto load = [](const std::vector<uint8_t>& bytes, Squad* squad)
    {
        worldchunktest::Read(
            bytes,
            [&](fs::Chunky& in)
            {
                in.ReadFolderChunk("EXTN", SquadAbilityExt::kSaveVersion);
                EXPECT_TRUE(AbilityExtOf(squad).LoadExt(in, SquadAbilityExt::kSaveVersion));
            });
    };
    const std::vector<uint8_t> bytes = save(source);

    Squad* copy = Line(kVendrake);
    load(bytes, copy);
    AbilityContainer& loaded = Container(copy);
    ASSERT_EQ(loaded.GetActive().size(), 2u);
    for (const PropertyBagGroup* blueprint : {grenade, rally})
    {
        const Ability* before = abilities.FindAbility(blueprint);
        const Ability* after = loaded.FindAbility(blueprint);
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(after->AreActionsRunning());
        EXPECT_EQ(after->GetStatus(), before->GetStatus());
        EXPECT_EQ(after->GetAbilityState(), before->GetAbilityState());
        ASSERT_NE(loaded.FindTimer(*blueprint), nullptr);
        EXPECT_EQ(loaded.FindTimer(*blueprint)->rechargeTicks,
                  abilities.FindTimer(*blueprint)->rechargeTicks);
    }
    const auto* timed = dynamic_cast<const TimedAbility*>(loaded.FindAbility(grenade));
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(
        timed->GetDurationTicks(),
        dynamic_cast<const TimedAbility*>(abilities.FindAbility(grenade))->GetDurationTicks());
    // Saving the copy must give the very same bytes, which also covers saved fields that the
    // checks above do not name.
    EXPECT_EQ(save(copy), bytes);

    Squad* untouched = Line(kVendrake);
    // Tries each length from 17 bytes to one short of the full save. The same squad is used for
    // all of them, so anything that a single failed load left behind would still be there for the
    // checks after the loop.
    for (size_t size = 17; size < bytes.size(); ++size)
    {
        const std::vector<uint8_t> cut(bytes.begin(),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(load(cut, untouched), fs::ByteStream::Exception) << size;
    }
    EXPECT_TRUE(Container(untouched).GetActive().empty());
    EXPECT_TRUE(Container(untouched).GetTimers().empty());
}

// The saved uses read back field by field: a damaged state, handle, recharge or count is
// refused and changes nothing; a use whose blueprint is now of another kind is left out.
TEST_F(AbilitiesTest, DamagedSavedAbilitiesAreRefusedAndChangeNothing)
{
    const PropertyBagGroup* grenade = Group("ability\\grenade");
    Squad* source = Line(kVendrake);
    Container(source).ActivateAbility(grenade, On(source), false, nullptr);
    // A recognisable value written just before the abilities. The test finds it in the bytes and
    // works out all later offsets from it, so the size of the chunk headers does not matter.
    constexpr uint32_t kMarker = 0x5AFE5AFE;
    const std::vector<uint8_t> bytes = worldchunktest::Write(
        [&](fs::Chunky& out)
        {
            out.WriteDataChunk("TEST", 1);
            out.GetAdapter().WriteUInt32(kMarker);
            Container(source).WriteAbilities(out);
            out.PopChunk();
        });
    // The marker in the order it is stored, lowest byte first.
    const uint8_t marker[] = {0xFE, 0x5A, 0xFE, 0x5A};
    const auto found =
        std::search(bytes.begin(), bytes.end(), std::begin(marker), std::end(marker));
    ASSERT_NE(found, bytes.end());
    // After the marker: the count, the removal byte, the blueprint reference (type, id), the
    // kind, the payer, three flags, the state, the handle.
    const size_t count = static_cast<size_t>(found - bytes.begin()) + 4;
    // Offsets follow the field widths: the kind lies 4 + 1 + 8 = 13 bytes after the start of the
    // count, the state 8 bytes further on, at 21, and the handle at 25. A change to the saved
    // layout has to be followed here.
    const size_t kind = count + 4 + 1 + 8;
    const size_t state = kind + 1 + 4 + 3;
    const size_t handle = state + 4;
    // After the targets: the delay (0), the recharge, the duration (5) and the busy count (3).
    const uint8_t durationAndBusy[] = {5, 0, 0, 0, 3, 0, 0, 0};
    // The search for the duration and busy count starts at the handle, so equal bytes in the
    // earlier fields cannot be taken for them. The targets in between need no fixed size this way.
    const auto afterHandle = bytes.begin() + static_cast<std::ptrdiff_t>(handle);
    const auto counts = std::search(afterHandle, bytes.end(), std::begin(durationAndBusy),
                                    std::end(durationAndBusy));
    ASSERT_NE(counts, bytes.end());
    const size_t duration = static_cast<size_t>(counts - bytes.begin());
    // The delay and the recharge take four bytes each and stand just before the duration, so the
    // delay begins 8 bytes ahead of it.
    const size_t delay = duration - 8;
    const size_t busy = duration + 4;
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        size_t width;
        bool refused;
    };
    // The limits are tried just beyond their edge: an unlimited duration is -10 ticks, so
    // 0xFFFFFFF5, which is -11, is refused. The last case is the exception: the kind is valid in
    // itself but does not fit the timed blueprint, so the read succeeds and just leaves the use
    // out.
    const Case cases[] = {
        {"a state beyond stopped", state, 7, 4, true},
        {"a negative state", state, 0xFFFFFFFFu, 4, true},
        {"a handle below none", handle, 0xFFFFFFFEu, 4, true},
        {"a count the chunk cannot hold", count, 1000, 4, true},
        {"a negative delay", delay, 0xFFFFFFFFu, 4, true},
        {"a delay beyond the longest time", delay, 100001, 4, true},
        {"a duration below the unlimited one", duration, 0xFFFFFFF5u, 4, true},
        {"a duration beyond the longest time", duration, 0x7FFFFFFFu, 4, true},
        {"a negative busy count", busy, 0x80000000u, 4, true},
        {"a busy count beyond the longest time", busy, 100001, 4, true},
        {"the toggled kind for a timed blueprint", kind, AbilityBag::AA_Toggled, 1, false},
    };
    Squad* target = Line(kVendrake);
    // Works on a copy of the good bytes, so each case has exactly one damaged field. The value is
    // written lowest byte first: 1000 over four bytes becomes E8 03 00 00.
    const auto changed = [&](const Case& c)
    {
        std::vector<uint8_t> damaged = bytes;
        for (size_t i = 0; i < c.width; ++i)
        {
            damaged[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        }
        return damaged;
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> damaged = changed(c);
        const auto read = [&]
        {
            worldchunktest::Read(damaged,
                                 [&](fs::Chunky& in)
                                 {
                                     in.ReadDataChunk("TEST", 1);
                                     // Reading the marker back shows that the reader stands right
                                     // at the start of the abilities, so an exception after it
                                     // comes from the damaged field.
                                     EXPECT_EQ(in.GetAdapter().ReadUInt32(), kMarker);
                                     Container(target).ReadAbilities(in);
                                 });
        };
        if (c.refused)
        {
            EXPECT_THROW(read(), fs::ByteStream::Exception) << c.what;
        }
        else
        {
            EXPECT_NO_THROW(read()) << c.what;
        }
        // Checked after every case on the one target squad. It must be empty whether the read was
        // refused or the use was left out, so no case starts from what another left behind.
        EXPECT_TRUE(Container(target).GetActive().empty()) << c.what;
    }
    // Only the source's activation was paid for, 500 - 20. Reading a use back must not charge for
    // it, and turning one down must not refund it.
    EXPECT_FLOAT_EQ(Requisition(kVendrake), 480.0f) << "nothing refunded or charged again";

    // A use without a duration counts the blueprint's -1 s: that reads back.
    const std::vector<uint8_t> unlimited = changed({"unlimited", duration, 0xFFFFFFF6u, 4, false});
    worldchunktest::Read(unlimited,
                         [&](fs::Chunky& in)
                         {
                             in.ReadDataChunk("TEST", 1);
                             EXPECT_EQ(in.GetAdapter().ReadUInt32(), kMarker);
                             Container(target).ReadAbilities(in);
                         });
    const auto* loaded = dynamic_cast<const TimedAbility*>(Container(target).FindAbility(grenade));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDurationTicks(), -10);
}

// A use whose start actions spawn a squad holds that squad's population (and one pending squad
// of its blueprint) for the player from its start; the spawned squad takes it back. A use
// cleared before its squad appears gives it back; one that would exceed the cap is refused.
// With the action table's classes, so the muster's spawn action is read.
class AbilitySpawnTest : public AbilitiesTest
{
protected:
    void SetUp() override
    {
        // The action classes must be registered before the base SetUp, because that call writes
        // the blueprints and starts the world, and the muster's nested spawn action has to be
        // known when it is read.
        ActionTemplateTable::RegisterAll();
        AbilitiesTest::SetUp();
    }
};

TEST_F(AbilitySpawnTest, AnAbilityHoldsThePopulationOfTheSquadsItSpawnsUntilTheyAppear)
{
    const PropertyBagGroup* muster = Group("ability\\muster");
    const PropertyBagGroup* recruits = Group("sbps\\recruits");
    ModPlayer& player = Player(kVendrake);
    const auto reserved = [&] { return player.GetReservedPopulation().personnel; };
    const auto pending = [&] { return player.GetSquadAvailability().GetPending(recruits); };
    // Counts by blueprint, because the casting squads from Line are in the world as well and must
    // not be taken for spawned ones.
    const auto squadsOfRecruits = [&]
    {
        size_t count = 0;
        for (const Squad* squad : m_world->GetSquadsInIdOrder())
        {
            count += squad->GetBlueprint() == recruits ? 1 : 0;
        }
        return count;
    };
    Squad* squad = Line(kVendrake);
    AbilityContainer& abilities = Container(squad);

    abilities.ActivateAbility(muster, On(squad), false, nullptr);
    ASSERT_NE(abilities.FindAbility(muster), nullptr);
    // Two recruits at 2 personnel each make 4, held from the moment of use, before any recruit
    // exists.
    EXPECT_EQ(reserved(), 4);
    EXPECT_EQ(pending(), 1u);
    EXPECT_EQ(abilities.FindAbility(muster)->GetReservedSquads().size(), 1u);
    // Stops at the first update that shows the new squad, while the ability is still within its 10
    // ticks. The reservation must be gone at that point already, and not only when the ability
    // ends. The limit of 6 leaves room for the 3-tick delay.
    for (int tick = 0; tick < 6 && squadsOfRecruits() == 0; ++tick)
    {
        abilities.Update();
    }
    ASSERT_EQ(squadsOfRecruits(), 1u) << "the delayed spawn ran";
    EXPECT_EQ(reserved(), 0) << "the spawned squad took its reservation back";
    EXPECT_EQ(pending(), 0u);
    // Runs well past the ability's end. The end also releases whatever the use still holds, and as
    // the spawned squad has already taken its share, the reservation must stay at 0 and not fall
    // below it.
    for (int tick = 0; tick < 20; ++tick)
    {
        abilities.Update();
    }
    EXPECT_EQ(abilities.FindAbility(muster), nullptr);
    EXPECT_EQ(reserved(), 0) << "nothing given back twice";

    // Cleared (as at a death) before the squad appears: the reservation goes back.
    Squad* second = Line(kVendrake);
    Container(second).ActivateAbility(muster, On(second), false, nullptr);
    EXPECT_EQ(reserved(), 4);
    Container(second).Clear(true);
    EXPECT_EQ(reserved(), 0);
    EXPECT_EQ(pending(), 0u);
    // Still only the squad from the first use: the cleared use lost its pending spawn together
    // with its reservation.
    EXPECT_EQ(squadsOfRecruits(), 1u);

    // The squad would not fit under a cap of 3: the use is refused and reserves nothing.
    player.SetForcedPopulationCap({3, 3});
    UseReasonList reasons;
    // The recruits need 4 personnel, which is over the cap of 3. The population reason is searched
    // for anywhere in the list, because the check may give others besides it.
    EXPECT_FALSE(Container(second).CanUse(muster, false, false, reasons, true, nullptr));
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), AR_NeedPopcap), reasons.end());
    Container(second).ActivateAbility(muster, On(second), false, nullptr);
    EXPECT_EQ(Container(second).FindAbility(muster), nullptr);
    EXPECT_EQ(reserved(), 0);
}

// Two uses of one blueprint each hold their own reservation: the first use's spawned squad and
// its end give back only what that use reserved, never the second's.
TEST_F(AbilitySpawnTest, EachUseGivesBackOnlyItsOwnReservations)
{
    const PropertyBagGroup* muster = Group("ability\\muster");
    const PropertyBagGroup* recruits = Group("sbps\\recruits");
    ModPlayer& player = Player(kVendrake);
    const auto reserved = [&] { return player.GetReservedPopulation().personnel; };
    const auto pending = [&] { return player.GetSquadAvailability().GetPending(recruits); };
    Squad* first = Line(kVendrake);
    Squad* second = Line(kVendrake);
    Container(first).ActivateAbility(muster, On(first), false, nullptr);
    Container(second).ActivateAbility(muster, On(second), false, nullptr);
    // Two uses by two squads of one player add up: 2 x 4 personnel and two pending squads of the
    // same blueprint. Only the player's totals are shared; each ability keeps its own list of
    // reserved squads.
    ASSERT_EQ(reserved(), 8);
    ASSERT_EQ(pending(), 2u);

    // Only the first squad's container is stepped, so the second use stands still with its spawn
    // ahead of it. The limit of 40 makes a use that never ends fail the check below instead of
    // looping for ever.
    for (int tick = 0; tick < 40 && Container(first).FindAbility(muster) != nullptr; ++tick)
    {
        Container(first).Update();
    }
    ASSERT_EQ(Container(first).FindAbility(muster), nullptr) << "the first use spawned and ended";
    // Of the 8 held, the first use gave back its own 4. If its spawn and its end had each released
    // a squad of this blueprint, the total would now be 0 and the second use's share would be
    // lost.
    EXPECT_EQ(reserved(), 4) << "the second use still holds its squad";
    EXPECT_EQ(pending(), 1u);
    ASSERT_NE(Container(second).FindAbility(muster), nullptr);
    EXPECT_EQ(Container(second).FindAbility(muster)->GetReservedSquads().size(), 1u);

    // The second use now runs its course in the same way and must find its own reservation still
    // there to give back, which brings both totals to exactly 0.
    for (int tick = 0; tick < 40 && Container(second).FindAbility(muster) != nullptr; ++tick)
    {
        Container(second).Update();
    }
    EXPECT_EQ(reserved(), 0);
    EXPECT_EQ(pending(), 0u);
}
