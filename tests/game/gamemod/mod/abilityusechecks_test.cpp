// The ability usability checks over the small world of both races: a missing or disabled
// ability, the player's ability states, costs, energy with and without an extension or a
// squad, recharges, and which holds block a squad.
#include "game/gamemod/simulation/abilities/abilityusechecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <variant>
#include <vector>

#include "checksworld.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "support/contentcapture.h"

namespace
{
using checkstest::kVendrake;
using testsupport::ContentCapture;
using Reasons = std::vector<int32_t>;

// WriteAbility appends these empty requirement tables to each ability, so the reasons a test reads
// come from the check under test and not from a requirement.
constexpr const char* kReady =
    "requirements = {}, requirements_to_reveal = {}, requirements_to_sustain = {}, "
    "requirements_on_target_to_sustain = {}";

// An action that answers the refusal query with its value, or not at all.
class RefusalAction : public ActionInfo
{
public:
    // The two-argument form builds an action that stays silent: with answers false, Gather returns
    // false and leaves the caller's output untouched, whatever the answer value is.
    explicit RefusalAction(int32_t answer, bool answers = true)
        : m_answer(answer), m_answers(answers)
    {
    }
    bool Gather(const ConstOwnerPointer&, int32_t queryKind, const ActionQueryOutput& output,
                int32_t) const override
    {
        // The output is a variant of pointers, so get_if yields a pointer to the caller's pointer,
        // or null when the caller asked for another type. The answer is written through both
        // levels, and only when the kind is AQ_Refusal and the type matches.
        int32_t* const* out = std::get_if<int32_t*>(&output);
        if (!m_answers || queryKind != AQ_Refusal || out == nullptr)
        {
            return false;
        }
        **out = m_answer;
        return true;
    }
    bool Load(AttributesInterface&) override { return true; }

private:
    int32_t m_answer;
    bool m_answers;
};

// A fog of war that hides the listed entities and every position east of x = 100.
class HidingVisibility : public PlayerVisibility
{
public:
    // Visibility is decided by entity ID alone, so a squad's visibility follows from which member
    // IDs are listed. The player and both flags are ignored, which means the same entities are
    // hidden from both sides.
    bool IsEntityVisibleToPlayer(const Player*, const Entity& entity, bool, bool) const override
    {
        return hidden.count(entity.GetID()) == 0;
    }
    bool IsPositionVisibleToPlayer(const Player*, const Math::Vector3f& position) const override
    {
        // The edge itself is visible: x = 100 passes, and x = 120 as used below does not.
        return position.x <= 100.0f;
    }
    // Public so that a test can change the set between checks while this object stays installed as
    // the instance.
    std::set<uint32_t> hidden;
};

// The tests pass x alone and leave z at its default, so their targets differ only along one axis
// and distances can be worked out from x.
Target At(float x, float z = 8.0f)
{
    Target target;
    target.SetPosition({x, 0.0f, z});
    return target;
}

class AbilityUseChecksTest : public checkstest::ChecksWorld
{
protected:
    // All files are written before Start(), which comes last so that the folder is complete when
    // the world is started from it. An ability added here is later looked up by its path, such as
    // "ability\\volley".
    void SetUp() override
    {
        // The "drill" timer declared here is the one that "muster" names as its shared timer.
        m_folder.Write("attributes.attr",
                       "type_construction_menu = { \"core\" }\n"
                       "shared_timers = { \"drill\" }\n");
        m_folder.Write("EBPs/rifleman.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        m_folder.Write("EBPs/puppet.attr",
                       "entity_blueprint_ext = { art_name = \"x\" }\ncontrol_override_ext = {}\n");
        // The 600 power is the part the test player cannot pay. The two resources with a cost of 0
        // must not add a reason of their own.
        WriteAbility("volley",
                     "activation = \"timed\", cost = { requisition = 25, power = 600, "
                     "popcap = 0, grakka = 0 }");
        WriteAbility("smoke", "activation = \"timed\", energy_cost = 15, duration_time = 5");
        WriteAbility("dig_in", "activation = \"toggled\", castable_in_buildings_or_holds = true");
        WriteAbility("fury", "activation = \"timed\", limit_break_points_cost = 3");
        WriteAbility("broken", "");  // no activation: disabled
        // The band of 5 to 30 gives the range tests a lower and an upper edge, and three targets
        // leave room for the checks on further targets.
        WriteAbility("flare",
                     "activation = \"targeted\", targeted = { range = 30, "
                     "min_range = 5, number_of_targets = 3 }");
        WriteAbility("scout",
                     "activation = \"targeted\", targeted = { range = 30, "
                     "can_target_in_fow = true }");
        // With a proxy range the further targets are measured from a target instead of the caster,
        // so 20 and 29 go together (9 apart) while 20 and 31 do not (11 apart, over the 10
        // allowed).
        WriteAbility("relay",
                     "activation = \"targeted\", targeted = { range = 30, "
                     "number_of_targets = 3, proxy_caster_range = 10 }");
        // Castable in holds, because a held squad would otherwise be refused for its hold before
        // its reach could be tested.
        WriteAbility("signal",
                     "activation = \"targeted\", castable_in_buildings_or_holds = "
                     "true, targeted = { range = 30 }");
        WriteAbility("muster", "activation = \"timed\", shared_timer = \"drill\"");
        Start();
    }
    // An empty body must not leave a leading comma, so the separator is added only when there is
    // something before the requirement tables. "broken" therefore becomes a bag that holds those
    // tables and nothing else.
    void WriteAbility(const char* name, const std::string& body)
    {
        m_folder.Write(std::string("Ability/") + name + ".attr",
                       "ability_bag = { " + body + (body.empty() ? "" : ", ") + kReady + " }");
    }
    // Returns the reasons in the order they were added, and also checks on each call that the
    // boolean result agrees with them: usable exactly when the list is empty.
    static Reasons Check(const ConstOwnerPointer& owner, const char* ability,
                         bool skipCosts = false)
    {
        UseReasonList reasons;
        const bool usable = CheckUsable(owner, Group(ability), skipCosts, false, reasons);
        Reasons out(reasons.begin(), reasons.end());
        EXPECT_EQ(usable, out.empty()) << ability;
        return out;
    }
    // The counterpart of Check for a list of targets, with the same agreement between result and
    // reasons. The usability reasons can appear here too, since that check runs first.
    static Reasons CheckOn(const ConstOwnerPointer& owner, std::vector<Target> targets,
                           const char* ability)
    {
        UseReasonList reasons;
        const bool usable =
            CheckUsableOnTarget(owner, targets, Group(ability), reasons, false, false);
        Reasons out(reasons.begin(), reasons.end());
        EXPECT_EQ(usable, out.empty()) << ability;
        return out;
    }
    // The reference is taken before the pointer is moved. Moving the unique_ptr hands over
    // ownership but does not move the object, so the returned reference stays valid for as long as
    // the controller keeps the extension.
    static MovingExt& GiveMovingExt(Entity* entity, int32_t capability)
    {
        auto made = std::make_unique<MovingExt>(*entity->GetController());
        MovingExt& held = *made;
        entity->GetController()->AddExtension(std::move(made));
        held.SetCapability(capability);
        return held;
    }
    SquadController& ControllerOf(Squad* squad)
    {
        SquadController* controller = squad->GetController();
        EXPECT_NE(controller, nullptr);
        return *controller;
    }
};

TEST_F(AbilityUseChecksTest, MissingDisabledAndPlayerStates)
{
    Squad* squad = SquadOf({"ebps\\rifleman"}, kVendrake);
    const ConstOwnerPointer owner(squad);
    UseReasonList reasons;
    // A null group is refused with a reason and not dereferenced, and it gets the same 15 as an
    // ability that exists but is disabled.
    EXPECT_FALSE(CheckUsable(owner, nullptr, false, false, reasons));
    EXPECT_EQ(Reasons(reasons.begin(), reasons.end()), Reasons{15});
    EXPECT_EQ(Check(owner, "ability\\broken"), Reasons{15});

    ModPlayer& player = Player(kVendrake);
    const PropertyBagGroup* dig = Group("ability\\dig_in");
    EXPECT_EQ(Check(owner, "ability\\dig_in"), Reasons{});
    struct Case
    {
        int32_t state;
        Reasons expected;
    };
    // States 0 and 2 each refuse with their own reason, while 1 and -1 both let the ability
    // through. The check before the loop shows that a player whose state was never set here is let
    // through as well.
    for (const Case& c : {Case{0, {3}}, Case{2, {1}}, Case{1, {}}, Case{-1, {}}})
    {
        player.SetAbilityState(dig, c.state);
        EXPECT_EQ(Check(owner, "ability\\dig_in"), c.expected) << "state " << c.state;
    }
}

TEST_F(AbilityUseChecksTest, CostsAndEnergy)
{
    ContentCapture capture;
    Squad* squad = SquadOf({"ebps\\rifleman"}, kVendrake);
    const ConstOwnerPointer owner(squad);
    // One shortage yields two entries, and their order is part of the expectation. The extra
    // parentheses are needed because the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(Check(owner, "ability\\volley"), (Reasons{4, 6}));  // power short
    // Skipping costs removes both entries, so neither comes from anything but the cost check.
    EXPECT_EQ(Check(owner, "ability\\volley", true), Reasons{});

    // Energy: without an extension, then too little, then enough.
    EXPECT_EQ(Check(owner, "ability\\smoke"), Reasons{9});
    EXPECT_EQ(capture.Count("Attempting to use an ability that requires energy on a squad that "
                            "has no energy extension"),
              1u);
    auto made = std::make_unique<SquadEnergyExt>(ControllerOf(squad));
    SquadEnergyExt* energy = made.get();
    ControllerOf(squad).AddExtension(std::move(made));
    // The ability costs 15, so 14 falls short and 15 is just enough: the comparison includes the
    // exact cost.
    energy->SetEnergy(14.0f);
    EXPECT_EQ(Check(owner, "ability\\smoke"), Reasons{9});
    energy->SetEnergy(15.0f);
    EXPECT_EQ(Check(owner, "ability\\smoke"), Reasons{});
    // Cast from a member, the squad's energy pays.
    Entity* member = Spawn("ebps\\rifleman", kVendrake, 20.0f);
    squad->AddEntity(*member);
    energy->SetEnergy(15.0f);  // a member joining brings it within the (blueprint-less) maximum
    EXPECT_EQ(Check(ConstOwnerPointer(member), "ability\\smoke"), Reasons{});
    // An entity without a squad cannot pay energy.
    Entity* loner = Spawn("ebps\\rifleman", kVendrake, 30.0f);
    // The reason differs from the 9 above: a squad that lacks the extension or the energy gets 9,
    // an entity with no squad to draw on gets 11.
    EXPECT_EQ(Check(ConstOwnerPointer(loner), "ability\\smoke"), Reasons{11});
    EXPECT_EQ(capture.Count("Attempting to use an ability that requires energy or limit break "
                            "points on an entity without a squad - needs to be cast from an "
                            "entity with a squad or a squad directly"),
              1u);
}

TEST_F(AbilityUseChecksTest, LimitBreakPoints)
{
    ContentCapture capture;
    Squad* squad = SquadOf({"ebps\\rifleman"}, kVendrake);
    // Removed first so that the check meets a squad without this extension. It also makes the one
    // added below the only one, so that the points set through the kept pointer are the points the
    // check reads.
    ControllerOf(squad).RemoveExtension(SEXTID_Ability);
    EXPECT_EQ(Check(ConstOwnerPointer(squad), "ability\\fury"), Reasons{10});
    EXPECT_EQ(capture.Count("Attempting to use an ability that requires limit break points on a "
                            "squad that has no ability extension"),
              1u);
    auto made = std::make_unique<SquadAbilityExt>(ControllerOf(squad));
    SquadAbilityExt* abilities = made.get();
    ControllerOf(squad).AddExtension(std::move(made));
    // With a cost of 3, having 2 points is refused and having exactly 3 is accepted.
    abilities->SetLimitBreakPoints(2.0f);
    EXPECT_EQ(Check(ConstOwnerPointer(squad), "ability\\fury"), Reasons{10});
    abilities->SetLimitBreakPoints(3.0f);
    EXPECT_EQ(Check(ConstOwnerPointer(squad), "ability\\fury"), Reasons{});
}

TEST_F(AbilityUseChecksTest, RechargeOfTheSquadsAbility)
{
    Squad* squad = SquadOf({"ebps\\rifleman"}, kVendrake);
    ControllerOf(squad).RemoveExtension(SEXTID_Ability);
    auto made = std::make_unique<SquadAbilityExt>(ControllerOf(squad));
    // The recharge is set while the test still owns the extension; it travels with the object when
    // the controller takes over.
    made->GetAbilities().SetRecharge(*Group("ability\\dig_in"), 5);
    ControllerOf(squad).AddExtension(std::move(made));
    EXPECT_EQ(Check(ConstOwnerPointer(squad), "ability\\dig_in"), Reasons{13});
    // A recharge holds back its own ability only. Costs are skipped because this squad has no
    // energy extension and "smoke" would be refused for that instead.
    EXPECT_EQ(Check(ConstOwnerPointer(squad), "ability\\smoke", true), Reasons{});
}

TEST_F(AbilityUseChecksTest, HoldsBlockBySquadStateAndAbility)
{
    Squad* squad = SquadOf({"ebps\\rifleman"}, kVendrake);
    const AbilityBag& castable = *RequireAbilityBag(*Group("ability\\dig_in"));
    const AbilityBag& other = *RequireAbilityBag(*Group("ability\\volley"));
    EXPECT_FALSE(IsBlockedByHold(squad, other));  // no holdable extension
    auto made = std::make_unique<SquadHoldableExt>(ControllerOf(squad));
    SquadHoldableExt* holdable = made.get();
    ControllerOf(squad).AddExtension(std::move(made));
    struct Case
    {
        uint32_t hold;
        int32_t state;
        bool castableBlocked;
        bool otherBlocked;
    };
    // The hold ID is looked at before the state: with ID 0 even HS_Held blocks nothing. With a
    // hold, loading and unloading block both abilities, and HS_Held blocks just the one that is
    // not castable in holds. The 7 is merely a nonzero ID; no entity is created for it.
    const Case cases[] = {
        {0, SquadHoldableExt::HS_Held, false, false},  // no hold entity
        {7, SquadHoldableExt::HS_Loading, true, true},
        {7, SquadHoldableExt::HS_Held, false, true},
        {7, SquadHoldableExt::HS_Unloading, true, true},
    };
    for (const Case& c : cases)
    {
        holdable->SetHold(c.hold, c.state);
        EXPECT_EQ(IsBlockedByHold(squad, castable), c.castableBlocked) << c.state;
        EXPECT_EQ(IsBlockedByHold(squad, other), c.otherBlocked) << c.state;
    }
    // The table above calls the hold test directly. These checks show that the full usability
    // check reports the block as 11, and that a member is blocked through its squad.
    holdable->SetHold(7, SquadHoldableExt::HS_Loading);
    EXPECT_EQ(Check(ConstOwnerPointer(squad), "ability\\dig_in"), Reasons{11});
    Entity* member = Spawn("ebps\\rifleman", kVendrake, 20.0f);
    squad->AddEntity(*member);
    EXPECT_EQ(Check(ConstOwnerPointer(member), "ability\\dig_in"), Reasons{11});
}
TEST_F(AbilityUseChecksTest, TargetsMustBeSeenAndReached)
{
    HidingVisibility fog;
    // The instance points at a local object, so it has to be set back to null before the test
    // returns, or later tests would reach a destroyed fog.
    PlayerVisibility::SetInstance(&fog);
    Entity* caster = Spawn("ebps\\rifleman", kVendrake, 0.0f);  // immobile: no moving extension
    const ConstOwnerPointer owner(caster);
    Entity* near = Spawn("ebps\\rifleman", checkstest::kOrdovar, 20.0f);
    Squad* far = SquadOf({"ebps\\rifleman", "ebps\\rifleman"}, checkstest::kOrdovar);  // x 4 and 6
    Target atNear;
    atNear.SetEntity(*near);
    Target atSquad;
    atSquad.SetSquad(*far);
    Target direction;
    direction.SetDirection({0.0f, 0.0f, 1.0f});
    Target nothing;

    struct Case
    {
        const char* name;
        Target target;
        Reasons expected;
    };
    // Sight and reach each add their own 11. The position at 40 is visible but beyond 30, so it
    // gets one; the position at 120 is both hidden and too far, so it gets two. A missing target
    // and a bare direction fail both as well.
    const std::vector<Case> cases = {
        {"in range", At(20.0f), {}},
        {"beyond range", At(40.0f), {11}},
        {"closer than the minimum", At(3.0f), {11}},
        {"hidden position", At(120.0f), {11, 11}},
        {"seen entity", atNear, {}},
        {"no target", nothing, {11, 11}},
        {"a direction", direction, {11, 11}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CheckOn(owner, {c.target}, "ability\\flare"), c.expected) << c.name;
    }
    // Hidden entities; a squad is seen as soon as one member is.
    fog.hidden = {near->GetID()};
    // Only one 11 here, since the entity at 20 is hidden but still within the band of 5 to 30.
    EXPECT_EQ(CheckOn(owner, {atNear}, "ability\\flare"), Reasons{11});
    EXPECT_EQ(CheckOn(owner, {atNear}, "ability\\scout"), Reasons{});  // may target in fog
    const std::vector<Entity*> members = {m_world->GetEntityFromID(far->GetMemberIDs()[0]),
                                          m_world->GetEntityFromID(far->GetMemberIDs()[1])};
    fog.hidden = {members[0]->GetID()};
    // One of the two members is hidden. The calls differ in the third argument alone: with false
    // one visible member is enough, with true it is not.
    EXPECT_TRUE(IsSquadVisibleToPlayer(&Player(kVendrake), far, false, true, false));
    EXPECT_FALSE(IsSquadVisibleToPlayer(&Player(kVendrake), far, true, true, false));
    EXPECT_EQ(CheckOn(ConstOwnerPointer(caster), {atSquad}, "ability\\scout"), Reasons{});
    fog.hidden = {members[0]->GetID(), members[1]->GetID()};
    EXPECT_EQ(CheckOn(owner, {atSquad}, "ability\\flare"), Reasons{11});
    fog.hidden.clear();

    // Beyond range passes for a caster that can walk there.
    MovingExt& moving = GiveMovingExt(caster, MovingExt::CAP_Immobile);
    EXPECT_EQ(CheckOn(owner, {At(40.0f)}, "ability\\flare"), Reasons{11});
    moving.SetCapability(MovingExt::CAP_Mobile);
    EXPECT_EQ(CheckOn(owner, {At(40.0f)}, "ability\\flare"), Reasons{});

    // A granted ability skips sight and reach.
    Player(kVendrake).SetAbilityState(Group("ability\\flare"), 1);
    // Set back to immobile so that the pass below cannot come from walking. Without the granted
    // state this same target gave two reasons in the table above.
    moving.SetCapability(MovingExt::CAP_Immobile);
    EXPECT_EQ(CheckOn(owner, {At(120.0f)}, "ability\\flare"), Reasons{});
    Player(kVendrake).SetAbilityState(Group("ability\\flare"), -1);
    // The usability check comes first and ends the check.
    EXPECT_EQ(CheckOn(owner, {At(20.0f)}, "ability\\broken"), Reasons{15});
    PlayerVisibility::SetInstance(nullptr);
}

TEST_F(AbilityUseChecksTest, SquadsReachThroughAnyMemberOrTheirHold)
{
    Squad* squad = SquadOf({"ebps\\rifleman", "ebps\\rifleman"}, kVendrake);  // x 4 and 6
    const ConstOwnerPointer owner(squad);
    EXPECT_EQ(CheckOn(owner, {At(30.0f)}, "ability\\flare"), Reasons{});  // the one at x 6
    EXPECT_EQ(CheckOn(owner, {At(40.0f)}, "ability\\flare"), Reasons{11});
    // The target at 40 lies 36 and 34 away from the members, out of range for both. Making one of
    // them mobile is enough for the whole squad to pass.
    GiveMovingExt(m_world->GetEntityFromID(squad->GetMemberIDs()[1]), MovingExt::CAP_Mobile);
    EXPECT_EQ(CheckOn(owner, {At(40.0f)}, "ability\\flare"), Reasons{});

    // Held, the squad is measured from its hold; without one, from its members.
    Squad* held = SquadOf({"ebps\\rifleman"}, kVendrake);  // x 4
    Entity* hold = Spawn("ebps\\rifleman", kVendrake, 60.0f);
    auto made = std::make_unique<SquadHoldableExt>(ControllerOf(held));
    SquadHoldableExt& holdable = *made;
    ControllerOf(held).AddExtension(std::move(made));
    // The target at 70 is 10 from the hold at 60 but 66 from the member at 4. With a range of 30
    // it is reachable only when measured from the hold, so clearing the hold below turns the
    // result into 11.
    holdable.SetHold(hold->GetID(), SquadHoldableExt::HS_Held);
    EXPECT_EQ(CheckOn(ConstOwnerPointer(held), {At(70.0f)}, "ability\\signal"), Reasons{});
    holdable.SetHold(0, SquadHoldableExt::HS_None);
    EXPECT_EQ(CheckOn(ConstOwnerPointer(held), {At(70.0f)}, "ability\\signal"), Reasons{11});
    // A squad without members reaches nothing.
    Squad* empty = m_world->CreateSquad(nullptr, kVendrake);
    // The target is near and "scout" has no minimum range, which leaves the lack of members as the
    // cause of the refusal.
    EXPECT_EQ(CheckOn(ConstOwnerPointer(empty), {At(10.0f)}, "ability\\scout"), Reasons{11});
    // A player reaches everywhere.
    EXPECT_EQ(CheckOn(ConstOwnerPointer(static_cast<const ::Player*>(&Player(kVendrake))),
                      {At(90.0f)}, "ability\\scout"),
              Reasons{});
}

TEST_F(AbilityUseChecksTest, FurtherTargetsLieInTheBand)
{
    Entity* caster = Spawn("ebps\\rifleman", kVendrake, 0.0f);
    const ConstOwnerPointer owner(caster);
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* name;
        const char* ability;
        std::vector<Target> targets;
        Reasons expected;
    };
    // A first target out of range gives 11, a further one gives 15. A direction is skipped and the
    // walk goes on, so the 31 after it is still refused. An empty target stops the walk, so the 31
    // after that one is never looked at.
    const std::vector<Case> cases = {
        {"all within 5..30 of the caster", "ability\\flare", {At(20.0f), At(10.0f), At(29.0f)}, {}},
        {"a second target too far", "ability\\flare", {At(20.0f), At(31.0f)}, {15}},
        {"a second target too close", "ability\\flare", {At(20.0f), At(2.0f)}, {15}},
        {"directions are passed over", "ability\\flare", {At(20.0f), direction, At(31.0f)}, {15}},
        {"no target ends the walk", "ability\\flare", {At(20.0f), Target(), At(31.0f)}, {}},
        {"a proxy measures 0..10 from the target",
         "ability\\relay",
         {At(20.0f), At(29.0f), At(20.0f)},
         {}},
        {"beyond the proxy's range", "ability\\relay", {At(20.0f), At(31.0f)}, {15}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CheckOn(owner, c.targets, c.ability), c.expected) << c.name;
    }
}

