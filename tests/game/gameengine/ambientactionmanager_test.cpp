// Ambient actions: records and their indexes, instance names, starting and stopping in the
// context, the visibility hand-over, the "TACT" chunk with its effect-detail filter, the
// container's action chunks and the reader's refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/debug/fatalhandler.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/worldchunktest.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/fx/fxmanager.h"
#include "support/dcacommands.h"
#include "support/tracecapture.h"

namespace
{
using worldchunktest::Bytes;

// The commands the ambient actions use, each holding its instance until it is stopped.
class AmbientCommands
{
public:
    AmbientCommands()
    {
        EXPECT_TRUE(m_database.IsReady());
        HoldAll();
    }

    // The stand-ins back in place of functions registered since (the effect manager's
    // start-up registers the real effect commands).
    void HoldAll()
    {
        for (const char* name : {"sound_attach", "fx_attach", "fx_orphan"})
        {
            EXPECT_TRUE(m_database.Hold(name)) << name;
        }
    }

private:
    testsupport::ScopedCommandBPDatabase m_database{R"(CommandBPDatabase = {
  { name = "sound_attach", parameters = { { name = "name" }, { name = "loop", default = "0" } } },
  { name = "fx_attach", parameters = { { name = "name" }, { name = "loop", default = "0" } } },
  { name = "fx_orphan", parameters = { { name = "name" }, { name = "loop", default = "0" } } },
})"};
};

dca::Action Action(const char* key, const char* command = "sound_attach")
{
    return testsupport::MakeAction(key, {testsupport::MakeCommand(command, {"birds", "1"})});
}

// Ends what was stopped: the stopped instances leave at the next context update.
void Settle(AmbientActionManager& manager)
{
    manager.OnUpdate(0.0f);
}

size_t Running(const AmbientActionManager& manager, uint32_t id)
{
    return testsupport::CountRunning(manager.GetContext(), static_cast<int32_t>(id));
}

void Add(AmbientActionManager& manager, const char* key, float x,
         const char* command = "sound_attach")
{
    ASSERT_TRUE(manager.AddAction(Action(key, command), {x, 1.0f, 2.0f}, Math::Matrix33f{}));
}

Bytes Save(const AmbientActionManager& manager)
{
    return worldchunktest::Write([&](fs::Chunky& chunky) { manager.Save(chunky); });
}

std::unique_ptr<AmbientActionManager> Load(const Bytes& bytes)
{
    auto loaded = std::make_unique<AmbientActionManager>(nullptr);
    worldchunktest::Read(bytes, [&](fs::Chunky& chunky) { loaded->Load(chunky); });
    return loaded;
}

TEST(AmbientActionManager, RecordsKeepTheirIndexesInStep)
{
    const AmbientCommands commands;
    AmbientActionManager manager(nullptr);
    Add(manager, "smoke", 1.0f);
    // A second action under a name that has its record is refused and changes nothing.
    EXPECT_FALSE(manager.AddAction(Action("smoke", "fx_attach"), {9.0f, 0.0f, 0.0f}, {}));
    EXPECT_EQ(manager.GetActions().GetCount(), 1u);
    EXPECT_EQ(manager.FindRecord("smoke")->transform.Row(3).x, 1.0f);

    Add(manager, "fire", 2.0f);
    Add(manager, "birds", 3.0f);
    manager.RemoveAction("smoke");
    EXPECT_EQ(manager.GetActions().GetCount(), 2u);
    EXPECT_EQ(manager.FindRecord("fire")->index, 0);
    EXPECT_EQ(manager.FindRecord("birds")->index, 1);
    EXPECT_EQ(manager.FindRecord("smoke"), nullptr);
    manager.RemoveAction("smoke");  // unknown: ignored

    // Listed in name order.
    std::string name;
    Math::Matrix33f rotation;
    Math::Vector3f position;
    ASSERT_TRUE(manager.GetActionAt(0, name, rotation, position));
    EXPECT_EQ(name, "birds");
    EXPECT_EQ(position.x, 3.0f);
    EXPECT_FALSE(manager.GetActionAt(2, name, rotation, position));
    dca::Action definition;
    EXPECT_TRUE(manager.GetActionInfo("fire", definition, rotation, position));
    EXPECT_EQ(definition, Action("fire"));
    EXPECT_FALSE(manager.GetActionDefinition("smoke", definition));
}

