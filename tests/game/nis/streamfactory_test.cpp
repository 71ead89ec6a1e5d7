// The twelve stream kinds through their factories: save, load and save again; copies with and
// without controller ids; key maps; refused kinds; truncated and garbage chunks; the registry.
#include "game/nis/streamfactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/nis/channel.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/floatcontrollers.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/nisevents.h"
#include "game/nis/streams/streamfactories.h"
#include "nistestutil.h"

namespace
{
using NIS::StreamKind;
using nistest::Bytes;

// The stream id that MakeFilled and MovieChunk share. The movie is loaded from bytes, so its id
// must be in the chunk for the same check to hold for all twelve kinds.
constexpr uint32_t kStreamId = 77;

// Adds the id of the controller first, then those of its sub-controllers, depth first. The fixed
// order lets two streams be compared as plain vectors. Empty sub-controller slots are skipped.
void CollectIds(const NIS::Controller& c, std::vector<int32_t>& ids)
{
    ids.push_back(c.GetId());
    for (int32_t i = 0; i < c.GetSubControllerCount(); ++i)
    {
        if (const NIS::Controller* sub = c.GetSubController(static_cast<uint32_t>(i)))
        {
            CollectIds(*sub, ids);
        }
    }
}

// Walks the slots in order and skips those without a controller, so the result can be shorter than
// GetControllerCount.
std::vector<int32_t> ControllerIds(const NIS::Stream& stream)
{
    std::vector<int32_t> ids;
    const NIS::StreamInfo& info = *stream.GetInfo();
    for (int32_t i = 0; i < info.GetControllerCount(); ++i)
    {
        if (const NIS::Controller* c = info.GetController(static_cast<uint32_t>(i)))
        {
            CollectIds(*c, ids);
        }
    }
    return ids;
}

// Hands the event to the channel of the controller in that slot, which owns it from then on. The
// ASSERT macros need a void function and leave only this helper: after a failure the caller goes
// on, with the test marked as failed.
void AddEvent(NIS::StreamInfo& info, uint32_t slot, std::unique_ptr<NIS::Event> event)
{
    NIS::Controller* controller = info.GetController(slot);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->GetChannel(), nullptr);
    controller->GetChannel()->AddKey(std::move(event));
}

// Sets one value on the controller in the slot. The cast yields null for an empty slot as well as
// for a controller that is not a FloatController, and both fail the test here.
void SetCurve(NIS::StreamInfo& info, uint32_t slot, float t, float v)
{
    auto* curve = dynamic_cast<NIS::FloatController*>(info.GetController(slot));
    ASSERT_NE(curve, nullptr);
    curve->SetValueAtTime(t, v);
}

// Kinds whose GetKeyMaps answers null are left as they are, so callers can use this on a stream of
// any kind.
void FillKeyMaps(NIS::Stream& stream)
{
    if (NIS::KeyMapPair* maps = stream.GetKeyMaps())
    {
        maps->first.Set(NIS::NISDictionary().GetKey("bone_head"), {1, 2});
        maps->second.Set(NIS::NISDictionary().GetKey("camera_target"), {9});
    }
}

// A movie stream chunk written by hand: the movie has no defaults to start from.
Bytes MovieChunk()
{
    return nistest::Bytes(testsupport::Write(
        [](fs::Chunky& chunky)
        {
            // Two nested folders carry the same id. The outer one is the stream, with its id in
            // the data chunk; the inner one is the info, with two texts and then the controllers.
            chunky.WriteFolderChunk("MOVI", 1000);
            chunky.WriteDataChunk("DATA", 1000, 1000);
            chunky.GetAdapter().WriteUInt32(kStreamId);
            chunky.PopChunk();
            chunky.WriteFolderChunk("MOVI", 1000);
            chunky.WriteDataChunk("DATA", 1000);
            chunky.GetAdapter().WriteString("intro movie");
            chunky.GetAdapter().WriteString("ash_intro");
            chunky.PopChunk();
            // The controllers are written by their own Save, so this chunk follows their format
            // without repeating it here. The event controller comes before the opacity curve.
            NIS::EventController events(1);
            events.Init(Dictionary::Instance().GetKey("Movie"), NIS::kEventMovie);
            events.GetChannel()->AddKey(
                std::make_unique<NIS::EventMovie>(NIS::EventIdCounter::Next(), 0.5f));
            events.Save(chunky);
            NIS::CurveController opacity(2);
            opacity.InitDefault(Dictionary::Instance().GetKey("Opacity"), 0.0f, 1.0f);
            opacity.SetValueAtTime(1.0f, 0.5f);
            opacity.Save(chunky);
            chunky.PopChunk();
            chunky.PopChunk();
        }));
}