TEST_F(AbilityUseChecksTest, RunningInstancesAndPlayerTimers)
{
    ContentCapture capture;
    Squad* squad = SquadOf({"ebps\\rifleman"}, kVendrake);
    const ConstOwnerPointer owner(squad);
    EXPECT_EQ(Check(owner, "ability\\smoke"), Reasons{9});  // no energy extension
    // A running instance has paid already: its energy is not asked again.
    ControllerOf(squad).RemoveExtension(SEXTID_Ability);
    auto made = std::make_unique<SquadAbilityExt>(ControllerOf(squad));
    // Taken before the move below and still valid afterwards, because the container lives inside
    // the heap object that the controller then owns.
    AbilityContainer& abilities = made->GetAbilities();
    ControllerOf(squad).AddExtension(std::move(made));
    // The status says ready although the check on the next line refuses: it tells whether the
    // ability is running or recharging, not whether its energy can be paid.
    EXPECT_EQ(abilities.GetAbilityStatus(Group("ability\\smoke")), AbilityContainer::kReady);
    EXPECT_EQ(Check(owner, "ability\\smoke"), Reasons{9});
    AbilityTargets targets;
    targets[0].SetSquad(*squad);
    abilities.ActivateAbility(Group("ability\\smoke"), targets, true, nullptr);
    EXPECT_EQ(abilities.GetAbilityStatus(Group("ability\\smoke")), AbilityContainer::kActive);
    // Only its recharge stands in the way now.
    EXPECT_EQ(Check(owner, "ability\\smoke"), Reasons{13});
    EXPECT_EQ(abilities.GetAbilityStatus(Group("ability\\volley")), AbilityContainer::kReady);

    // A player's shared timer runs in the player's own container.
    const ConstOwnerPointer player(static_cast<const ::Player*>(&Player(kVendrake)));
    EXPECT_EQ(Check(player, "ability\\muster"), Reasons{});
    Player(kVendrake).GetAbilities().SetRecharge(*Group("ability\\muster"), 4);
    EXPECT_EQ(Check(player, "ability\\muster"), Reasons{13});
    // The other player has a container of its own, so the timer started for the first player does
    // not hold it back.
    EXPECT_EQ(Check(ConstOwnerPointer(static_cast<const ::Player*>(&Player(checkstest::kOrdovar))),
                    "ability\\muster"),
              Reasons{});
}
// An ownerless entity under another player's control pays through that player and answers to
// its ability states; without a controlling player nobody pays.
TEST_F(AbilityUseChecksTest, AnEntityUnderControlPaysThroughItsControllingPlayer)
{
    Entity* puppet = Spawn("ebps\\puppet", ::Player::InvalidID, 0.0f);
    ASSERT_EQ(ConstOwnerPointer(puppet).GetOwningPlayer(), nullptr);
    const AbilityContainer container{ConstOwnerPointer(puppet)};
    // This refers to the same player object whose state the loop changes, so each case sees the
    // state set just before its check.
    const ModPlayer& controller = Player(kVendrake);
    struct Case
    {
        const char* name;
        const ::Player* player;
        const char* ability;
        int32_t state;  // the controller's state for "dig_in"
        Reasons expected;
    };
    const Case cases[] = {
        {"nobody pays", nullptr, "ability\\volley", -1, {}},
        {"the controller is short of power", &controller, "ability\\volley", -1, {4, 6}},
        {"locked for the controller", &controller, "ability\\dig_in", 0, {3}},
        {"removed for the controller", &controller, "ability\\dig_in", 2, {1}},
        {"nobody's state counts without it", nullptr, "ability\\dig_in", 2, {}},
    };
    for (const Case& c : cases)
    {
        // Set afresh for each case, including the "volley" rows, so that no state carries over
        // from the row before.
        Player(kVendrake).SetAbilityState(Group("ability\\dig_in"), c.state);
        UseReasonList reasons;
        // The controlling player is handed in by the caller. With null there is nobody to charge
        // and nobody whose states apply, so both null rows pass despite the 600 power cost and the
        // state of 2.
        const bool usable =
            container.CanUse(Group(c.ability), false, false, reasons, false, c.player);
        EXPECT_EQ(Reasons(reasons.begin(), reasons.end()), c.expected) << c.name;
        EXPECT_EQ(usable, c.expected.empty()) << c.name;
    }
}

