// The stream infos' own rules: optional camera and atmosphere slots, properties, older info
// folders, the simulation-trigger and movie loaders, transforms and precaching.
#include "game/nis/streams/streaminfos.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/nis/channel.h"
#include "game/nis/colourcontroller.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/floatcontrollers.h"
#include "game/nis/nisevents.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "nistestutil.h"

namespace
{
using nistest::Bytes;

// Gives the dictionary key for a text, the form in which Init and InitDefault take a controller's
// name below.
Dictionary::Key Name(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Every test gets a controller factory of its own, made in SetUp and destroyed in TearDown. The
// tests build infos with CreateDefault, or write the chunks by hand, and read them back through
// Reload. Comparing saved bytes then checks a whole info at once, where field checks would cover
// only what they name.
class StreamInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a factory.
        ASSERT_TRUE(NIS::CreateControllerFactory());
        // Event ids come from a shared counter. Restarting it keeps the ids of a test independent
        // of the tests that ran before it.
        NIS::EventIdCounter::Reset();
    }
    void TearDown() override
    {
        // The services outlive a test unless they are cleared. The precache test installs lambdas
        // that hold a reference to its local list, so leaving them in place would let a later
        // Precache call write into a dead vector.
        NIS::SetPrecacheServices({});
        NIS::DestroyControllerFactory();
    }

    // The info is handed out of the callback, as the Chunky is there only while Read runs. An
    // exception from Load isn't caught here, and the tests of refused folders rely on it arriving
    // at their EXPECT_THROW.
    template <class Info>
    static std::unique_ptr<Info> Reload(const Bytes& bytes)
    {
        std::unique_ptr<Info> info;
        testsupport::Read(bytes, [&](fs::Chunky& chunky) { info = Info::Load(chunky); });
        return info;
    }
};

TEST_F(StreamInfoTest, CameraOptionalSlotsKeepTheirIdsAndSaveTheirFlags)
{
    auto camera = NIS::CameraStreamInfo::CreateDefault("cam");
    // The count is that of the slots, filled or not: a default camera has slots 0 to 3 filled and
    // 4 to 7 empty, yet answers 8.
    EXPECT_EQ(camera->GetControllerCount(), 8);
    // The loop runs to 8, one past the last slot, so an index out of range must answer null just
    // as an empty slot does.
    for (uint32_t i = 4; i < 9; ++i)
    {
        EXPECT_EQ(camera->GetController(i), nullptr) << i;
    }
    EXPECT_STREQ(camera->GetController(1)->GetName(), "FoV");
    // Success answers the slot's index and refusal answers 8, the slot count, which is no valid
    // index. Slot 6 is free the first time and filled the second; slot 3 is one of the fixed four,
    // so it can't be added either.
    EXPECT_EQ(camera->AddOptionalController(6, 0), 6);
    EXPECT_EQ(camera->AddOptionalController(6, 0), 8);  // filled already
    EXPECT_EQ(camera->AddOptionalController(3, 0), 8);
    // Removing from an empty slot answers -1, which can't be mistaken for the positive id that a
    // real removal gives.
    EXPECT_EQ(camera->RemoveOptionalController(5), -1);
    EXPECT_STREQ(camera->GetController(6)->GetName(), "Far Shadow Start");

    // Only slot 6 filled: flags false, false, true, false, then five controllers.
    const Bytes bytes = nistest::SaveBytes(*camera);
    std::unique_ptr<NIS::CameraStreamInfo> loaded = Reload<NIS::CameraStreamInfo>(bytes);
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(loaded->GetController(i) != nullptr, i < 4 || i == 6) << i;
    }
    EXPECT_EQ(nistest::SaveBytes(*loaded), bytes);

    // Removal answers the id of the controller taken out. Passing it back to AddOptionalController
    // gives the new controller the same id, while the 0 passed earlier left the choice of a
    // positive id to the camera.
    const int32_t id = camera->RemoveOptionalController(6);
    EXPECT_GT(id, 0);
    EXPECT_EQ(camera->GetController(6), nullptr);
    EXPECT_EQ(camera->AddOptionalController(6, id), 6);
    EXPECT_EQ(camera->GetController(6)->GetId(), id);
}

