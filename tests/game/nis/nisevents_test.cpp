/*
 * Checks that cinematic events keep their fields when saved to chunk bytes, loaded back, cloned,
 * copied and held in channels, and that malformed bytes are refused. One table makes a default and
 * a filled event per kind; the round-trip, copy, channel, truncation and time tests all walk it,
 * so a new row is covered by the five of them. Fields are mostly compared through saved bytes
 * rather than one by one. Ids are not part of those bytes: a load draws them from a counter, so
 * the tests check ids separately. Older versions and garbage are built chunk by chunk and passed
 * to the loader found for the kind.
 */
#include "game/nis/nisevents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "game/nis/channel.h"
#include "game/nis/eventloaders.h"
#include "game/nis/nisdictionary.h"
#include "support/chunkbytes.h"

namespace
{
using testsupport::Bytes;

// Builds a tree of one root folder with two leaves. It is the payload of the filled AnimCmd event,
// and it also trails the version 1000 explosion, whose loader must not turn it into commands.
NIS::RawChunks SampleCommandChunks()
{
    NIS::RawChunk data;
    data.id = fs::ChunkId("DATA").Value();
    // Version and minimum reader version hold different numbers, 1003 and 1001, so one cannot
    // stand in for the other unnoticed.
    data.version = 1003;
    data.minReaderVersion = 1001;
    data.name = "first";
    data.data = {1, 2, 3, 250};
    // Name, data and minimum reader version stay at their defaults here, which puts a bare leaf
    // beside the one that carries four bytes.
    NIS::RawChunk empty;
    empty.id = fs::ChunkId("NONE").Value();
    empty.version = 7;
    NIS::RawChunk folder;
    folder.folder = true;
    folder.id = fs::ChunkId("CMDS").Value();
    folder.version = 1000;
    folder.name = "commands";
    // The list copies both leaves, so they have to be complete by this point; a later change to
    // `data` or `empty` would not reach the folder.
    folder.children = {data, empty};
    return {folder};
}

// Two records: an animator variable on the entity and a sphere impulse at the point.
NIS::CommandList SampleCommandList()
{
    // CommandListsLoadAsTheirRecords checks this record's id, target and both parameters by
    // position and type, so a change here has to be matched there.
    MECommand::Command variable;
    variable.id = MECommand::kDCAVariable;
    variable.label = "Set variable";
    variable.target = "entity";
    variable.parameters.push_back({"Variable", MECommand::PT_String, std::string("Door_Open")});
    variable.parameters.push_back({"Value", MECommand::PT_Float, 1.0f});
    MECommand::Command impulse;
    impulse.id = MECommand::kSphereImpulse;
    impulse.label = "Impulse";
    // The braces fix the stored type as int32_t, the type the test later asks for with
    // Get<int32_t>().
    impulse.parameters.push_back({"Radius", MECommand::PT_Int, int32_t{6}});
    return {variable, impulse};
}

// One case per event kind: a new event with its defaults, and one whose fields all differ
// from them.
struct KindCase
{
    const char* name;
    int32_t kind;
    // Makes a new event on each call, owned by the caller: false leaves the fields as constructed,
    // true fills them.
    std::function<std::unique_ptr<NIS::Event>(bool filled)> make;
};

// EventT has to be named at the call, because it cannot be deduced from a lambda passed as a
// std::function.
template <class EventT>
std::unique_ptr<NIS::Event> Made(bool filled, const std::function<void(EventT&)>& fill)
{
    // Both variants get id 41, which the copy and channel tests rely on. The time is 12.5 when
    // filled and 0 otherwise, so a lost time shows up in the filled case.
    auto event = std::make_unique<EventT>(41, filled ? 12.5f : 0.0f);
    if (filled)
    {
        fill(*event);
    }
    return event;
}

// The table is built on the first call and shared by reference afterwards. Rows hold factories
// instead of events, so tests cannot disturb each other through it.
const std::vector<KindCase>& KindCases()
{
    static const std::vector<KindCase> cases = {
        {"AnimCmd", NIS::kEventAnimCmd,
         [](bool f)
         {
             return Made<NIS::EventAnimCmd>(
                 f, [](NIS::EventAnimCmd& e) { e.command = SampleCommandChunks(); });
         }},
        {"CameraCut", NIS::kEventCameraCut,
         [](bool f)
         {
             return Made<NIS::EventCameraCut>(
                 f, [](NIS::EventCameraCut& e) { e.cameraName = "camera_two"; });
         }},
        {"Bool", NIS::kEventBool,
         [](bool f)
         { return Made<NIS::EventBool>(f, [](NIS::EventBool& e) { e.value = false; }); }},
        {"CameraFade", NIS::kEventCameraFade,
         [](bool f)
         {
             return Made<NIS::EventCameraFade>(f,
                                               [](NIS::EventCameraFade& e)
                                               {
                                                   e.colour = 0x80FF2010u;
                                                   e.duration = 2.25f;
                                               });
         }},
        {"Trigger", NIS::kEventTrigger,
         [](bool f)
         {
             return Made<NIS::EventTrigger>(f,
                                            [](NIS::EventTrigger& e)
                                            {
                                                e.triggerValue = 77;
                                                e.triggerParam1 = 0.5f;
                                                e.triggerParam2 = 2.0f;
                                                e.triggerParam3 = -3.0f;
                                                e.triggerFlag = 0;
                                            });
         }},
        {"Sound", NIS::kEventSound,
         [](bool f)
         {
             return Made<NIS::EventSound>(f,
                                          [](NIS::EventSound& e)
                                          {
                                              e.soundName = "speech\\intro_line";
                                              e.stopWithFade = true;
                                          });
         }},
        {"SimTrigger", NIS::kEventSimTrigger,
         [](bool f)
         {
             return Made<NIS::EventSimTrigger>(f,
                                               [](NIS::EventSimTrigger& e)
                                               {
                                                   e.name = "eg_gate";
                                                   e.commands = SampleCommandList();
                                               });
         }},
        {"KeyValue", NIS::kEventKeyValue,
         [](bool f)
         {
             return Made<NIS::EventKeyValue>(f,
                                             [](NIS::EventKeyValue& e)
                                             {
                                                 // Key and value are dictionary keys rather than
                                                 // text, taken from NISDictionary(). The animation
                                                 // row below takes its motion name from
                                                 // Dictionary::Instance() instead; a key is looked up
                                                 // in the dictionary it came from.
                                                 e.key = NIS::NISDictionary().GetKey("nismode");
                                                 e.value = NIS::NISDictionary().GetKey("on");
                                             });
         }},
        {"CameraCard", NIS::kEventCameraCard,
         [](bool f)
         {
             return Made<NIS::EventCameraCard>(f,
                                               [](NIS::EventCameraCard& e)
                                               {
                                                   NIS::CameraCard card;
                                                   card.name = "card_a";
                                                   card.fadeTime = 0.5f;
                                                   // Two cards with different contents: the first has a
                                                   // name and fade time, the second differs from a
                                                   // default card only in keepAspect. Cards loaded in
                                                   // the wrong order would therefore change the saved
                                                   // bytes.
                                                   e.cards = {card, NIS::CameraCard{}};
                                                   e.cards[1].keepAspect = false;
                                               });
         }},
        {"SimPointTrigger", NIS::kEventSimPointTrigger,
         [](bool f)
         {
             return Made<NIS::EventSimPointTrigger>(f,
                                                    [](NIS::EventSimPointTrigger& e)
                                                    {
                                                        e.name = "loc_bridge";
                                                        e.commands = SampleCommandList();
                                                    });
         }},
        {"Vesk", NIS::kEventVesk,
         [](bool f) {
             return Made<NIS::EventVesk>(
                 f, [](NIS::EventVesk& e) { e.functionName = "Intro_Done()"; });
         }},
        {"Explosion", NIS::kEventExplosion,
         [](bool f)
         {
             return Made<NIS::EventExplosion>(f,
                                              [](NIS::EventExplosion& e)
                                              {
                                                  e.name = "shell";
                                                  e.explosionValue = 9.0f;
                                                  e.commands = SampleCommandList();
                                              });
         }},
        {"Animation", NIS::kEventAnimation,
         [](bool f)
         {
             return Made<NIS::EventAnimation>(f,
                                              [](NIS::EventAnimation& e)
                                              {
                                                  e.motionName =
                                                      Dictionary::Instance().GetKey("fall_back");
                                                  e.motionMode = 2;
                                                  e.motionParam1 = 0.25f;
                                                  e.motionParam2 = -1.5f;
                                                  e.modelName = "props\\crate";
                                              });
         }},
        {"Movie", NIS::kEventMovie,
         [](bool f)
         { return Made<NIS::EventMovie>(f, [](NIS::EventMovie& e) { e.movieAction = 1; }); }},
        {"Fog", NIS::kEventFog,
         [](bool f)
         {
             return Made<NIS::EventFog>(
                 f,
                 [](NIS::EventFog& e)
                 {
                     // The gradients have different lengths, two entries and one, so mixing up
                     // their counts or their order would fail the byte comparison.
                     e.gradientA = {{0.0f, 0xFF101010u}, {0.5f, 0xFF808080u}};
                     e.gradientB = {{1.0f, 0x00FFFFFFu}};
                 });
         }},
    };
    return cases;
}

// The bytes hold the time and the kind's fields but not the id, so two events with different ids
// can save to equal bytes.
Bytes Saved(const NIS::Event& event, int32_t platform = fs::Chunky::kPlatformNative)
{
    return testsupport::Write([&](fs::Chunky& chunky) { event.Save(chunky); }, platform);
}

// Finds the loader by kind and runs it over the bytes. The counter supplies the new event's id and
// is advanced by the load; a read error leaves as an exception, which the refusal tests expect.
std::unique_ptr<NIS::Event> Loaded(const Bytes& bytes, int32_t kind, int32_t* counter,
                                   int32_t platform = fs::Chunky::kPlatformNative)
{
    const NIS::EventLoader load = NIS::FindEventKindLoader(static_cast<uint32_t>(kind));
    // ASSERT_NE works only in functions returning void, so the failure is recorded here and the
    // check below keeps a null loader from being called. The result is then null.
    EXPECT_NE(load, nullptr);
    std::unique_ptr<NIS::Event> event;
    if (load != nullptr)
    {
        testsupport::Read(
            bytes, [&](fs::Chunky& chunky) { event = load(chunky, counter); }, platform);
    }
    return event;
}

// Runs each table row four times: default and filled, each on both platform types. Saving the
// loaded event again and comparing bytes covers the fields without naming them, so a new saved
// field needs only a value in the table.
TEST(NisEventsTest, EveryKindLoadsWhatItSavedAndSavesTheSameBytes)
{
    for (const KindCase& c : KindCases())
    {
        for (const bool filled : {false, true})
        {
            // Saving and loading must be given the same platform.
            for (const int32_t platform :
                 {fs::Chunky::kPlatformNative, fs::Chunky::kPlatformSwapped})
            {
                SCOPED_TRACE(std::string(c.name) + (filled ? " filled" : " default") +
                             " platform " + std::to_string(platform));
                const std::unique_ptr<NIS::Event> event = c.make(filled);
                // Checks the table row itself: its kind number must be that of the event its
                // factory makes, as the loader is chosen by that number.
                ASSERT_EQ(event->GetType(), c.kind);
                const Bytes bytes = Saved(*event, platform);
                // Starting at 300 keeps drawn ids apart from the 41 the event was made with. The
                // loaded event must get 300 and leave the counter at 301, so one load draws
                // exactly one id.
                int32_t counter = 300;
                const std::unique_ptr<NIS::Event> loaded =
                    Loaded(bytes, c.kind, &counter, platform);
                ASSERT_NE(loaded, nullptr);
                EXPECT_EQ(loaded->GetType(), c.kind);
                EXPECT_EQ(loaded->GetId(), 300);
                EXPECT_EQ(counter, 301);
                EXPECT_EQ(loaded->GetTime(), event->GetTime());
                EXPECT_EQ(Saved(*loaded, platform), bytes);
            }
        }
    }
}

// Cloning and CopyFrom differ in what they carry. A clone takes the id it is given but keeps the
// time, as its bytes match the original's; CopyFrom leaves both the id and the time of its target
// alone.
TEST(NisEventsTest, ClonesAndCopiesCarryEveryFieldButNotIdOrTime)
{
    for (const KindCase& c : KindCases())
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<NIS::Event> filled = c.make(true);
        const std::unique_ptr<NIS::Event> clone = NIS::CloneEvent(filled.get(), 99);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetId(), 99);
        EXPECT_EQ(Saved(*clone), Saved(*filled));

