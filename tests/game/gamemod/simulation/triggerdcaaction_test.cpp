// The dca trigger descriptions and their running actions: when they start and stop what they
// play, on which animator or on the terrain, how a terrain action is turned, and the on-executer
// form.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/simconversions.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/triggerdcaaction.h"
#include "game/gamemod/simulation/actions/triggerdcaactioninfo.h"
#include "game/gamemod/simulation/actions/triggerdcaactiononexecuterinfo.h"
#include "support/contentcapture.h"
#include "triggerfixture.h"

namespace
{
using simtest::TriggerFixtureTest;

class TriggerDcaActionTest : public TriggerFixtureTest
{
protected:
    void SetUp() override
    {
        TriggerFixtureTest::SetUp();
        const simtest::TrooperCast cast = SpawnCast();
        executer = cast.executer;
        victim = cast.victim;
        squad = cast.squad;
    }

    template <class Info = TriggerDcaActionInfo>
    Info* ReadTrigger(const char* path, const char* name, const char* seconds,
                      bool terrainOnly = false, const char* align = "identity")
    {
        return Read<Info>(path,
                          [&](AttrBuilder& b)
                          {
                              b.String("dca_action_name", name)
                                  .Number("duration", seconds)
                                  .Bool("is_terrain_only", terrainOnly)
                                  .String("align_with", align);
                          });
    }
    std::unique_ptr<Action> Run(const ActionInfo& info, const Entity* owner, const Target& target,
                                const ActionExecuteContext& context = DefaultActionExecuteContext())
    {
        return info.Execute(owner != nullptr ? ConstOwnerPointer(owner) : ConstOwnerPointer(),
                            target, context);
    }
    static Target At(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    // Updates until the action finishes; how many updates returned true.
    static int RunOut(Action& action)
    {
        int alive = 0;
        while (action.Update() && alive < 100)
        {
            ++alive;
        }
        return alive;
    }

    Entity* executer = nullptr;
    Entity* victim = nullptr;
    Squad* squad = nullptr;
};

// Loading, and the description that refuses to load.
TEST_F(TriggerDcaActionTest, LoadsItsSettings)
{
    struct Case
    {
        const char* align;
        int32_t alignment;
    };
    const Case cases[] = {{"identity", 0},
                          {"Direction_Value", 1},
                          {"EXECUTERS_DIRECTION", 2},
                          {"towards_executer", 3},
                          {"away_from_executer", 4},
                          {"sideways", 0},
                          {"", 0}};
    for (const Case& c : cases)
    {
        const auto* info =
            ReadTrigger(TriggerDcaActionInfo::kTemplatePath, "smoke", "2.5", true, c.align);
        ASSERT_NE(info, nullptr) << c.align;
        EXPECT_EQ(info->alignment, c.alignment) << c.align;
        EXPECT_EQ(info->durationTicks, 25);
        EXPECT_TRUE(info->terrainOnly);
    }
    EXPECT_EQ(ReadTrigger(TriggerDcaActionInfo::kTemplatePath, "smoke", "5000")->durationTicks,
              10000);

    testsupport::ContentCapture content;
    EXPECT_EQ(ReadTrigger(TriggerDcaActionInfo::kTemplatePath, "", "1"), nullptr);
    EXPECT_EQ(ReadTrigger<TriggerDcaActionOnExecuterInfo>(
                  TriggerDcaActionOnExecuterInfo::kTemplatePath, "", "1"),
              nullptr);
    EXPECT_EQ(content.Count("dca_action_name"), 2u);
    const std::string longName(400, 'x');
    const auto* cut = ReadTrigger(TriggerDcaActionInfo::kTemplatePath, longName.c_str(), "1");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::string(dca::GetString(cut->action)).size(), 255u);
}

// Duration D: the start in the first update, the stop in update D + 1, the end in update
// D + 2; a duration of 0 starts the action and never stops it.
TEST_F(TriggerDcaActionTest, DurationsStartAndStopAtTheirTicks)
{
    const std::string id = std::to_string(victim->GetID());
    const std::string owner = std::to_string(simtest::kPlayerA);
    struct Case
    {
        const char* seconds;
        int alive;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"0", 1, {id + " start #1 spark owner " + owner + " persist 1@0"}},
        {"0.1", 2, {id + " start #2 spark owner " + owner + " persist 1@0", id + " stop #2"}},
        {"3", 31, {id + " start #3 spark owner " + owner + " persist 1@0", id + " stop #3"}},
    };
    for (const Case& c : cases)
    {
        const auto* info = ReadTrigger(TriggerDcaActionInfo::kTemplatePath, "spark", c.seconds);
        std::unique_ptr<Action> action = Run(*info, executer, Of(*victim));
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->GetName(), "TriggerDcaAction");
        EXPECT_EQ(RunOut(*action), c.alive) << c.seconds;
        EXPECT_FALSE(action->IsAlive());
        action->Stop();  // the updater's stop after the end finds it inactive
        EXPECT_EQ(Drain(), c.records) << c.seconds;
    }
}

