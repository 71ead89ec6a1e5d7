// The look of an entity as the simulation tells it: the animator's own state and records, the
// animator factory and the game's actor (its visual's life, visibility, actions, persistence).

#include "game/gamemod/simulation/animator/modactor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorfactoryinterface.h"
#include "game/gamemod/simulation/animator/entityanimator.h"
#include "simworld.h"

namespace
{
// Plain decimal text, so a test can build an expected line from a live entity's ID in exactly the
// form the sink writes it.
std::string Id(uint32_t id)
{
    return std::to_string(id);
}

// What reached the visual side about the look, one compact line a record.
class LookSink final : public ActorAnimator
{
public:
    void VisualCreate(uint32_t id, std::string_view name, const Math::Matrix43f& transform,
                      bool persist, const Math::Vector3f& halfExtents) override
    {
        // Of the transform only the x of row 3, the translation, goes into the line, and of the
        // half extents only x. The tests therefore tell places and sizes apart by their x values.
        Add(Id(id) + " create " + std::string(name) + " at " + Num(transform.Row(3).x) +
            " persist " + Num(persist ? 1.0f : 0.0f) + " half " + Num(halfExtents.x));
    }
    void VisualClone(uint32_t id, uint32_t sourceID) override
    {
        Add(Id(id) + " clone " + Id(sourceID));
    }
    void VisualDestroy(uint32_t id) override { Add(Id(id) + " destroy"); }
    void VisualOrphan(uint32_t id) override { Add(Id(id) + " orphan"); }
    // The animator ID is dropped on purpose from the line: it rises with every new animator, so an
    // expected text that named it would depend on how many were made before.
    void SetEntityAnimatorInfo(uint32_t id, int32_t /*animatorID*/) override
    {
        Add(Id(id) + " info");
    }
    void SetEntityID(uint32_t id, uint32_t entityID) override
    {
        Add(Id(id) + " entity " + Id(entityID));
    }
    void PreFirstSimulate(uint32_t id, float stepTime) override
    {
        Add(Id(id) + " first " + Num(stepTime));
    }
    void SetVisibility(uint32_t id, bool hidden, uint32_t seenMask) override
    {
        // The mask is printed in decimal: 4294967295 is all 32 bits set, and 7 is the three lowest
        // bits.
        Add(Id(id) + " visibility " + (hidden ? "hidden" : "shown") + " " + Id(seenMask));
    }
    void SetMaterialID(uint32_t id, dca::Key material) override
    {
        // A key with empty text leaves the line ending in a space, which is why the expected lines
        // for a visual without a material read "material " with nothing behind it.
        Add(Id(id) + " material " + dca::GetString(material));
    }
    void SetTransform(uint32_t id, const Math::Matrix43f& transform, bool interpolate,
                      float duration) override
    {
        // The word tells the two kinds of move apart: "transform 4 over 1" is interpolated for a
        // duration of 1, "now" marks a jump.
        Add(Id(id) + " transform " + Num(transform.Row(3).x) + (interpolate ? " over " : " now ") +
            Num(duration));
    }
    void SetPersist(uint32_t id, bool persist) override
    {
        Add(Id(id) + " persist " + Num(persist ? 1.0f : 0.0f));
    }
    void SetTargetTransform(uint32_t id, dca::Key name,
                            const Math::Matrix43f& /*transform*/) override
    {
        // "target at" keeps a target given as a place distinct from one given as another visual,
        // which SetTargetVisual writes as "target name=id".
        Add(Id(id) + " target at " + dca::GetString(name));
    }
    void SetTargetVisual(uint32_t id, dca::Key name, uint32_t targetID) override
    {
        Add(Id(id) + " target " + dca::GetString(name) + "=" + Id(targetID));
    }
    void SetVariable(uint32_t id, std::string_view name, float value, bool interpolate) override
    {
        Add(Id(id) + " variable " + std::string(name) + "=" + Num(value) +
            (interpolate ? " interpolated" : ""));
    }
    void FireEvent(uint32_t id, std::string_view name) override
    {
        Add(Id(id) + " event " + std::string(name));
    }
    void SetState(uint32_t id, dca::Key machine, dca::Key state, float /*delay*/) override
    {
        Add(Id(id) + " state " + dca::GetString(machine) + ":" + dca::GetString(state));
    }
    void StartHandledAction(uint32_t id, uint32_t handle, dca::Key allyAction,
                            dca::Key /*enemyAction*/, uint32_t /*ownerID*/, int32_t persist,
                            float /*delaySeconds*/, float /*parameter*/,
                            const Math::Matrix43f* /*transform*/) override
    {
        // Handle, ally action and persist count are kept. Enemy action, owner, delay, parameter
        // and transform do not show, so a wrong value in one of those would not fail a comparison
        // of lines.
        Add(Id(id) + " start #" + Id(handle) + " " + dca::GetString(allyAction) + " persist " +
            Num(static_cast<float>(persist)));
    }
    void StopHandledAction(uint32_t id, uint32_t handle) override
    {
        Add(Id(id) + " stop #" + Id(handle));
    }
    void SetActionParameter(uint32_t id, dca::Key parameter, dca::Key value) override
    {
        Add(Id(id) + " parameter " + dca::GetString(parameter) + "=" + dca::GetString(value));
    }