        // CopyFrom copies the fields only; from another kind it changes nothing.
        std::unique_ptr<NIS::Event> target = c.make(false);
        // 3.0 is neither the default 0 nor the filled 12.5, so the later check can tell that
        // CopyFrom kept the target's own time.
        target->SetTime(3.0f);
        const NIS::EventMovie otherKind(5, 1.0f);
        const NIS::EventBool otherKindToo(6, 1.0f);
        const Bytes untouched = Saved(*target);
        // The source must be of another kind than the target, so the Movie row gets a Bool event
        // and the other rows a Movie event. The cast gives both arms of the conditional the common
        // type const NIS::Event&.
        target->CopyFrom(c.kind == NIS::kEventMovie ? static_cast<const NIS::Event&>(otherKindToo)
                                                    : otherKind);
        EXPECT_EQ(Saved(*target), untouched);
        target->CopyFrom(*filled);
        // Copying an event onto itself must leave its fields intact; an implementation that
        // cleared them first would lose them here.
        target->CopyFrom(*target);
        EXPECT_EQ(target->GetId(), 41);
        EXPECT_EQ(target->GetTime(), 3.0f);
        // The time is part of the saved bytes, so it has to be made equal before the bytes can
        // show that the fields match.
        target->SetTime(filled->GetTime());
        EXPECT_EQ(Saved(*target), Saved(*filled));
    }
}