// Returns null when the factory refuses the chunk without throwing; an exception from Load passes
// on to the caller. Event ids come from the shared counter that MakeFilled also draws on.
std::unique_ptr<NIS::Stream> LoadWith(const NIS::StreamFactory& factory, const Bytes& bytes)
{
    std::unique_ptr<NIS::Stream> stream;
    testsupport::Read(bytes, [&](fs::Chunky& chunky)
                      { stream = factory.Load(chunky, NIS::EventIdCounter::Get()); });
    return stream;
}

// A stream of the kind with content in its texts, controllers and key maps.
std::unique_ptr<NIS::Stream> MakeFilled(StreamKind kind)
{
    using namespace NIS;
    // Used by the Effect case alone; the other cases keep their own typed pointers.
    std::unique_ptr<StreamInfo> info;
    switch (kind)
    {
        case StreamKind::Actor:
        {
            auto actor = ActorStreamInfo::CreateDefault("hero", "units/hero.abp");
            actor->remain = true;
            actor->designation.squadName = "squad_a";
            actor->designation.element = 2;
            AddEvent(*actor, 2, std::make_unique<EventBool>(EventIdCounter::Next(), 1.0f));
            return std::make_unique<ActorStream>(kStreamId, std::move(actor));
        }
        case StreamKind::Animation:
        {
            Math::Matrix43f at = Math::Matrix43f::Identity();
            auto animation = AnimationStreamInfo::CreateDefault("door", "props/door.abp", at);
            animation->value = 5;
            return std::make_unique<AnimationStream>(kStreamId, std::move(animation));
        }
        case StreamKind::Atmosphere:
        {
            auto atmosphere = std::make_unique<AtmosphereStreamInfo>();
            // Optional properties fill slots in the order they are added, so slot numbers and
            // property numbers differ: properties 0, 3, 20, 22 and 23 land in slots 0 to 4. A
            // result of 0 would mean that the controller was not added.
            for (const int32_t property : {0, 3, 20, 22, 23})
            {
                EXPECT_NE(atmosphere->AddOptionalController(property, 0), 0);
            }
            SetCurve(*atmosphere, 1, 2.0f, 45.0f);  // the second filled slot: property 3
            return std::make_unique<AtmosphereStream>(kStreamId, std::move(atmosphere));
        }
        case StreamKind::Camera:
        {
            auto camera = CameraStreamInfo::CreateDefault("cam_one", true);
            SetCurve(*camera, 1, 1.5f, 60.0f);
            EXPECT_EQ(camera->AddOptionalController(6, 0), 6);
            return std::make_unique<CameraStream>(kStreamId, std::move(camera));
        }
        case StreamKind::CameraCut:
        {
            auto cuts = CameraCutStreamInfo::CreateDefault();
            // The name has to be set before the move below, since the pointer is empty afterwards.
            auto cut = std::make_unique<EventCameraCut>(EventIdCounter::Next(), 2.5f);
            cut->cameraName = "cam_two";
            AddEvent(*cuts, 0, std::move(cut));
            return std::make_unique<CameraCutStream>(kStreamId, std::move(cuts));
        }
        case StreamKind::CameraFade:
        {
            // This info has two event slots: slot 0 takes fades and slot 1 takes cards. The card
            // list is resized to one entry before entry 0 is written.
            auto fades = CameraFadeStreamInfo::CreateDefault();
            AddEvent(*fades, 0, std::make_unique<EventCameraFade>(EventIdCounter::Next(), 0.0f));
            auto card = std::make_unique<EventCameraCard>(EventIdCounter::Next(), 1.0f);
            card->cards.resize(1);
            card->cards[0].name = "art/cinematics/card.png";
            AddEvent(*fades, 1, std::move(card));
            return std::make_unique<CameraFadeStream>(kStreamId, std::move(fades));
        }
        case StreamKind::Effect:
            // The info is held here through its base type, while the stream wants the derived one.
            // release gives up ownership and the new unique_ptr takes it over in the same
            // expression, so the object has one owner throughout.
            info = EffectStreamInfo::CreateDefault("fx/smoke", "smoke");
            return std::make_unique<EffectStream>(
                kStreamId,
                std::unique_ptr<EffectStreamInfo>(static_cast<EffectStreamInfo*>(info.release())));
        case StreamKind::Locator:
            return std::make_unique<LocatorStream>(kStreamId,
                                                   LocatorStreamInfo::CreateDefault("mark"));
        case StreamKind::Movie:
        {
            // The factory ends with this case while the stream it loaded lives on, so a loaded
            // stream must not depend on the factory that read it.
            std::unique_ptr<StreamFactory> factory = MakeStreamFactory(kind);
            return LoadWith(*factory, MovieChunk());
        }
        case StreamKind::PostProcess:
        {
            auto post = PostProcessStreamInfo::CreateDefault();
            SetCurve(*post, 0, 1.0f, 0.75f);
            return std::make_unique<PostProcessStream>(kStreamId, std::move(post));
        }
        case StreamKind::SimTrigger:
        {
            auto sim = SimTriggerStreamInfo::CreateDefault();
            // The event goes to slot 2 of the default controllers, which has to own a channel or
            // AddEvent fails the test.
            auto vesk = std::make_unique<EventVesk>(EventIdCounter::Next(), 3.0f);
            vesk->functionName = "OnIntroEnd";
            AddEvent(*sim, 2, std::move(vesk));
            return std::make_unique<SimTriggerStream>(kStreamId, std::move(sim));
        }
        case StreamKind::Sound:
        {
            auto sound = SoundStreamInfo::CreateDefault("Music", "theme", 0.25f, 1.5f);
            auto event = std::make_unique<EventSound>(EventIdCounter::Next(), 0.5f);
            event->soundName = "music/theme";
            AddEvent(*sound, 0, std::move(event));
            return std::make_unique<SoundStream>(kStreamId, std::move(sound));
        }
    }
    // Not reached for the kinds in kKinds, as each of their cases returns. A new kind without a
    // case ends up here, and the tests that assert on the stream then stop.
    return nullptr;
}