    // Lines in the order they arrived; the tests compare whole lists, so the order of the records
    // is checked along with their content.
    std::vector<std::string> lines;

private:
    // Shortens a number to what a reader would type: 0.75 becomes "0.750000" and then "0.75",
    // while 4 becomes "4.000000", then "4." and at last "4".
    static std::string Num(float value)
    {
        std::string text = std::to_string(value);
        // Stops at the decimal point at the latest, so zeros of the whole part survive:
        // "100.000000" is cut to "100." and not to "1".
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
        {
            text.pop_back();
        }
        return text;
    }
    void Add(std::string line) { lines.push_back(std::move(line)); }
};

// The dispatch is one instance shared by the whole test program, so records left over from one
// test would turn up in the next test's first Drain. Clearing on both sides keeps the tests
// independent of their order.
struct LookTest : ::testing::Test
{
    LookTest() { AnimatorDispatch::Instance().Clear(); }
    // Runs after the locals of the test body are gone, so it also removes what a dying SimWorld or
    // animator sent on its way out.
    ~LookTest() override { AnimatorDispatch::Instance().Clear(); }

    // Hands over what was sent since the previous Drain, in sending order. A call whose result is
    // ignored serves to throw away records that a test does not want to compare.
    static std::vector<std::string> Drain()
    {
        LookSink sink;
        AnimatorDispatch::Instance().Flush(sink);
        return sink.lines;
    }
    // A unit blueprint with an art name.
    const PropertyBagGroup* ArtBlueprint(const std::string& name, const std::string& art)
    {
        // The last argument grows with the number of groups made, 800 for the first and 801 for
        // the second, so blueprints of one test differ in it.
        auto group = std::make_unique<PropertyBagGroup>(name, name, 0, 800 + m_groups.size());
        auto info = std::make_unique<EntityExtInfo>();
        info->artName = art;
        group->AddBag(EntityExtInfo::kKey, std::move(info));
        group->SetLoadComplete();
        // The fixture owns the group, so the returned pointer stays good for the whole test and
        // outlives a SimWorld local to the body. Growth of the vector moves the unique_ptrs, not
        // the groups.
        m_groups.push_back(std::move(group));
        return m_groups.back().get();
    }
    // Returns a copy of the bytes, since the stream and its buffer end with this call. The inner
    // scope ends the Chunky before the buffer is read.
    std::vector<uint8_t> SaveActor(const ModActor& actor)
    {
        fs::RamStream stream;
        stream.Open(256);
        {
            fs::Chunky chunky(stream);
            actor.Save(chunky);
        }
        return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
    }
    // Reads from the caller's bytes with a new stream for each call, so one saved vector can be
    // loaded several times. An fs::Chunky::Exception from damaged bytes passes through to the
    // test.
    static void LoadActor(ModActor& actor, const std::vector<uint8_t>& bytes)
    {
        fs::RamStream in;
        in.Attach(bytes.data(), bytes.size());
        fs::Chunky chunky(in);
        actor.Load(chunky);
    }