// A channel copy either keeps the source ids or draws new ones in key order. The copy is then
// saved and loaded to show which of its keys reach the bytes.
TEST(NisEventsTest, ChannelCopiesKeepOrDrawIds)
{
    for (const KindCase& c : KindCases())
    {
        SCOPED_TRACE(c.name);
        NIS::Channel source(static_cast<uint32_t>(c.kind));
        ASSERT_EQ(source.AddKey(c.make(true)), 0);
        // AddKey returns the position of the new key, and keys are ordered by time. The filled
        // event at 12.5 went in at 0; this one at 0.5 goes before it, also at 0, and moves it to
        // 1.
        ASSERT_EQ(source.AddKey(std::make_unique<NIS::EventBool>(42, 0.5f)), 0);
        for (const bool keepIds : {true, false})
        {
            // The counter is shared, and LoadChannel below draws from it as well. Without a reset
            // in each pass the ids expected of the copy would not start at 1.
            NIS::EventIdCounter::Reset();
            NIS::Channel copy(source.GetKeyKind());
            copy.CopyFrom(source, keepIds);
            ASSERT_EQ(copy.GetKeyCount(), 2u);
            // Kept ids follow the time order, 42 at 0.5 and then 41 at 12.5. Drawn ids are 1 and 2
            // in that same order.
            EXPECT_EQ(copy.GetKey(0)->GetId(), keepIds ? 42 : 1);
            EXPECT_EQ(copy.GetKey(1)->GetId(), keepIds ? 41 : 2);
            EXPECT_EQ(Saved(*copy.GetKey(1)), Saved(*source.GetKey(1)));
            // The channel saves its own kind only, and reads back what it saved.
            const Bytes bytes = testsupport::Write([&](fs::Chunky& chunky) { copy.Save(chunky); });
            NIS::Channel loaded(source.GetKeyKind());
            testsupport::Read(bytes, [&](fs::Chunky& chunky)
                              { NIS::LoadChannel(chunky, loaded, NIS::EventIdCounter::Get()); });
            // The second key is a Bool event, so it is saved only when the channel's kind is Bool
            // too. That row loads two keys and the others one.
            ASSERT_EQ(loaded.GetKeyCount(), c.kind == NIS::kEventBool ? 2u : 1u);
            EXPECT_EQ(testsupport::Write([&](fs::Chunky& chunky) { loaded.Save(chunky); }), bytes);
        }
    }
}