// The tests loop over this list, so a new kind is covered only once it is added here. The registry
// test also expects the number 12.
constexpr StreamKind kKinds[] = {
    StreamKind::Actor,     StreamKind::Animation,   StreamKind::Atmosphere, StreamKind::Camera,
    StreamKind::CameraCut, StreamKind::CameraFade,  StreamKind::Effect,     StreamKind::Locator,
    StreamKind::Movie,     StreamKind::PostProcess, StreamKind::SimTrigger, StreamKind::Sound,
};

// Sets up the global controller factory around each test. The locals of a test body are destroyed
// before TearDown runs, so streams and their controllers are gone before the factory is.
class StreamFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before any stream is made, as controllers get their ids from this factory. If
        // it fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(NIS::CreateControllerFactory());
        // The counter is global, so without the reset event ids would carry on from the test
        // before.
        NIS::EventIdCounter::Reset();
    }
    void TearDown() override { NIS::DestroyControllerFactory(); }

    // A refused save is reported as a failure but does not stop the test; the bytes written so far
    // are returned.
    static Bytes Saved(const NIS::StreamFactory& factory, const NIS::Stream& stream)
    {
        return testsupport::Write([&](fs::Chunky& chunky)
                                  { EXPECT_TRUE(factory.Save(chunky, &stream)); });
    }
};

