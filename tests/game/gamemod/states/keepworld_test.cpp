// The combat side in one small match of two players. Two squads garrison a keep with four
// windows: three riflemen and two lancers, whose lances do three times the damage to the
// raiders' armour, so once the raiders come near the combat slot manager seats both lancers and
// two riflemen at the windows, taking a window from a rifleman, and one rifleman waits inside;
// from the windows they fire at the raiders on an attack order. A raider's window-aimed shell
// bursts on the keep and its blast is shared out over the occupants. A taunt turns the raiders
// on a decoy squad in the open, an evacuation pushes two bystanders away from a sapper, a
// filter upgrade gives every rifle squad of the first player its bonus, the squad raised later
// too, until it is removed, a repair station trains its two engineers one a step and they mend
// a damaged cart, a lookout reports the raiders it notices by attention once each, and a script
// call repeats while its scenario function answers true. The garrisons walk with ground
// dynamics over the pathfinder's maps; the first player's orders go through the simulation
// controller (CommandInterface) and the echo strategy; the enemy's move, the actions, the shell
// and the later squad are events between frames, at the same frames in recording and in
// playback. Two runs give the same checksums and draws and the replay plays back without a
// checksum error.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../ground/groundworld.h"
#include "../simulation/combatblueprints.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/mod/veskscripthost.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/filteraction.h"
#include "game/gamemod/simulation/actions/filteractionstate.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/scenarioscripthost.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/repairengineerext.h"
#include "game/gamemod/simulation/extensions/repairstationext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/markerextinfo.h"
#include "game/gamemod/simulation/propertybags/repairengineerextinfo.h"
#include "game/gamemod/simulation/propertybags/repairstationextinfo.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/stateevacuate.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gameobj/controllermatch.h"
#include "game/gameobj/replaytestsupport.h"
#include "support/probeactions.h"
#include "support/tempfolder.h"

namespace
{
using namespace replaytest;
using simtest::kEnemy;
using simtest::kPlayerA;

// The orders and events below must all fall before this frame, because Observe takes its closing
// readings (stop counts, script calls, spotted raiders) only when the frame equals it.
constexpr int kFrames = 300;
// The orders' frames and the events between frames.
constexpr int kFilterFrame = 5;
// At starts an action and then updates everything in the running list, so an action started on a
// frame gets its first update in that same call.
constexpr int kScriptFrame = 10;
constexpr int kApproachFrame = 40;
constexpr int kFireFrame = 100;
// Lies between the filter readings at frames 100 and 120, so the first counts the garrison's rifle
// squad alone and the second counts the new one too: 1, then 2.
constexpr int kLaterSquadFrame = 110;
constexpr int kShellFrame = 130;
constexpr int kTauntFrame = 160;
constexpr int kEvacuateFrame = 200;
// Must come before the reading at frame 260, which expects no squad to be covered any more.
constexpr int kRemoveFilterFrame = 250;

// Keep.rounds goes 4 to 3, 2, 1 and 0. The first three answers are true and the fourth, 0 > 0, is
// false, so calls ends at 4. Both globals live in the match's own script state, so every match
// starts counting afresh.
constexpr const char* kScript = R"(
calls = 0
Keep = { rounds = 4 }
function Keep.Watch(executer, target)
    calls = calls + 1
    Keep.rounds = Keep.rounds - 1
    return Keep.rounds > 0
end
)";

template <class Bag>
void AddBag(const PropertyBagGroup* blueprint, std::unique_ptr<Bag> bag)
{
    // The makers hand blueprints out as const, but a test has to complete them. This must happen
    // before an entity or squad is spawned from the blueprint. The group takes the bag over, filed
    // under the bag type's own key.
    const_cast<PropertyBagGroup&>(*blueprint).AddBag(Bag::kKey, std::move(bag));
}

// Makes the door as well as the windows: the door is the one marker passed with entrance set to
// true.
SlotMarker Window(uint32_t index, float x, float z, bool entrance = false)
{
    SlotMarker marker;
    marker.index = index;
    marker.position = {x, 2.0f, z};
    marker.entrance = entrance;
    marker.fieldOfFire = 90;
    return marker;
}

Target On(const Squad& squad)
{
    Target target;
    target.SetSquad(squad);
    return target;
}

// A null entity or one without a health extension reads as -1. That is below every "was hurt"
// limit in Observe and can never pass the cart's "fully mended" limit of 100.
float HealthOf(const Entity* entity)
{
    const auto* health =
        entity != nullptr
            ? dynamic_cast<const HealthExt*>(entity->GetController()->QI(EXTID_Health))
            : nullptr;
    return health != nullptr ? health->GetHealth() : -1.0f;
}

