// Animator visuals built from blueprints over models made in code: their attachments, action
// ids, data, level of detail, animation template, attachment changes, manager record and
// transform override.
#include "game/simvis/animatorvisual.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/math/rotation.h"
#include "engine/math/scalar.h"
#include "engine/util/dcakey.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatortestmodels.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/actionfixture.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodelinstance.h"
#include "support/contentcapture.h"

namespace
{
using dca::GetKey;

// Keys for attachments and models, taken straight from the dictionary. Actions, states and
// variables go through GetKey instead, so the two helpers show which kind of name a call expects.
Dictionary::Key Name(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// A pure translation: the axes stay those of the identity and row 3 takes the position. The tests
// read a place back the same way, with m[3][0] for x and m[3][1] for y.
Math::Matrix43f At(const Math::Vector3f& position)
{
    Math::Matrix43f transform = Math::Matrix43f::Identity();
    transform.SetRow(3, position);
    return transform;
}

// Given back as a std::string so that EXPECT_EQ against a literal compares the text and not two
// pointers, and so that the name outlives the visual it came from.
std::string ModelName(const AnimatorAttachment& attachment)
{
    return attachment.GetModel().GetName();
}

// Destroys what the test registered; makes and saves nothing.
class KeepingFactory final : public Viz::Factory
{
public:
    Viz::Object* CreateObject(const char* /*path*/, int32_t /*id*/, int32_t /*flags*/,
                              void* /*userData*/) override
    {
        return nullptr;
    }
    // The counterpart of the plain new in Register: a visual handed to the manager together with
    // this factory is freed with delete.
    void DestroyObject(Viz::Object* object) override { delete object; }
    fs::ChunkId GetChunkId() const override { return fs::ChunkId("TEST"); }
    Viz::Object* LoadObject(fs::Chunky& /*chunky*/, int32_t /*id*/) override { return nullptr; }
    void SaveObject(fs::Chunky& /*chunky*/, Viz::Object* /*object*/) override {}
    bool CanSave() const override { return false; }
};

// The tank: its hull and rubble (both with the action "fire"), a random crate of three, and
// its states and variables.
class AnimatorVisualTest : public animtest::Fixture
{
protected:
    // The base comes first because it sets up the DATA alias that the model names and the ABP file
    // rely on. Models and file must all be in place before Tank asks for the blueprint, since the
    // visual looks for them while it is being built.
    void SetUp() override
    {
        Fixture::SetUp();
        // The third member of an entry is the default, so a new tank starts as "infantry" and
        // "healthy". The order of the damage values matters: the tests expect the damage state as
        // an index into it, from 0 for "healthy" to 3 for "wreck".
        const std::vector<animtest::StateDesc> states = {
            {"animation_template", {"infantry", "vehicle"}, "infantry"},
            {"damage_state", {"healthy", "light_damage", "heavy_damage", "wreck"}, "healthy"},
        };
        // "heading" wraps at 360 and "speed" does not, which gives the interpolation test one
        // variable of either kind. Both keep the default value 0 from VariableDesc.
        const std::vector<animtest::VariableDesc> variables = {{"heading", 0.0f, 360.0f, true},
                                                               {"speed", -1000.0f, 1000.0f}};
        // "fire" is listed by the hull and the rubble, "hull_only" by the hull alone. The action
        // test needs both cases to tell an action that spreads over attachments from one that
        // stays on the first.
        AddModel({"DATA:art\\units\\tank", {"fire", "hull_only"}, states, variables});
        AddModel({"DATA:art\\units\\tank_rubble", {"fire"}});
        for (const char* crate :
             {"DATA:art\\props\\crate1", "DATA:art\\props\\crate2", "DATA:art\\props\\crate3"})
        {
            AddModel({crate});
        }
        AddModel({"DATA:art\\props\\a_flag"});
        // The last value turns the skeleton off, so this model has no reference pose. The
        // attachment test counts on the content error that follows from it.
        AddModel({"DATA:art\\props\\b_light", {}, {}, {}, false});
        // 'hull' resolves to the model with the blueprint's own name and 'rubble' to the one with
        // "_rubble" added. The random list adds one of its crates, so a tank has three
        // attachments: 0 hull, 1 rubble, 2 crate.
        WriteAbp("art/units/tank.abp",
                 "model = { 'hull', 'rubble' }\n"
                 "random = { 'art/props/crate1', 'art/props/crate2', 'art/props/crate3' }\n");
    }

    // A visual that belongs to the test and is unknown to the manager. The handle id also decides
    // which crate is drawn, so a test that needs the same crate twice must pass the same id.
    std::unique_ptr<AnimatorVisual> Tank(uint32_t handleID,
                                         const Math::Matrix43f& at = Math::Matrix43f::Identity())
    {
        return std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\tank"), at, handleID);
    }
};

TEST_F(AnimatorVisualTest, TwoEntriesAndARandomListBuildThreeAttachments)
{
    // Both counters belong to the class and not to one visual, so the test compares against the
    // values found here instead of assuming that they start at zero.
    const size_t live = AnimatorVisual::GetLiveCount();
    const size_t attachments = AnimatorVisual::GetAttachmentTotal();
    std::vector<std::string> chosen;
    // Handle 5 comes twice so that chosen[0] and chosen[1] can be compared. Nothing is expected of
    // 6 and 7 beyond a crate from the list, as different ids may well draw the same one.
    for (const uint32_t handle : {5u, 5u, 6u, 7u})
    {
        const std::unique_ptr<AnimatorVisual> visual = Tank(handle);
        ASSERT_EQ(3u, visual->GetAttachmentCount());
        EXPECT_EQ("DATA:art\\units\\tank", ModelName(visual->GetAttachment(0)));
        EXPECT_EQ("DATA:art\\units\\tank_rubble", ModelName(visual->GetAttachment(1)));
        const std::string crate = ModelName(visual->GetAttachment(2));
        // A find result of 0 means that the name starts with this prefix, which accepts whichever
        // of the three crates was drawn.
        EXPECT_EQ(0u, crate.find("DATA:art\\props\\crate")) << crate;
        chosen.push_back(crate);
        EXPECT_TRUE(visual->GetAttachment(0).IsPrimary());
        EXPECT_FALSE(visual->GetAttachment(1).IsPrimary());
        EXPECT_EQ(&visual->GetAttachment(0).GetModelInstance(), visual->GetPrimary());
        EXPECT_EQ(0, visual->GetAttachment(0).GetId());
        EXPECT_EQ(2, visual->GetAttachment(2).GetId());
        EXPECT_EQ(visual->GetAttachment(1).GetModelInstance().GetModel(),
                  visual->FindAttachment(Name("DATA:art\\units\\tank_rubble"))
                      ->GetModelInstance()
                      .GetModel());
        // One more and not several: the visual of the previous round was destroyed at the end of
        // its loop body, and its three attachments with it.
        EXPECT_EQ(live + 1, AnimatorVisual::GetLiveCount());
        EXPECT_EQ(attachments + 3, AnimatorVisual::GetAttachmentTotal());
        EXPECT_STREQ("art\\units\\tank", visual->GetName());
    }
    // The same handle id draws the same crate.
    EXPECT_EQ(chosen[0], chosen[1]);
    // With the last visual gone, both totals must be back at their starting values. A visual or
    // attachment that failed to count itself out would show here.
    EXPECT_EQ(live, AnimatorVisual::GetLiveCount());
    EXPECT_EQ(attachments, AnimatorVisual::GetAttachmentTotal());
}

TEST_F(AnimatorVisualTest, ActionIdsAndPersistentActionsOnSeveralAttachments)
{
    const std::unique_ptr<AnimatorVisual> visual = Tank(3u);
    // No attachment lists this action. An id of 0 asks the visual to choose one, and an invalid
    // attachment key leaves the start open to all attachments. A start that reaches nothing
    // returns the default handle.
    const dca::ActionHandle failed =
        visual->StartAction(GetKey("nowhere"), 0.0f, false, 0, Dictionary::Key::INVALID, nullptr);
    EXPECT_EQ(dca::ActionHandle{}, failed);
    const dca::ActionHandle first =
        visual->StartAction(GetKey("hull_only"), 0.0f, false, 0, Dictionary::Key::INVALID, nullptr);
    // Chosen ids count up from 0x80000000, which is negative as an int32_t. That keeps them apart
    // from small positive ids given by a caller, such as the 42 used further down.
    EXPECT_EQ(static_cast<int32_t>(0x80000000u), first.id);  // the failed start gave it back
    EXPECT_EQ(Name("DATA:art\\units\\tank"), first.attachment);
    EXPECT_EQ(1u, visual->GetPrimary()->GetRunningActions().size());

    // Not persistent: both attachments that list it start it under one id.
    const dca::ActionHandle both =
        visual->StartAction(GetKey("fire"), 0.0f, false, 0, Dictionary::Key::INVALID, nullptr);
    EXPECT_EQ(static_cast<int32_t>(0x80000001u), both.id);
    // When several attachments start the action, the handle names the last of them: the rubble at
    // index 1 comes after the hull at index 0.
    EXPECT_EQ(Name("DATA:art\\units\\tank_rubble"), both.attachment);
    EXPECT_EQ(1u, visual->GetAttachment(1).GetModelInstance().GetRunningActions().size());

    // Persistent: the first start stands, the second is refused with one content error.
    testsupport::ContentCapture content;
    const dca::ActionHandle persistent =
        visual->StartAction(GetKey("fire"), 0.0f, true, 0, Dictionary::Key::INVALID, nullptr);
    EXPECT_EQ(static_cast<int32_t>(0x80000002u), persistent.id);
    EXPECT_EQ(Name("DATA:art\\units\\tank"), persistent.attachment);
    // The hull now runs three: "hull_only", the first "fire" and the persistent "fire". The rubble
    // stays at one because its persistent start was refused.
    EXPECT_EQ(3u, visual->GetPrimary()->GetRunningActions().size());
    EXPECT_EQ(1u, visual->GetAttachment(1).GetModelInstance().GetRunningActions().size());
    ASSERT_EQ(1u, content.Lines().size());
    EXPECT_EQ(
        "ERROR [6] art\\units\\tank: You cannot persist an action <fire> that is "
        "propogated to multiple attachments! Fired on Attachment "
        "<DATA:art\\units\\tank_rubble> when already active on attachment "
        "<DATA:art\\units\\tank>",
        content.Lines()[0]);

    // A given id on a named attachment starts there only.
    const dca::ActionHandle named = visual->StartAction(
        GetKey("fire"), 0.0f, false, 42, Name("DATA:art\\units\\tank_rubble"), nullptr);
    EXPECT_EQ((dca::ActionHandle{42, Name("DATA:art\\units\\tank_rubble")}), named);
    EXPECT_EQ(2u, visual->GetAttachment(1).GetModelInstance().GetRunningActions().size());
    visual->StopAction(42, Name("DATA:art\\units\\tank_rubble"));
    EXPECT_EQ(1u, visual->GetAttachment(1).GetModelInstance().GetRunningActions().size());
    visual->StopAction(0, Dictionary::Key::INVALID);  // nothing
    // With no attachment named, the id alone finds the action. "hull_only" ends on the hull, which
    // goes from three running actions to two, while both runs of "fire" go on.
    visual->StopAction(first.id, Dictionary::Key::INVALID);
    EXPECT_EQ(2u, visual->GetPrimary()->GetRunningActions().size());
}

TEST_F(AnimatorVisualTest, StatesVariablesAndEventsReachTheAttachments)
{
    const std::unique_ptr<AnimatorVisual> visual = Tank(1u);
    const dca::Key damage = GetKey("damage_state");
    EXPECT_EQ(GetKey("healthy"), visual->FindStateValue(damage));
    struct Case
    {
        const char* value;
        int32_t damageState;
        bool stage2;
    };
    // The cases run in order on one visual, so each starts from the state the last one left.
    // "burning" has no index of its own: the damage state stays at 2 and no change is flagged, and
    // "wreck" then moves it from 2 to 3.
    const Case cases[] = {
        {"heavy_damage", 2, true},
        {"heavy_damage", 2, false},  // no change
        {"burning", 2, false},       // none of the four
        {"wreck", 3, true},
    };
    for (const Case& c : cases)
    {
        // Clears what earlier calls left pending. Without it the flag from the first case would
        // still be set in the second, which expects none.
        visual->UpdateStage2(0.0f);
        visual->SetState(damage, GetKey(c.value));
        EXPECT_EQ(c.damageState, visual->GetDamageState()) << c.value;
        EXPECT_EQ(c.stage2,
                  (visual->GetStage2Pending() & AnimatorVisual::kStage2DamageChanged) != 0)
            << c.value;
    }
    EXPECT_EQ(GetKey("wreck"), visual->FindStateValue(damage));

    visual->SetVariable(GetKey("speed"), 5000.0f);  // clamped to the range
    EXPECT_EQ(1000.0f, visual->GetVariable(GetKey("speed")));
    float value = 0.0f;
    // FindVariable tells an unknown name by its result, whereas GetVariable gives 0 for one, which
    // a caller can't tell from a real value of 0.
    EXPECT_FALSE(visual->FindVariable(GetKey("unknown"), value));
    EXPECT_EQ(0.0f, visual->GetVariable(GetKey("unknown")));
    struct Interpolation
    {
        const char* name;
        float from;
        float delta;
        float t;
        float expected;
    };
    // For a wrapping variable the delta is first brought to the shorter way round. From 350 with
    // -340 the target is 10, which is +20 away, so a quarter of the way is 350 + 5 = 355. "speed"
    // uses the delta as given: 350 - 85 = 265.
    const Interpolation interpolations[] = {
        {"heading", 350.0f, -340.0f, 0.25f, 355.0f},  // the shorter way: +20
        {"heading", 10.0f, 340.0f, 0.5f, 0.0f},       // -20
        {"heading", 100.0f, 90.0f, 0.5f, 145.0f},     // already the shorter way
        {"speed", 350.0f, -340.0f, 0.25f, 265.0f},    // no wrapping
    };
    for (const Interpolation& c : interpolations)
    {
        visual->InterpolateVariable(GetKey(c.name), c.from, c.delta, c.t);
        EXPECT_NEAR(c.expected, visual->GetVariable(GetKey(c.name)), 1e-3f)
            << c.name << " " << c.from;
    }
}

TEST_F(AnimatorVisualTest, AnimationTemplateIsAppliedAtTheNextUpdate)
{
    const std::unique_ptr<AnimatorVisual> visual = Tank(1u);
    const dca::Key name = GetKey("animation_template");
    EXPECT_EQ(GetKey("infantry"), visual->GetAnimationTemplate());
    visual->SetState(name, GetKey("vehicle"));
    EXPECT_EQ(GetKey("vehicle"), visual->GetPendingAnimationTemplate());
    visual->SetState(name, GetKey("infantry"));  // the current one: nothing pending
    EXPECT_EQ(dca::Key::INVALID, visual->GetPendingAnimationTemplate());

    // Any key is accepted as pending, because the check against the state's values waits for
    // Update. There the unknown one is dropped and the current template stays.
    visual->SetState(name, GetKey("flying"));  // not a value of the state
    EXPECT_EQ(GetKey("flying"), visual->GetPendingAnimationTemplate());
    visual->Update(0.1f, false);
    EXPECT_EQ(dca::Key::INVALID, visual->GetPendingAnimationTemplate());
    EXPECT_EQ(GetKey("infantry"), visual->GetAnimationTemplate());

    // Unlike the damage state, which changes inside SetState, this state keeps reading its old
    // value until Update has applied the template.
    visual->SetState(name, GetKey("vehicle"));
    EXPECT_EQ(GetKey("infantry"), visual->FindStateValue(name));  // not yet
    visual->Update(0.1f, false);
    EXPECT_EQ(GetKey("vehicle"), visual->GetAnimationTemplate());
    EXPECT_EQ(GetKey("vehicle"), visual->FindStateValue(name));
}

TEST(AnimatorVisualLod, LevelWithHysteresis)
{
    struct Case
    {
        int32_t highest;
        float value;
        int32_t previous;
        int32_t expected;
    };
    // Going coarser, 2 is taken off the value before it is compared with a level's limit: 22.5
    // gives 20.5, which passes 20, while 21 gives 19 and stays. The same margin holds 161 at level
    // 3, and 170 is far enough to reach 4. A previous level of -1 means there is none to hold on
    // to.
    const Case cases[] = {
        {0, 21.0f, 0, 0},                       // 20 is greater than 21 - 2
        {0, 22.5f, 0, 1},    {0, 21.0f, 2, 1},  // going finer: no hysteresis
        {0, 5000.0f, -1, 4},                    // never seen by the world view
        {0, 161.0f, 3, 3},   {0, 170.0f, 3, 4},
        {2, 10.0f, -1, 2},  // never finer than the highest allowed
        {2, 81.0f, 2, 2},   // 80 is greater than 81 - 2
    };
    for (const Case& c : cases)
    {
        AnimatorVisual::SetHighestLod(c.highest);
        EXPECT_EQ(c.expected, AnimatorVisual::ChooseLod(c.value, c.previous))
            << c.highest << " " << c.value << " " << c.previous;
    }
    // A setting above the range is cut to the coarsest level instead of being refused.
    AnimatorVisual::SetHighestLod(9);
    EXPECT_EQ(AnimatorVisual::kMaxLod, AnimatorVisual::GetHighestLod());
    // A forced level is returned whatever the value is; here 0 would otherwise ask for fine
    // detail.
    AnimatorVisual::SetForcedLod(3);
    EXPECT_EQ(3, AnimatorVisual::ChooseLod(0.0f, 0));
    // Both settings are static and would carry over into later tests, such as the one that expects
    // a new visual to start at level 0. A forced level of -1 means none.
    AnimatorVisual::SetForcedLod(-1);
    AnimatorVisual::SetHighestLod(0);
}

// An attachment change applies the occlusion setting again (the class given back, the
// variable on the new attachments); without a setting the class stays as it is.
TEST_F(AnimatorVisualTest, AnAttachmentChangeAppliesTheOcclusionAgain)
{
    for (const bool applied : {true, false})
    {
        SCOPED_TRACE(applied ? "applied" : "never applied");
        const std::unique_ptr<AnimatorVisual> visual = Tank(1u);
        if (applied)
        {
            visual->ApplyOcclusion({0, 1, GetKey("unitOcclusionFlag"), 9});
        }
        // Overwrites the class that the occlusion setting may just have put there. Finding 1 again
        // after stage 4 therefore proves a second application, and finding 3 proves that nothing
        // was applied.
        visual->SetRenderClass(0, 3);
        testsupport::ContentCapture content;
        visual->RequestAttach(Name("art\\props\\a_flag"));
        visual->UpdateStage4();
        EXPECT_EQ(visual->GetRenderClass(0), applied ? 1 : 3);
        EXPECT_EQ(visual->GetOcclusion().value, applied ? 9 : -1);
    }
}

TEST_F(AnimatorVisualTest, AttachmentChangesWaitForStage4InKeyTextOrder)
{
    const std::unique_ptr<AnimatorVisual> visual = Tank(1u);
    const Dictionary::Key flag = Name("art\\props\\a_flag");
    const Dictionary::Key light = Name("art\\props\\b_light");
    const Dictionary::Key crate = Name("art\\props\\crate1");
    // Asked for in the reverse of the expected order, so that finding the flag at index 3 and the
    // light at index 4 shows sorting by key text and not by time of request.
    visual->RequestAttach(light);
    visual->RequestAttach(flag);
    visual->RequestAttach(flag);  // once
    visual->RequestAttach(crate);
    // The crate's attach has not been carried out yet, so the detach removes the request and
    // leaves none of its own. Of the five calls, two requests remain: the flag and the light.
    visual->RequestDetach(crate);  // cancels the attach
    EXPECT_EQ(2u, visual->GetPendingAttachmentCount());
    EXPECT_NE(0, visual->GetStage4Pending() & AnimatorVisual::kStage4Attachments);
    EXPECT_EQ(3u, visual->GetAttachmentCount());

    testsupport::ContentCapture content;
    visual->UpdateStage4();
    EXPECT_EQ(0u, visual->GetPendingAttachmentCount());
    EXPECT_EQ(0, visual->GetStage4Pending() & AnimatorVisual::kStage4Attachments);
    ASSERT_EQ(5u, visual->GetAttachmentCount());
    EXPECT_EQ("DATA:art\\props\\a_flag", ModelName(visual->GetAttachment(3)));
    EXPECT_EQ("DATA:art\\props\\b_light", ModelName(visual->GetAttachment(4)));
    EXPECT_EQ(nullptr, visual->FindAttachment(crate));
    EXPECT_EQ(3, visual->GetAttachment(3).GetId());
    // The light's model has no skeleton, so no reference pose: the merge is skipped.
    EXPECT_EQ(std::vector<std::string>{"ERROR [9] art\\units\\tank: RenderModel::m_refPose is "
                                       "not valid."},
              content.Lines());

    visual->RequestDetach(flag);
    visual->UpdateStage4();
    EXPECT_EQ(4u, visual->GetAttachmentCount());
    EXPECT_EQ(nullptr, visual->FindAttachment(flag));
    EXPECT_NE(nullptr, visual->FindAttachment(light));

    // A replacement sets the attachments aside and brings them back.
    visual->Replace(flag);
    EXPECT_EQ(1u, visual->GetAttachmentCount());
    visual->SetState(GetKey("damage_state"), GetKey("light_damage"));  // reaches the primary
    EXPECT_EQ(GetKey("light_damage"),
              visual->GetPrimary()->GetData().GetState(GetKey("damage_state")));
    visual->EndReplace();
    EXPECT_EQ(4u, visual->GetAttachmentCount());
    EXPECT_EQ(nullptr, visual->FindAttachment(flag));
}

TEST_F(AnimatorVisualTest, BoundsFromTheModelBoxes)
{
    const std::unique_ptr<AnimatorVisual> visual = Tank(1u, At({10.0f, 0.0f, 0.0f}));
    // Three unit boxes at the visual's place.
    EXPECT_NEAR(9.0f, visual->GetBounds().minimum.x, 1e-4f);
    EXPECT_NEAR(11.0f, visual->GetBounds().maximum.x, 1e-4f);
    // The unit box reaches 1 to either side of its centre, so the scale makes it 2: x runs from 8
    // to 12 around the place at 10. The scale also stays in force for the recomputed bounds, where
    // 5 - 2 gives the minimum z of 3.
    visual->SetScale(2.0f);
    EXPECT_NEAR(8.0f, visual->GetBounds().minimum.x, 1e-4f);
    EXPECT_NEAR(2.0f, visual->GetBounds().maximum.y, 1e-4f);
    visual->RecomputeBounds(At({0.0f, 0.0f, 5.0f}));
    EXPECT_NEAR(3.0f, visual->GetBounds().minimum.z, 1e-4f);

    float distance = 0.0f;
    // The ray is tested at the visual's own place and not in the bounds just recomputed around (0,
    // 0, 5), which it would miss at x = 10. It starts at z = -10 and meets the box at z = -2, so
    // the distance is 8. At x = 13 it passes beyond the edge at 12.
    EXPECT_TRUE(visual->IntersectRay({{10.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}}, distance, false));
    EXPECT_NEAR(8.0f, distance, 1e-4f);
    EXPECT_FALSE(
        visual->IntersectRay({{13.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}}, distance, false));
    // The box ends at y = 2 and the sphere's centre lies at 3, so the gap of 1 is within its
    // radius of 1.5.
    EXPECT_TRUE(visual->IntersectsSphere({{10.0f, 3.0f, 0.0f}, 1.5f}));
}

TEST_F(AnimatorVisualTest, KeepsWhatItIsTold)
{
    const std::unique_ptr<AnimatorVisual> visual = Tank(4u);
    EXPECT_TRUE(visual->IsVisible());
    EXPECT_FALSE(visual->IsInView());
    visual->Show();
    EXPECT_TRUE(visual->IsInView());
    // Being in view and being visible are separate. Render still draws the attachments after Hide,
    // and it is SetVisible(false) that stops it.
    visual->Hide();
    visual->Render(nullptr, nullptr, Dictionary::Key::INVALID);
    EXPECT_EQ(1u, visual->GetAttachment(2).GetRenderCount());
    visual->SetVisible(false);
    visual->Render(nullptr, nullptr, Dictionary::Key::INVALID);  // hidden: nothing drawn
    EXPECT_EQ(1u, visual->GetAttachment(2).GetRenderCount());
    EXPECT_FALSE(visual->IsVisible());
    EXPECT_FALSE(visual->GetDCAContext().IsVisible());

    EXPECT_EQ(-1, visual->GetMaterialID());
    EXPECT_FALSE(visual->SetMaterialID(-1));
    EXPECT_TRUE(visual->SetMaterialID(3));
    EXPECT_FALSE(visual->SetMaterialID(5));  // only the first value
    EXPECT_EQ(3, visual->GetMaterialID());
    visual->SetEntityInfo(9);
    EXPECT_EQ(9, visual->GetEntityInfo());
    EXPECT_EQ(4u, visual->GetHandleID());
    // The simulation's transform is passed on to the attachments at once, with no update in
    // between.
    visual->SetSimulationTransform(At({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(2.0f, visual->GetSimulationTransform().m[3][1]);
    EXPECT_EQ(2.0f, visual->GetAttachment(2).GetTransform().m[3][1]);
    EXPECT_FALSE(visual->IsRigPhysicsAwake());
    EXPECT_TRUE(visual->IsPhysicsSettled());
    visual->SetRenderClass(2, 7);
    // There are four classes, 0 to 3. Setting one outside them is ignored and reading it gives 0.
    visual->SetRenderClass(4, 7);  // outside
    EXPECT_EQ(7, visual->GetRenderClass(2));
    EXPECT_EQ(0, visual->GetRenderClass(4));

    // The level follows the manager's value at each update.
    EXPECT_EQ(0, visual->GetLod());
    // Each update starts from the level the last one left. 21 stays at 0 because of the margin of
    // 2, 22.5 moves on to 1 and 90 to 3. The same 21 then gives 1, as the way back to finer levels
    // has no margin.
    for (const auto& [value, level] : {std::pair{21.0f, 0}, {22.5f, 1}, {90.0f, 3}, {21.0f, 1}})
    {
        visual->SetLOD(value);
        visual->Update(0.0f, false);
        EXPECT_EQ(level, visual->GetLod()) << value;
    }

    // A clone copies the place, the data it was told and the attachments.
    AnimatorVisual copy(-1, *visual, 2, 0);
    EXPECT_EQ(3u, copy.GetAttachmentCount());
    EXPECT_EQ(1, copy.GetLod());
    EXPECT_EQ(3, copy.GetMaterialID());
    EXPECT_EQ(2.0f, copy.GetTransform().m[3][1]);
    // The clone's primary must point into its own attachments. A pointer copied from the original
    // would dangle once that visual is gone.
    EXPECT_EQ(&copy.GetAttachment(0).GetModelInstance(), copy.GetPrimary());
    // The simulation transform is not part of the copy: the clone begins with the identity
    // although the original was moved.
    EXPECT_EQ(Math::Matrix43f::Identity(), copy.GetSimulationTransform());
}

// The visual's actions advance at stage 4 with the update's time step.
class AnimatorVisualActionTest : public animtest::Fixture
{
protected:
    void SetUp() override
    {
        // The command file and its alias must exist before Create is called with that alias, and
        // the "record" function needs the database that Create makes. It writes into m_record,
        // which is how the tests see what ran.
        Fixture::SetUp();
        m_commands.Write("config/CommandBPDatabase.lua", dcatest::kCommandFile);
        ASSERT_TRUE(fs::FilePath::AddAlias("DCATEST", "dcatest", m_commands.Path(), 100));
        ASSERT_TRUE(CommandBPDatabase::Create("DCATEST:"));
        ASSERT_NE(0, CommandBPDatabase::Instance()->RegisterFunction(
                         "record", new dcatest::RecordingFunction(m_record)));
    }
    void TearDown() override
    {
        // The base flushes the warehouse first, so the models and the commands in their actions go
        // while the database is still there.
        Fixture::TearDown();
        CommandBPDatabase::Release();
        fs::FilePath::RemoveAlias("DCATEST", "dcatest");
    }
    testsupport::TempFolder m_commands;
    dcatest::Record m_record;
};

TEST_F(AnimatorVisualActionTest, TimedCommandsRunInStage4)
{
    auto model = animtest::MakeModel({"DATA:art\\units\\gun"});
    // One command without a delay and one at 0.5 seconds. The test's steps of 0.3 put the second
    // beyond the first update (0.3) and within the second (0.6).
    model->GetModelData().actions.Add(dcatest::MakeAction(
        "salvo",
        {dcatest::RecordCommand("now"), dcatest::MakeCommand("record", {"later", "no"}, 0.5f)}));
    ASSERT_NE(nullptr, Inv::Warehouse::Instance().AddResource(model.release(),
                                                              ra::RenderModelTypeInfo::Instance()));
    // No ABP file is written for the gun. The blueprint is still found, and the visual takes the
    // model registered under the same name.
    AnimatorVisual visual(-1, Blueprint("art\\units\\gun"), Math::Matrix43f::Identity(), 2u);
    const dca::ActionHandle salvo =
        visual.StartAction(GetKey("salvo"), 0.0f, false, 0, Dictionary::Key::INVALID, nullptr);
    ASSERT_NE(0, salvo.id);
    // The command without a delay has run inside StartAction, before any update.
    EXPECT_EQ(std::vector<dca::Key>{GetKey("now")}, m_record.values);
    visual.Update(0.3f, false);
    // Update keeps the time step and flags the work, and the actions move on in UpdateStage4.
    // Calling Update alone would run no command.
    EXPECT_NE(0, visual.GetStage4Pending() & AnimatorVisual::kStage4ContextWork);
    visual.UpdateStage4();
    EXPECT_EQ(1u, m_record.values.size());
    visual.Update(0.3f, false);
    visual.UpdateStage4();
    EXPECT_EQ((std::vector<dca::Key>{GetKey("now"), GetKey("later")}), m_record.values);
    visual.Update(0.3f, false);
    EXPECT_EQ(0, visual.GetStage4Pending() & AnimatorVisual::kStage4ContextWork);  // done
}

TEST_F(AnimatorVisualActionTest, BehavioursStartWithTheVisualRestartAtLoadEndAndStopWithIt)
{
    auto model =
        animtest::MakeModel({"DATA:art\\units\\lamp", {}, {{"mode", {"on", "off"}, "on"}}});
    dca::ModelData& data = model->GetModelData();
    data.actions.Add(dcatest::MakeAction("light_on", {dcatest::RecordCommand("in")}));
    data.actions.Add(dcatest::MakeAction("light_off", {dcatest::RecordCommand("out")}));
    // The condition holds while "mode" is "on", which is the state's default, so the behaviour is
    // entered as soon as the visual is made. Entering starts "light_on" and leaving starts
    // "light_off", recorded as "in" and "out".
    dca::SubCondition on;
    on.type = dca::SubConditionType::State;
    on.name = GetKey("mode");
    on.stateValue = GetKey("on");
    data.behaviours.Add({"lit", {on}, GetKey("light_on"), GetKey("light_off"), true});
    data.actions.Add(dcatest::MakeAction("glow", {dcatest::RecordCommand("glow")}));
    model->EditStartKeys() = {GetKey("glow")};
    // MakeModel has already post-loaded the model, but the actions, the behaviour and the start
    // key were added afterwards, so it has to be done again before the visual uses them.
    ra::RenderModelPostLoad(*model);
    ASSERT_NE(nullptr, Inv::Warehouse::Instance().AddResource(model.release(),
                                                              ra::RenderModelTypeInfo::Instance()));
    auto visual = std::make_unique<AnimatorVisual>(-1, Blueprint("art\\units\\lamp"),
                                                   Math::Matrix43f::Identity(), 2u);
    // The model's start action, then the behaviour whose condition holds.
    EXPECT_EQ((std::vector<dca::Key>{GetKey("glow"), GetKey("in")}), m_record.values);
    EXPECT_EQ(1u, visual->GetDCAContext().GetEnteredCount());
    m_record.values.clear();
    visual->SetActive(false);  // made outside a load: nothing
    EXPECT_TRUE(m_record.values.empty());
    visual->SetActive(true);
    // Becoming active leaves the entered behaviour and enters it again, hence "out" before "in".
    // The start action is not repeated, as no second "glow" appears.
    EXPECT_EQ((std::vector<dca::Key>{GetKey("out"), GetKey("in")}), m_record.values);
    visual->SetState(GetKey("mode"), GetKey("off"));
    EXPECT_EQ(GetKey("out"), m_record.values.back());
    // The behaviour has to be entered again before the visual goes, since one that is not entered
    // would have nothing to leave. The "in" this records is cleared so that the final "out" stands
    // alone.
    visual->SetState(GetKey("mode"), GetKey("on"));
    m_record.values.clear();
    visual.reset();
    EXPECT_EQ(std::vector<dca::Key>{GetKey("out")}, m_record.values);
}

// A transform override that runs for `updates` updates at (5, 0, 0).
class CountedOverride final : public AnimatorVisual::TransformOverride
{
public:
    explicit CountedOverride(int updates) : m_updates(updates) {}
    // The count is tested before it is lowered. With 1, the first call returns true and leaves 0,
    // and the second returns false, which tells the visual that the override has ended.
    bool Update(float /*dt*/) override { return m_updates-- > 0; }
    void GetTransform(Math::Matrix43f& out) override { out = At({5.0f, 0.0f, 0.0f}); }

private:
    int m_updates;
};

class AnimatorVisualInManagerTest : public AnimatorVisualTest
{
protected:
    void SetUp() override
    {
        AnimatorVisualTest::SetUp();
        ASSERT_TRUE(Viz::Manager::Initialize());
        m_factory = new KeepingFactory;
        Viz::Manager::Instance()->RegisterFactory(m_factory, "test");
    }
    void TearDown() override
    {
        // The manager goes first because its visuals use models owned by the warehouse, which the
        // base then flushes.
        Viz::Manager::Shutdown();
        AnimatorVisualTest::TearDown();
    }
    // Makes a visual the way the game has it: owned by the manager and with a record. Initialise
    // follows AddObject, so the record is already there when it runs. The result is a borrowed
    // pointer and must not be deleted by the test.
    AnimatorVisual* Register(const char* blueprint)
    {
        auto* visual =
            new AnimatorVisual(-1, Blueprint(blueprint), Math::Matrix43f::Identity(), 3u);
        EXPECT_EQ(visual, Viz::Manager::Instance()->AddObject(visual, m_factory));
        visual->Initialise();
        return visual;
    }
    // The record is dereferenced without a check, so the visual must have been through AddObject.
    const Viz::ObjectRecord& RecordOf(const AnimatorVisual& visual) const
    {
        return *Viz::Manager::Instance()->GetRecord(visual.GetId());
    }

    KeepingFactory* m_factory = nullptr;  // owned by the manager
};

TEST_F(AnimatorVisualInManagerTest, SimvisOptionsOnTheRecord)
{
    struct Case
    {
        const char* attributes;
        uint32_t viewMask;
        float sizeFactor;
        bool latent;
        bool precise;
        int32_t renderClass;
    };
    // Four view bits start set. skip_shadow takes out 0x02, leaving 0x0D; skip_world and
    // skip_reflection together take out 0x05, leaving 0x0A. post_water also counts by being
    // present, even with 0. latent_update_disable goes by its value: 1 turns the updates off and 2
    // does not. A negative cull_area_scale leaves the factor at 1.
    const Case cases[] = {
        {"", 0x0F, 1.0f, true, true, 0},
        {"skip_shadow = 0", 0x0D, 1.0f, true, true, 0},  // present with any value
        {"skip_world = 1, skip_reflection = 1", 0x0A, 1.0f, true, true, 0},
        {"cull_area_scale = 2.5, post_water = 0", 0x0F, 2.5f, true, true, 7},
        {"cull_area_scale = -1", 0x0F, 1.0f, true, true, 0},
        {"latent_update_disable = 1, dont_use_precise_intersect_on_mouse_over = 1", 0x0F, 1.0f,
         false, false, 0},
        {"latent_update_disable = 2", 0x0F, 1.0f, true, true, 0},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        // A name of its own for each case, so that the warehouse can't answer with the blueprint
        // of an earlier one. The file and its model must share the number, which is why index - 1
        // is used once index has moved on.
        const std::string name = "art/units/option" + std::to_string(index++);
        WriteAbp(name + ".abp", std::string("simvis_attributes = { ") + c.attributes + " }\n");
        AddModel({"DATA:" + std::string("art\\units\\option") + std::to_string(index - 1)});
        const AnimatorVisual* visual = Register(name.c_str());
        const Viz::ObjectRecord& record = RecordOf(*visual);
        EXPECT_EQ(c.viewMask, record.viewMask & 0x0Fu) << c.attributes;
        EXPECT_EQ(c.sizeFactor, record.sizeFactor) << c.attributes;
        EXPECT_EQ(c.latent, (record.control & Viz::kControlLatentUpdates) != 0) << c.attributes;
        EXPECT_NE(0, record.control & Viz::kControlReportViewChanges);
        EXPECT_EQ(c.precise, (visual->GetFlags() & AnimatorVisual::kPreciseIntersection) != 0)
            << c.attributes;
        EXPECT_EQ(c.renderClass, visual->GetRenderClass(3)) << c.attributes;
    }
}

TEST_F(AnimatorVisualInManagerTest, OverrideEndingByItselfResetsThePriority)
{
    AnimatorVisual* visual = Register("art\\units\\tank");
    EXPECT_EQ(0, RecordOf(*visual).updatePriority);
    visual->SetTransformOverride(new CountedOverride(1));
    EXPECT_EQ(1, RecordOf(*visual).updatePriority);
    Math::Matrix43f world;
    // The override's place counts from the moment it is set, before any update has run it. The
    // visual's own transform is checked after the first update.
    visual->GetWorldTransform(world);
    EXPECT_EQ(5.0f, world.m[3][0]);
    visual->Update(0.1f, false);  // runs
    EXPECT_EQ(5.0f, visual->GetTransform().m[3][0]);
    EXPECT_EQ(1, RecordOf(*visual).updatePriority);
    visual->Update(0.1f, false);  // ends by itself
    EXPECT_EQ(nullptr, visual->GetTransformOverride());
    EXPECT_EQ(0, RecordOf(*visual).updatePriority);

    visual->SetTransformOverride(new CountedOverride(5));
    // Taken away with all five updates still to run, to show that the priority also falls back
    // when the override is removed by hand.
    visual->ClearTransformOverride();
    EXPECT_EQ(0, RecordOf(*visual).updatePriority);
}

TEST_F(AnimatorVisualInManagerTest, PendingWorkAsksTheManagerForOneUpdate)
{
    Viz::Manager& manager = *Viz::Manager::Instance();
    // Not made through Register, because the first refresh has to happen while the visual is still
    // outside the manager.
    auto* visual =
        new AnimatorVisual(-1, Blueprint("art\\units\\tank"), Math::Matrix43f::Identity(), 3u);
    visual->RefreshPendingWork();  // not registered, nothing told
    ASSERT_EQ(visual, manager.AddObject(visual, m_factory));
    visual->RefreshPendingWork();
    EXPECT_EQ(0u, visual->GetUpdateRequestCount());
    visual->SetState(GetKey("damage_state"), GetKey("wreck"));
    // A state change and an event are two pieces of work, and the refresh is called twice, yet one
    // request covers them: the first refresh takes the pending work, so the second finds none.
    visual->TriggerEvent(GetKey("fire"));
    visual->RefreshPendingWork();
    visual->RefreshPendingWork();
    EXPECT_EQ(1u, visual->GetUpdateRequestCount());
    EXPECT_FALSE(visual->HasPendingWork());
    // A frame transform (the behaviour's interpolation) is no work of its own.
    visual->InterpolateVariable(GetKey("speed"), 0.0f, 1.0f, 0.5f);
    visual->SetSimulationTransform(At({1.0f, 0.0f, 0.0f}));
    visual->RefreshPendingWork();
    EXPECT_EQ(1u, visual->GetUpdateRequestCount());
    // The bounds reach the record.
    EXPECT_NEAR(2.0f, manager.GetRecord(visual->GetId())->bounds.maximum.x, 1e-4f);
}
// What a cinematic sets on an animator, with the manager's copy of its flags.
TEST_F(AnimatorVisualInManagerTest, ACinematicsHoldOnTheVisual)
{
    AnimatorVisual* visual = Register("art\\units\\tank");
    EXPECT_EQ(0, RecordOf(*visual).animatorFlags);
    EXPECT_EQ(0xFFFFFFFFu, visual->GetAnimatorOptions());
    EXPECT_EQ(0.0f, visual->GetCustomAnimationValue());

    visual->SetAnimatedBoundingVolume(true);
    const AnimatorVisual::AnimatedBoundingVolume* bounds = visual->GetAnimatedBoundingVolume();
    ASSERT_NE(nullptr, bounds);
    EXPECT_EQ(Viz::kAnimatorAnimatedBounds, RecordOf(*visual).animatorFlags);
    visual->SetAnimatedBoundingVolume(true);  // kept, not made again
    EXPECT_EQ(bounds, visual->GetAnimatedBoundingVolume());
    // The bounds follow every update that moves time on, at the visual's new place.
    visual->Update(0.0f, false);
    EXPECT_EQ(0u, bounds->updates);
    visual->SetSimulationTransform(At({7.0f, 0.0f, 0.0f}));
    visual->Update(0.1f, false);
    visual->Update(0.1f, false);
    EXPECT_EQ(2u, bounds->updates);
    EXPECT_NEAR(8.0f, RecordOf(*visual).bounds.maximum.x, 1e-4f);
    // The local box is relative to the visual: its edge stays at 1 while the record's bounds,
    // placed at x = 7, end at 8.
    EXPECT_NEAR(1.0f, bounds->local.centre.x + bounds->local.extents[0], 1e-4f);

    visual->SetCinematicDriven();
    EXPECT_EQ(AnimatorVisual::kCinematicDriven, visual->GetCinematicFlags());
    EXPECT_EQ(Viz::kAnimatorAnimatedBounds | Viz::kAnimatorCinematic,
              RecordOf(*visual).animatorFlags);
    // Drops the volume and clears its own flag alone; the cinematic flag set just before must
    // survive in the record.
    visual->SetAnimatedBoundingVolume(false);
    EXPECT_EQ(nullptr, visual->GetAnimatedBoundingVolume());
    EXPECT_EQ(Viz::kAnimatorCinematic, RecordOf(*visual).animatorFlags);

    // Bit 4 is 0x10, so switching it off turns 0xFFFFFFFF into 0xFFFFFFEF. The other options must
    // stay as they were.
    visual->SetAnimatorOptionBits(1u << 4, false);
    EXPECT_EQ(0xFFFFFFEFu, visual->GetAnimatorOptions());
    visual->SetAnimatorOptionBits(1u << 4, true);
    EXPECT_EQ(0xFFFFFFFFu, visual->GetAnimatorOptions());
    visual->SetCustomAnimationValue(-1.0f);
    EXPECT_EQ(-1.0f, visual->GetCustomAnimationValue());

    // Outside the manager only the visual keeps them.
    AnimatorVisual loose(-1, Blueprint("art\\units\\tank"), Math::Matrix43f::Identity(), 4u);
    loose.SetAnimatedBoundingVolume(true);
    loose.SetCinematicDriven();
    EXPECT_NE(nullptr, loose.GetAnimatedBoundingVolume());
    EXPECT_EQ(AnimatorVisual::kCinematicDriven, loose.GetCinematicFlags());
}
}  // namespace