// Refuses entity targets, answering the refusal query with `answer`.
class EntityTargetRefusal : public RefusalAction
{
public:
    using RefusalAction::RefusalAction;
    bool CheckTarget(const ConstOwnerPointer&, const Target& target) const override
    {
        // Positions pass, which lets one ability be tried with a refused and an accepted target.
        return target.GetKind() != Target::TK_Entity;
    }
};

TEST_F(AbilityUseChecksTest, StartTargetActionsMayRefuseTheTarget)
{
    EntityTargetRefusal refuses(0);
    EntityTargetRefusal cannotAct(1);
    Entity* caster = Spawn("ebps\\rifleman", kVendrake, 0.0f);
    Entity* other = Spawn("ebps\\rifleman", kVendrake, 10.0f);
    Target atOther;
    atOther.SetEntity(*other);
    for (const auto& [action, expected] :
         {std::pair{&refuses, Reasons{17}}, std::pair{&cannotAct, Reasons{11}}})
    {
        // The group is put together in code, without a file, and anew for each action. The actions
        // are declared outside the loop and so outlive the group that points to them.
        PropertyBagGroup group("ability\\probe", "probe", 6, 900);
        auto bag = std::make_unique<AbilityBag>();
        bag->activation = AbilityBag::AA_Targeted;
        // Both targets lie at x = 10, well inside this range, so the action's answer is what
        // separates refusal from success.
        bag->range = 30.0f;
        bag->validateActions = true;
        bag->startTargetActions = {action};
        group.AddBag(AbilityBag::kKey, std::move(bag));
        group.SetLoadComplete();
        UseReasonList reasons;
        EXPECT_FALSE(
            CheckUsableOnTarget(ConstOwnerPointer(caster), atOther, &group, reasons, false, false));
        EXPECT_EQ(Reasons(reasons.begin(), reasons.end()), expected);
        // The list still holds the reason from the entity target, so it is emptied before it is
        // used for the second check.
        reasons.clear();
        EXPECT_TRUE(CheckUsableOnTarget(ConstOwnerPointer(caster), At(10.0f), &group, reasons,
                                        false, false));
    }
}
}  // namespace

TEST(PushActionListReason, ZeroRefusesAnythingElseCannotAct)
{
    RefusalAction refuses(0);
    // Any answer other than 0 counts as no refusal, here 1, and the list then gets the general 11.
    RefusalAction allows(1);
    // Its value is 0, yet it never hands it out, so it must not be taken for a refusal.
    RefusalAction silent(0, false);
    struct Case
    {
        ActionList list;
        Reasons expected;
    };
    // Exactly one reason is expected for each list, even an empty one. An action without an answer
    // does not end the search: in the pair, the second action's 0 still turns the result into 17.
    const Case cases[] = {
        {{&refuses}, {17}},          {{&allows}, {11}}, {{&silent}, {11}},  // no answer
        {{&silent, &refuses}, {17}}, {{}, {11}},
    };
    for (const Case& c : cases)
    {
        UseReasonList reasons;
        // An empty owner is enough, because the actions used here ignore the owner they are given.
        PushActionListReason(c.list, reasons, ConstOwnerPointer());
        EXPECT_EQ(Reasons(reasons.begin(), reasons.end()), c.expected) << c.list.size();
    }
}