// Filled events are used so that names, cards, gradients and command lists are present in the
// bytes being cut.
TEST(NisEventsTest, TruncatedEventsAreRefused)
{
    for (const KindCase& c : KindCases())
    {
        SCOPED_TRACE(c.name);
        const NIS::EventLoader load = NIS::FindEventKindLoader(static_cast<uint32_t>(c.kind));
        ASSERT_NE(load, nullptr);
        // One counter serves all the cuts of a row. Its value is not checked, as no load is
        // expected to finish.
        int32_t counter = 1;
        testsupport::ExpectEveryTruncationFails(
            Saved(*c.make(true)), [&](fs::Chunky& chunky) { load(chunky, &counter); });
    }
}

// Rewrites the first data chunk's time (its first four payload bytes) in saved bytes.
Bytes WithTime(const NIS::Event& event, float time)
{
    // Changes a clone, as the event itself is const, and saves it whole; the rest of the bytes
    // come out as they would for the original.
    std::unique_ptr<NIS::Event> copy = NIS::CloneEvent(&event, event.GetId());
    copy->SetTime(time);
    return Saved(*copy);
}

// Times are limited on one side only: 5000 comes back as kMaxEventTime, while -2 comes back as it
// was. Values that are not finite raise an error instead of being clamped.
TEST(NisEventsTest, TimesAboveTheLimitAreClampedAndNonFiniteTimesRefused)
{
    for (const KindCase& c : KindCases())
    {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<NIS::Event> event = c.make(true);
        int32_t counter = 1;
        const std::unique_ptr<NIS::Event> late =
            Loaded(WithTime(*event, 5000.0f), c.kind, &counter);
        ASSERT_NE(late, nullptr);
        EXPECT_EQ(late->GetTime(), NIS::kMaxEventTime);
        const std::unique_ptr<NIS::Event> early = Loaded(WithTime(*event, -2.0f), c.kind, &counter);
        ASSERT_NE(early, nullptr);
        EXPECT_EQ(early->GetTime(), -2.0f);
        // The three need a check of their own: a comparison with the limit is false for NaN and
        // for minus infinity, and would merely turn plus infinity into the limit.
        for (const float bad :
             {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity()})
        {
            EXPECT_THROW(Loaded(WithTime(*event, bad), c.kind, &counter), std::runtime_error);
        }
    }
}

