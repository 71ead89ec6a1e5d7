/*
 * Checks that a behaviour starts its enter action when its condition turns true and its exit
 * action when it turns false, as changes to the data instance drive the container. The fixture
 * completes a model, makes a data instance from it and attaches the container to that instance,
 * after which setting a variable with a context is enough to start actions. The recorded commands
 * show the tag, audibility and data that each start carried. The remaining tests cover access by
 * index, the chunk format with its earlier layout and damaged input, and the completion step that
 * indexes conditions.
 */
#include "shared/dataconditionaction/dcabehaviourbpcontainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actionfixture.h"
#include "chunkbytes.h"
#include "conditions.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/dcamodeldata.h"
#include "support/fatalmessage.h"

namespace
{
using dca::GetKey;
using dca::Key;

using dcatest::Above;

dca::ConditionBP OnEvent(const char* event)
{
    dca::SubCondition sub;
    sub.type = dca::SubConditionType::Event;
    sub.name = GetKey(event);
    return {sub};
}

// The order matters: the tests expect an enter action to carry the owner tag 4096 plus the
// behaviour's index, so "cold" at index 1 gives 4097 and "struck" at index 3 gives 4099. The last
// field says whether the enter action is audible during a restart.
dca::BehaviourBPContainer Behaviours()
{
    dca::BehaviourBPContainer behaviours;
    behaviours.Add({"burning", Above("heat", 50), GetKey("flames"), GetKey("smoke"), true});
    behaviours.Add({"cold", Above("frost", 1), GetKey("ice"), Key::INVALID, false});
    behaviours.Add({"always", {}, GetKey("flames"), GetKey("smoke"), true});
    behaviours.Add({"struck", OnEvent("hit"), GetKey("spark"), Key::INVALID, true});
    return behaviours;
}

// A model with the behaviours above over "heat" (0), "frost" (5) and the event "hit", and an
// instance of it whose behaviours run in a test context.
class BehaviourContainerTest : public dcatest::CommandDatabaseTest
{
protected:
    // The model has to be filled and completed before the data instance is made, since completion
    // builds the tables that the instance relies on. The container comes last because it is built
    // over the instance and the model.
    void SetUp() override
    {
        dcatest::CommandDatabaseTest::SetUp();
        m_model.data.AddVariable(GetKey("heat"));
        // AddVariable returns the index that GetVariable takes. With a default of 5, "cold" (above
        // 1) holds from the start, while "burning" (above 50) does not hold at heat 0.
        m_model.data.GetVariable(static_cast<size_t>(m_model.data.AddVariable(GetKey("frost"))))
            .defaultValue = 5.0f;
        m_model.data.AddEvent(GetKey("hit"));
        m_model.behaviours = Behaviours();
        // The true flag gives the command a looping binding, which runs on until it is stopped.
        // Smoke has none and ends by itself.
        m_model.actions.Add(dcatest::MakeAction("flames", {dcatest::RecordCommand("fire", true)}));
        m_model.actions.Add(dcatest::MakeAction("smoke", {dcatest::RecordCommand("smoke")}));
        m_model.actions.Add(dcatest::MakeAction("ice", {dcatest::RecordCommand("ice", true)}));
        m_model.actions.Add(dcatest::MakeAction("spark", {dcatest::RecordCommand("spark", true)}));
        dca::CompleteModelData(m_model);
        m_data = std::make_unique<dca::Data>(m_model.data);
        m_container =
            std::make_unique<dca::BehaviourContainer>(*m_data, m_model.behaviours, m_model.actions);
        m_container->AttachToData(*m_data);
    }
    void TearDown() override
    {
        // Tear down in reverse: the container refers to the data, and running actions were handed
        // a pointer to it, so both must be gone before the data is freed.
        m_container.reset();
        m_context.KillAllActions();
        m_data.reset();
        dcatest::CommandDatabaseTest::TearDown();
    }