// Saves a filled stream, loads it and saves the result. Equal bytes cover the saved fields that
// have no check of their own here, but a field that Save leaves out would go unnoticed.
TEST_F(StreamFactoryTest, EveryKindSavesLoadsAndSavesTheSameBytes)
{
    for (const StreamKind kind : kKinds)
    {
        SCOPED_TRACE(NIS::StreamKindName(kind));
        std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(kind);
        std::unique_ptr<NIS::Stream> stream = MakeFilled(kind);
        ASSERT_NE(stream, nullptr);
        FillKeyMaps(*stream);
        EXPECT_EQ(stream->GetType(), NIS::StreamKindKey(kind));
        EXPECT_EQ(factory->GetType(), NIS::StreamKindKey(kind));

        const Bytes bytes = Saved(*factory, *stream);
        std::unique_ptr<NIS::Stream> loaded = LoadWith(*factory, bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetId(), kStreamId);
        EXPECT_EQ(loaded->GetType(), NIS::StreamKindKey(kind));
        EXPECT_STREQ(loaded->GetInfo()->GetName(), stream->GetInfo()->GetName());
        EXPECT_EQ(loaded->GetInfo()->GetControllerCount(), stream->GetInfo()->GetControllerCount());
        EXPECT_EQ(Saved(*factory, *loaded), bytes);
    }
}

TEST_F(StreamFactoryTest, CopiesKeepControllerIdsOnlyFromAndIntoBlueprints)
{
    for (const StreamKind kind : kKinds)
    {
        SCOPED_TRACE(NIS::StreamKindName(kind));
        std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(kind);
        std::unique_ptr<NIS::Stream> stream = MakeFilled(kind);
        ASSERT_NE(stream, nullptr);
        FillKeyMaps(*stream);
        // Taken before any copy is made, as the reference for both rules: clones must avoid these
        // ids, and streams made through a blueprint must repeat them in the same order.
        const std::vector<int32_t> ids = ControllerIds(*stream);
        ASSERT_FALSE(ids.empty());

        // Two clones: fresh ids, distinct from each other's and the source's; no key maps.
        std::unique_ptr<NIS::Stream> first = factory->CloneStream(5, stream.get());
        std::unique_ptr<NIS::Stream> second = factory->CloneStream(6, stream.get());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->GetId(), 5u);
        // Starts with the source's ids and grows with each clone. If the source had 1 and 2 and
        // the first clone 3 and 4, a second clone with 3 would fail, because insert reports false
        // for a value already present.
        std::set<int32_t> all(ids.begin(), ids.end());
        for (const NIS::Stream* clone : {first.get(), second.get()})
        {
            const std::vector<int32_t> cloneIds = ControllerIds(*clone);
            EXPECT_EQ(cloneIds.size(), ids.size());
            for (const int32_t id : cloneIds)
            {
                EXPECT_TRUE(all.insert(id).second) << "id " << id << " repeated";
            }
            // Kinds without key maps answer null. For the others the source was filled above, so a
            // size of 0 shows that the clone did not take the entries over.
            if (clone->GetKeyMaps() != nullptr)
            {
                EXPECT_EQ(clone->GetKeyMaps()->first.GetSize(), 0u);
            }
        }

        // Blueprint and a stream made from it: the source's ids, separate key-map lists.
        std::unique_ptr<NIS::StreamBlueprint> blueprint = factory->CreateBlueprint(stream.get());
        ASSERT_NE(blueprint, nullptr);
        std::unique_ptr<NIS::Stream> made = factory->CreateStream(8, blueprint.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetId(), 8u);
        EXPECT_EQ(ControllerIds(*made), ids);
        // Four kinds carry key maps into the blueprint. For the rest the pointer must be null, not
        // merely an empty pair.
        const bool blueprintKeepsMaps = blueprint->GetKeyMaps() != nullptr;
        EXPECT_EQ(blueprintKeepsMaps, kind == StreamKind::Actor || kind == StreamKind::Camera ||
                                          kind == StreamKind::Effect ||
                                          kind == StreamKind::Locator);
        if (blueprintKeepsMaps)
        {
            const Dictionary::Key head = NIS::NISDictionary().GetKey("bone_head");
            ASSERT_NE(made->GetKeyMaps()->first.Find(head), nullptr);
            // Changes the list in the made stream only. If it were shared along the way, the
            // source would now read 4 instead of 1 and 2.
            made->GetKeyMaps()->first.Set(head, {4});
            EXPECT_EQ(*stream->GetKeyMaps()->first.Find(head), (NIS::KeyMap::List{1, 2}));
        }
        // A clone saves as its source but for the id.
        std::unique_ptr<NIS::Stream> sameId = factory->CloneStream(kStreamId, stream.get());
        // Cloning leaves the key maps behind, so they are copied by hand before the bytes are
        // compared. The clone has fresh controller ids and still saves the same bytes, which means
        // those ids must not be part of the saved data.
        if (sameId->GetKeyMaps() != nullptr)
        {
            sameId->GetKeyMaps()->CopyFrom(*stream->GetKeyMaps());
        }
        EXPECT_EQ(Saved(*factory, *sameId), Saved(*factory, *stream));
    }
}