// On the terrain: a squad target with terrain-only plays at the squad's position; an entity
// that is gone by the first update plays where it was; the owner turns the action.
TEST_F(TriggerDcaActionTest, TerrainActionsPlayAtTheTargetPosition)
{
    const auto* terrain =
        ReadTrigger(TriggerDcaActionInfo::kTemplatePath, "crater", "0.1", true, "towards_executer");
    std::unique_ptr<Action> onSquad = Run(*terrain, executer, Of(*squad));
    std::unique_ptr<Action> onGone = Run(*terrain, nullptr, Of(*victim));
    const Math::Vector3f victimAt = victim->GetPosition();
    ASSERT_TRUE(sim.world.DeleteEntity(victim->GetID()));
    EXPECT_TRUE(onSquad->Update());
    EXPECT_TRUE(onGone->Update());
    ASSERT_EQ(poster.starts.size(), 2u);
    EXPECT_EQ(poster.starts[0].action, dca::GetKey("crater"));
    EXPECT_FLOAT_EQ(poster.starts[0].transform.m[3][0], 11.0f);  // the members' mean
    // Turned towards the executer at the origin: forward is -x.
    EXPECT_FLOAT_EQ(poster.starts[0].transform.m[2][0], -1.0f);
    EXPECT_NE(poster.starts[0].owner, nullptr);
    // No owner: the identity, at the old position.
    EXPECT_FLOAT_EQ(poster.starts[1].transform.m[3][0], victimAt.x);
    EXPECT_FLOAT_EQ(poster.starts[1].transform.m[2][2], 1.0f);
    EXPECT_EQ(poster.starts[1].owner, nullptr);
    EXPECT_TRUE(onSquad->Update());
    EXPECT_EQ(poster.stops, std::vector<uint32_t>{0x80000000u});
    EXPECT_TRUE(Drain().empty());

    // A terrain-only trigger on a living entity plays on its animator.
    std::unique_ptr<Action> onLiving = Run(*terrain, executer, Of(*executer));
    onLiving->Update();
    EXPECT_EQ(Drain().size(), 1u);
}