// An event chunk written by hand: the folder and data chunk with the given ids and versions,
// the time, then `payload`, then `after` inside the folder.
Bytes HandWritten(fs::ChunkId folder, uint32_t folderVersion, fs::ChunkId data,
                  uint32_t dataVersion, const std::function<void(fs::ByteStreamAdapter&)>& payload,
                  const std::function<void(fs::Chunky&)>& after = {})
{
    return testsupport::Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk(folder, folderVersion);
            chunky.WriteDataChunk(data, dataVersion);
            // The time is written here, so `payload` must start with the field after it. 1.0 is
            // finite and loads without trouble, so a refusal comes from the other parts of the
            // chunk.
            chunky.GetAdapter().WriteFloat(1.0f);
            payload(chunky.GetAdapter());
            // Closing the data chunk first makes whatever `after` writes its sibling inside the
            // folder. `after` must close each chunk it opens, as the last pop is meant for the
            // folder.
            chunky.PopChunk();
            if (after)
            {
                after(chunky);
            }
            chunky.PopChunk();
        });
}

// Loads the bytes as EventT::kKind and hands back the concrete type, so that tests can read the
// fields directly.
template <class EventT>
std::unique_ptr<EventT> LoadedAs(const Bytes& bytes)
{
    int32_t counter = 1;
    std::unique_ptr<NIS::Event> event = Loaded(bytes, EventT::kKind, &counter);
    EXPECT_NE(event, nullptr);
    EXPECT_EQ(event->GetType(), EventT::kKind);
    // Ownership moves from the base pointer to the typed one. The static_cast is unchecked and
    // relies on the kind compared above.
    return std::unique_ptr<EventT>(static_cast<EventT*>(event.release()));
}

// Each chunk is laid out as its older version had it. Fields that version lacks must come out at a
// fixed value, and values it had but the event has no place for must be read past.
TEST(NisEventsTest, OlderChunkVersionsLoadWithTheirDefaults)
{
    // The payload adds nothing, so the data chunk ends right after the time and there is no camera
    // name to read.
    const auto cut = LoadedAs<NIS::EventCameraCut>(
        HandWritten("CAMC", 2000, "DATA", 2000, [](fs::ByteStreamAdapter&) {}));
    EXPECT_EQ(cut->cameraName, "");

    const auto fade = LoadedAs<NIS::EventCameraFade>(HandWritten("CAMF", 2000, "DATA", 2000,
                                                                 [](fs::ByteStreamAdapter& out)
                                                                 {
                                                                     out.WriteUInt32(0x11223344u);
                                                                     out.WriteFloat(7.0f);
                                                                     out.WriteFloat(8.0f);
                                                                     // Of the three floats only this last one becomes the
                                                                     // duration; 7.0 and 8.0 are read and dropped.
                                                                     out.WriteFloat(0.25f);
                                                                 }));
    EXPECT_EQ(fade->colour, 0x11223344u);
    EXPECT_EQ(fade->duration, 0.25f);

    // Version 2001 stores the value, the flag byte and one float, in that order. The second and
    // third parameters are absent and come out as 1.0 and 0.0.
    const auto trigger = LoadedAs<NIS::EventTrigger>(HandWritten("TRIG", 2000, "DATA", 2001,
                                                                 [](fs::ByteStreamAdapter& out)
                                                                 {
                                                                     out.WriteUInt32(3);
                                                                     out.WriteUInt8(0);
                                                                     out.WriteFloat(4.5f);
                                                                 }));
    EXPECT_EQ(trigger->triggerValue, 3u);
    EXPECT_EQ(trigger->triggerFlag, 0);
    EXPECT_EQ(trigger->triggerParam1, 4.5f);
    EXPECT_EQ(trigger->triggerParam2, 1.0f);
    EXPECT_EQ(trigger->triggerParam3, 0.0f);

    // Version 2000 has no fade flag, so stopWithFade comes out false. The file extension is
    // removed on load: "speech\\line.wav" becomes "speech\\line".
    const auto sound = LoadedAs<NIS::EventSound>(HandWritten(
        "SOND", 2000, "DATA", 2000,
        [](fs::ByteStreamAdapter& out) { out.WriteString(std::string("speech\\line.wav")); }));
    EXPECT_EQ(sound->soundName, "speech\\line");
    EXPECT_FALSE(sound->stopWithFade);

    const auto explosion = LoadedAs<NIS::EventExplosion>(HandWritten(
        "Expl", 1000, "DATA", 1000,
        [](fs::ByteStreamAdapter& out)
        {
            out.WriteString(std::string("old"));
            // The first of the three floats, 6.0, becomes explosionValue. The raw chunks that
            // follow the data chunk are accepted, but the command list stays empty.
            out.WriteFloat(6.0f);
            out.WriteFloat(1.0f);
            out.WriteFloat(2.0f);
        },
        [](fs::Chunky& chunky) { NIS::WriteRawChunks(SampleCommandChunks(), chunky); }));
    EXPECT_EQ(explosion->name, "old");
    EXPECT_EQ(explosion->explosionValue, 6.0f);
    EXPECT_TRUE(explosion->commands.empty());
}