// One whole match: the world, its blueprints, its units and the events between frames. It installs
// process-wide state (the family manager, the script host instance, the probe log, a path alias
// and the ground dynamics switch), so only one may be alive at a time. RecordMatch and PlayMatch
// each build their own and destroy it on return.
class KeepMatch
{
public:
    explicit KeepMatch(uint32_t seed) : ground(128, 128), vesk(World()), host(vesk)
    {
        // The order of the names sets their indices. "armour" is index 1 in type_armour, which the
        // raiders' armor_type and the lance's second multiplier rely on; "vehicle" is index 1 in
        // type_unit_class, which the cart uses. The file has to be written before
        // FamilyManager::Create is given the alias.
        families.Write("attributes.attr",
                       "attrib 1\ntype_unit_class = { \"infantry\", \"vehicle\" }\n"
                       "type_armour = { \"infantry\", \"armour\" }\n");
        fs::FilePath::AddAlias("KeepMatch", "folder", families.Path(), 0);
        EXPECT_TRUE(FamilyManager::Create("KeepMatch:"));
        GameActions::RegisterEffectActionCreators();
        testsupport::RegisterProbeActions();
        // The probe log outlives a match, so it is emptied here. Otherwise the "stop" entries of
        // an earlier run would be added to this run's bonusStops.
        testsupport::Probes() = {};
        ScenarioScriptHost::SetInstance(&host);
        EXPECT_TRUE(vesk.GetState().RunString(kScript));
        ground.Generate();
        // A known starting value for a switch that Place leaves on at its end, so a second match
        // in the same process starts like the first.
        EntityDynamicsFactory::SetGroundDynamicsEnabled(false);
        World().followsPathfinding = true;
        // Seeded before the units are placed, so that draws made while placing them are also the
        // same in every run with this seed.
        World().SetRandomSeed(seed);
        // Place spawns from the blueprint pointers that this call fills in, so the two cannot
        // change places.
        MakeBlueprints();
        Place();
    }
    ~KeepMatch()
    {
        // The actions go first, while the squads and entities they were started on still exist.
        // The script host instance is cleared before the host member it points to is destroyed.
        running.clear();
        World().DestroyWorld();
        ScenarioScriptHost::SetInstance(nullptr);
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("KeepMatch");
    }
    KeepMatch(const KeepMatch&) = delete;
    KeepMatch& operator=(const KeepMatch&) = delete;

    simtest::AlliedWorld& World() { return ground.sim.world; }
    const simtest::AlliedWorld& World() const { return ground.sim.world; }
    // Folds the world's sync token into one number. Observe stores it every frame, and the replay
    // test compares the lists between runs.
    uint32_t Checksum() const
    {
        CRCBlock block;
        World().GetSyncToken(block);
        return block.GetCRCValue();
    }
    // The index is not checked, so the squad must still have more than i members.
    Entity* Member(const Squad* squad, size_t i) const
    {
        return World().GetEntityFromID(squad->GetMemberIDs()[i]);
    }
    HoldExt& KeepHold() const { return *GetEntityHoldExt(keep); }
    const CombatHold::CombatSlotManager& Slots() const
    {
        return KeepHold().GetHold().GetCombatHold().GetSlotManager();
    }
    // The cast holds because filter is only ever set from the filter_action started in At. The
    // result is null before that frame, and null again if the action ends by itself.
    FilterActionState* Filter() const
    {
        return filter != nullptr ? static_cast<FilterActionState*>(filter) : nullptr;
    }