// Gives a camera stream, a camera blueprint and null to the eleven other factories. Each call must
// answer null or false and leave nothing behind.
TEST_F(StreamFactoryTest, EveryOperationRefusesAnotherKindOrNothing)
{
    std::unique_ptr<NIS::Stream> camera = MakeFilled(StreamKind::Camera);
    std::unique_ptr<NIS::StreamFactory> cameraFactory = NIS::MakeStreamFactory(StreamKind::Camera);
    std::unique_ptr<NIS::StreamBlueprint> cameraBlueprint =
        cameraFactory->CreateBlueprint(camera.get());
    for (const StreamKind kind : kKinds)
    {
        // The camera factory would rightly accept these objects, so it is left out.
        if (kind == StreamKind::Camera)
        {
            continue;
        }
        SCOPED_TRACE(NIS::StreamKindName(kind));
        std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(kind);
        // Read before the calls and compared after them. A factory that copied controllers first
        // and checked the kind later would use up ids, and the number would move.
        const int32_t nextId = NIS::ControllerFactory::Instance()->PeekNextId();
        EXPECT_EQ(factory->CreateStream(1, nullptr), nullptr);
        EXPECT_EQ(factory->CreateStream(1, cameraBlueprint.get()), nullptr);
        EXPECT_EQ(factory->CloneStream(1, camera.get()), nullptr);
        EXPECT_EQ(factory->CloneStream(1, nullptr), nullptr);
        EXPECT_EQ(factory->CreateBlueprint(camera.get()), nullptr);
        EXPECT_EQ(factory->CreateInstance(nullptr, camera.get()), nullptr);
        EXPECT_EQ(factory->CreateInstance(nullptr, nullptr), nullptr);
        EXPECT_EQ(NIS::ControllerFactory::Instance()->PeekNextId(), nextId);
        // The output of a writer that does nothing serves as the reference, so whatever Write
        // itself may add is the same on both sides.
        const Bytes nothing = testsupport::Write([](fs::Chunky&) {});
        // Save has to check the kind before it opens its folder chunk; otherwise it would return
        // false but leave an empty chunk in the output.
        const Bytes written = testsupport::Write(
            [&](fs::Chunky& chunky) { EXPECT_FALSE(factory->Save(chunky, camera.get())); });
        EXPECT_EQ(written, nothing);
    }
}

TEST_F(StreamFactoryTest, TruncatedAndGarbageChunksAreRefused)
{
    for (const StreamKind kind : kKinds)
    {
        SCOPED_TRACE(NIS::StreamKindName(kind));
        std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(kind);
        std::unique_ptr<NIS::Stream> stream = MakeFilled(kind);
        FillKeyMaps(*stream);
        const Bytes bytes = Saved(*factory, *stream);
        // Load is called directly and its result dropped, since what counts is that each shortened
        // chunk fails.
        testsupport::ExpectEveryTruncationFails(
            bytes,
            [&](fs::Chunky& chunky) { (void)factory->Load(chunky, NIS::EventIdCounter::Get()); });
        // Each byte of the chunk's data turned to garbage: refused, or a stream that saves.
        for (size_t at = 0; at < bytes.size(); at += 7)
        {
            Bytes garbage = bytes;
            garbage[at] = static_cast<uint8_t>(garbage[at] ^ 0xA5u);
            // Only std::runtime_error counts as a refusal. Other exceptions, such as
            // std::bad_alloc from a garbage count used as a size, leave the test body and fail the
            // test.
            try
            {
                std::unique_ptr<NIS::Stream> read = LoadWith(*factory, garbage);
                // Null is a refusal too. A stream that did load must also save, which Saved
                // checks.
                if (read != nullptr)
                {
                    (void)Saved(*factory, *read);
                }
            }
            catch (const std::runtime_error&)
            {
            }
        }
    }
}