TEST(AmbientActionManager, GeneratedNames)
{
    AmbientActionManager manager(nullptr);
    EXPECT_EQ(manager.GenerateName(), "1");
    EXPECT_EQ(manager.GenerateName(), "2");
    EXPECT_EQ(manager.GenerateName(), "3");
    // Only digits, of a value below the counter.
    struct Case
    {
        const char* text;
        bool generated;
    };
    for (const Case& c : {Case{"2", true}, Case{"3", true}, Case{"4", false}, Case{"abc", false},
                          Case{"2abc", false}, Case{"", false}, Case{"-1", false},
                          Case{"99999999999", false}, Case{nullptr, false}})
    {
        EXPECT_EQ(manager.IsGeneratedName(c.text), c.generated) << (c.text ? c.text : "null");
    }
}

TEST(AmbientActionManager, StartingAndStoppingInTheContext)
{
    AmbientCommands commands;
    AmbientActionManager manager(nullptr);
    Add(manager, "smoke", 1.0f);
    Add(manager, "fire", 2.0f);
    EXPECT_FALSE(manager.StartAction("unknown"));

    ASSERT_TRUE(manager.StartAction("smoke"));
    // The first id issued is 2; it is the owner tag of the action's instance, which runs at
    // the record's transform, sustained.
    EXPECT_EQ(manager.FindRecord("smoke")->actionId, 2u);
    ASSERT_EQ(Running(manager, 2), 1u);
    const dca::ActionInstance& smoke = *manager.GetContext().GetRunning()[0];
    EXPECT_TRUE(smoke.hasTransform);
    EXPECT_EQ(smoke.transform.Row(3).x, 1.0f);
    EXPECT_TRUE(smoke.sustained);
    // Starting again stops the running one first.
    ASSERT_TRUE(manager.StartAction("smoke"));
    Settle(manager);
    EXPECT_EQ(Running(manager, 2), 0u);
    EXPECT_EQ(Running(manager, 3), 1u);
    EXPECT_EQ(manager.FindRecord("smoke")->actionId, 3u);

    // Moving a running action restarts it; moving a stopped one does not start it.
    manager.SetActionPosition("smoke", {5.0f, 0.0f, 0.0f});
    EXPECT_EQ(manager.FindRecord("smoke")->actionId, 4u);
    EXPECT_EQ(manager.FindRecord("smoke")->transform.Row(3).x, 5.0f);
    Math::Matrix33f turned;
    turned.SetRow(0, {0.0f, 0.0f, -1.0f});
    turned.SetRow(2, {1.0f, 0.0f, 0.0f});
    manager.SetActionRotation("fire", turned);
    EXPECT_EQ(manager.FindRecord("fire")->actionId, 0u);
    EXPECT_EQ(manager.FindRecord("fire")->transform.Row(0).z, -1.0f);
    EXPECT_EQ(manager.FindRecord("fire")->transform.Row(3).x, 2.0f);

    manager.StopAction("smoke");
    Settle(manager);
    EXPECT_EQ(manager.FindRecord("smoke")->actionId, 0u);
    EXPECT_EQ(manager.GetContext().GetRunningCount(), 0u);

    EXPECT_TRUE(manager.ReplaceAction(Action("fire", "fx_orphan")));
    EXPECT_NE(manager.FindRecord("fire")->actionId, 0u);
    EXPECT_STREQ(manager.GetActions().Get(1).commands[0].GetName(), "fx_orphan");
    EXPECT_FALSE(manager.ReplaceAction(Action("unknown")));

    // StartAllActions starts each in container order with the ambient flag raised only
    // while it runs.
    manager.StopAction("fire");
    Settle(manager);
    // An effect manager over no files: types are disabled, so it needs none.
    ASSERT_TRUE(FXManager::Startup("none:", true, false, nullptr));
    commands.HoldAll();
    manager.StartAllActions();
    EXPECT_FALSE(FXManager::Instance()->IsAmbientSuppressed());
    FXManager::Shutdown();
    EXPECT_EQ(manager.GetContext().GetRunningCount(), 2u);
    EXPECT_LT(manager.FindRecord("smoke")->actionId, manager.FindRecord("fire")->actionId);
}