    dca::ModelData m_model;
    std::unique_ptr<dca::Data> m_data;
    std::unique_ptr<dca::BehaviourContainer> m_container;
    dcatest::TestContext m_context;
};

TEST_F(BehaviourContainerTest, EntersAndLeavesUnderTheBehavioursOwnerTag)
{
    // The counter is static and so shared by all containers of the process; only the difference
    // from this value is meaningful.
    const uint64_t started = dca::BehaviourContainer::GetStartedCount();
    // Only "cold" holds: the empty condition never starts, and the event is not active.
    m_container->RestartBehaviours(m_context);
    EXPECT_FALSE(m_container->IsRestarting());
    EXPECT_EQ(m_record.values, std::vector<Key>{GetKey("ice")});
    EXPECT_EQ(m_record.ownerTags, std::vector<int32_t>{4097});
    EXPECT_EQ(m_record.audible, std::vector<bool>{false});  // silent on restart
    EXPECT_EQ(m_record.data, std::vector<dca::Data*>{m_data.get()});
    EXPECT_EQ(m_record.attached, std::vector<bool>{true});
    // The context's settings are as before.
    EXPECT_TRUE(m_context.IsAudible());
    EXPECT_EQ(m_context.GetOwnerTag(), 0);
    EXPECT_FALSE(m_context.IsSustained());

    // Heat passes 50, so "burning" (index 0, tag 4096) enters. The ice is still running, which
    // makes two running actions and two starts since the test began.
    m_data->SetVariable(&m_context, GetKey("heat"), 80.0f);
    EXPECT_EQ(m_record.ownerTags.back(), 4096);
    EXPECT_EQ(m_record.audible.back(), true);
    EXPECT_EQ(m_record.sustained.back(), true);
    EXPECT_EQ(m_context.GetRunningCount(), 2u);
    EXPECT_EQ(dca::BehaviourContainer::GetStartedCount(), started + 2);

    // Turning false stops the flames' looping binding and starts the exit in the same call;
    // the exit carries no tag.
    m_data->SetVariable(&m_context, GetKey("heat"), 10.0f);
    EXPECT_EQ(m_record.stops, 1);
    EXPECT_EQ(m_record.values.back(), GetKey("smoke"));
    EXPECT_EQ(m_record.ownerTags.back(), 0);
    m_context.Update(0.1f);
    EXPECT_EQ(m_context.GetRunningCount(), 1u);  // the ice

    // Without a context nothing starts.
    const size_t calls = m_record.values.size();
    // The value is stored and the condition now holds, but the flames are not started. The
    // StopBehaviours step below depends on this state.
    m_data->SetVariable(GetKey("heat"), 90.0f);
    EXPECT_EQ(m_record.values.size(), calls);

    // Outside restarts the behaviour is audible whatever it says.
    m_data->SetVariable(&m_context, GetKey("frost"), 0.0f);
    EXPECT_EQ(m_record.stops, 2);
    m_data->SetVariable(&m_context, GetKey("frost"), 3.0f);
    EXPECT_EQ(m_record.values.back(), GetKey("ice"));
    EXPECT_EQ(m_record.audible.back(), true);

    // StopBehaviours ends every behaviour that holds now (heat 90 and frost 3).
    m_context.Update(0.1f);
    const int stops = m_record.stops;
    // What counts is the condition and not whether the enter action ran: "burning" holds at heat
    // 90, so its exit smoke starts although there are no flames to stop.
    m_container->StopBehaviours(m_context);
    EXPECT_EQ(m_record.values.back(), GetKey("smoke"));
    m_context.Update(0.1f);
    EXPECT_EQ(m_record.stops, stops + 1);  // the ice; heat 90 never started without context
    EXPECT_EQ(m_context.GetRunningCount(), 0u);
}

// An event has no lasting true period that could end the action later, so the enter action is
// started unsustained, its looping binding does not attach and nothing is left running.
TEST_F(BehaviourContainerTest, EventDrivenEnterActionsAreNotSustained)
{
    m_data->TriggerEvent(&m_context, GetKey("hit"));
    ASSERT_EQ(m_record.values, std::vector<Key>{GetKey("spark")});
    EXPECT_EQ(m_record.ownerTags, std::vector<int32_t>{4099});
    EXPECT_EQ(m_record.sustained, std::vector<bool>{false});
    EXPECT_EQ(m_record.attached, std::vector<bool>{false});  // needs a sustained instance
    EXPECT_EQ(m_context.GetRunningCount(), 0u);
}

// A behaviour may start from inside another action's command (which changed the data): the
// settings that action's further starts carry are kept.
TEST_F(BehaviourContainerTest, AnEnterActionLeavesTheContextsSettingsAsTheyWere)
{
    const Math::Matrix43f transform = Math::Matrix43f::Identity();
    // These settings differ from a fresh context (tag 0, audible, not sustained), and the tag and
    // audibility also differ from what the enter action gets. Both a missing restore and a reset
    // to defaults would therefore show.
    m_context.SetOwnerTag(77);
    m_context.SetAudible(false);
    m_context.SetSustained(true);
    m_context.SetActionTransform(&transform);
    m_data->SetVariable(&m_context, GetKey("heat"), 80.0f);
    EXPECT_EQ(m_record.ownerTags, std::vector<int32_t>{4096});
    EXPECT_EQ(m_record.audible, std::vector<bool>{true});
    EXPECT_EQ(m_context.GetOwnerTag(), 77);
    EXPECT_FALSE(m_context.IsAudible());
    EXPECT_TRUE(m_context.IsSustained());
    EXPECT_EQ(m_context.GetActionTransform(), &transform);
}

// Indices 0 to 3 are valid. GetBehaviour treats any other as a fatal error, while
// OnConditionChanged ignores an index outside the range.
TEST_F(BehaviourContainerTest, BehavioursByIndex)
{
    EXPECT_EQ(m_container->GetBehaviourCount(), 4u);
    EXPECT_EQ(m_container->GetBehaviour(3).name, "struck");
    EXPECT_EQ(testsupport::FatalMessageOf([&] { m_container->GetBehaviour(4); }),
              "Invalid index [4] for range [4].");
    EXPECT_EQ(testsupport::FatalMessageOf([&] { m_container->GetBehaviour(-1); }),
              "Invalid index [-1] for range [4].");
    // A change reported for an index outside or without a context does nothing.
    m_container->OnConditionChanged(&m_context, *m_data, 9, true);
    m_container->OnConditionChanged(nullptr, *m_data, 0, true);
    EXPECT_TRUE(m_record.values.empty());
}

bool ReadBytes(const dcatest::Bytes& bytes, dca::BehaviourBPContainer& out)
{
    // Starts as false, so the read also counts as failed if the callback is never reached.
    bool read = false;
    dcatest::Read(bytes, [&](fs::Chunky& c) { read = dca::ReadBehaviourBPContainer(c, out); });
    return read;
}

// One behaviour in a "BVBP" folder and "BBPD" chunk of the given versions.
dcatest::Bytes BehaviourBytes(uint32_t behaviourVersion, uint32_t dataVersion)
{
    return dcatest::Write(
        [&](fs::Chunky& c)
        {
            c.WriteFolderChunk(fs::ChunkId("BBPC"), 1);
            // An unknown chunk ahead of the behaviour, which the reader has to skip.
            c.WriteDataChunk(fs::ChunkId("JUNK"), 1);
            c.PopChunk();
            c.WriteFolderChunkName(fs::ChunkId("BVBP"), behaviourVersion, "old");
            // The condition is nested in the behaviour's folder, ahead of the data chunk with the
            // enter name, the exit name and the flag byte.
            dca::WriteConditionBP(c, Above("heat", 2));
            c.WriteDataChunk(fs::ChunkId("BBPD"), dataVersion);
            c.GetAdapter().WriteString("enter");
            c.GetAdapter().WriteString("");
            c.GetAdapter().WriteUInt8(0);
            c.PopChunk();
            c.PopChunk();
            c.PopChunk();
        });
}

TEST(BehaviourBPContainerChunk, RoundTripsReadsTheEarlierLayoutAndRefusesDamage)
{
    const dca::BehaviourBPContainer behaviours = Behaviours();
    const dcatest::Bytes bytes =
        dcatest::Write([&](fs::Chunky& c) { dca::WriteBehaviourBPContainer(c, behaviours); });
    dca::BehaviourBPContainer read;
    ASSERT_TRUE(ReadBytes(bytes, read));
    EXPECT_EQ(read, behaviours);
    ASSERT_EQ(read.conditions.GetCount(), 4u);
    // The condition's id is the index of its behaviour, which is how a reported change finds its
    // way back to the behaviour.
    EXPECT_EQ(read.conditions.Get(3).id, 3);
    EXPECT_EQ(read.conditions.Get(3).condition, OnEvent("hit"));
    EXPECT_EQ(dcatest::Write([&](fs::Chunky& c) { dca::WriteBehaviourBPContainer(c, read); }),
              bytes);

    const dca::BehaviourBP old{"old", Above("heat", 2), GetKey("enter"), Key::INVALID, false};
    dca::BehaviourBPContainer earlier;
    ASSERT_TRUE(ReadBytes(BehaviourBytes(1, 1), earlier));
    ASSERT_EQ(earlier.behaviours.size(), 1u);
    EXPECT_EQ(earlier.behaviours[0], old);

    const dca::BehaviourBPContainer before = read;
    // Tries each proper prefix of the bytes, from empty to one byte short. A failed read must
    // leave the output as it was, so the reader may not fill it before the whole input has been
    // accepted.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        EXPECT_FALSE(ReadBytes(
            dcatest::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)), read))
            << "cut at " << cut;
        EXPECT_EQ(read, before) << "cut at " << cut;
    }
    // Each call raises one of the two versions to 3 and leaves the other at 2, so folder and data
    // chunk are tested separately.
    EXPECT_FALSE(ReadBytes(BehaviourBytes(3, 2), read));
    EXPECT_FALSE(ReadBytes(BehaviourBytes(2, 3), read));
    EXPECT_EQ(read, before);
    EXPECT_EQ(read.conditions.GetCount(), 4u);
}