TEST_F(StreamFactoryTest, OlderStreamChunksAreUpgradedAndAtmosphereIsReadAtAnyVersion)
{
    // A 'SOND' folder of version 1002 takes the upgrade path (its data chunk holds loose
    // fields and its channels are listed by name; here there are none).
    std::unique_ptr<NIS::StreamFactory> sound = NIS::MakeStreamFactory(StreamKind::Sound);
    const Bytes older = testsupport::Write(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("SOND", 1002);
            chunky.WriteDataChunk("DATA", 1000);
            chunky.GetAdapter().WriteUInt32(3);
            chunky.GetAdapter().WriteString("old sound");
            chunky.PopChunk();
            chunky.WriteFolderChunk("AllC", 1000);
            chunky.PopChunk();
            chunky.PopChunk();
            // A sibling after the sound folder. It shows where the reader stands once the upgrade
            // is done.
            chunky.WriteFolderChunk("NEXT", 1000);
            chunky.PopChunk();
        });
    // Load is called inside the reader here instead of through LoadWith, because the reader's
    // position afterwards is part of the check. A failed ASSERT leaves only this lambda.
    testsupport::Read(older,
                      [&](fs::Chunky& chunky)
                      {
                          std::unique_ptr<NIS::Stream> upgraded =
                              sound->Load(chunky, NIS::EventIdCounter::Get());
                          ASSERT_NE(upgraded, nullptr);
                          EXPECT_EQ(upgraded->GetId(), 3u);
                          EXPECT_STREQ(upgraded->GetInfo()->GetName(), "old sound");
                          fs::Chunky::ChunkHeader next;
                          // The upgrade must consume the whole old folder and nothing beyond it.
                          // Stopping early or reading too far would show something other than NEXT
                          // here.
                          ASSERT_TRUE(chunky.PeekNextChunk(next, true));
                          EXPECT_EQ(next.GetId(), fs::ChunkId("NEXT"));
                      });

    // An 'ATMO' stream folder of version 3000 holding an info folder of version 2000.
    std::unique_ptr<NIS::StreamFactory> atmosphere = NIS::MakeStreamFactory(StreamKind::Atmosphere);
    const Bytes atmo = testsupport::Write(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("ATMO", 3000);
            chunky.WriteDataChunk("DATA", 1000);
            chunky.GetAdapter().WriteUInt32(12);
            chunky.PopChunk();
            chunky.WriteFolderChunk("ATMO", 2000);
            chunky.WriteDataChunk("DATA", 1000);
            // One flag per property, with 3 and 10 set. The curves that follow carry no property
            // number in this data, so the two written below stand in the same order as the set
            // flags.
            for (int32_t i = 0; i < 16; ++i)
            {
                chunky.GetAdapter().WriteBool(i == 3 || i == 10);
            }
            chunky.PopChunk();
            for (const char* name : {"Sunlight Inclination", "Exposure Blur Threshold"})
            {
                NIS::CurveController curve(1);
                curve.InitDefault(Dictionary::Instance().GetKey(name), 0.0f, 1.0f);
                curve.Save(chunky);
            }
            chunky.PopChunk();
            chunky.PopChunk();
        });
    std::unique_ptr<NIS::Stream> read = LoadWith(*atmosphere, atmo);
    ASSERT_NE(read, nullptr);
    // The cast is unchecked and relies on the atmosphere factory producing this info type, which
    // its stream type guarantees in MakeFilled.
    const auto& info = static_cast<const NIS::AtmosphereStreamInfo&>(*read->GetInfo());
    EXPECT_EQ(read->GetId(), 12u);
    EXPECT_EQ(info.GetControllerCount(), 2);
    // Runs over all properties, not just the sixteen with a flag in this chunk. Those from 16 up,
    // such as 20 used in MakeFilled, must come out without a controller.
    for (int32_t p = 0; p < NIS::AtmosphereStreamInfo::kPropertyCount; ++p)
    {
        EXPECT_EQ(info.GetPropertyController(p) != nullptr, p == 3 || p == 10) << p;
    }
}