TEST(AmbientActionManager, VisibilityIsAppliedAtTheNextFrame)
{
    const AmbientCommands commands;
    ASSERT_TRUE(Viz::Manager::Initialize());
    {
        AmbientActionManager manager(nullptr);
        Add(manager, "smoke", 1.0f);
        ASSERT_TRUE(manager.StartAction("smoke"));
        manager.SetActionsVisible(false);
        EXPECT_TRUE(manager.GetContext().IsVisible());
        Viz::Manager::Instance()->Update(0.5f);
        EXPECT_FALSE(manager.GetContext().IsVisible());
        // The frame ran the context.
        ASSERT_EQ(manager.GetContext().GetRunningCount(), 1u);
        EXPECT_EQ(manager.GetContext().GetRunning()[0]->elapsed, 0.5f);
        // Hide then show before a frame: one show.
        manager.SetActionsVisible(false);
        manager.SetActionsVisible(true);
        Viz::Manager::Instance()->Update(0.25f);
        EXPECT_TRUE(manager.GetContext().IsVisible());
    }
    Viz::Manager::Instance()->Update(0.25f);  // the gone manager is not told
    Viz::Manager::Shutdown();
}

TEST(AmbientActionManager, TheSavedActionsComeBackUnderFreshNames)
{
    const AmbientCommands commands;
    AmbientActionManager manager(nullptr);
    Add(manager, "smoke", 1.0f);
    Add(manager, "fire", 2.0f, "fx_attach");
    const Bytes bytes = Save(manager);

    // Names and transforms: the pairs are written in name order, "fire" first.
    const auto loaded = Load(bytes);
    ASSERT_EQ(loaded->GetActions().GetCount(), 2u);
    EXPECT_STREQ(dca::GetString(loaded->GetActions().Get(0).name), "1");
    EXPECT_EQ(loaded->FindRecord("1")->transform.Row(3).x, 1.0f);
    EXPECT_EQ(loaded->FindRecord("2")->transform.Row(3).x, 2.0f);
    EXPECT_EQ(loaded->GetActions().Get(1).commands, Action("fire", "fx_attach").commands);
    EXPECT_TRUE(loaded->IsGeneratedName("2"));
    EXPECT_EQ(loaded->GenerateName(), "3");

    // A loaded world saved and loaded again writes the same bytes.
    const Bytes again = Save(*loaded);
    EXPECT_EQ(Save(*Load(again)), again);
}

TEST(AmbientActionManager, BelowFullEffectsDensityActionsThatAttachEffectsAreDropped)
{
    const AmbientCommands commands;
    AmbientActionManager manager(nullptr);
    Add(manager, "smoke", 1.0f);
    Add(manager, "fire", 2.0f, "fx_attach");
    const Bytes bytes = Save(manager);
    // Without an effect manager effects count as full.
    EXPECT_EQ(Load(bytes)->GetActions().GetCount(), 2u);
    // The density the effect manager read when it started decides.
    SystemConfig::Initialize();
    for (const auto& [density, count] :
         {std::pair{2, 2u}, std::pair{3, 2u}, std::pair{1, 1u}, std::pair{0, 1u}})
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("EffectsDensity"),
                                            density);
        ASSERT_TRUE(FXManager::Startup("none:", true, false, nullptr));
        // A later change of the setting does not change the rule.
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("EffectsDensity"), 3);
        EXPECT_EQ(Load(bytes)->GetActions().GetCount(), count) << density;
        FXManager::Shutdown();
    }
    SystemConfig::Shutdown();
}

// The earlier saves' action layout (version 1: the name in the payload, named arguments, no
// times) stays readable: the arguments go to their blueprint's positions by name.
TEST(AmbientActionManager, ADefinitionWithoutASavedTransformStandsAtTheOrigin)
{
    const AmbientCommands commands;
    const Bytes bytes = worldchunktest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("TACT", 2000);
            c.WriteDataChunk("DATA", 2000);
            c.GetAdapter().WriteUInt32(0);
            c.PopChunk();
            c.WriteDataChunk("ACTN", 1);
            fs::ByteStreamAdapter& out = c.GetAdapter();
            out.WriteString("lonely");
            out.WriteUInt32(1);
            out.WriteString("sound_attach");
            out.WriteUInt32(2);
            for (const char* text : {"loop", "1", "name", "birds"})
            {
                out.WriteString(text);
            }
            c.PopChunk();
            c.PopChunk();
        });
    const auto loaded = Load(bytes);
    ASSERT_NE(loaded->FindRecord("1"), nullptr);
    EXPECT_EQ(loaded->GetActions().Get(0).commands, Action("lonely").commands);
    const Math::Matrix43f identity = Math::Matrix43f::Identity();
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(loaded->FindRecord("1")->transform.Row(row), identity.Row(row));
    }
}