    // What happens between frames: the actions, the shell and the squad raised later; then
    // every running action's update.
    void At(int frame)
    {
        // These events run outside the world's own step, so random draws are unlocked for them and
        // locked again at the end of the function.
        World().UnLockRandom();
        const ConstOwnerPointer playerA(World().GetPlayerFromID(kPlayerA));
        if (frame == kFilterFrame)
        {
            // The filter is limited to rifleLine, a pointer that exists only at run time, so the
            // lambda sets it on the parsed info instead of the text naming it.
            filter = Start(Read(R"(<actions\upgrade\filter_action> { apply_to_future_units = true,
                target_info = <types\targets\all> {},
                actions = { <actions\test\probe> { tag = "bonus", lifetime = -1 } } })",
                                [this](ActionInfo& info)
                                { static_cast<FilterAction&>(info).squadBlueprint = rifleLine; }),
                           playerA, Target{});
        }
        if (frame == kApproachFrame)
        {
            // The enemy comes at the keep (its orders are not this station's to send).
            Target front;
            // The keep stands at z = 0 with its windows at z = 3, so this point is 19 in front of
            // the windows and the raiders walk there from z = 45.
            front.SetPosition({-31.0f, 0.0f, 22.0f});
            std::unique_ptr<WorldCommand> move =
                WorldDoCommandSquad(SCMD_Move, false, World().GetPlayerFromID(kEnemy), *raiders);
            EXPECT_TRUE(SingleTargetData(front).Write(*move));
            // Given straight to the world and not to the CommandInterface, which carries only the
            // orders from IssueOrders. At therefore has to send it again in playback.
            World().DoCommand(*move);
        }
        if (frame == kScriptFrame)
        {
            // The decoy squad is both owner and target. Keep.Watch ignores its two arguments, so
            // this only matters to the action that makes the call.
            script = Start(Read(R"(<actions\ability\vesk_function_call> {
                function_name_params = "Keep.Watch" })"),
                           ConstOwnerPointer(decoys), On(*decoys));
        }
        if (frame == kLaterSquadFrame)
        {
            // Uses the same blueprint the filter was given, which is why apply_to_future_units
            // brings this squad under the bonus without a new action.
            later = SpawnSquadAt(rifleLine, kPlayerA, 0, {40.0f, 0.0f, -40.0f},
                                 {40.0f, 0.0f, -30.0f}, nullptr, {{2, 2, soldier}}, false);
        }
        if (frame == kShellFrame)
        {
            Target aim;
            aim.SetEntity(*keep);
            // The first raider is passed as the source of the blast and the keep as its aim. The
            // garrison took its places long before this frame, so there are occupants for the
            // blast to be shared among.
            TriggerAreaEffect(nullptr, keep->GetPosition(), nullptr, nullptr, Member(raiders, 0),
                              Member(raiders, 0)->GetPosition(), {0.0f, 0.0f, -1.0f}, nullptr,
                              shell, aim, true, false);
        }
        if (frame == kTauntFrame)
        {
            ActionInfo* taunt = Read(R"(<actions\ability\taunt_action> {})");
            // CheckTarget is asserted separately because Start does not call it: a refused target
            // shows up here and not as a missing effect later.
            EXPECT_TRUE(taunt->CheckTarget(ConstOwnerPointer(decoys), On(*raiders)));
            Start(taunt, ConstOwnerPointer(decoys), On(*raiders));
        }
        if (frame == kEvacuateFrame)
        {
            ActionInfo* evacuate =
                Read(R"(<actions\ability\evacuate_from> { min_radius = 4, max_radius = 4 })");
            EXPECT_TRUE(evacuate->CheckTarget(ConstOwnerPointer(sapper), On(*bystanders)));
            Start(evacuate, ConstOwnerPointer(sapper), On(*bystanders));
        }
        if (frame == kRemoveFilterFrame && filter != nullptr)
        {
            // Only stopped, not removed: the action stays in running and filter stays set, so
            // Observe can still look into it at frame 260.
            filter->Stop();
        }
        // A finished action leaves an empty pointer in its place instead of being erased, so the
        // loop can go on over the vector and later passes skip the gap.
        for (auto& action : running)
        {
            // From the removal frame on, the stopped filter is no longer updated, so it cannot
            // report its end and be reset here. If it were, Filter() would be null at frame 260
            // and the expected counts {1, 2, 0} would lack their last entry.
            if (action != nullptr && (action.get() != filter || frame < kRemoveFilterFrame) &&
                !action->Update())
            {
                // The raw pointers are compared and cleared while the action still exists, so
                // neither is left pointing at a destroyed object after the reset below.
                if (action.get() == script)
                {
                    scriptEndedAt = frame;
                    script = nullptr;
                }
                if (action.get() == filter)
                {
                    filter = nullptr;
                }
                action->Stop();
                action.reset();
            }
        }
        World().LockRandom();
    }

    // The unit tests' fixtures keep these alive for the world's life.
    testsupport::TempFolder families;
    simtest::TestWeaponBlueprints weapons;
    groundtest::GroundWorld ground;
    // Built from World(), which reads ground, and host is built from vesk in turn. Members are
    // constructed in the order they are declared, so ground, vesk and host must keep this order.
    Vesk vesk;
    VeskScriptHost host;

    // The entities and squads below belong to the world. The pointers are filled by Place, apart
    // from later, and are valid at most until DestroyWorld.
    Entity* keep = nullptr;
    Entity* station = nullptr;
    Entity* cart = nullptr;
    Entity* sapper = nullptr;
    Squad* rifles = nullptr;      // three riflemen who garrison the keep
    Squad* lancers = nullptr;     // two lancers who garrison it too
    Squad* raiders = nullptr;     // the enemy coming at the keep
    Squad* decoys = nullptr;      // in the open: the taunt's executer, the script's caller
    Squad* bystanders = nullptr;  // pushed away from the sapper
    Squad* later = nullptr;       // a rifle squad raised during the match
    Squad* lookouts = nullptr;    // notice the raiders by attention
    // These two point into running without owning anything. They are null before their action
    // starts and after the update loop sees it end.
    Action* filter = nullptr;
    Action* script = nullptr;
    // Stays at -1 while the script call has not ended, which the test's check against kScriptFrame
    // would reject.
    int scriptEndedAt = -1;
    // Owns every started action. Entries turn null when an action finishes, so a reader has to
    // test each one.
    std::vector<std::unique_ptr<Action>> running;

