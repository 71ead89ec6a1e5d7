// Damage resistance: the totals effects add up and take back, the factor a hit is scaled by
// (full immunity at most, never a heal), permanent and timed actions and their targets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effectactionfixture.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/damageresistanceaction.h"
#include "game/gamemod/simulation/actions/damageresistancecommandstate.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/damageresistances.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "savebytes.h"

namespace
{
using simtest::EffectActionTest;

// The factor is 1 - the total held within -100 and 1: a total above 1 gives immunity, not a
// heal; vulnerabilities stay as large as the lower bound allows.
TEST(DamageResistances, TotalsAndTheFactorAHitIsScaledBy)
{
    const auto* fire = reinterpret_cast<const WeaponDamageBag*>(0x10);
    struct Case
    {
        float total;
        float factor;
    };
    const Case cases[] = {
        {0.0f, 1.0f},  {0.5f, 0.5f},      {1.0f, 0.0f},      {1.5f, 0.0f},
        {-0.5f, 1.5f}, {-100.0f, 101.0f}, {-250.0f, 101.0f},
    };
    for (const Case& c : cases)
    {
        DamageResistances resistances;
        resistances.Add(fire, c.total);
        EXPECT_FLOAT_EQ(resistances.GetTotal(fire), c.total);
        EXPECT_FLOAT_EQ(resistances.DamageFactor(fire), c.factor) << c.total;
        EXPECT_FLOAT_EQ(resistances.DamageFactor(nullptr), 1.0f);  // the other key untouched
    }
    DamageResistances resistances;
    resistances.Add(fire, 0.3f);
    resistances.Add(fire, 0.2f);
    EXPECT_FLOAT_EQ(resistances.GetTotal(fire), 0.5f);
    resistances.Add(fire, -0.3f);
    EXPECT_FLOAT_EQ(resistances.GetTotal(fire), 0.2f);
}

class DamageResistanceActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\guard", {"health_ext"});
        sim.blueprints.SetValue(unit, "health_ext", "hitpoints", 100.0f);
        owner = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
        squad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\guards"), unit, simtest::kPlayerA, 2, 2.0f,
                               0.0f);
    }

    DamageResistanceAction* ReadResistance(const std::string& amount, const std::string& seconds)
    {
        return Read<DamageResistanceAction>(
            DamageResistanceAction::kTemplatePath,
            [&](AttrBuilder& b) { b.Number("amount", amount).Number("duration", seconds); });
    }
    float Total(size_t member) const
    {
        const Entity* entity = sim.world.GetEntityFromID(squad->GetMemberIDs()[member]);
        return dynamic_cast<const HealthExt*>(entity->GetController()->QI(EXTID_Health))
            ->GetDamageResistances()
            .GetTotal(nullptr);
    }

    Entity* owner = nullptr;
    Squad* squad = nullptr;
};

// A permanent resistance leaves nothing running; timed ones add up and each takes back its own
// amount when its end tick comes.
TEST_F(DamageResistanceActionTest, PermanentAndTimedResistance)
{
    const DamageResistanceAction* permanent = ReadResistance("0.25", "0");
    const DamageResistanceAction* first = ReadResistance("0.3", "1");   // 10 ticks
    const DamageResistanceAction* second = ReadResistance("0.2", "2");  // 20 ticks
    const DamageResistanceAction* clamped = ReadResistance("150", "0");
    ASSERT_TRUE(permanent && first && second && clamped);
    EXPECT_FLOAT_EQ(clamped->amount, 100.0f);
    EXPECT_EQ(permanent->GetExecutionMask(), 2u);
    const ConstOwnerPointer by(owner);
    EXPECT_EQ(permanent->Execute(by, Of(*squad), DefaultActionExecuteContext()), nullptr);
    EXPECT_FLOAT_EQ(Total(0), 0.25f);
    EXPECT_FLOAT_EQ(Total(1), 0.25f);

    sim.world.SetTick(100);
    ActionUpdater updater;
    updater.AddAction(first->Execute(by, Of(*squad), DefaultActionExecuteContext()));
    updater.AddAction(second->Execute(by, Of(*squad), DefaultActionExecuteContext()));
    EXPECT_FLOAT_EQ(Total(0), 0.75f);
    struct Step
    {
        uint32_t tick;
        float total;
        size_t groups;
    };
    const Step steps[] = {{109, 0.75f, 2}, {110, 0.45f, 1}, {119, 0.45f, 1}, {120, 0.25f, 0}};
    for (const Step& step : steps)
    {
        sim.world.SetTick(step.tick);
        updater.Update();
        EXPECT_FLOAT_EQ(Total(0), step.total) << step.tick;
        EXPECT_FLOAT_EQ(Total(1), step.total) << step.tick;
        EXPECT_EQ(updater.GetGroupCount(), step.groups) << step.tick;
    }
}

// Targets: nothing without an owner; a player target passes and its timed state changes no
// entity; positions and nothing fail.
TEST_F(DamageResistanceActionTest, Targets)
{
    const DamageResistanceAction* timed = ReadResistance("0.5", "1");
    ASSERT_NE(timed, nullptr);
    const ConstOwnerPointer by(owner);
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(simtest::kPlayerA));
    Target position;
    position.SetPosition({1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(timed->CheckTarget(by, player));
    EXPECT_FALSE(timed->CheckTarget(ConstOwnerPointer(), Of(*squad)));
    EXPECT_FALSE(timed->CheckTarget(by, position));
    EXPECT_FALSE(timed->CheckTarget(by, Target()));
    EXPECT_EQ(timed->ExecuteOnTarget(Of(*squad)), nullptr);
    // An owner that is gone is no valid owner.
    Entity* doomed = sim.Spawn(owner->GetBlueprint(), simtest::kPlayerA, 9.0f, 0.0f);
    const ConstOwnerPointer gone(doomed);
    sim.world.DespawnEntity(*doomed);
    ASSERT_TRUE(sim.world.DeleteEntity(doomed->GetID()));
    EXPECT_FALSE(timed->CheckTarget(gone, Of(*squad)));
    std::unique_ptr<Action> state = timed->Execute(by, player, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(std::string(state->GetName()), "DamageResistanceCommandState");
    state->Stop();
    EXPECT_FLOAT_EQ(Total(0), 0.0f);
}

// The totals travel in the health extension's save (save, load and save again give the same
// bytes) and its sync token; a cut save is refused.
TEST_F(DamageResistanceActionTest, TotalsAreSavedAndSynchronised)
{
    const DamageResistanceAction* permanent = ReadResistance("0.4", "0");
    ASSERT_NE(permanent, nullptr);
    Entity* first = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    Entity* second = sim.world.GetEntityFromID(squad->GetMemberIDs()[1]);
    CRCBlock before;
    first->GetController()->GetSyncToken(before);
    permanent->Execute(ConstOwnerPointer(owner), Of(*first), DefaultActionExecuteContext());
    CRCBlock after;
    first->GetController()->GetSyncToken(after);
    EXPECT_NE(after.GetCRCValue(), before.GetCRCValue());

    const std::vector<uint8_t> saved = simtest::SaveBytes(*first->GetController());
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(simtest::LoadBytes(*second->GetController(), saved));
    EXPECT_FLOAT_EQ(Total(1), 0.4f);
    EXPECT_EQ(simtest::SaveBytes(*second->GetController()), saved);

    const std::vector<uint8_t> cut(saved.begin(), saved.end() - 6);
    EXPECT_FALSE(simtest::LoadBytes(*owner->GetController(), cut));
}
}  // namespace