TEST(AmbientActionManager, DamagedChunksAreRefused)
{
    const AmbientCommands commands;
    AmbientActionManager manager(nullptr);
    Add(manager, "smoke", 1.0f);
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(Save(manager),
                                                   [](fs::Chunky& c)
                                                   {
                                                       AmbientActionManager loaded(nullptr);
                                                       loaded.Load(c);
                                                   }));
    const auto withCount = [](uint32_t pairs, uint32_t commands)
    {
        return worldchunktest::Write(
            [&](fs::Chunky& c)
            {
                c.WriteFolderChunk("TACT", 2000);
                c.WriteDataChunk("DATA", 2000);
                c.GetAdapter().WriteUInt32(pairs);
                c.PopChunk();
                c.WriteDataChunk("ACTN", 1);
                c.GetAdapter().WriteString("a");
                c.GetAdapter().WriteUInt32(commands);
                c.PopChunk();
                c.PopChunk();
            });
    };
    EXPECT_NO_THROW(Load(withCount(0, 0)));
    EXPECT_THROW(Load(withCount(0x01000000u, 0)), fs::Chunky::Exception);
    EXPECT_THROW(Load(withCount(0, 0x01000000u)), fs::Chunky::Exception);
}

TEST(ActionContainer, AnIndexOutsideTheContainerIsFatal)
{
    dca::ActionContainer container;
    container.Add(Action("a"));
    dbFatal::ScopedThrowingHandler throwing;
    EXPECT_THROW(container.Get(1), dbFatal::FatalException);
    EXPECT_THROW(container.Remove(1), dbFatal::FatalException);
    EXPECT_THROW(container.Replace(5, Action("b")), dbFatal::FatalException);
    EXPECT_EQ(container.GetCount(), 1u);
}

TEST(AmbientActionContext, NestedStartsAndTheTerrain)
{
    const AmbientCommands commands;
    const std::unique_ptr<Dirt::Terrain> terrain =
        Dirt::BuildFlatTerrain(64, 64);  // flat at height 0
    AmbientActionManager manager(terrain.get());
    Add(manager, "smoke", 1.0f);
    auto& context = const_cast<AmbientActionManager::ActionContext&>(manager.GetContext());
    EXPECT_STREQ(context.GetName(), "AmbientActionManager");
    EXPECT_EQ(context.FindMarker("any"), -1);

    Math::Matrix43f at = Math::Matrix43f::Identity();
    at.SetRow(3, {7.0f, 0.0f, 0.0f});
    const dca::ActionHandle started = context.StartAction(dca::GetKey("smoke"), 0, 0.0f, &at);
    EXPECT_NE(started.id, 0);
    EXPECT_EQ(started.attachment, Dictionary::Key::INVALID);
    ASSERT_EQ(testsupport::CountRunning(context, started.id), 1u);
    // Not sustained (flag 0), at the given transform; its marker is that transform.
    const dca::ActionInstance& nested = *context.GetRunning()[0];
    EXPECT_FALSE(nested.sustained);
    EXPECT_EQ(nested.transform.Row(3).x, 7.0f);
    context.StopAction(started.id, Dictionary::Key::INVALID);
    Settle(manager);
    EXPECT_EQ(testsupport::CountRunning(context, started.id), 0u);
    EXPECT_EQ(context.StartAction(dca::Key::INVALID, 0, 0.0f, nullptr).id, 0);
    Math::Matrix43f marker;
    EXPECT_TRUE(context.GetMarkerTransform(0, marker));
    EXPECT_EQ(marker.Row(3).x, 0.0f) << "nothing executes: identity";

    // The segment from the origin along the direction.
    Math::Vector3f hit;
    ASSERT_TRUE(context.IntersectRay({{0.0f, 10.0f, 0.0f}, {4.0f, -20.0f, 0.0f}}, hit));
    EXPECT_NEAR(hit.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.x, 2.0f, 1e-3f);
    EXPECT_FALSE(context.IntersectRay({{0.0f, 10.0f, 0.0f}, {4.0f, -5.0f, 0.0f}}, hit));
}
}  // namespace