private:
    // Parses a one-entry action list from text and returns its first info, after adjust has had
    // the chance to set what text cannot express. Returns null, with a test failure noted, if the
    // list comes out empty.
    template <class Adjust = void (*)(ActionInfo&)>
    ActionInfo* Read(
        const std::string& text, Adjust adjust = [](ActionInfo&) {})
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\nlist = {" + text + "}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\keep_world");
        attributes.EnterTable("list");
        // Every list is kept for the whole match, because the info returned points into it and the
        // action started from it may run for hundreds of frames.
        m_lists.push_back(std::make_unique<ActionList>());
        LoadActionList(*m_lists.back(), attributes, ActionInfoRegistry::Global(), true);
        EXPECT_FALSE(m_lists.back()->empty()) << text;
        ActionInfo* info = m_lists.back()->empty() ? nullptr : m_lists.back()->front();
        if (info != nullptr)
        {
            adjust(*info);
        }
        return info;
    }
    // Runs the info's action and moves it into running, where the loop in At updates it from then
    // on. Returns a non-owning pointer, or null if there was no info or Execute made no action.
    Action* Start(ActionInfo* info, const ConstOwnerPointer& owner, const Target& target)
    {
        if (info == nullptr)
        {
            return nullptr;
        }
        std::unique_ptr<Action> action =
            info->Execute(owner, target, DefaultActionExecuteContext());
        // Taken before the move below, after which the local pointer is empty.
        Action* started = action.get();
        if (action != nullptr)
        {
            running.push_back(std::move(action));
        }
        return started;
    }

    void MakeBlueprints()
    {
        simtest::TestBlueprints& bp = ground.sim.blueprints;
        // A lance does three times its damage to armour; a carbine the same to everything.
        lanceDamage.armourDamageMultipliers.push_back(1.0f);
        // The entries are indexed by armour type: 0 for infantry, 1 for armour. A lance that does
        // 10 is therefore worth 10 x 3 = 30 against a raider, the rating the first test expects,
        // while a carbine stays at 10.
        lanceDamage.armourDamageMultipliers.push_back(3.0f);
        lanceFamily.damageBag = &lanceDamage;
        // The lambda that adjusts the lance captures nothing, so it reaches the family through
        // this static. It has to be set before that weapon is made, and each match points it at
        // its own bag.
        s_lanceFamily = &lanceFamily;
        const PropertyBagGroup* carbine = weapons.Make("wbps\\carbine", 10.0f, 5, 30.0f);
        const PropertyBagGroup* lance = weapons.Make(
            "wbps\\lance", 10.0f, 5, 30.0f, [](WeaponBag& bag) { bag.familyBag = s_lanceFamily; });
        soldier = simtest::MakeCombatUnit(bp, "ebps\\soldier", 100.0f,
                                          {{simtest::TestWeaponBlueprints::Entry(carbine)}},
                                          nullptr, {"moving_ext"});
        // Walker writes into moving_ext, so that bag must be among those the unit was made with.
        Walker(soldier, 4.0f, 3.0f);
        bp.SetValue(soldier, "moving_ext", "acceleration", 20.0f);
        lancer = simtest::MakeCombatUnit(bp, "ebps\\lancer", 100.0f,
                                         {{simtest::TestWeaponBlueprints::Entry(lance)}}, nullptr,
                                         {"moving_ext"});
        Walker(lancer, 4.0f, 3.0f);
        bp.SetValue(lancer, "moving_ext", "acceleration", 20.0f);
        const PropertyBagGroup* pistol = weapons.Make("wbps\\pistol", 2.0f, 10, 12.0f);
        // With 1000 health the raiders are far sturdier than the garrison. They have to last under
        // fire from frame 100 to the taunt at 160, and health below 1000 is how Observe sees that
        // they were hit.
        raider = simtest::MakeCombatUnit(bp, "ebps\\raider", 1000.0f,
                                         {{simtest::TestWeaponBlueprints::Entry(pistol)}}, nullptr,
                                         {"moving_ext", "type_ext", "attention_gen_ext"});
        Walker(raider, 3.0f, 3.0f);
        bp.SetValue(raider, "type_ext", "armor_type", 1.0f);  // "armour"
        // The bags for squads that can enter the keep. The plain squads below get the same list
        // without squad_holdable_ext, since none of them is ever ordered in.
        const std::vector<std::string> squadBags = {"squad_holdable_ext", "squad_loadout_ext",
                                                    "squad_ui_ext", "squad_formation_ext",
                                                    "squad_combat_behaviour_ext"};
        rifleLine = bp.Make("sbps\\rifle_line", squadBags, 1);
        lanceLine = bp.Make("sbps\\lance_line", squadBags, 1);
        for (const PropertyBagGroup* line : {rifleLine, lanceLine})
        {
            auto holdable = std::make_unique<SquadHoldableExtInfo>();
            // Must be one of the keep's acceptableTypes, which holds just 0.
            holdable->holdType = 0;
            AddBag(line, std::move(holdable));
        }
        bp.SetSquadLoadout(rifleLine, {{3, 2, soldier}});
        plainSquad = bp.Make("sbps\\band",
                             {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                              "squad_combat_behaviour_ext"},
                             1);

        // The keep: the door at its back, four windows at its front (z + 3).
        keepBlueprint =
            bp.Make("ebps\\keep", {"hold_ext", "marker_ext", "structure_ext", "health_ext"});
        auto hold = std::make_unique<HoldExtInfo>();
        hold->acceptableTypes.push_back(0);
        hold->revertOwnership = false;
        // More than the five members of the two squads (3 + 2), while there are only four windows.
        // That leaves one member inside without a window.
        hold->numSlots = 8;
        hold->angleOfFire = 120.0f;
        // The cosine of half the angle above: 120 / 2 = 60 degrees, and cos 60 = 0.5. The two
        // fields are set separately, so a change to one needs the other.
        hold->angleOfFireCosine = 0.5f;
        AddBag(keepBlueprint, std::move(hold));
        auto markers = std::make_unique<MarkerExtInfo>();
        // Positions are relative to the keep, and the door is index 0. With the keep at x = -30,
        // the four windows stand at world x = -31.5, -30.5, -29.5 and -28.5, facing the side the
        // raiders come from.
        markers->slotMarkers = {Window(0, 0.0f, -3.0f, true), Window(1, -1.5f, 3.0f),
                                Window(2, -0.5f, 3.0f), Window(3, 0.5f, 3.0f),
                                Window(4, 1.5f, 3.0f)};
        AddBag(keepBlueprint, std::move(markers));
        AddBag(keepBlueprint, std::make_unique<StructureExtInfo>());
        auto keepHealth = std::make_unique<HealthExtInfo>();
        keepHealth->hitpoints = 2000.0f;
        AddBag(keepBlueprint, std::move(keepHealth));

        // The raiders' shell: aimed at the windows, its blast shared out over the occupants.
        shellFamily.attacksOccupants = true;
        shellFamily.damagesAllOccupants = true;
        // The shell only points to its family, and the lance's bags are linked by pointer in the
        // same way. They are members of the match so that they last as long as the world that uses
        // them.
        shell.familyBag = &shellFamily;
        shell.damageHp = 30.0f;
        shell.aimAtWindows = true;

        // The repair station with two engineers, trained one at a time, and a cart.
        mender = bp.Make("ebps\\mender", {"repair_engineer_ext", "moving_ext"});
        Walker(mender, 4.0f, 3.0f);
        auto rate = std::make_unique<RepairEngineerExtInfo>();
        rate->repairRate = 5.0f;
        AddBag(mender, std::move(rate));
        stationBlueprint = bp.Make("ebps\\depot", {"repair_station_ext", "cost_ext"});
        auto crew = std::make_unique<RepairStationExtInfo>();
        // The upper limit behind the expected crew sizes {1, 2}: the station may not go on to a
        // third engineer.
        crew->numberOfEngineers = 2;
        crew->repairRadius = 20.0f;
        crew->engineerBlueprint = mender;
        AddBag(stationBlueprint, std::move(crew));
        auto cost = std::make_unique<CostExtInfo>();
        cost->time = 20;
        AddBag(stationBlueprint, std::move(cost));
        // The cart starts unrepairable unless canRepair is set, and it carries no weapon.
        cartBlueprint = simtest::MakeCombatUnit(bp, "ebps\\cart", 100.0f, {},
                                                [](HealthExtInfo& info) { info.canRepair = true; });
        auto type = std::make_unique<TypeExtInfo>();
        type->unitTypes.push_back(1);  // "vehicle"
        AddBag(cartBlueprint, std::move(type));
        sapperBlueprint = bp.Make("ebps\\sapper", {"moving_ext"});
        // A lookout whose squad notices enemies by attention every 3 seconds.
        bp.SetTuning("attention", "time_between_attention_updates", 3.0f);
        lookoutBlueprint = bp.Make("ebps\\lookout", {"sight_ext", "attention_gen_ext"});
        auto sight = std::make_unique<SightExtInfo>();
        // The lookout at (-10, 15) is about 36.6 from the first raider's starting point at (-31,
        // 45) and about 22 from where the raiders stop, so both lie inside this radius.
        sight->sightRadius = 40.0f;
        AddBag(lookoutBlueprint, std::move(sight));
    }
    void Walker(const PropertyBagGroup* blueprint, float speed, float rotation)
    {
        ground.sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", speed);
        ground.sim.blueprints.SetValue(blueprint, "moving_ext", "rotation_rate", rotation);
    }
    // Spawns the members in a row along x and adds them one by one. For the rifle squad, count 3
    // from x = -36 with the default spacing gives x = -36, -34 and -32.
    Squad* MakeSquad(const PropertyBagGroup* squadBlueprint, const PropertyBagGroup* member,
                     uint32_t owner, int count, float x, float z, float spacing = 2.0f)
    {
        Squad* squad = World().CreateSquad(squadBlueprint, owner);
        for (int i = 0; i < count; ++i)
        {
            Entity* entity =
                ground.sim.Spawn(member, owner, x + spacing * static_cast<float>(i), z);
            squad->AddEntity(*entity);
            // The member's state processing is refreshed only after it has joined the squad, and
            // the squad's own only after all members are in.
            entity->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    // The switch for ground dynamics is turned on and off between spawns, so the order of these
    // lines decides which units walk with it. The order also has to stay the same from run to run,
    // because the tests compare entity ids between runs.
    void Place()
    {
        keep = ground.sim.Spawn(keepBlueprint, kPlayerA, -30.0f, 0.0f);
        // On for the two garrison squads alone; it is off again before the raiders and the other
        // units are made.
        EntityDynamicsFactory::SetGroundDynamicsEnabled(true);
        rifles = MakeSquad(rifleLine, soldier, kPlayerA, 3, -36.0f, -14.0f);
        lancers = MakeSquad(lanceLine, lancer, kPlayerA, 2, -24.0f, -14.0f);
        EntityDynamicsFactory::SetGroundDynamicsEnabled(false);
        raiders = MakeSquad(plainSquad, raider, kEnemy, 2, -31.0f, 45.0f);
        decoys = MakeSquad(plainSquad, soldier, kPlayerA, 1, 0.0f, 30.0f);
        sapper = ground.sim.Spawn(sapperBlueprint, kPlayerA, 30.0f, -30.0f);
        lookouts = MakeSquad(plainSquad, lookoutBlueprint, kPlayerA, 1, -10.0f, 15.0f);
        // With a spacing of 1 the two stand 1 and 2 away from the sapper at x = 30, well inside
        // the evacuation radius of 4. Ending up beyond 4 therefore proves that they were moved.
        bystanders = MakeSquad(plainSquad, soldier, kPlayerA, 2, 31.0f, -30.0f, 1.0f);
        station = ground.sim.Spawn(stationBlueprint, kPlayerA, 30.0f, 30.0f);
        // 8 away from the station, inside its repair radius of 20.
        cart = ground.sim.Spawn(cartBlueprint, kPlayerA, 38.0f, 30.0f);
        // 40 of 100 health, so there are 60 points to mend before Observe counts the cart as
        // repaired.
        dynamic_cast<HealthExt*>(cart->GetController()->QI(EXTID_Health))->SetHealth(40.0f);
        // Left on for the rest of the match, so the rifle squad raised at frame 110 is made with
        // it as well.
        EntityDynamicsFactory::SetGroundDynamicsEnabled(true);  // the engineers, when made
    }

    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* lancer = nullptr;
    const PropertyBagGroup* raider = nullptr;
    const PropertyBagGroup* rifleLine = nullptr;
    const PropertyBagGroup* lanceLine = nullptr;
    const PropertyBagGroup* plainSquad = nullptr;
    const PropertyBagGroup* keepBlueprint = nullptr;
    const PropertyBagGroup* mender = nullptr;
    const PropertyBagGroup* stationBlueprint = nullptr;
    const PropertyBagGroup* cartBlueprint = nullptr;
    const PropertyBagGroup* sapperBlueprint = nullptr;
    const PropertyBagGroup* lookoutBlueprint = nullptr;
    static inline const WeaponFamilyBag* s_lanceFamily = nullptr;  // the blueprint's, made once
    // The lance's blueprint refers to these bags by address. Copying a match is deleted, so the
    // addresses cannot change under it.
    WeaponDamageBag lanceDamage;
    WeaponFamilyBag lanceFamily;
    WeaponFamilyBag shellFamily;
    WeaponBag shell;
    // Declared last and so destroyed first. That is harmless to the actions made from these infos
    // because the destructor has already emptied running.
    std::vector<std::unique_ptr<ActionList>> m_lists;
};

// Builds an order in the name of the squad's owner without sending it. The target is optional;
// when given, it is written into the command's data so that it travels with the order.
std::unique_ptr<WorldCommand> SquadOrder(KeepMatch& match, const Squad& squad, uint32_t id,
                                         const Target* target)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquad(id, false, match.World().GetPlayerFromID(squad.GetOwnerID()), squad);
    if (target != nullptr)
    {
        EXPECT_TRUE(SingleTargetData(*target).Write(*command));
    }
    return command;
}