// The orientation each alignment gives a terrain action at (4, 0, 0), the executer at the
// origin heading +z.
TEST_F(TriggerDcaActionTest, AlignmentsTurnTerrainActions)
{
    Target direction;
    direction.SetDirection({0.0f, 0.0f, -2.0f});
    const ActionExecuteContext withDirection(nullptr, direction, Target());
    struct Case
    {
        const char* align;
        bool owner;
        Math::Vector3f forward;
    };
    const Case cases[] = {
        {"identity", true, {0.0f, 0.0f, 1.0f}},
        {"towards_executer", true, {-1.0f, 0.0f, 0.0f}},
        {"away_from_executer", true, {1.0f, 0.0f, 0.0f}},
        {"towards_executer", false, {0.0f, 0.0f, 1.0f}},
        {"executers_direction", true, {0.0f, 0.0f, 1.0f}},
        {"direction_value", true, {0.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        const auto* info =
            ReadTrigger(TriggerDcaActionInfo::kTemplatePath, "flare", "1", false, c.align);
        std::unique_ptr<Action> action =
            Run(*info, c.owner ? executer : nullptr, At(4.0f, 0.0f), withDirection);
        poster.starts.clear();
        action->Update();
        ASSERT_EQ(poster.starts.size(), 1u) << c.align;
        const Math::Matrix43f& t = poster.starts[0].transform;
        EXPECT_FLOAT_EQ(t.m[2][0], c.forward.x) << c.align;
        EXPECT_FLOAT_EQ(t.m[2][2], c.forward.z) << c.align;
        EXPECT_FLOAT_EQ(t.m[3][0], 4.0f) << c.align;
    }
}

// A target that died before the first update starts nothing and says nothing, one deleted by
// then starts nothing and is reported; a key that is missing leaves the plain trigger
// inactive, the on-executer one active.
TEST_F(TriggerDcaActionTest, DeadTargetsAndMissingKeys)
{
    testsupport::ContentCapture content;
    const auto* info = ReadTrigger(TriggerDcaActionInfo::kTemplatePath, "spark", "0.2");
    std::unique_ptr<Action> action = Run(*info, executer, Of(*victim));
    victim->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_EQ(RunOut(*action), 3);
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(poster.starts.empty());
    EXPECT_EQ(content.Count(), 0u);

    const TriggerDcaActionInfo unnamed("", 5);
    std::unique_ptr<Action> inactive = unnamed.ExecuteOnTarget(At(1.0f, 1.0f));
    ASSERT_NE(inactive, nullptr);
    EXPECT_FALSE(inactive->Update());
    TriggerDcaActionOnExecuterInfo onExecuter;
    onExecuter.durationTicks = 1;
    std::unique_ptr<Action> active = Run(onExecuter, executer, Of(*squad));
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->Update());
    EXPECT_TRUE(active->IsAlive());

    // Deleted before the first update, the target is no entity any more: reported, nothing
    // started.
    Drain();
    std::unique_ptr<Action> onGone = Run(*info, executer, Of(*executer));
    ASSERT_TRUE(sim.world.DeleteEntity(executer->GetID()));
    executer = nullptr;
    EXPECT_EQ(RunOut(*onGone), 3);
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(poster.starts.empty());
    EXPECT_EQ(content.Count("TriggerDcaAction applied to an invalid target"), 1u);
}

// On the executer: once per member of a squad of three, each bound as the executer's target;
// the stop stops all three on the executer.
TEST_F(TriggerDcaActionTest, OnExecuterPlaysOncePerTargetEntity)
{
    const auto* info = ReadTrigger<TriggerDcaActionOnExecuterInfo>(
        TriggerDcaActionOnExecuterInfo::kTemplatePath, "beam", "0.1");
    EXPECT_FALSE(info->CheckTarget(ConstOwnerPointer(executer), Of(*executer)));
    EXPECT_FALSE(info->CheckTarget(ConstOwnerPointer(), Of(*squad)));
    EXPECT_FALSE(info->CheckTarget(ConstOwnerPointer(executer), At(0.0f, 0.0f)));
    std::unique_ptr<Action> action = Run(*info, executer, Of(*squad));
    ASSERT_NE(action, nullptr);
    EXPECT_STREQ(action->GetName(), "TriggerDcaAction");
    EXPECT_EQ(RunOut(*action), 2);
    const std::string e = std::to_string(executer->GetID());
    const std::string owner = std::to_string(simtest::kPlayerA);
    std::vector<std::string> expected;
    for (size_t i = 0; i < 3; ++i)
    {
        expected.push_back(e + " actor target=" + std::to_string(squad->GetMemberIDs()[i]));
        std::string start = e + " start #";
        start += std::to_string(i + 1) + " beam owner " + owner + " persist 1@0";
        expected.push_back(start);
    }
    for (size_t i = 0; i < 3; ++i)
    {
        expected.push_back(e + " stop #" + std::to_string(i + 1));
    }
    EXPECT_EQ(Drain(), expected);
}
}  // namespace