TEST(CompleteModelData, IndexesTheConditionsAgainstTheModelsData)
{
    dca::ModelData model;
    model.data.AddVariable(GetKey("damage"));
    model.conditions.AddCondition(0, Above("damage", 0.5f));
    // A condition may name a variable that the model does not declare. It stays in the collection,
    // but the index has no entry for that name and the lookup gives null.
    model.conditions.AddCondition(1, Above("undeclared", 0.5f));
    model.behaviours.Add({"hurt", Above("damage", 1.0f), GetKey("bleed"), Key::INVALID, true});
    EXPECT_TRUE(model.conditions.NeedsIndex());
    dca::CompleteModelData(model);
    EXPECT_FALSE(model.conditions.NeedsIndex());
    EXPECT_FALSE(model.behaviours.conditions.NeedsIndex());
    // Both collections point at the model's own data member, so the model has to stay in place
    // while they are used.
    EXPECT_EQ(model.conditions.GetDataBP(), &model.data);
    EXPECT_EQ(model.behaviours.conditions.GetDataBP(), &model.data);
    ASSERT_NE(model.conditions.FindDependents(GetKey("damage")), nullptr);
    EXPECT_EQ(model.conditions.FindDependents(GetKey("undeclared")), nullptr);
    EXPECT_NE(model.behaviours.conditions.FindDependents(GetKey("damage")), nullptr);
    // The runtime tables are built: an instance made now holds the variable.
    const dca::Data data(model.data);
    EXPECT_TRUE(data.HasVariable(GetKey("damage")));
}
}  // namespace