TEST_F(StreamFactoryTest, TheRegistryHoldsOneFactoryPerKind)
{
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    // Together with the loop below this proves an exact match: twelve entries, and each of the
    // twelve kinds found, leaves no room for an extra one.
    EXPECT_EQ(registry.GetSize(), 12u);
    for (const StreamKind kind : kKinds)
    {
        const NIS::StreamFactory* factory = registry.Find(NIS::StreamKindKey(kind));
        ASSERT_NE(factory, nullptr) << NIS::StreamKindName(kind);
        EXPECT_EQ(factory->GetType(), NIS::StreamKindKey(kind));
    }
    // A matching key does not show which class was registered, so two kinds are also checked for
    // their concrete type.
    EXPECT_NE(dynamic_cast<const NIS::CameraFadeStreamFactory*>(
                  registry.Find(NIS::StreamKindKey(StreamKind::CameraFade))),
              nullptr);
    EXPECT_NE(dynamic_cast<const NIS::LocatorStreamFactory*>(
                  registry.Find(NIS::StreamKindKey(StreamKind::Locator))),
              nullptr);
    const NIS::StreamFactory* first = registry.Find(NIS::StreamKindKey(StreamKind::Sound));
    // A second factory for a taken key is refused and the first stays in place, so pointers from
    // an earlier Find remain valid.
    EXPECT_FALSE(registry.Register(NIS::StreamKindKey(StreamKind::Sound),
                                   NIS::MakeStreamFactory(StreamKind::Sound)));
    EXPECT_EQ(registry.Find(NIS::StreamKindKey(StreamKind::Sound)), first);
    // A null factory is refused even under a free key, and the key must stay unknown afterwards.
    EXPECT_FALSE(registry.Register(NIS::NISDictionary().GetKey("Unknown kind"), nullptr));
    EXPECT_EQ(registry.Find(NIS::NISDictionary().GetKey("Unknown kind")), nullptr);
}

// Records the handles in the order they are removed and keeps duplicates, so a second removal of
// the same card is visible.
class CardsSeen final : public NIS::TextureCardRegistry
{
public:
    void RemoveCard(uint32_t handle) override { removed.push_back(handle); }
    std::vector<uint32_t> removed;
};

TEST_F(StreamFactoryTest, InstancesHoldTheirStreamAndReleaseTwice)
{
    // Declared outside the loop because the factories and instances hold on to it, and it has to
    // outlive them.
    CardsSeen cards;
    for (const StreamKind kind : kKinds)
    {
        SCOPED_TRACE(NIS::StreamKindName(kind));
        std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(kind, &cards);
        std::unique_ptr<NIS::Stream> stream = MakeFilled(kind);
        // The stream is declared before the instance and so destroyed after it, which matters
        // because the instance points to the stream and does not copy it.
        std::unique_ptr<NIS::StreamInstance> instance =
            factory->CreateInstance(nullptr, stream.get());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->GetStream(), stream.get());
        EXPECT_EQ(instance->GetType(), NIS::StreamKindKey(kind));
        if (auto* fade = dynamic_cast<NIS::CameraFadeInstance*>(instance.get()))
        {
            fade->cardHandles = {3, 4};
        }
        instance->Release();
        // The second call must do nothing. If it removed the cards again, the list would read 3,
        // 4, 3, 4.
        instance->Release();
        NIS::InstanceMemoryRecord record;
        // Asked after the release on purpose: the name comes from the stream, so Release must not
        // cut the instance off from it.
        instance->AddMemoryStats(record);
        EXPECT_EQ(record.name, stream->GetInfo()->GetName());
    }
    // By now the instances are destroyed as well, so this also shows that their destructors do not
    // remove the cards once more.
    EXPECT_EQ(cards.removed, (std::vector<uint32_t>{3, 4}));
}
}  // namespace