TEST_F(StreamInfoTest, CameraFolderOfVersion1000HasNoShadowSlots)
{
    auto camera = NIS::CameraStreamInfo::CreateDefault("old");
    const Bytes bytes = testsupport::Write(
        [&](fs::Chunky& chunky)
        {
            // The folder is written by hand: a name and four controllers, with no flags for the
            // optional slots. A loader that expected flags at this version would misread what
            // follows the name.
            chunky.WriteFolderChunk("CamI", 1000);
            chunky.WriteDataChunk("DATA", 1000);
            chunky.GetAdapter().WriteString("old");
            chunky.PopChunk();
            for (uint32_t i = 0; i < 4; ++i)
            {
                // The controllers themselves are saved in today's form; only the folder around
                // them is old.
                camera->GetController(i)->Save(chunky);
            }
            chunky.PopChunk();
        });
    std::unique_ptr<NIS::CameraStreamInfo> loaded = Reload<NIS::CameraStreamInfo>(bytes);
    EXPECT_EQ(loaded->name, "old");
    // The optional slots exist after such a load too, but stay empty, so the count is still 8.
    EXPECT_EQ(loaded->GetControllerCount(), 8);
    for (uint32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(loaded->GetController(i) != nullptr, i < 4) << i;
    }
}

TEST_F(StreamInfoTest, TheFovSlotTakesOnlyAFloatController)
{
    auto camera = NIS::CameraStreamInfo::CreateDefault("cam");
    const NIS::Controller* fov = camera->GetController(1);
    auto events = std::make_unique<NIS::EventController>(90);
    EXPECT_FALSE(camera->SetController(1, std::move(events)));
    EXPECT_EQ(camera->GetController(1), fov);
    // Held as a pointer to the base on purpose. SetController leaves a refused pointer with the
    // caller, which works only if the argument binds directly. A pointer to a derived controller,
    // like the one above, is first converted into a temporary, and that empties the caller's
    // pointer even on refusal.
    std::unique_ptr<NIS::Controller> curve = std::make_unique<NIS::CurveController>(91);
    EXPECT_FALSE(camera->SetController(2, std::move(curve)));
    ASSERT_NE(curve, nullptr);  // refused: still the caller's
    // The same curve that slot 2 refused fits slot 1, so the slot decides and not the controller
    // alone.
    EXPECT_TRUE(camera->SetController(1, std::move(curve)));
    EXPECT_EQ(camera->GetController(1)->GetId(), 91);
}

TEST_F(StreamInfoTest, ANullTransformEmptiesOnlyTheCamera)
{
    NIS::CameraStream camera(1, NIS::CameraStreamInfo::CreateDefault("cam", true));
    NIS::ActorStream actor(2, NIS::ActorStreamInfo::CreateDefault("hero", "hero.abp"));
    NIS::CameraCutStream cuts(3, NIS::CameraCutStreamInfo::CreateDefault());
    ASSERT_NE(camera.GetTransformController(), nullptr);
    ASSERT_NE(actor.GetTransformController(), nullptr);
    // A camera cut has no transform slot at all, so null here isn't an emptied slot.
    EXPECT_EQ(cuts.GetTransformController(), nullptr);
    // Both streams get the same call: the actor ignores null and keeps its transform, the camera
    // drops it. Code that reads a camera's transform must therefore be ready for null.
    actor.SetTransformController(nullptr);
    camera.SetTransformController(nullptr);
    EXPECT_NE(actor.GetTransformController(), nullptr);
    EXPECT_EQ(camera.GetTransformController(), nullptr);

    auto replacement = NIS::CurrentControllerFactory().CreateWithNextId(NIS::kControllerPRS);
    const int32_t id = replacement->GetId();
    // The factory hands out a base pointer. The unchecked cast holds because the kind asked for is
    // the transform kind, and the released pointer goes straight into its new owner.
    actor.SetTransformController(std::unique_ptr<NIS::TransformController>(
        static_cast<NIS::TransformController*>(replacement.release())));
    EXPECT_EQ(actor.GetTransformController()->GetId(), id);
}

// One step on an info: set the key if there is a value, then read it back. The rows of a table run
// in order on the same info, so a later row sees what an earlier one set.
struct PropertyCase
{
    const char* key;
    const char* set;  // null: only read
    const char* expected;
};