    // Owners of the blueprints that ArtBlueprint hands out as plain pointers.
    std::vector<std::unique_ptr<PropertyBagGroup>> m_groups;
};

// Visibility is sent only when it changes, and not while disabled; ids count per animator;
// a null target sends nothing; the transform read back is the last one sent; deleting an
// animator whose visual lives orphans it.
TEST_F(LookTest, TheAnimatorSendsWhatChangedAndKeepsItsOwnState)
{
    const dca::Key glow = dca::GetKey("glow");
    const dca::Key aim = dca::GetKey("aim");
    // On the heap so that it can be destroyed in the middle of the test and its last record still
    // be drained; the second one lives until after the comparison.
    auto first = std::make_unique<EntityAnimator>(7);
    EntityAnimator second(8);
    EXPECT_LT(first->GetAnimatorID(), second.GetAnimatorID());
    EXPECT_FALSE(first->GetReleaseMode());
    // Three calls, one record: the state starts as visible, so just the middle call changes
    // something.
    first->SetVisible(true);  // visible already
    first->SetVisible(false);
    first->SetVisible(false);
    EXPECT_FALSE(first->IsVisible());

    Math::Matrix43f at;
    EXPECT_FALSE(second.GetTransform(at));
    // The next calls up to SetVariable must leave no trace at all: no record, no changed
    // visibility and no remembered transform. They are not made up for when the animator is
    // enabled again.
    second.SetEnabled(false);
    second.SetVisible(false);
    second.SetTransform(at, true, 1.0f);
    second.SetEvent(dca::GetKey("Hit"));
    second.SetState(dca::GetKey("cover"), dca::GetKey("on"), 0);
    second.SetVariable(aim, 1.0f, true);
    EXPECT_TRUE(second.IsVisible());
    EXPECT_FALSE(second.GetTransform(at));
    // The handle is returned and also printed after the "#". Each animator counts its own from 1,
    // so the second animator reaches 2 while the first one still begins with 1.
    EXPECT_EQ(second.StartAction(glow, 1, 0.5f, nullptr), 1u);  // actions go on while disabled
    EXPECT_EQ(second.StartAction(glow, 0, 0.0f, nullptr), 2u);
    EXPECT_EQ(first->StartAction(glow, 0, 0.0f, nullptr), 1u);
    second.SetEnabled(true);
    at.SetRow(3, {4.0f, 0.0f, 2.0f});
    second.SetTransform(at, true, 1.0f);
    Math::Matrix43f sent;
    ASSERT_TRUE(second.GetTransform(sent));
    EXPECT_EQ(sent.Row(3).x, 4.0f);
    second.SetTargetVisual(aim, nullptr);
    // The target is named by its handle ID, giving "aim=7", not by its animator ID.
    second.SetTargetVisual(aim, first.get());
    second.SetVariable(aim, 0.5f, true);

    // The animator was hidden before it had a visual, so the creation is followed by its
    // visibility once more: the new visual has to learn a state that was sent earlier.
    first->CreateVisual("art\\unit", at, false, {1.0f, 1.0f, 1.0f});
    // The visual still exists here, so the destructor sends "7 orphan" and not a destroy.
    first.reset();
    EXPECT_EQ(Drain(),
              (std::vector<std::string>{"7 visibility hidden 4294967295",
                                        "8 start #1 glow persist 1", "8 start #2 glow persist 0",
                                        "7 start #1 glow persist 0", "8 transform 4 over 1",
                                        "8 target aim=7", "8 variable aim=0.5 interpolated",
                                        "7 create art\\unit at 4 persist 0 half 1", "7 info",
                                        "7 visibility hidden 4294967295", "7 orphan"}));
}

// The factory's animators: handles by entity id or from the presentation's range, found by
// animator id until they are destroyed or orphaned; a save holds nothing of them; releasing an
// animator it does not know stops the program with its id.
TEST_F(LookTest, TheFactoryKeepsItsAnimatorsByID)
{
    // The factory is a single shared instance, so the four animators made here must be given back
    // before the test ends.
    AnimatorFactoryInterface& factory = AnimatorFactory::Instance();
    const Math::Matrix43f at;
    // A non-zero entity ID becomes the handle itself. With 0, as for the prop below, the handle
    // comes from the range marked by kPresentationIDBit.
    EntityAnimator* unit = factory.CreateAnimator(12, "art\\unit", at, false, {0.5f, 1.0f, 0.5f});
    EntityAnimator* prop = factory.CreateAnimator(0, "art\\prop", at, true, {});
    // An empty art name makes an animator without a visual; its destruction later sends nothing.
    EntityAnimator* bare = factory.CreateAnimator(13, {}, at, false, {});
    EntityAnimator* copy = factory.CloneAnimator(*prop);
    EXPECT_EQ(unit->GetHandleID(), 12u);
    EXPECT_NE(prop->GetHandleID() & AnimatorDispatch::kPresentationIDBit, 0u);
    EXPECT_NE(copy->GetHandleID(), prop->GetHandleID());
    EXPECT_FALSE(bare->HasVisual());
    EXPECT_EQ(factory.FindAnimator(unit->GetAnimatorID()), unit);
    EXPECT_EQ(factory.GetAnimator(prop->GetAnimatorID()), prop);

    fs::RamStream stream;
    stream.Open(64);
    {
        fs::Chunky chunky(stream);
        // Measured after the Chunky is set up, so the comparison covers SaveAnimator's own output
        // alone.
        const size_t before = stream.GetBufferLength();
        factory.SaveAnimator(chunky, unit);
        EXPECT_EQ(stream.GetBufferLength(), before);
        // The two loads lack one thing each, first the name and then the transform, and either
        // lack gives null.
        EXPECT_EQ(factory.LoadAnimator(chunky, 14, {}, &at), nullptr);
        EXPECT_EQ(factory.LoadAnimator(chunky, 14, "art\\unit", nullptr), nullptr);
    }

    // Kept as a number because the animator is gone after DestroyAnimator and may not be asked any
    // more.
    const int32_t unitID = unit->GetAnimatorID();
    // Throws away the creation records, so the next Drain starts with the endings.
    Drain();
    factory.DestroyAnimator(unit);
    factory.OrphanAnimator(prop);
    factory.DestroyAnimator(bare);
    factory.DestroyAnimator(copy);
    EXPECT_EQ(factory.FindAnimator(unitID), nullptr);
    const std::vector<std::string> ended = Drain();
    // Four animators end but three lines come out, as the bare one had no visual. The last two are
    // compared by their ending only, since their handles were picked by the factory.
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[0], "12 destroy");
    EXPECT_NE(ended[1].find(" orphan"), std::string::npos);
    EXPECT_NE(ended[2].find(" destroy"), std::string::npos);