// Names over the limit are shortened on load instead of being refused, and the fields after them
// must still be read from the right place.
TEST(NisEventsTest, LongNamesAreCutAndNewKeyValuesHoldEmpty)
{
    const auto card = LoadedAs<NIS::EventCameraCard>(HandWritten(
        "CARD", 2000, "DATA", 2001, [](fs::ByteStreamAdapter& out) { out.WriteInt32(1); },
        [](fs::Chunky& chunky)
        {
            // The nesting is the event's CARD folder, then CRDS, then one CARD folder per card
            // with its own DATA chunk. The three pops at the end close DATA, the inner CARD and
            // CRDS; HandWritten closes the outer CARD.
            chunky.WriteFolderChunk("CRDS", 1000);
            NIS::CameraCard longName;
            longName.name = std::string(300, 'c');
            chunky.WriteFolderChunk("CARD", 1000);
            chunky.WriteDataChunk("DATA", 1000, 1000);
            // All 300 characters go into the bytes, and the card must come back with the first
            // 255. The seven floats and the bool after the name complete its data.
            chunky.GetAdapter().WriteString(longName.name);
            for (int i = 0; i < 7; ++i)
            {
                chunky.GetAdapter().WriteFloat(0.0f);
            }
            chunky.GetAdapter().WriteBool(true);
            chunky.PopChunk();
            chunky.PopChunk();
            chunky.PopChunk();
        }));
    ASSERT_EQ(card->cards.size(), 1u);
    EXPECT_EQ(card->cards[0].name, std::string(255, 'c'));

    const auto sound =
        LoadedAs<NIS::EventSound>(HandWritten("SOND", 2000, "DATA", 2001,
                                              [](fs::ByteStreamAdapter& out)
                                              {
                                                  out.WriteString(std::string(400, 's'));
                                                  // This flag follows the 400-character name. It reads
                                                  // back as true only if the loader consumes the whole
                                                  // string and not just the part it keeps.
                                                  out.WriteBool(true);
                                              }));
    EXPECT_EQ(sound->soundName.size(), NIS::EventSound::kMaxNameLength);
    EXPECT_TRUE(sound->stopWithFade);

    const NIS::EventKeyValue fresh(1, 0.0f);
    EXPECT_STREQ(NIS::NISDictionary().GetString(fresh.key), "empty");
    EXPECT_STREQ(NIS::NISDictionary().GetString(fresh.value), "empty");
}