TEST_F(StreamInfoTest, PropertiesIgnoreLetterCase)
{
    auto actor = NIS::ActorStreamInfo::CreateDefault("hero", "hero.abp");
    // A flag takes "true" in any of the letter cases tried and reads back in lower case. Other
    // text isn't refused: "yes" is accepted and turns squadleader from true to false.
    const PropertyCase actorCases[] = {
        {"element", nullptr, "-1"},
        {"playerindex", nullptr, "0"},
        {"SquadLeader", "TRUE", "true"},
        {"squadleader", "yes", "false"},
        {"PLAYERINDEX", "3", "3"},
        {"element", "-4", "-4"},
        {"Blueprint", "other.abp", "other.abp"},
        {"remain", "True", "true"},
        {"egroup", "group_b", "group_b"},
    };
    auto sound = NIS::SoundStreamInfo::CreateDefault("Music", "theme", 0.25f, 0.0f);
    // Text that is no number sets a float to 0 and still counts as a success, so "none" turns the
    // fade of 0.25 into "0".
    const PropertyCase soundCases[] = {
        {"fadein", nullptr, "0.25"},
        {"FadeOut", "1.5", "1.5"},
        {"groupname", "Speech", "Speech"},
        {"fadein", "none", "0"},
    };
    auto animation =
        NIS::AnimationStreamInfo::CreateDefault("door", "door.abp", Math::Matrix43f::Identity());
    const PropertyCase animationCases[] = {{"BLUEPRINT", nullptr, "door.abp"}};
    auto effect = NIS::EffectStreamInfo::CreateDefault("fx/smoke", "smoke");
    const PropertyCase effectCases[] = {{"FxName", "fx/fire", "fx/fire"}};

    const auto run = [](NIS::StreamInfo& info, std::span<const PropertyCase> cases)
    {
        for (const PropertyCase& c : cases)
        {
            SCOPED_TRACE(c.key);
            if (c.set != nullptr)
            {
                EXPECT_TRUE(info.SetProperty(c.key, c.set));
            }
            std::string out;
            EXPECT_TRUE(info.GetProperty(c.key, out));
            EXPECT_EQ(out, c.expected);
        }
        // An unknown key is refused by both calls, and the output string must keep what it held.
        std::string out = "unchanged";
        EXPECT_FALSE(info.GetProperty("colour", out));
        EXPECT_FALSE(info.SetProperty("colour", "red"));
        EXPECT_EQ(out, "unchanged");
    };
    run(*actor, actorCases);
    run(*sound, soundCases);
    run(*animation, animationCases);
    run(*effect, effectCases);
    // The properties write to the designation itself: "yes" was the last value given to the flag
    // and 3 the last index.
    EXPECT_TRUE(actor->designation.squadLeader == false && actor->designation.playerIndex == 3);
}

TEST_F(StreamInfoTest, AnOlderDesignationKeepsItsDefaults)
{
    auto actor = NIS::ActorStreamInfo::CreateDefault("hero", "hero.abp");
    const Bytes bytes = testsupport::Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("ActI", 2000);
            chunky.WriteDataChunk("DATA", 1000);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteString("hero");
            out.WriteString("hero.abp");
            out.WriteBool(false);
            // The second of the two flags is snap. Writing them as false and true tells them apart
            // after loading.
            out.WriteBool(true);
            chunky.PopChunk();
            chunky.WriteFolderChunk("AREM", 1000);
            chunky.WriteDataChunk("DATA", 1000);
            out.WriteString("ebp");
            out.WriteString("squad");
            out.WriteString("group");
            // The record of this version ends with the player index. The element and the two
            // leader flags are absent, so the loader has to leave them at -1, false and false and
            // not read on.
            out.WriteInt32(2);
            chunky.PopChunk();
            chunky.PopChunk();
            for (uint32_t i = 0; i < 5; ++i)
            {
                actor->GetController(i)->Save(chunky);
            }
            chunky.PopChunk();
        });
    std::unique_ptr<NIS::ActorStreamInfo> loaded = Reload<NIS::ActorStreamInfo>(bytes);
    EXPECT_TRUE(loaded->snap);
    EXPECT_EQ(loaded->designation.squadName, "squad");
    EXPECT_EQ(loaded->designation.playerIndex, 2);
    EXPECT_EQ(loaded->designation.element, -1);
    EXPECT_FALSE(loaded->designation.squadLeader);
    EXPECT_FALSE(loaded->designation.elementLeader);
    // The name of the last controller shows that the reader was still in step after the shorter
    // designation.
    EXPECT_STREQ(loaded->GetController(4)->GetName(), "Custom Animation");
}