    // While this object lives a fatal stop arrives as an exception, which lets the test read the
    // message and go on to the second round.
    dbFatal::ScopedThrowingHandler fatal;
    // Made directly and not through the factory, so the factory has no entry for it.
    EntityAnimator stranger(99);
    for (const bool orphan : {false, true})
    {
        try
        {
            // Both ways of giving an animator back must refuse it, and both do so with the same
            // "asked to destroy" text.
            orphan ? factory.OrphanAnimator(&stranger) : factory.DestroyAnimator(&stranger);
            ADD_FAILURE() << "no fatal stop";
        }
        catch (const dbFatal::FatalException& stop)
        {
            const std::string text = stop.what();
            EXPECT_NE(text.find("GAME -- AnimatorFactoryImp asked to destroy an inexisting entity"),
                      std::string::npos)
                << text;
            // The number in the message is the animator ID, not the handle ID 99.
            EXPECT_NE(text.find("ID: " + std::to_string(stranger.GetAnimatorID())),
                      std::string::npos)
                << text;
        }
    }
}

// An entity's visual lives while it is spawned: made from the art name with its half extents
// at the spawn, moved each step it moved, gone at the despawn; a body's visual is orphaned.
TEST_F(LookTest, TheVisualFollowsTheEntitysLife)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = ArtBlueprint("ebps\\art_unit", "art\\units\\walker");
    Entity* entity = sim.world.CreateEntity(unit, simtest::kPlayerA, {1.0f, 0.0f, 0.0f});
    ASSERT_NE(entity, nullptr);
    // Has to come before the spawn: the half extents are read there, and 0.75 shows up as "half
    // 0.75" in the create line.
    entity->SetSize({0.75f, 1.0f, 0.5f});
    ModActor& actor = *ModActor::Of(*entity);
    EXPECT_EQ(actor.GetAnimatorFactory(), &AnimatorFactory::Instance());
    EXPECT_FALSE(actor.GetAnimator()->HasVisual());
    const std::string id = Id(entity->GetID());
    // Ten ticks a second make a step of 0.1. With another rate the "?" makes the comparison below
    // fail visibly.
    const std::string step = sim.world.GetTickRate() == 10.0f ? "0.1" : "?";
    EXPECT_TRUE(Drain().empty());

    sim.world.SpawnEntity(*entity, {1.0f, 0.0f, 0.0f});
    actor.PreFirstSimulate(sim.world);  // seen by the three players; the step time
    entity->SetPosition({3.0f, 0.0f, 0.0f});
    // The entity moved once and UpdateLook runs twice, yet a single transform line is expected:
    // the second call finds the position unchanged.
    actor.UpdateLook(sim.world);
    actor.UpdateLook(sim.world);
    sim.world.DespawnEntity(*entity);
    // After the despawn there is no visual, so this call must add nothing behind the destroy line.
    actor.UpdateLook(sim.world);
    EXPECT_EQ(Drain(), (std::vector<std::string>{
                           id + " create art\\units\\walker at 1 persist 0 half 0.75", id + " info",
                           id + " entity " + id, id + " material ", id + " visibility shown 7",
                           id + " first " + step, id + " transform 3 over 1", id + " destroy"}));

    // Spawned again: the new visual learns who sees it. Then a body: killed, then deleted.
    sim.world.SpawnEntity(*entity, {3.0f, 0.0f, 0.0f});
    // The seen mask is known from the first life, so the visibility now follows right after the
    // info line, whereas the first time it came after the material.
    EXPECT_EQ(Drain(), (std::vector<std::string>{
                           id + " create art\\units\\walker at 3 persist 0 half 0.75", id + " info",
                           id + " visibility shown 7", id + " entity " + id, id + " material "}));
    sim.world.KillEntity(*entity, 0, false);
    // The kill switches the release mode on. That turns the end of the visual into an orphan,
    // where the plain despawn above gave a destroy.
    EXPECT_TRUE(actor.GetAnimator()->GetReleaseMode());
    sim.world.DeleteEntity(entity->GetID());
    EXPECT_EQ(Drain(), (std::vector<std::string>{id + " orphan"}));
    // Without an art name there is no visual.
    Entity* bare = sim.Spawn(sim.blueprints.Make("ebps\\bare", {}), simtest::kPlayerA, 0, 0);
    EXPECT_FALSE(ModActor::Of(*bare)->GetAnimator()->HasVisual());
}