// Called only while recording. In playback PlayMatch passes no such function, and these orders
// come from the recorder.
void IssueOrders(KeepMatch& match, CommandInterface& commands, int frame)
{
    if (frame == 1)
    {
        Target keep;
        keep.SetEntity(*match.keep);
        // The riflemen are sent first and so take windows before the lancers arrive, which forces
        // the slot manager to reseat them.
        commands.DoCommand(SquadOrder(match, *match.rifles, SCMD_Load, &keep));
        commands.DoCommand(SquadOrder(match, *match.lancers, SCMD_Load, &keep));
    }
    if (frame == kFireFrame)
    {
        const Target raiders = On(*match.raiders);
        commands.DoCommand(SquadOrder(match, *match.rifles, SCMD_Attack, &raiders));
        commands.DoCommand(SquadOrder(match, *match.lancers, SCMD_Attack, &raiders));
    }
}

// What one run leaves behind once its world is gone. Observe fills it frame by frame; the first
// test checks the values, and the second compares them between runs.
struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<uint32_t> draws;
    // Written to by the world during the run through the address given to SetRandomDrawTally, so
    // it must stay in place until the tally is taken off again.
    RandomDrawTally drawsByTag;
    // Seen during the match.
    bool bothHeld = false;
    size_t mostSeated = 0;
    std::set<uint32_t> seatedAtFire;  // who sat at a window when the attack order came
    size_t unplacedAtFire = 0;
    std::vector<uint32_t> lancerIDs;
    // The ratings against the raiders' armour when the attack order came, lowest first.
    std::vector<std::pair<uint32_t, float>> armourRatings;
    bool raidersHit = false;
    int occupantsHurtByShell = 0;
    bool raidersOnDecoys = false;
    std::vector<float> bystanderDistances;  // after the evacuation, from the sapper
    std::vector<int> filterCovered;         // squads under the bonus: at 100, 120, 260
    int bonusStops = 0;
    std::vector<int> engineerCounts;  // each change of the station's crew size
    std::vector<int> engineerFrames;  // and the frame it was seen
    bool cartRepaired = false;
    // A list and not a set, so that a raider reported twice would show up as a repeat.
    std::vector<uint32_t> spotted;  // the lookouts' attention reports, in the order sent
    std::vector<uint32_t> raiderIDs;
    double scriptCalls = 0;
    int scriptEndedAt = -1;
    size_t syncErrors = 0;
};