// Slots are added and removed by their fixed number, but GetController counts only the filled
// ones. With slot 22 alone filled, index 0 is slot 22; once slot 16 is filled as well, index 0 is
// slot 16. An index is therefore good only until the next add or remove.
TEST_F(StreamInfoTest, AtmosphereControllersAreNumberedDensely)
{
    NIS::AtmosphereStreamInfo atmosphere;
    // Unlike the camera, the atmosphere answers the new controller's id, and 0 when it refuses.
    // Slot 22 is refused when filled, and 24 is one past the last slot, 23.
    const int32_t id = atmosphere.AddOptionalController(22, 0);
    EXPECT_NE(id, 0);
    EXPECT_EQ(atmosphere.AddOptionalController(22, 0), 0);
    EXPECT_EQ(atmosphere.AddOptionalController(24, 0), 0);
    EXPECT_EQ(atmosphere.GetControllerCount(), 1);
    ASSERT_NE(atmosphere.GetController(0), nullptr);
    EXPECT_STREQ(atmosphere.GetController(0)->GetName(), "Key Value");
    EXPECT_EQ(atmosphere.GetController(1), nullptr);
    // A given id is used as it is, where 0 asks for a new one.
    EXPECT_EQ(atmosphere.AddOptionalController(16, 500), 500);
    EXPECT_STREQ(atmosphere.GetController(0)->GetName(), "Soldier Light Colour");
    // Slot 22 is still found by its number, although it now stands behind slot 16.
    EXPECT_EQ(atmosphere.RemoveOptionalController(22), id);
    EXPECT_EQ(atmosphere.RemoveOptionalController(22), 0);
    EXPECT_EQ(atmosphere.GetControllerCount(), 1);
}

TEST_F(StreamInfoTest, AtmosphereFoldersOfUnknownVersionOrTooManyFlags)
{
    // Writes a folder that says how many slot flags follow, all of them false, so no controller
    // has to come after them.
    const auto folder = [](uint32_t version, uint32_t count)
    {
        return testsupport::Write(
            [&](fs::Chunky& chunky)
            {
                chunky.WriteFolderChunk("ATMO", version);
                chunky.WriteDataChunk("DATA", 1001);
                chunky.GetAdapter().WriteUInt32(count);
                for (uint32_t i = 0; i < count; ++i)
                {
                    chunky.GetAdapter().WriteBool(false);
                }
                chunky.PopChunk();
                chunky.PopChunk();
            });
    };
    // An unknown version loads as an empty atmosphere and doesn't throw. At version 5000, 24 flags
    // are the limit: 25 would run past the slots and are refused.
    EXPECT_EQ(Reload<NIS::AtmosphereStreamInfo>(folder(4500, 24))->GetControllerCount(), 0);
    EXPECT_EQ(Reload<NIS::AtmosphereStreamInfo>(folder(5000, 24))->GetControllerCount(), 0);
    EXPECT_THROW(Reload<NIS::AtmosphereStreamInfo>(folder(5000, 25)), fs::Chunky::Exception);
}