// Each entry breaks one thing in a chunk and must raise std::runtime_error: a count its contents
// cannot back, an absent folder, an unsupported version, or a wrong chunk id or type.
TEST(NisEventsTest, GarbageIsRefused)
{
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"card count beyond its cards",
         HandWritten(
             "CARD", 2000, "DATA", 2001,
             [](fs::ByteStreamAdapter& out) { out.WriteInt32(2000000000); },
             [](fs::Chunky& chunky)
             {
                 chunky.WriteFolderChunk("CRDS", 1000);
                 chunky.PopChunk();
             })},
        {"negative card count",
         HandWritten(
             "CARD", 2000, "DATA", 2001, [](fs::ByteStreamAdapter& out) { out.WriteInt32(-1); },
             [](fs::Chunky& chunky)
             {
                 chunky.WriteFolderChunk("CRDS", 1000);
                 chunky.PopChunk();
             })},
        {"cards without their folder",
         HandWritten("CARD", 2000, "DATA", 2001,
                     [](fs::ByteStreamAdapter& out) { out.WriteInt32(0); })},
        {"fog count beyond its data",
         HandWritten("EFOG", 1000, "DATA", 1000,
                     [](fs::ByteStreamAdapter& out) { out.WriteInt32(-5); })},
        {"unknown trigger version",
         HandWritten("TRIG", 2000, "DATA", 2004,
                     [](fs::ByteStreamAdapter& out) { out.WriteUInt32(0); })},
        {"unknown folder version",
         HandWritten("MOVI", 1001, "DATA", 1000,
                     [](fs::ByteStreamAdapter& out) { out.WriteInt32(0); })},
        {"another kind's folder",
         HandWritten("BOOL", 2000, "DATA", 2000,
                     [](fs::ByteStreamAdapter& out) { out.WriteUInt8(1); })},
        {"a data chunk where the folder belongs", testsupport::Write(
                                                      [](fs::Chunky& chunky)
                                                      {
                                                          // Built without HandWritten, which would put a
                                                          // folder around it. The id, version and contents are
                                                          // those of a movie event, so only the chunk type is
                                                          // wrong, and the time has to be written by hand.
                                                          chunky.WriteDataChunk("MOVI", 1000);
                                                          chunky.GetAdapter().WriteFloat(0.0f);
                                                          chunky.GetAdapter().WriteInt32(0);
                                                          chunky.PopChunk();
                                                      })},
    };
    // Kinds are matched to the cases above by position, so a new case needs its kind at the same
    // index. The size check catches a forgotten entry but not a swapped one.
    const std::vector<int32_t> kinds = {
        NIS::kEventCameraCard, NIS::kEventCameraCard, NIS::kEventCameraCard, NIS::kEventFog,
        NIS::kEventTrigger,    NIS::kEventMovie,      NIS::kEventMovie,      NIS::kEventMovie};
    ASSERT_EQ(cases.size(), kinds.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        int32_t counter = 1;
        EXPECT_THROW(Loaded(cases[i].second, kinds[i], &counter), std::runtime_error)
            << cases[i].first;
    }
}

// A dialogue event has a save form but no loader. Loading its channel must succeed and yield no
// keys, and the bytes are then walked by hand to show that the event was written.
TEST(NisEventsTest, DialogueIsSavedButNeverReadBack)
{
    EXPECT_EQ(NIS::FindEventKindLoader(NIS::kEventDialogue), nullptr);
    NIS::Channel dialogue(NIS::kEventDialogue);
    ASSERT_EQ(dialogue.AddKey(std::make_unique<NIS::EventDialogue>(1, 2.0f)), 0);
    const Bytes bytes = testsupport::Write([&](fs::Chunky& chunky) { dialogue.Save(chunky); });
    NIS::Channel loaded(NIS::kEventDialogue);
    int32_t counter = 1;
    testsupport::Read(bytes,
                      [&](fs::Chunky& chunky) { NIS::LoadChannel(chunky, loaded, &counter); });
    EXPECT_EQ(loaded.GetKeyCount(), 0u);
    testsupport::Read(bytes,
                      [](fs::Chunky& chunky)
                      {
                          // The reads must follow the order of writing. HEAD is popped before the
                          // next folder is read because the two are siblings inside CHNL.
                          chunky.ReadFolderChunk("CHNL", 2000);
                          chunky.ReadDataChunk("HEAD", 2000);
                          EXPECT_EQ(chunky.GetAdapter().ReadInt32(), 1);
                          chunky.PopChunk();
                          // The event is a DIAL folder around a data chunk that is also called
                          // DIAL, and its first value is the time given above, 2.0.
                          EXPECT_EQ(chunky.ReadFolderChunk("DIAL", 1000).GetVersion(), 1000u);
                          EXPECT_EQ(chunky.ReadDataChunk("DIAL", 1000).GetVersion(), 1000u);
                          EXPECT_EQ(chunky.GetAdapter().ReadFloat(), 2.0f);
                      });
}