// Hidden on request wins over being seen; showing again is sent at once. Blueprint actions
// replace their blueprint's earlier one; switching an attachment off sends the empty key.
TEST_F(LookTest, HiddenActorsBlueprintActionsAndAttachments)
{
    simtest::SimWorld sim;
    Entity* entity =
        sim.Spawn(ArtBlueprint("ebps\\art_unit", "art\\unit"), simtest::kPlayerA, 0.0f, 0.0f);
    ModActor& actor = *ModActor::Of(*entity);
    // Lets the seen mask of 7 go out and be drained, so the lists below hold nothing but the
    // effects of the calls under test.
    actor.UpdateLook(sim.world);
    Drain();
    const std::string id = Id(entity->GetID());
    actor.SetHidden(true);
    // The players still see the entity, but the request to hide must hold against this refresh and
    // produce no second line.
    actor.UpdateVisibility(sim.world);
    EXPECT_TRUE(actor.IsHidden());
    EXPECT_FALSE(actor.GetAnimator()->IsVisible());
    actor.SetHidden(false);
    EXPECT_EQ(Drain(),
              (std::vector<std::string>{id + " visibility hidden 7", id + " visibility shown 7"}));

    const PropertyBagGroup* ability = sim.blueprints.Make("abilities\\glow", {}, 11);
    const PropertyBagGroup* other = sim.blueprints.Make("abilities\\smoke", {}, 11);
    // Handles trace the calls: glow starts as #1 and smoke as #2, then glow_more stops #1 and
    // starts as #3. The invalid key stops #2 and starts nothing, so it returns false even though
    // it had an effect.
    EXPECT_TRUE(actor.StartBlueprintAction(ability, dca::GetKey("glow")));
    EXPECT_TRUE(actor.StartBlueprintAction(other, dca::GetKey("smoke")));
    EXPECT_TRUE(actor.StartBlueprintAction(ability, dca::GetKey("glow_more")));
    EXPECT_FALSE(actor.StartBlueprintAction(other, dca::Key::INVALID));  // forgotten
    EXPECT_FALSE(actor.StartBlueprintAction(other, dca::Key::INVALID));  // nothing to stop
    // A name is required: the invalid key is refused and sends nothing.
    EXPECT_FALSE(actor.SetAttachmentEnabled(dca::Key::INVALID, true));
    // Goes out as two parameters followed by a non-persistent system action, which takes the next
    // handle, #4.
    EXPECT_TRUE(actor.SetAttachmentEnabled(dca::GetKey("banner"), false));
    EXPECT_EQ(Drain(), (std::vector<std::string>{
                           id + " start #1 glow persist 1", id + " start #2 smoke persist 1",
                           id + " stop #1", id + " start #3 glow_more persist 1", id + " stop #2",
                           id + " parameter enable=", id + " parameter attachment_name=banner",
                           id + " start #4 system\\animator_attachment persist 0"}));
}