// Lists the garrison members that have a slot, riflemen first. A member who is in the keep but has
// no window has a null slot and is left out.
std::vector<uint32_t> Seated(const KeepMatch& match)
{
    std::vector<uint32_t> ids;
    for (const Squad* squad : {match.rifles, match.lancers})
    {
        for (uint32_t id : squad->GetMemberIDs())
        {
            const HoldableExt* holdable = GetHoldableExt(match.World().GetEntityFromID(id));
            if (holdable != nullptr && holdable->GetSlot() != nullptr)
            {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

void Observe(KeepMatch& match, int frame, MatchRun& run)
{
    run.checksums.push_back(match.Checksum());
    run.draws.push_back(match.World().GetRandomDrawCount());
    // Both squads must be held in the same frame to count. Once seen, the flag stays set, whatever
    // happens later.
    run.bothHeld |=
        match.KeepHold().IsSquadHeld(*match.rifles) && match.KeepHold().IsSquadHeld(*match.lancers);
    // Keeps the peak over the match, so a fifth member seated for even one observed frame would
    // make it 5 and fail the test.
    run.mostSeated = std::max(run.mostSeated, match.Slots().GetOccupiedSlots().size());
    if (frame == kFireFrame)
    {
        const std::vector<uint32_t> seated = Seated(match);
        run.seatedAtFire = {seated.begin(), seated.end()};
        run.unplacedAtFire = match.Slots().GetUnplaced().size();
        run.lancerIDs = match.lancers->GetMemberIDs();
        // The manager keeps ratings per armour type. Only type 1, the raiders', is taken, one
        // entry for each of the five members. The order is kept as found, because the test checks
        // the sorting too.
        for (const auto& entry : match.Slots().GetRatings())
        {
            if (entry.armourType == 1)
            {
                run.armourRatings.emplace_back(entry.entityID, entry.rating);
            }
        }
    }
    for (uint32_t id : match.raiders->GetMemberIDs())
    {
        run.raidersHit |= HealthOf(match.World().GetEntityFromID(id)) < 1000.0f;
    }
    if (frame == kShellFrame)
    {
        for (const Squad* squad : {match.rifles, match.lancers})
        {
            for (uint32_t id : squad->GetMemberIDs())
            {
                // The comparison adds 1 for each member below the full 100 health.
                run.occupantsHurtByShell += HealthOf(match.World().GetEntityFromID(id)) < 100.0f;
            }
        }
    }
    if (frame == kTauntFrame + 1)
    {
        // Read one frame after the taunt. The state's id is checked before the cast, since only a
        // combat state may be read as SquadStateCombat and asked for its target.
        const BaseState* state =
            match.raiders->GetController()->GetStateProcessor().GetCurrentState();
        run.raidersOnDecoys =
            state != nullptr && state->GetStateID() == SSID_Combat &&
            static_cast<const SquadStateCombat*>(state)->GetTarget() == On(*match.decoys);
    }
    // Gives the bystanders 40 frames to walk before measuring. Height is left out, so this is the
    // distance on the ground.
    if (frame == kEvacuateFrame + 40)
    {
        for (uint32_t id : match.bystanders->GetMemberIDs())
        {
            const Math::Vector3f at = match.World().GetEntityFromID(id)->GetPosition();
            const Math::Vector3f from = match.sapper->GetPosition();
            run.bystanderDistances.push_back(
                std::sqrt((at.x - from.x) * (at.x - from.x) + (at.z - from.z) * (at.z - from.z)));
        }
    }
    // The three readings fall before the later squad (110), after it, and after the filter's
    // removal (250). With no filter nothing is added, which shows up as a list that is too short.
    if ((frame == 100 || frame == 120 || frame == 260) && match.Filter() != nullptr)
    {
        int covered = 0;
        for (const ActionGroup& group : match.Filter()->GetUpdater().GetGroups())
        {
            covered += static_cast<int>(group.actions.size());
        }
        run.filterCovered.push_back(covered);
    }
    if (frame == kFrames)
    {
        // Must be read before the next match is built, since its constructor empties the probe
        // log.
        run.bonusStops = static_cast<int>(testsupport::Probes().Times("bonus", "stop").size());
        lua_State* state = match.vesk.GetState().GetState();
        lua_getglobal(state, "calls");
        run.scriptCalls = lua_tonumber(state, -1);
        // Takes the value pushed by lua_getglobal off again, so the script state's stack is left
        // as it was found.
        lua_pop(state, 1);
        run.scriptEndedAt = match.scriptEndedAt;
        run.raiderIDs = match.raiders->GetMemberIDs();
        for (const auto& event : match.ground.sim.events.events)
        {
            // The raiders have attention_gen_ext as well, so the reports are narrowed down to
            // those from the lookouts' squad.
            if (event.id == GameEventSys::GE_SquadSpottedTarget &&
                event.squadID == match.lookouts->GetID())
            {
                run.spotted.push_back(event.entityID);
            }
        }
    }
    const int crew = static_cast<int>(RepairStationExt::Of(*match.station)->GetEngineers().size());
    // Stores only changes: sizes 1, 1, 2, 2 over four frames become {1, 2}, with the frames where
    // 1 and 2 first appeared. A first reading of 0 would be stored too and would fail the test.
    if (run.engineerCounts.empty() || run.engineerCounts.back() != crew)
    {
        run.engineerCounts.push_back(crew);
        run.engineerFrames.push_back(frame);
    }
    run.cartRepaired |= HealthOf(match.cart) >= 100.0f;
}

// The recorder may be null, as in the first test, which only needs the match played once. The seed
// comes from the game info, so runs with the same info start alike.
MatchRun RecordMatch(GameRecorder* recorder, const GameInfo& info)
{
    KeepMatch match(info.GetRandomSeed());
    MatchRun run;
    SetRandomDrawTally(match.World(), &run.drawsByTag);
    run.syncErrors = RecordThroughController(
        recorder, info, kFrames,
        [&](CommandInterface& commands, int frame) { IssueOrders(match, commands, frame); },
        [&](int frame) { Observe(match, frame, run); }, [&](int frame) { match.At(frame); });
    // The tally points into run, which is about to be handed back, so it is detached before the
    // match is torn down.
    SetRandomDrawTally(match.World(), nullptr);
    return run;
}

MatchRun PlayMatch(GameRecorder& recorder, const GameInfo& info)
{
    KeepMatch match(info.GetRandomSeed());
    MatchRun run;
    SetRandomDrawTally(match.World(), &run.drawsByTag);
    // At still runs here with the same frame numbers, because its events are not part of the
    // recording. Only the player's orders are replaced by the recorder's.
    run.syncErrors = PlayThroughController(
        recorder, info, kFrames, [&](int frame) { Observe(match, frame, run); },
        [&](int frame) { match.At(frame); });
    SetRandomDrawTally(match.World(), nullptr);
    return run;
}

class KeepWorldTest : public ReplayTest
{
};

TEST_F(KeepWorldTest, GarrisonSlotsShellTauntEvacuationFilterRepairAttentionAndScriptCall)
{
    const MatchRun run = RecordMatch(nullptr, SinglePlayerInfo());
    // The keep: both squads inside, four at the windows and one rifleman waiting inside, firing
    // out; against the raiders' armour the lancers rate three times the riflemen, at the top of
    // the sorted ratings, and both sit at windows though the riflemen came in first.
    EXPECT_TRUE(run.bothHeld);
    EXPECT_EQ(run.mostSeated, 4u);
    EXPECT_EQ(run.seatedAtFire.size(), 4u);
    // Five members less four windows.
    EXPECT_EQ(run.unplacedAtFire, 1u);
    for (uint32_t id : run.lancerIDs)
    {
        EXPECT_EQ(run.seatedAtFire.count(id), 1u) << "the better weapon at a window: " << id;
    }
    // An ASSERT and not an EXPECT, because the loop below indexes five entries.
    ASSERT_EQ(run.armourRatings.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        const bool lancer = std::find(run.lancerIDs.begin(), run.lancerIDs.end(),
                                      run.armourRatings[i].first) != run.lancerIDs.end();
        // With the lowest rating first, the three riflemen take positions 0 to 2 at 10 each, and
        // the two lancers 3 and 4 at 30.
        EXPECT_EQ(lancer, i >= 3) << "sorted: the lancers last, " << i;
        EXPECT_FLOAT_EQ(run.armourRatings[i].second, lancer ? 30.0f : 10.0f) << i;
    }
    EXPECT_TRUE(run.raidersHit);
    EXPECT_GE(run.occupantsHurtByShell, 1) << "the window-aimed blast reaches the occupants";
    // The taunt and the evacuation.
    EXPECT_TRUE(run.raidersOnDecoys);
    ASSERT_EQ(run.bystanderDistances.size(), 2u);
    for (const float distance : run.bystanderDistances)
    {
        EXPECT_GT(distance, 4.0f) << "pushed beyond the radius";
    }
    // The filter: the garrison's rifles, then the rifle squad raised later; removed, undone.
    EXPECT_EQ(run.filterCovered, (std::vector<int>{1, 2, 0}));
    // One stop for each of the two squads that were covered when the filter was removed.
    EXPECT_EQ(run.bonusStops, 2);
    // The station: one engineer, then the second, and the cart mended.
    EXPECT_EQ(run.engineerCounts, (std::vector<int>{1, 2})) << "up to its count, no more";
    ASSERT_EQ(run.engineerFrames.size(), 2u);
    // The frame numbers are compared with each other and not with fixed values, so the check holds
    // whenever the first engineer appears.
    EXPECT_EQ(run.engineerFrames[1], run.engineerFrames[0] + 1) << "one a step";
    EXPECT_TRUE(run.cartRepaired);
    // Attention: the lookouts report each raider they keep seeing once.
    ASSERT_FALSE(run.spotted.empty());
    for (uint32_t id : run.spotted)
    {
        EXPECT_NE(std::find(run.raiderIDs.begin(), run.raiderIDs.end(), id), run.raiderIDs.end())
            << "a raider: " << id;
    }
    // A set drops duplicates, so the sizes agree only if no raider was reported twice.
    EXPECT_EQ(std::set<uint32_t>(run.spotted.begin(), run.spotted.end()).size(), run.spotted.size())
        << "no repeats";
    // The script call: four answers, the last false ends it.
    EXPECT_EQ(run.scriptCalls, 4.0);
    // The end must come on a later frame than the start, so the four calls cannot all have
    // happened in the first update.
    EXPECT_GT(run.scriptEndedAt, kScriptFrame);
}

TEST_F(KeepWorldTest, TwoRunsGiveTheSameChecksumsAndDrawsAndTheReplayPlaysBack)
{
    // Makes two recordings and one playback of the same match: again against recorded shows that
    // the run is repeatable, and played against recorded shows that the recorded orders and the
    // events in At are enough to rebuild it.
    const RecordedRuns<MatchRun> runs =
        RecordTwiceAndPlayBack(m_recorder, SinglePlayerInfo(), kFrames, &RecordMatch, &PlayMatch);
    ExpectSameChecksumsAndNoSyncErrors(runs);
    // Draws are compared both as a count per frame and by tag. The per-frame list shows when two
    // runs part, the tags which kind of draw differs.
    EXPECT_EQ(runs.again.draws, runs.recorded.draws);
    EXPECT_EQ(runs.again.drawsByTag, runs.recorded.drawsByTag);
    EXPECT_EQ(runs.played.draws, runs.recorded.draws);
    EXPECT_EQ(runs.played.drawsByTag, runs.recorded.drawsByTag);
    // These compare what happened in the match itself, so a difference can be read as a seat, a
    // crew size or a report and not just as an unequal number.
    EXPECT_EQ(runs.played.seatedAtFire, runs.recorded.seatedAtFire);
    EXPECT_EQ(runs.played.engineerCounts, runs.recorded.engineerCounts);
    EXPECT_EQ(runs.played.spotted, runs.recorded.spotted);
}
}  // namespace