TEST_F(StreamInfoTest, OlderTriggerEventsAreDroppedFromSimulationTriggers)
{
    auto sim = NIS::SimTriggerStreamInfo::CreateDefault();
    NIS::EventController old(40);
    // The name matches that of the slot, but the keys are of the older trigger kind, which is what
    // the loader has to notice.
    old.Init(Name("Trigger"), NIS::kEventTrigger);
    old.GetChannel()->AddKey(
        std::make_unique<NIS::EventTrigger>(NIS::EventIdCounter::Next(), 1.0f));
    // A key in another slot shows that only the old trigger's keys are dropped.
    auto vesk = std::make_unique<NIS::EventVesk>(NIS::EventIdCounter::Next(), 2.0f);
    vesk->functionName = "Call";
    sim->GetController(2)->GetChannel()->AddKey(std::move(vesk));
    const Bytes bytes = testsupport::Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("SimI", 1000);
            // The old controller takes the place of slot 0, which is why the loop below starts at
            // 1.
            old.Save(chunky);
            for (uint32_t i = 1; i < 4; ++i)
            {
                sim->GetController(i)->Save(chunky);
            }
            chunky.PopChunk();
        });
    std::unique_ptr<NIS::SimTriggerStreamInfo> loaded = Reload<NIS::SimTriggerStreamInfo>(bytes);
    const NIS::Channel* trigger = loaded->GetController(0)->GetChannel();
    EXPECT_STREQ(loaded->GetController(0)->GetName(), "Trigger");
    // The slot comes back with an empty channel of the new kind, not with the old controller.
    EXPECT_EQ(trigger->GetKeyKind(), static_cast<uint32_t>(NIS::kEventSimTrigger));
    EXPECT_EQ(trigger->GetKeyCount(), 0u);
    EXPECT_EQ(loaded->GetController(2)->GetChannel()->GetKeyCount(), 1u);
    // Comparing bytes covers all four slots: the replaced one saves just like a default one, and
    // the others are unchanged.
    EXPECT_EQ(nistest::SaveBytes(*loaded), nistest::SaveBytes(*sim));
}

TEST_F(StreamInfoTest, SlotsRefuseControllersOfAnotherFamily)
{
    // A curve where the cut's event controller belongs.
    const Bytes cut = testsupport::Write(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("CutI", 1000);
            NIS::CurveController curve(1);
            curve.InitDefault(Name("Camera"), 0.0f, 1.0f);
            curve.Save(chunky);
            chunky.PopChunk();
        });
    EXPECT_THROW(Reload<NIS::CameraCutStreamInfo>(cut), fs::Chunky::Exception);

    // The movie keeps a controller only in the slot of its family, once.
    const Bytes movie = testsupport::Write(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("MOVI", 1000);
            chunky.WriteDataChunk("DATA", 1000);
            chunky.GetAdapter().WriteString("m");
            chunky.GetAdapter().WriteString("movie");
            chunky.PopChunk();
            // Two curves and no event controller. One curve goes to slot 1, although it comes
            // first in the folder, the other finds that slot filled and is dropped, and slot 0
            // stays empty. The camera cut above throws on a wrong controller; the movie loads on.
            NIS::CurveController first(1);
            first.InitDefault(Name("Opacity"), 0.0f, 1.0f);
            first.Save(chunky);
            NIS::CurveController second(2);
            second.InitDefault(Name("Opacity"), 0.0f, 1.0f);
            second.Save(chunky);
            chunky.PopChunk();
        });
    std::unique_ptr<NIS::MovieStreamInfo> loaded = Reload<NIS::MovieStreamInfo>(movie);
    EXPECT_EQ(loaded->movieName, "movie");
    EXPECT_EQ(loaded->GetController(0), nullptr);
    ASSERT_NE(loaded->GetController(1), nullptr);
    // With its event slot empty it still reads back as it was saved.
    const Bytes saved = nistest::SaveBytes(*loaded);
    std::unique_ptr<NIS::MovieStreamInfo> again = Reload<NIS::MovieStreamInfo>(saved);
    EXPECT_EQ(again->GetController(0), nullptr);
    EXPECT_NE(again->GetController(1), nullptr);
    EXPECT_EQ(nistest::SaveBytes(*again), saved);
}

