// The ability usability checks over the small world of both races: a missing or disabled
// ability, the player's ability states, costs, energy with and without an extension or a
// squad, recharges, and which holds block a squad.
#include "game/gamemod/simulation/abilityusechecks.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

#include "checksworld.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "support/contentcapture.h"

namespace
{
using checkstest::kVendrake;
using testsupport::ContentCapture;
using Reasons = std::vector<int32_t>;

constexpr const char* kReady =
    "requirements = {}, requirements_to_reveal = {}, requirements_to_sustain = {}, "
    "requirements_on_target_to_sustain = {}";

// An action that answers the refusal query with its value, or not at all.
class RefusalAction : public ActionInfo
{
public:
    explicit RefusalAction(int32_t answer, bool answers = true)
        : m_answer(answer), m_answers(answers)
    {
    }
    bool Gather(const ConstOwnerPointer&, int32_t queryKind, const ActionQueryOutput& output,
                int32_t) const override
    {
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

class AbilityUseChecksTest : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        m_folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        m_folder.Write("EBPs/rifleman.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
        WriteAbility("volley",
                     "activation = \"timed\", cost = { requisition = 25, power = 600, "
                     "popcap = 0, grakka = 0 }");
        WriteAbility("smoke", "activation = \"timed\", energy_cost = 15");
        WriteAbility("dig_in", "activation = \"toggled\", castable_in_buildings_or_holds = true");
        WriteAbility("fury", "activation = \"timed\", limit_break_points_cost = 3");
        WriteAbility("broken", "");  // no activation: disabled
        Start();
    }
    void WriteAbility(const char* name, const std::string& body)
    {
        m_folder.Write(std::string("Ability/") + name + ".attr",
                       "ability_bag = { " + body + (body.empty() ? "" : ", ") + kReady + " }");
    }
    static Reasons Check(const ConstOwnerPointer& owner, const char* ability,
                         bool skipCosts = false)
    {
        UseReasonList reasons;
        const bool usable = CheckUsable(owner, Group(ability), skipCosts, false, reasons);
        Reasons out(reasons.begin(), reasons.end());
        EXPECT_EQ(usable, out.empty()) << ability;
        return out;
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
    EXPECT_EQ(Check(owner, "ability\\volley"), (Reasons{4, 6}));  // power short
    EXPECT_EQ(Check(owner, "ability\\volley", true), Reasons{});

    // Energy: without an extension, then too little, then enough.
    EXPECT_EQ(Check(owner, "ability\\smoke"), Reasons{9});
    EXPECT_EQ(capture.Count("Attempting to use an ability that requires energy on a squad that "
                            "has no energy extension"),
              1u);
    auto made = std::make_unique<SquadEnergyExt>(ControllerOf(squad));
    SquadEnergyExt* energy = made.get();
    ControllerOf(squad).AddExtension(std::move(made));
    energy->SetEnergy(14.0f);
    EXPECT_EQ(Check(owner, "ability\\smoke"), Reasons{9});
    energy->SetEnergy(15.0f);
    EXPECT_EQ(Check(owner, "ability\\smoke"), Reasons{});
    // Cast from a member, the squad's energy pays.
    Entity* member = Spawn("ebps\\rifleman", kVendrake, 20.0f);
    squad->AddEntity(*member);
    EXPECT_EQ(Check(ConstOwnerPointer(member), "ability\\smoke"), Reasons{});
    // An entity without a squad cannot pay energy.
    Entity* loner = Spawn("ebps\\rifleman", kVendrake, 30.0f);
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
    ControllerOf(squad).RemoveExtension(SEXTID_Ability);
    EXPECT_EQ(Check(ConstOwnerPointer(squad), "ability\\fury"), Reasons{10});
    EXPECT_EQ(capture.Count("Attempting to use an ability that requires limit break points on a "
                            "squad that has no ability extension"),
              1u);
    auto made = std::make_unique<SquadAbilityExt>(ControllerOf(squad));
    SquadAbilityExt* abilities = made.get();
    ControllerOf(squad).AddExtension(std::move(made));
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
    ASSERT_TRUE(made->GetAbilities().AddAbility(Group("ability\\dig_in"), 5));
    ControllerOf(squad).AddExtension(std::move(made));
    EXPECT_EQ(Check(ConstOwnerPointer(squad), "ability\\dig_in"), Reasons{13});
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
    holdable->SetHold(7, SquadHoldableExt::HS_Loading);
    EXPECT_EQ(Check(ConstOwnerPointer(squad), "ability\\dig_in"), Reasons{11});
    Entity* member = Spawn("ebps\\rifleman", kVendrake, 20.0f);
    squad->AddEntity(*member);
    EXPECT_EQ(Check(ConstOwnerPointer(member), "ability\\dig_in"), Reasons{11});
}
}  // namespace

TEST(PushActionListReason, ZeroRefusesAnythingElseCannotAct)
{
    RefusalAction refuses(0);
    RefusalAction allows(1);
    RefusalAction silent(0, false);
    struct Case
    {
        ActionList list;
        Reasons expected;
    };
    const Case cases[] = {
        {{&refuses}, {17}},          {{&allows}, {11}}, {{&silent}, {11}},  // no answer
        {{&silent, &refuses}, {17}}, {{}, {11}},
    };
    for (const Case& c : cases)
    {
        UseReasonList reasons;
        PushActionListReason(c.list, reasons, ConstOwnerPointer());
        EXPECT_EQ(Reasons(reasons.begin(), reasons.end()), c.expected) << c.list.size();
    }
}