// The command-list events as the trigger schedule reads them: the records with their fields,
// an event that ends after its data chunk with none, and another chunk in the list's place
// refused.
TEST(NisEventsTest, CommandListsLoadAsTheirRecords)
{
    struct Case
    {
        const char* name;
        fs::ChunkId folder;
        uint32_t folderVersion;
        uint32_t dataVersion;
        std::function<void(fs::ByteStreamAdapter&)> payload;
        int32_t kind;
    };
    const auto named = [](fs::ByteStreamAdapter& out) { out.WriteString(std::string("n")); };
    // At version 1001 the explosion has one float after its name, where the version 1000 chunk in
    // the test above has three. Its command list is read from this version.
    const auto explosion = [](fs::ByteStreamAdapter& out)
    {
        out.WriteString(std::string("n"));
        out.WriteFloat(10.0f);
    };
    const std::vector<Case> cases = {
        {"group trigger", "STrg", 1000, 1000, named, NIS::kEventSimTrigger},
        {"point trigger", "PTrg", 1000, 1000, named, NIS::kEventSimPointTrigger},
        {"explosion", "Expl", 1001, 1001, explosion, NIS::kEventExplosion},
    };
    // The three event classes each hold their own command list, so the type picks the cast. The
    // explicit return type keeps this a reference into the event, which must outlive it; a deduced
    // type would return a copy.
    const auto commandsOf = [](const NIS::Event& event) -> const NIS::CommandList&
    {
        if (event.GetType() == NIS::kEventExplosion)
        {
            return static_cast<const NIS::EventExplosion&>(event).commands;
        }
        if (event.GetType() == NIS::kEventSimTrigger)
        {
            return static_cast<const NIS::EventSimTrigger&>(event).commands;
        }
        // Anything that is not an explosion or a group trigger ends up here, so the helper may be
        // called only with the three kinds in the table.
        return static_cast<const NIS::EventSimPointTrigger&>(event).commands;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int32_t counter = 1;
        const std::unique_ptr<NIS::Event> full =
            Loaded(HandWritten(c.folder, c.folderVersion, "DATA", c.dataVersion, c.payload,
                               [](fs::Chunky& chunky)
                               { MECommand::WriteCommands(SampleCommandList(), chunky); }),
                   c.kind, &counter);
        ASSERT_NE(full, nullptr);
        const NIS::CommandList& commands = commandsOf(*full);
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_EQ(commands[0].id, MECommand::kDCAVariable);
        EXPECT_EQ(commands[0].target, "entity");
        ASSERT_EQ(commands[0].parameters.size(), 2u);
        EXPECT_EQ(commands[0].parameters[0].Get<std::string>(), "Door_Open");
        EXPECT_EQ(commands[0].parameters[1].Get<float>(), 1.0f);
        EXPECT_EQ(commands[1].id, MECommand::kSphereImpulse);
        EXPECT_EQ(commands[1].parameters[0].Get<int32_t>(), 6);

        // With nothing after the data chunk the list is optional: the event loads with no commands
        // and no error.
        const std::unique_ptr<NIS::Event> bare =
            Loaded(HandWritten(c.folder, c.folderVersion, "DATA", c.dataVersion, c.payload), c.kind,
                   &counter);
        ASSERT_NE(bare, nullptr);
        EXPECT_TRUE(commandsOf(*bare).empty());

        // A list may be absent but not replaced: a LIST folder in its place has to raise an error
        // rather than be skipped as unknown.
        EXPECT_THROW(Loaded(HandWritten(c.folder, c.folderVersion, "DATA", c.dataVersion, c.payload,
                                        [](fs::Chunky& chunky)
                                        {
                                            chunky.WriteFolderChunk("LIST", 1000);
                                            chunky.PopChunk();
                                        }),
                            c.kind, &counter),
                     std::runtime_error);
    }
}

// Covers both layouts of the animation chunk. Version 2001 ends with two floats that version 2000
// lacks, and for the older one both parameters come out as 0.
TEST(NisEventsTest, AnimationEventsReadTheirMotionAndModel)
{
    const auto current =
        LoadedAs<NIS::EventAnimation>(HandWritten("MOTN", 2000, "DATA", 2001,
                                                  [](fs::ByteStreamAdapter& out)
                                                  {
                                                      out.WriteString(std::string("wave"));
                                                      out.WriteUInt32(3);
                                                      // The 300-character model name is cut to
                                                      // kMaxModelNameLength, and the two floats behind it
                                                      // show that reading resumes after the full string.
                                                      out.WriteString(std::string(300, 'm'));
                                                      out.WriteFloat(0.5f);
                                                      out.WriteFloat(2.0f);
                                                  }));
    // The chunk stores the motion name as text and the event holds a dictionary key, so the check
    // turns the key back into a string.
    EXPECT_STREQ(Dictionary::Instance().GetString(current->motionName), "wave");
    EXPECT_EQ(current->motionMode, 3u);
    EXPECT_EQ(current->modelName, std::string(NIS::EventAnimation::kMaxModelNameLength, 'm'));
    EXPECT_EQ(current->motionParam1, 0.5f);
    EXPECT_EQ(current->motionParam2, 2.0f);

    const auto older =
        LoadedAs<NIS::EventAnimation>(HandWritten("MOTN", 2000, "DATA", 2000,
                                                  [](fs::ByteStreamAdapter& out)
                                                  {
                                                      out.WriteString(std::string());
                                                      out.WriteUInt32(1);
                                                      out.WriteString(std::string("m"));
                                                  }));
    EXPECT_EQ(older->motionName, Dictionary::Key::INVALID);
    EXPECT_EQ(older->motionMode, 1u);
    EXPECT_EQ(older->modelName, "m");
    EXPECT_EQ(older->motionParam1, 0.0f);
    EXPECT_EQ(older->motionParam2, 0.0f);
}
}  // namespace