TEST_F(StreamInfoTest, PrecacheAsksTheServicesItNeeds)
{
    std::vector<std::string> asked;
    NIS::SoundStream sound(1, NIS::SoundStreamInfo::CreateDefault("Music", "theme", 0, 0));
    auto event = std::make_unique<NIS::EventSound>(NIS::EventIdCounter::Next(), 0.5f);
    event->soundName = "music/theme";
    sound.GetInfo()->GetController(0)->GetChannel()->AddKey(std::move(event));
    // A name that would leave the sound folder is never asked for.
    auto escape = std::make_unique<NIS::EventSound>(NIS::EventIdCounter::Next(), 0.6f);
    escape->soundName = "../escape";
    sound.GetInfo()->GetController(0)->GetChannel()->AddKey(std::move(escape));
    NIS::CameraFadeStream fades(2, NIS::CameraFadeStreamInfo::CreateDefault());
    auto card = std::make_unique<NIS::EventCameraCard>(NIS::EventIdCounter::Next(), 1.0f);
    card->cards.resize(2);
    card->cards[0].name = "a.png";
    card->cards[1].name = "b.png";
    fades.GetInfo()->GetController(1)->GetChannel()->AddKey(std::move(card));
    NIS::ActorStream actor(3, NIS::ActorStreamInfo::CreateDefault("hero", "hero.abp"));
    NIS::SimTriggerStream sim(4, NIS::SimTriggerStreamInfo::CreateDefault());
    // Built without CreateDefault, so it has no controllers to look through.
    NIS::CameraFadeStream bare(5, std::make_unique<NIS::CameraFadeStreamInfo>());

    // Without the systems behind them.
    EXPECT_FALSE(sound.Precache());
    EXPECT_FALSE(actor.Precache());
    // Missing services don't count alike: the fades succeed without a texture service, while the
    // sound and the actor fail without theirs.
    EXPECT_TRUE(fades.Precache());
    EXPECT_FALSE(bare.Precache());
    EXPECT_FALSE(sim.Precache());

    NIS::PrecacheServices services;
    // Logs each request and refuses only the blueprint, so one function serves all three services
    // and also shows that a refusal reaches Precache's result.
    const auto record = [&](const std::string& name)
    {
        asked.push_back(name);
        return name != "hero.abp";
    };
    services.sound = record;
    services.texture = record;
    services.animatorBlueprint = record;
    NIS::SetPrecacheServices(services);
    EXPECT_TRUE(sound.Precache());
    EXPECT_TRUE(fades.Precache());
    EXPECT_FALSE(actor.Precache());
    // The full list also proves what was not asked: the escaping name is missing although the
    // sound's Precache succeeded, and the calls made before the services were set left no entry.
    EXPECT_EQ(asked, (std::vector<std::string>{"music/theme", "a.png", "b.png", "hero.abp"}));
}

TEST_F(StreamInfoTest, MemoryStatsNameTheStreamAndItsKind)
{
    NIS::LocatorStream locator(1, NIS::LocatorStreamInfo::CreateDefault("mark"));
    NIS::CameraCutStream cuts(2, NIS::CameraCutStreamInfo::CreateDefault());
    NIS::StreamMemoryRecord record;
    locator.AddMemoryStats(record);
    EXPECT_EQ(record.name, "mark");
    EXPECT_EQ(record.kindName, "Locator");
    EXPECT_EQ(record.byteSize, 20);
    // The same record is used again on purpose. The second call replaces the values, so the size
    // is 12 and not 20 + 12.
    cuts.AddMemoryStats(record);
    // A cut is given no name of its own, so a fixed one stands in.
    EXPECT_EQ(record.name, "Camera Cut");
    EXPECT_EQ(record.kindName, "CameraCut");
    EXPECT_EQ(record.byteSize, 12);
}

TEST_F(StreamInfoTest, AMissingFixedControllerIsNeitherSavedNorRead)
{
    // Saving: a camera whose transform was emptied would be read back with its curves shifted.
    std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(NIS::StreamKind::Camera);
    NIS::CameraStream camera(1, NIS::CameraStreamInfo::CreateDefault("cam"));
    camera.SetTransformController(nullptr);
    const Bytes written = testsupport::Write([&](fs::Chunky& chunky)
                                             { EXPECT_FALSE(factory->Save(chunky, &camera)); });
    // The refusal must come before the first byte is written: the result equals that of a callback
    // that writes nothing.
    EXPECT_EQ(written, testsupport::Write([](fs::Chunky&) {}));

    // Reading: a chunk no controller kind has where the locator's transform belongs.
    const Bytes unknown = testsupport::Write(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("LocI", 1000);
            chunky.WriteDataChunk("DATA", 1000);
            chunky.GetAdapter().WriteString("mark");
            chunky.PopChunk();
            // The folder is well formed, but no controller can be made from this chunk. The
            // locator can't do without its transform, so loading throws and doesn't leave a null
            // slot.
            chunky.WriteFolderChunk("XXXX", 1000);
            chunky.PopChunk();
            chunky.PopChunk();
        });
    EXPECT_THROW(Reload<NIS::LocatorStreamInfo>(unknown), fs::Chunky::Exception);
}
}  // namespace