// "MOAF" with "MOAR" holds the hidden flag ahead of "MACT": save, load, save gives the same
// bytes; a save of the older form without "MOAF" loads as not hidden; a damaged flag chunk is
// refused and changes nothing.
TEST_F(LookTest, TheActorSavesItsHiddenFlag)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\unit", {});
    ModActor& hidden = *ModActor::Of(*sim.Spawn(unit, simtest::kPlayerA, 0, 0));
    hidden.SetHidden(true);
    hidden.SetVariable("health", 0.5f);
    const std::vector<uint8_t> saved = SaveActor(hidden);
    ASSERT_GE(saved.size(), 8u);

    // A second entity at another place, so equal bytes after the reload also show that the save
    // does not depend on which entity the actor belongs to.
    ModActor& loaded = *ModActor::Of(*sim.Spawn(unit, simtest::kPlayerA, 1, 0));
    LoadActor(loaded, saved);
    EXPECT_TRUE(loaded.IsHidden());
    // Loading passes the flag on to the animator at once; no UpdateVisibility is needed in
    // between.
    EXPECT_FALSE(loaded.GetAnimator()->IsVisible());
    ASSERT_NE(loaded.FindVariable("health"), nullptr);
    EXPECT_EQ(SaveActor(loaded), saved);

    // The older form: "MACT" alone.
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        // Two 32-bit zeros follow as the chunk's whole content, so it holds no variable.
        chunky.WriteDataChunk(fs::ChunkId("MACT"), 2000);
        chunky.GetAdapter().WriteUInt32(0);
        chunky.GetAdapter().WriteUInt32(0);
        chunky.PopChunk();
    }
    const std::vector<uint8_t> older(stream.GetBuffer(),
                                     stream.GetBuffer() + stream.GetBufferLength());
    LoadActor(loaded, older);
    // The actor was hidden and had "health" from the previous load. Both are gone afterwards, so a
    // load replaces the old state and does not add to it.
    EXPECT_FALSE(loaded.IsHidden());
    EXPECT_EQ(loaded.FindVariable("health"), nullptr);

    // The flag byte set to 2, and the save cut inside "MOAR".
    const std::vector<uint8_t>& flagOn = saved;
    // Finds the flag without knowing the layout: two saves of the same actor that differ in the
    // flag alone are compared, and the first differing byte is the flag.
    hidden.SetHidden(false);
    const std::vector<uint8_t> flagOff = SaveActor(hidden);
    ASSERT_EQ(flagOn.size(), flagOff.size());
    size_t flagAt = 0;
    while (flagAt < flagOn.size() && flagOn[flagAt] == flagOff[flagAt])
    {
        ++flagAt;
    }
    // Guards the indexing below: had the saves been equal, flagAt would be one past the last byte.
    ASSERT_LT(flagAt, flagOn.size());
    std::vector<uint8_t> badFlag = saved;
    badFlag[flagAt] = 2;
    ModActor& target = *ModActor::Of(*sim.Spawn(unit, simtest::kPlayerA, 2, 0));
    // The second save keeps the bytes from 0 to flagAt - 1, so it ends right before the flag is
    // reached.
    for (const std::vector<uint8_t>& damaged :
         {badFlag, std::vector<uint8_t>(saved.begin(), saved.begin() + static_cast<long>(flagAt))})
    {
        // The same target takes both damaged saves in turn, so a failed load must also leave it
        // fit for the next one.
        EXPECT_THROW(LoadActor(target, damaged), fs::Chunky::Exception);
        EXPECT_FALSE(target.IsHidden());
    }
}

}  // namespace
