/*
 * Tests for building cinematics from Lua text descriptions, writing them to bytes, reading them
 * back and dumping them as text. The good descriptions come from two text builders with splice
 * points, so a bad case is often a good text with one field overridden. Reading and reloading go
 * through one fixture, whose stream registry has to be filled before either runs. Round trips
 * compare the bytes of a second write with those of the first, then look at single values by
 * stream id and controller slot. The committed intro is checked against its own description and
 * against fixed camera samples. Refusal tests look for a part of the error message that names the
 * offending entry.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/util/dcakey.h"
#include "engine/util/wholefile.h"
#include "game/nis/animationcommand.h"
#include "game/nis/cinematic.h"
#include "game/nis/curvechannel.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/floatcontrollers.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/nisevents.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "nisdescription.h"

namespace
{
// Two cameras, a cut track, a fade track with a card and a remain squad; `extra` is spliced
// into the last stream table.
std::string Description(const std::string& header = "frameRate = 8, length = 4,",
                        const std::string& camera = "", const std::string& extra = "")
{
    // The three arguments land in different places: `header` opens the cinematic table, `camera`
    // ends the table of stream 7 and `extra` ends that of stream 4. A field spliced in this way
    // repeats one written earlier in the same table, and the later value is the one that counts.
    // For example `extra` = "id = 7," turns the fade stream's id from 4 into 7, which collides
    // with the first camera.
    return "Cinematic = { " + header + R"(
  streams = {
    { kind = "Camera", id = 7, name = "Sweep",
      transform = { { time = 0, position = { 1, 2, 3 }, rotation = { 0, 90, 0 } },
                    { time = 2, position = { 4, 5, 6 }, rotation = { 10, 80, 0 }, mode = "linear" } },
      fov = { { time = 0, value = 60 } }, near = { { time = 0, value = 1 } },
      far = { { time = 0, value = 500 } }, )" +
           camera + R"( },
    { kind = "Camera", id = 2, name = "hold",
      transform = { { time = 0, position = { 0, 0, 0 }, rotation = { 0, 0, 0 } } },
      fov = { { time = 0, value = 45 } }, near = { { time = 0, value = 0.5 } },
      far = { { time = 0, value = 50 } } },
    { kind = "CameraCut", id = 3, cuts = { { time = 0, camera = "sweep" }, { time = 2.5, camera = "HOLD" } } },
    { kind = "CameraFade", id = 4,
      fades = { { time = 0, colour = 0xFF000000, duration = 0 }, { time = 0.5, colour = 0, duration = 1 } },
      cards = { { time = 1, cards = { { image = "art/cards/a", centre = { 0, -0.5 }, size = { 0.5, 0.1 },
                                        from = 0, to = 1, ramp = 0.5, keepAspect = false } } } }, )" +
           extra + R"( },
  },
  remainSquads = { { squad = "watch", blueprint = "sbps\\watch", player = 1 } },
})";
}

// Shared ground for the tests: a registry that knows the stream kinds, plus the two ways of
// getting a cinematic, from text and from bytes. GoogleTest builds a new fixture object for each
// test, so the registry is not carried over from one test to the next.
class NistoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is reached through static calls, so it lives longer than the fixture.
        // Resetting it lets each test start from the same state, whichever tests ran before it.
        NIS::EventIdCounter::Reset();
        // Has to come before the first Read or Reload, since both hand this registry on to make or
        // recognise streams.
        NIS::RegisterStreamFactories(registry, nullptr);
    }

    // On refusal the result is null and `error` holds the message, so the tests print `error` when
    // a description they expect to be good fails. The text "test" is passed along with the
    // description as its name.
    std::unique_ptr<NIS::Cinematic> Read(const std::string& text, std::string& error) const
    {
        return nistool::ReadDescription(text, "test", registry, error);
    }

    // Takes the same path as loading a file, but from memory. The attach is checked with EXPECT
    // because ASSERT macros return without a value and can't be used in a function that returns
    // one; a failed attach is therefore recorded, the read is still tried, and callers must check
    // the result for null.
    std::unique_ptr<NIS::Cinematic> Reload(const std::vector<uint8_t>& bytes) const
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        return NIS::ReadCinematic(stream, registry, NIS::EventIdCounter::Get());
    }

    // As a fixture member it outlives the cinematics that test bodies hold in local variables,
    // which matters where a cinematic is given its address directly.
    NIS::StreamFactoryRegistry registry;
};

// Gives the key list of the event controller in one slot of a stream. The result is null when the
// slot holds another type of controller or none, so a wrong slot number shows up as null. `stream`
// itself is dereferenced at once and must not be null. The slot meaning depends on the stream
// kind: a cut stream has its cuts in slot 0, a fade stream its fades in slot 0 and its cards in
// slot 1.
const NIS::Channel* EventsOf(const NIS::Stream* stream, uint32_t slot)
{
    const auto* events =
        dynamic_cast<const NIS::EventController*>(stream->GetInfo()->GetController(slot));
    return events != nullptr ? events->GetChannel() : nullptr;
}

// Goes from text to cinematic to bytes to cinematic to bytes. Equal bytes show that the reader
// keeps what the writer stores, but a field that the writer leaves out would be missing from both
// results. The value checks after the comparison cover that gap, and they look at the reloaded
// cinematic, not at the one made from text.
TEST_F(NistoolTest, DescriptionBuildsTheCinematicAndItsFileReadsBackEqual)
{
    std::string error;
    const std::unique_ptr<NIS::Cinematic> made = Read(Description(), error);
    ASSERT_NE(made, nullptr) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nistool::WriteCinematicFile(*made, bytes));
    const std::unique_ptr<NIS::Cinematic> read = Reload(bytes);
    ASSERT_NE(read, nullptr);
    std::vector<uint8_t> again;
    ASSERT_TRUE(nistool::WriteCinematicFile(*read, again));
    EXPECT_EQ(again, bytes);

    EXPECT_EQ(read->GetFrameRate(), 8u);
    EXPECT_EQ(read->GetEndTime(), 4.0f);
    EXPECT_EQ(read->GetStreamCount(), 4u);
    // The next free id is one above the highest in use: the ids are 7, 2, 3 and 4, so 7 + 1 = 8,
    // although four streams exist and 7 is not the last one described.
    EXPECT_EQ(read->GetNextStreamId(), 8u);
    // Kinds in the order they first appear.
    ASSERT_EQ(read->GetKindLists().size(), 3u);
    // Four streams give three kind lists, because the two cameras share one. Cameras are described
    // first, so theirs is list 0.
    EXPECT_EQ(read->GetKindLists()[0].second.size(), 2u);

    const auto* sweep = dynamic_cast<const NIS::CameraStream*>(read->FindStream(7));
    ASSERT_NE(sweep, nullptr);
    EXPECT_STREQ(sweep->GetInfo()->GetName(), "Sweep");
    Math::Vector3f p;
    // Time 2 is exactly the second key's time, so the result must be that key's position { 4, 5, 6
    // } without any blending.
    sweep->GetTransformController()->EvaluatePosition(2.0f, p);
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.z, 6.0f);
    std::vector<float> times;
    sweep->GetTransformController()->GatherKeyTimes(times);
    EXPECT_EQ(times, (std::vector<float>{0.0f, 2.0f}));

    const NIS::Channel* cuts = EventsOf(read->FindStream(3), 0);
    ASSERT_NE(cuts, nullptr);
    ASSERT_EQ(cuts->GetKeyCount(), 2u);
    // The camera stream is named "hold" and the cut says "HOLD". The reference is accepted without
    // regard to case, yet the event keeps the spelling of the cut, so code that looks up the
    // camera by this name must ignore case too. The static_cast does no type check and relies on
    // slot 0 of a cut stream holding cut events.
    EXPECT_EQ(static_cast<const NIS::EventCameraCut*>(cuts->GetKey(1))->cameraName, "HOLD");
    EXPECT_EQ(cuts->GetKey(1)->GetTime(), 2.5f);

    const NIS::Channel* fades = EventsOf(read->FindStream(4), 0);
    ASSERT_NE(fades, nullptr);
    ASSERT_EQ(fades->GetKeyCount(), 2u);
    EXPECT_EQ(static_cast<const NIS::EventCameraFade*>(fades->GetKey(0))->colour, 0xFF000000u);
    EXPECT_EQ(static_cast<const NIS::EventCameraFade*>(fades->GetKey(1))->duration, 1.0f);
    const NIS::Channel* cards = EventsOf(read->FindStream(4), 1);
    ASSERT_NE(cards, nullptr);
    ASSERT_EQ(cards->GetKeyCount(), 1u);
    // `at` throws on an empty card list, so a lost card fails the test with an exception instead
    // of reading past the end.
    const auto& card = static_cast<const NIS::EventCameraCard*>(cards->GetKey(0))->cards.at(0);
    EXPECT_EQ(card.name, "art/cards/a");
    EXPECT_EQ(card.centreY, -0.5f);
    EXPECT_EQ(card.endOpacity, 1.0f);
    EXPECT_FALSE(card.keepAspect);

    ASSERT_EQ(read->GetRemainSquads().size(), 1u);
    EXPECT_EQ(read->GetRemainSquads()[0], (NIS::RemainSquadEntry{"watch", "sbps\\watch", "", 1}));
}

// Dumps the cinematic straight from the description, with no trip through bytes. The expected
// texts are looked up one by one as parts of the dump, so their order and whatever stands between
// them is not checked. They do fix the number format: times and positions have three decimals,
// curve values four, and colours eight hex digits, so colour 0 prints as 0x00000000. A key
// described without a mode prints as smooth on both sides.
TEST_F(NistoolTest, DumpPrintsHeaderKeysEventsAndSquads)
{
    std::string error;
    const std::unique_ptr<NIS::Cinematic> made = Read(Description(), error);
    ASSERT_NE(made, nullptr) << error;
    const std::string dump = nistool::DumpCinematic(*made);
    for (const char* line :
         {"header: frame rate 8, length 4.000, start 0.000, end 4.000", "stream 7 Camera \"Sweep\"",
          "transform key 2.000: position (4.000, 5.000, 6.000) rotation (10.000, 80.000, 0.000)",
          "key 0.000: 60.0000 smooth/smooth", "cut 2.500 to \"HOLD\"",
          "fade 0.500 to 0x00000000 over 1.000 s",
          "card \"art/cards/a\" centre (0.000, -0.500) size (0.500, 0.100) 0.000 to 1.000",
          "remain squad \"watch\" blueprint \"sbps\\watch\" group \"\" player 1"})
    {
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    }
}

// One description that must be refused: a label for the failure output, the full text, and the
// part of the message to look for. The text is an owned string because many cases put it together
// at run time.
struct BadCase
{
    const char* what;
    std::string text;
    const char* error;  // a part of the message
};

// Each case should fail for a single reason, so the description around the mistake is kept good.
// Entry numbers in the messages start at 1, as Lua lists do: streams[4] is the fade stream and
// near[2] the second near key.
TEST_F(NistoolTest, BadDescriptionsAreRefusedNamingTheEntry)
{
    // Same header as the default of Description, repeated here because the later arguments can't
    // be given without the first.
    const std::string h = "frameRate = 8, length = 4,";
    // The limits are tried just outside their edge: frame rates 0 and 241, a field of view of 180,
    // player 16. Two near keys both at time 1 show that equal times are refused, not only falling
    // ones. A far value of 0.5 conflicts with the near value of 1 that the base text already has.
    // The player case adds an assignment after the closing brace, which works because the
    // description is run as Lua statements. If "os.exit(1)" were really carried out, the whole
    // test program would end there.
    const BadCase cases[] = {
        {"no table", "Other = {}", "no table 'Cinematic'"},
        {"not data", "os.exit(1)", ""},
        {"rate 0", Description("frameRate = 0, length = 4,"), "Cinematic: 'frameRate'"},
        {"rate 241", Description("frameRate = 241, length = 4,"), "Cinematic: 'frameRate'"},
        {"end before start", Description(h + " startTime = 3, endTime = 2,"),
         "Cinematic: 'endTime'"},
        {"unknown field", Description(h + " colour = 1,"), "unknown field 'colour'"},
        {"repeated id", Description(h, "", "id = 7,"),
         "streams[4]: 'id' 7 is used by another stream"},
        {"key out of order",
         Description(h, "near = { { time = 1, value = 1 }, { time = 1, value = 2 } },"),
         "streams[1]: near[2]: 'time' must be later"},
        {"fov above 179", Description(h, "fov = { { time = 0, value = 180 } },"),
         "streams[1]: fov[1]: 'value'"},
        {"far inside near", Description(h, "far = { { time = 0, value = 0.5 } },"),
         "streams[1]: every 'far' value"},
        {"time beyond length", Description(h, "fov = { { time = 5, value = 60 } },"),
         "fov[1]: 'time' must be a number from 0 to 4"},
        {"short position",
         Description(h,
                     "transform = { { time = 0, position = { 1, 2 }, rotation = { 0, 0, 0 } } },"),
         "transform[1]: 'position' must be a list of 3"},
        {"bad mode", Description(h, "fov = { { time = 0, value = 60, mode = \"cubic\" } },"),
         "fov[1]: 'mode'"},
        {"cut to nobody",
         "Cinematic = { frameRate = 8, length = 4, streams = { { kind = \"CameraCut\", id = 1, "
         "cuts = { { time = 0, camera = \"x\" } } } } }",
         "streams[1]: cuts[1]: 'camera' names no camera"},
        {"unknown kind",
         "Cinematic = { frameRate = 8, length = 4, streams = { { kind = \"Dialogue\", id = 1 } } }",
         "streams[1]: 'kind'"},
        {"keyed list", "Cinematic = { frameRate = 8, length = 4, streams = { first = {} } }",
         "'streams' must be a list, without the key 'first'"},
        {"no streams", "Cinematic = { frameRate = 8, length = 4, streams = {} }",
         "'streams' must hold 1"},
        {"card leaves the data root",
         "Cinematic = { frameRate = 8, length = 4, streams = { { kind = \"CameraFade\", id = 1, "
         "cards = { { time = 0, cards = { { image = \"../x\", centre = { 0, 0 }, size = { 1, 1 }, "
         "from = 0, to = 1, ramp = 0 } } } } } } }",
         "cards[1]: cards[1]: 'image'"},
        {"colour too big",
         "Cinematic = { frameRate = 8, length = 4, streams = { { kind = \"CameraFade\", id = 1, "
         "fades = { { time = 0, colour = 0x100000000, duration = 0 } } } } }",
         "fades[1]: 'colour'"},
        {"player 16", Description(h) + " Cinematic.remainSquads[1].player = 16",
         "remainSquads[1]: 'player'"},
    };
    for (const BadCase& c : cases)
    {
        // Declared inside the loop so that a message left by an earlier case can't satisfy the
        // checks of a later one. The checks are EXPECTs, so one wrong case does not hide the cases
        // after it.
        std::string error;
        EXPECT_EQ(Read(c.text, error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(NistoolTest, DumpOfAFileWithoutStreamsOfOurKindsStillPrintsThem)
{
    // A locator stream (a kind descriptions do not make) read from a file prints its slots.
    NIS::Cinematic cinematic(&registry);
    // This cinematic is put together through the class interface and no description is involved.
    // The stream is moved in as a unique_ptr, so the cinematic owns it from here on, and the
    // returned flag tells whether it was accepted.
    ASSERT_TRUE(cinematic.AddStream(
        std::make_unique<NIS::LocatorStream>(5, NIS::LocatorStreamInfo::CreateDefault("mark"))));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nistool::WriteCinematicFile(cinematic, bytes));
    const std::unique_ptr<NIS::Cinematic> read = Reload(bytes);
    ASSERT_NE(read, nullptr);
    const std::string dump = nistool::DumpCinematic(*read);
    EXPECT_NE(dump.find("stream 5 Locator \"mark\""), std::string::npos) << dump;
    // The slot is printed with its title and its type, even though only the default locator
    // settings were used and no key was added by the test.
    EXPECT_NE(dump.find("Position/Rotation (Transform)"), std::string::npos) << dump;
}
}  // namespace

namespace
{
// The committed intro holds what the presentation run plays: 4 s at 8 fps, the sweep with
// three keys, the fixed camera, the cut at 2.5 s, the fade from black, the card in and out
// and one remain squad.
TEST_F(NistoolTest, SampleIntroHoldsWhatThePresentationRunPlays)
{
    // AFL2_SAMPLE_DATA has to be defined by the build as a string holding the sample data folder.
    // The description lies beside the binary file under the same name with ".lua" added.
    const std::string path = std::string(AFL2_SAMPLE_DATA) + "/Maps/ash_fields_intro.nis";
    std::string error;
    const std::unique_ptr<NIS::Cinematic> made =
        nistool::ReadDescriptionFile(path + ".lua", registry, error);
    ASSERT_NE(made, nullptr) << error;
    std::string text;
    ASSERT_EQ(util::ReadWholeFile(path, 1u << 20, text, error), util::ReadResult::kOk) << error;
    // The file arrives as a string while the writer fills a vector of bytes. Copying it into the
    // same type lets the comparison below go byte by byte and lets Reload take it.
    const std::vector<uint8_t> committed(text.begin(), text.end());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nistool::WriteCinematicFile(*made, bytes));
    // Ties the two committed files together: a change to the description, or to what the writer
    // puts out, fails here until the .nis file is made again.
    EXPECT_EQ(bytes, committed) << "the intro is not what its description makes";
    // From here on the checks use the committed bytes and not the cinematic just built, so they
    // describe the file that gets loaded.
    const std::unique_ptr<NIS::Cinematic> intro = Reload(committed);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->GetFrameRate(), 8u);
    EXPECT_EQ(intro->GetEndTime() - intro->GetStartTime(), 4.0f);

    std::vector<float> times;
    intro->FindStream(1)->GetTransformController()->GatherKeyTimes(times);
    EXPECT_EQ(times, (std::vector<float>{0.0f, 1.25f, 2.5f}));
    // The vector still holds the three times of stream 1. A size of 1 afterwards means
    // GatherKeyTimes replaces the contents; if it appended, the size would be 4. One key also
    // means that this camera stands still.
    intro->FindStream(2)->GetTransformController()->GatherKeyTimes(times);
    EXPECT_EQ(times.size(), 1u);

    const NIS::Channel* cuts = EventsOf(intro->FindStream(3), 0);
    ASSERT_NE(cuts, nullptr);
    ASSERT_EQ(cuts->GetKeyCount(), 2u);
    EXPECT_EQ(cuts->GetKey(1)->GetTime(), 2.5f);
    // Compared with the name of stream 2 itself and not with a fixed text, so the camera can be
    // renamed as long as the cut follows, with the same spelling.
    EXPECT_EQ(static_cast<const NIS::EventCameraCut*>(cuts->GetKey(1))->cameraName,
              intro->FindStream(2)->GetInfo()->GetName());

    const NIS::Channel* fades = EventsOf(intro->FindStream(4), 0);
    ASSERT_NE(fades, nullptr);
    ASSERT_EQ(fades->GetKeyCount(), 2u);
    EXPECT_EQ(static_cast<const NIS::EventCameraFade*>(fades->GetKey(0))->colour, 0xFF000000u);
    // The shift leaves only the top byte: 0xFF000000 >> 24 is 0xFF, while the second fade must
    // give 0. The lower three bytes of that second colour are left open.
    EXPECT_EQ(static_cast<const NIS::EventCameraFade*>(fades->GetKey(1))->colour >> 24, 0u);

    const NIS::Channel* cards = EventsOf(intro->FindStream(4), 1);
    ASSERT_NE(cards, nullptr);
    ASSERT_EQ(cards->GetKeyCount(), 2u);
    // Both references point into card lists held by the events of `intro`, so they are valid only
    // while that cinematic lives.
    const NIS::CameraCard& in =
        static_cast<const NIS::EventCameraCard*>(cards->GetKey(0))->cards.at(0);
    const NIS::CameraCard& out =
        static_cast<const NIS::EventCameraCard*>(cards->GetKey(1))->cards.at(0);
    EXPECT_EQ(in.name, out.name);
    EXPECT_EQ(in.name, "art/cinematics/ash_fields_title");
    // Pairs compare both ends at once. The first card goes from 0 to 1 and the second from 1 to 0
    // with the same image, so the second starts at the opacity where the first ended.
    EXPECT_EQ(std::make_pair(in.startOpacity, in.endOpacity), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(std::make_pair(out.startOpacity, out.endOpacity), std::make_pair(1.0f, 0.0f));

    // The ordovar leader walks 10 m and stays as the second player's quarry line.
    const auto* leader = dynamic_cast<const NIS::ActorStream*>(intro->FindStream(7));
    ASSERT_NE(leader, nullptr);
    EXPECT_TRUE(leader->GetKindInfo()->remain);
    EXPECT_EQ(leader->GetKindInfo()->designation.squadName, "intro_quarry");
    EXPECT_EQ(leader->GetKindInfo()->designation.playerIndex, 1);
    Math::Vector3f from;
    Math::Vector3f to;
    leader->GetTransformController()->EvaluatePosition(0.0f, from);
    leader->GetTransformController()->EvaluatePosition(4.0f, to);
    // This is the straight distance between the places at time 0 and at time 4, not the length of
    // the path walked. The comparison is exact, so a new start or end point has to give 10 without
    // rounding error.
    EXPECT_EQ(Math::Length(from - to), 10.0f);
    ASSERT_EQ(intro->GetRemainSquads().size(), 2u);
    // The squad name in the second entry is the one in the leader's designation above,
    // "intro_quarry", and the player index is 1 in both. Rename them together.
    EXPECT_EQ(
        intro->GetRemainSquads()[1],
        (NIS::RemainSquadEntry{"intro_quarry", "sbps\\ordovar\\quarry_line", "intro_quarry", 1}));

    // The master sound starts at 0 in the group "NIS"; the music in "Music".
    const auto* master = dynamic_cast<const NIS::SoundStream*>(intro->FindStream(8));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetKindInfo()->groupName, "NIS");
    EXPECT_EQ(EventsOf(master, 0)->GetKey(0)->GetTime(), 0.0f);
    const auto* music = dynamic_cast<const NIS::SoundStream*>(intro->FindStream(9));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetKindInfo()->groupName, "Music");

    // Each trigger kind once, the locators they name present.
    const NIS::Stream* triggers = intro->FindStream(13);
    ASSERT_NE(triggers, nullptr);
    // Slots of a simulation trigger stream are 0 for group triggers, 1 for point triggers, 2 for
    // vesk texts and 3 for explosions. The intro has no group trigger, but slot 0 must still exist
    // with an empty key list, because the channel is dereferenced here.
    EXPECT_EQ(EventsOf(triggers, 0)->GetKeyCount(), 0u);
    for (uint32_t slot = 1; slot < 4; ++slot)
    {
        EXPECT_EQ(EventsOf(triggers, slot)->GetKeyCount(), 1u) << slot;
    }
    EXPECT_EQ(static_cast<const NIS::EventVesk*>(EventsOf(triggers, 2)->GetKey(0))->functionName,
              "Intro_Triggered()");
    // An exact comparison, stricter than the description reader, which accepts a locator name in
    // another case.
    EXPECT_STREQ(intro->FindStream(5)->GetInfo()->GetName(),
                 static_cast<const NIS::EventSimPointTrigger*>(EventsOf(triggers, 1)->GetKey(0))
                     ->name.c_str());
    EXPECT_STREQ(
        intro->FindStream(6)->GetInfo()->GetName(),
        static_cast<const NIS::EventExplosion*>(EventsOf(triggers, 3)->GetKey(0))->name.c_str());
}
}  // namespace

namespace
{
// What the intro's camera streams give at their key times and between them: position, the
// transform's third row (the view direction: at every key towards the point the key aims at),
// FoV, near and far.
struct CameraSample
{
    // Id given to FindStream; in the samples below, 1 is the moving camera and 2 the fixed one.
    uint32_t stream;
    float time;
    Math::Vector3f position;
    // Row with index 2 of the evaluated matrix. The stored samples have length 1 up to rounding.
    Math::Vector3f row2;
    float fov;
    float nearPlane;
    float farPlane;
};

// Stream 1 is sampled at its keys 0, 1.25 and 2.5, half way between them, and at 3.25, where the
// values of the last key must hold. The field of view fits one smooth curve from 55 at time 0 to
// 40 at 2.5: at 0.625 a quarter of the time has passed, s * s * (3 - 2 * s) gives 0.15625, and 55
// - 15 * 0.15625 = 52.65625, where a straight line would give 51.25. Stream 2 must give the same
// values at the three times.
constexpr CameraSample kIntroCameraSamples[] = {
    {1,
     0.0f,
     {75.0f, 30.0f, -30.0f},
     {-0.698656738f, -0.466097713f, 0.54279989f},
     55.0f,
     1.0f,
     600.0f},
    {1,
     0.625f,
     {68.5f, 27.0f, -19.0f},
     {-0.740437508f, -0.514918387f, 0.431985319f},
     52.65625f,
     1.0f,
     600.0f},
    {1,
     1.25f,
     {62.0f, 24.0f, -8.0f},
     {-0.760219097f, -0.57098794f, 0.309902698f},
     47.5f,
     1.0f,
     600.0f},
    {1,
     1.875f,
     {56.0f, 21.0f, 3.0f},
     {-0.821051776f, -0.570821047f, -0.00610683253f},
     42.34375f,
     1.0f,
     600.0f},
    {1,
     2.5f,
     {50.0f, 18.0f, 14.0f},
     {-0.704872608f, -0.634303331f, -0.317511737f},
     40.0f,
     1.0f,
     600.0f},
    {1,
     3.25f,
     {50.0f, 18.0f, 14.0f},
     {-0.704872608f, -0.634303331f, -0.317511737f},
     40.0f,
     1.0f,
     600.0f},
    {2,
     0.0f,
     {44.0f, 8.0f, 24.0f},
     {-0.57002008f, -0.455331743f, -0.683922648f},
     45.0f,
     0.5f,
     400.0f},
    {2,
     2.5f,
     {44.0f, 8.0f, 24.0f},
     {-0.57002008f, -0.455331743f, -0.683922648f},
     45.0f,
     0.5f,
     400.0f},
    {2,
     4.0f,
     {44.0f, 8.0f, 24.0f},
     {-0.57002008f, -0.455331743f, -0.683922648f},
     45.0f,
     0.5f,
     400.0f},
};

// Loads only the committed binary file and leaves the description aside, so a failure here points
// at the file, its reading or the evaluation of curves and rotations. A deliberate change to the
// intro's cameras needs new sample values.
TEST_F(NistoolTest, SampleIntroCamerasGiveTheGoldenSamples)
{
    const std::string path = std::string(AFL2_SAMPLE_DATA) + "/Maps/ash_fields_intro.nis";
    std::string text;
    std::string error;
    ASSERT_EQ(util::ReadWholeFile(path, 1u << 20, text, error), util::ReadResult::kOk) << error;
    const std::unique_ptr<NIS::Cinematic> intro =
        Reload(std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_NE(intro, nullptr);
    // Used for the direction, the field of view and the two planes. Positions get 1e-4, since
    // neighbouring floats near 75 are already about 0.000008 apart. For a far plane of 600 that
    // step is about 0.00006, wider than this tolerance, so that check amounts to equality.
    constexpr float kTolerance = 1e-5f;
    for (const CameraSample& sample : kIntroCameraSamples)
    {
        // Adds the stream id and time to the failures reported inside this pass of the loop.
        // Without it, a failure within `expectNear` would not tell which sample it belongs to.
        SCOPED_TRACE(testing::Message() << "stream " << sample.stream << " at " << sample.time);
        const NIS::Stream* stream = intro->FindStream(sample.stream);
        ASSERT_NE(stream, nullptr);
        Math::Matrix43f m;
        stream->GetTransformController()->Evaluate(sample.time, m);
        // Camera slots 1, 2 and 3 hold field of view, near and far. The cast is unchecked, so
        // `value` must only be called with slots that hold a float controller.
        const auto value = [&](uint32_t slot)
        {
            return static_cast<const NIS::FloatController*>(stream->GetInfo()->GetController(slot))
                ->Evaluate(sample.time);
        };
        const auto expectNear = [](const Math::Vector3f& got, const Math::Vector3f& want,
                                   float tolerance, const char* what)
        {
            EXPECT_NEAR(got.x, want.x, tolerance) << what;
            EXPECT_NEAR(got.y, want.y, tolerance) << what;
            EXPECT_NEAR(got.z, want.z, tolerance) << what;
        };
        // Row 3 of the matrix is the translation, and row 2 is the direction that the samples
        // keep.
        expectNear(m.Row(3), sample.position, 1e-4f, "position");
        expectNear(m.Row(2), sample.row2, kTolerance, "row 2");
        EXPECT_NEAR(value(1), sample.fov, kTolerance);
        EXPECT_NEAR(value(2), sample.nearPlane, kTolerance);
        EXPECT_NEAR(value(3), sample.farPlane, kTolerance);
    }
}
}  // namespace

namespace
{
// One stream of each kind beyond the cameras; `actor` and `trigger` are spliced into the actor
// and the simulation-trigger tables.
std::string AllKinds(const std::string& actor = "", const std::string& trigger = "")
{
    // The raw string needs the `lua` delimiter because the text contains `()"` in the vesk entry,
    // which would end a plain raw string. Ids run from 1 to 10 in list order, so id and place in
    // `streams` agree. The locator must stay ahead of the trigger stream, because triggers may
    // only name a locator described before them. `actor` ends the table of stream 2 and `trigger`
    // that of stream 10, so a field repeated there overrides the good one.
    return R"lua(Cinematic = { frameRate = 8, length = 4, streams = {
  { kind = "Locator", id = 1, name = "Blast",
    transform = { { time = 0, position = { 10, 0, 20 }, rotation = { 0, 0, 0 } } } },
  { kind = "Actor", id = 2, name = "leader", remain = true, snap = true,
    designation = { squad = "quarry", player = 1, squadLeader = true },
    transform = { { time = 0, position = { 0, 0, 0 }, rotation = { 0, 0, 0 }, mode = "linear" },
                  { time = 2, position = { 10, 0, 0 }, rotation = { 0, 90, 0 }, mode = "linear" } },
    visibility = { { time = 0.5, visible = false } },
    extras = { { time = 1, key = "nismode", value = "on" } },
    customAnimations = { { time = 1.5, motion = "wave", model = "art/props/flag", mode = 2, first = 0.5 } }, )lua" +
           actor + R"lua( },
  { kind = "Actor", id = 3, name = "prop", blueprint = "art/props/crate",
    transform = { { time = 0, position = { 1, 2, 3 }, rotation = { 0, 0, 0 } } } },
  { kind = "Animation", id = 4, name = "banner", blueprint = "art/props/banner", value = 3,
    transform = { { time = 0, position = { 4, 0, 4 }, rotation = { 0, 45, 0 } } },
    animation = {
      { time = 0, command = "event", name = "unfurl" },
      { time = 0.5, command = "state", name = "cloth", state = "waving" },
      { time = 1, command = "variable", name = "wind", value = 0.5, flag = true },
      { time = 1.5, command = "start", name = "flutter", slot = 2 },
      { time = 2, command = "stop", slot = 2 },
      { time = 2.5, command = "parameter", name = "flutter", parameter = "fast" },
      { time = 3, command = "targetTransform", name = "pole", position = { 1, 2, 3 } },
      { time = 3.5, command = "targetVisual", name = "bearer", target = 2 } } },
  { kind = "Sound", id = 5, name = "master", group = "NIS", fadeIn = 0.25, fadeOut = 1.5,
    sounds = { { time = 0, sound = "nis/tone_a" }, { time = 2, sound = "nis/tone_b", stopWithFade = true } },
    volume = { { time = 0, value = 1 }, { time = 3, value = 0.5 } } },
  { kind = "Movie", id = 6, name = "clip", movie = "intro_clip",
    events = { { time = 1, action = "start" }, { time = 3, action = "stop" } } },
  { kind = "Atmosphere", id = 7, settings = {
    { property = "sky scale", keys = { { time = 0, value = 20 }, { time = 4, value = 40 } } },
    { property = "Sunlight Colour", keys = { { time = 0, colour = { 1, 0.5, 0 } } } },
    { property = "Fog Gradient", events = { { time = 1, towards = { { position = 0, colour = 0xFF102030 },
        { position = 1, colour = 0xFF405060 } }, away = { { position = 0.5, colour = 0xFF000000 } } } } },
    { property = "Water Reflection", events = { { time = 2, on = false } } },
  } },
  { kind = "Effect", id = 8, name = "smoke", fx = "explosion_smoke",
    transform = { { time = 0, position = { 10, 0, 20 }, rotation = { 0, 0, 0 } } },
    triggers = { { time = 1, slot = 3, strength = 2, warmUp = 0.5 }, { time = 2, slot = 8, follow = false } },
    visibility = { { time = 3, visible = false } } },
  { kind = "PostProcess", id = 9, sepia = { { time = 0, value = 0 }, { time = 4, value = 0.75 } } },
  { kind = "SimTrigger", id = 10,
    triggers = { { time = 0.5, group = "gate_guns" } },
    pointTriggers = { { time = 1, locator = "blast", commands = {
      { id = "PhSI", label = "Physics Sphere Impulse", parameters = {
        { name = "Radius", float = 6 }, { name = "CenterStrength", float = 50 },
        { name = "OuterStrength", float = 5 } } } } } },
    vesk = { { time = 1.5, text = "Intro_Triggered()" } },
    explosions = { { time = 2, locator = "Blast", radius = 10, commands = {
      { id = "Dfrm", parameters = { { name = "DeformFilename", file = "art/decals/crater" },
        { name = "CoverType", int = 2 } } } } } }, )lua" +
           trigger + R"lua( },
} })lua";
}

// Typed access to one event, built on EventsOf. It is null for a slot without events, for an index
// past the last key and for an event of another type, so one null check by the caller covers the
// three. `stream` must not be null.
template <class E>
const E* EventAt(const NIS::Stream* stream, uint32_t slot, size_t index)
{
    const NIS::Channel* channel = EventsOf(stream, slot);
    return channel != nullptr && index < channel->GetKeyCount()
               ? dynamic_cast<const E*>(channel->GetKey(index))
               : nullptr;
}

// The same round trip as for the cameras, now over ten streams of nine kinds. The value checks
// then follow the order of the description, reaching each event by slot and index, so moving an
// entry in AllKinds means changing the numbers here.
TEST_F(NistoolTest, EveryKindIsDescribedAndReadsBackEqual)
{
    std::string error;
    const std::unique_ptr<NIS::Cinematic> made = Read(AllKinds(), error);
    ASSERT_NE(made, nullptr) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nistool::WriteCinematicFile(*made, bytes));
    const std::unique_ptr<NIS::Cinematic> read = Reload(bytes);
    ASSERT_NE(read, nullptr);
    std::vector<uint8_t> again;
    ASSERT_TRUE(nistool::WriteCinematicFile(*read, again));
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(read->GetStreamCount(), 10u);

    const auto* leader = dynamic_cast<const NIS::ActorStream*>(read->FindStream(2));
    ASSERT_NE(leader, nullptr);
    // Refers to settings held by the stream, so it must not be used after `read` is gone.
    const NIS::ActorStreamInfo& actor = *leader->GetKindInfo();
    EXPECT_TRUE(actor.remain);
    EXPECT_TRUE(actor.snap);
    EXPECT_EQ(actor.designation.squadName, "quarry");
    EXPECT_EQ(actor.designation.playerIndex, 1);
    // The description gives no element, and -1 is what an absent one becomes. It is also the
    // lowest value a description may set.
    EXPECT_EQ(actor.designation.element, -1);
    EXPECT_TRUE(actor.designation.squadLeader);
    Math::Vector3f p;
    leader->GetTransformController()->EvaluatePosition(1.0f, p);
    EXPECT_EQ(p.x, 5.0f);  // linear half way
    // Slots of an actor stream used here are 2 for visibility, 3 for extras and 4 for custom
    // animations.
    ASSERT_NE((EventAt<NIS::EventBool>(leader, 2, 0)), nullptr);
    EXPECT_FALSE((EventAt<NIS::EventBool>(leader, 2, 0)->value));
    const auto* extra = EventAt<NIS::EventKeyValue>(leader, 3, 0);
    ASSERT_NE(extra, nullptr);
    // Event keys and motion names are stored as dictionary entries, but in two different
    // dictionaries: this key belongs to the one of the NIS code, the motion name below to the
    // shared instance. Each has to be turned back into text by its own.
    EXPECT_STREQ(NIS::NISDictionary().GetString(extra->key), "nismode");
    const auto* motion = EventAt<NIS::EventAnimation>(leader, 4, 0);
    ASSERT_NE(motion, nullptr);
    EXPECT_STREQ(Dictionary::Instance().GetString(motion->motionName), "wave");
    EXPECT_EQ(motion->modelName, "art/props/flag");
    EXPECT_EQ(motion->motionMode, 2u);
    EXPECT_EQ(motion->motionParam1, 0.5f);
    const auto* prop = dynamic_cast<const NIS::ActorStream*>(read->FindStream(3));
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->GetKindInfo()->blueprintName, "art/props/crate");
    EXPECT_FALSE(prop->GetKindInfo()->remain);

    const auto* banner = dynamic_cast<const NIS::AnimationStream*>(read->FindStream(4));
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetKindInfo()->value, 3);
    // Each command kind reads back as it was described.
    const NIS::Channel* commands = EventsOf(banner, 1);
    ASSERT_NE(commands, nullptr);
    ASSERT_EQ(commands->GetKeyCount(), 8u);
    // The description lists the eight commands in the order of their kind numbers, from "event" as
    // 0 to "targetVisual" as 7, so the index serves as the expected kind. Reordering them in
    // AllKinds would break this loop.
    for (uint32_t kind = 0; kind < 8; ++kind)
    {
        const auto* event = dynamic_cast<const NIS::EventAnimCmd*>(commands->GetKey(kind));
        ASSERT_NE(event, nullptr);
        ASSERT_NE(event->GetCommand(), nullptr) << kind;
        EXPECT_EQ(event->GetCommand()->kind, kind);
    }
    // Returns a copy of the command by value, so the result can be used in an expression without
    // caring about the event. The cast is unchecked here because the loop above has already proved
    // the type of each entry.
    const auto command = [&](size_t i)
    { return *static_cast<const NIS::EventAnimCmd*>(commands->GetKey(i))->GetCommand(); };
    EXPECT_STREQ(dca::GetString(command(1).second), "waving");
    EXPECT_EQ(command(2).value, 0.5f);
    EXPECT_EQ(command(2).flag, 1);
    EXPECT_EQ(command(3).slot, 2u);
    // A described position ends up in row 3 of the command's matrix: { 1, 2, 3 } gives z = 3.
    EXPECT_EQ(command(6).transform.Row(3).z, 3.0f);
    EXPECT_EQ(command(7).target, 2);

    const auto* sound = dynamic_cast<const NIS::SoundStream*>(read->FindStream(5));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetKindInfo()->groupName, "NIS");
    EXPECT_EQ(sound->GetKindInfo()->fadeOut, 1.5f);
    const auto* tone = EventAt<NIS::EventSound>(sound, 0, 1);
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->soundName, "nis/tone_b");
    EXPECT_TRUE(tone->stopWithFade);
    // Slot 1 of a sound stream is the volume curve. Time 3 is the time of its last key, so the
    // value is exactly that key's 0.5.
    EXPECT_EQ(static_cast<const NIS::FloatController*>(sound->GetInfo()->GetController(1))
                  ->Evaluate(3.0f),
              0.5f);

    const auto* movie = dynamic_cast<const NIS::MovieStream*>(read->FindStream(6));
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetKindInfo()->movieName, "intro_clip");
    ASSERT_NE((EventAt<NIS::EventMovie>(movie, 0, 1)), nullptr);
    // The action text "stop" is stored as the number 1.
    EXPECT_EQ((EventAt<NIS::EventMovie>(movie, 0, 1)->movieAction), 1);

    const auto* atmosphere = dynamic_cast<const NIS::AtmosphereStream*>(read->FindStream(7));
    ASSERT_NE(atmosphere, nullptr);
    const NIS::AtmosphereStreamInfo& settings = *atmosphere->GetKindInfo();
    EXPECT_EQ(settings.GetControllerCount(), 4);
    const auto* scale =
        dynamic_cast<const NIS::FloatController*>(settings.GetPropertyController(6));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->Evaluate(4.0f), 40.0f);
    const auto* sun = dynamic_cast<const NIS::ColourController*>(settings.GetPropertyController(0));
    ASSERT_NE(sun, nullptr);
    // The colour { 1, 0.5, 0 } is packed with red in bits 16 to 23 and blue in bits 0 to 7, which
    // gives 255 and 0. Green is not checked: 0.5 * 255 is 127.5, and the test leaves open which
    // way that is rounded.
    EXPECT_EQ((sun->Evaluate(0.0f) >> 16) & 0xFFu, 0xFFu);  // red 1, blue 0
    EXPECT_EQ(sun->Evaluate(0.0f) & 0xFFu, 0u);
    const NIS::Controller* fogSlot = settings.GetPropertyController(20);
    ASSERT_NE(fogSlot, nullptr);
    ASSERT_EQ(fogSlot->GetChannel()->GetKeyCount(), 1u);
    const auto* fog = dynamic_cast<const NIS::EventFog*>(fogSlot->GetChannel()->GetKey(0));
    ASSERT_NE(fog, nullptr);
    // The "towards" list is stored as gradient A and the "away" list as gradient B; here they have
    // two entries and one.
    EXPECT_EQ(fog->gradientA.size(), 2u);
    EXPECT_EQ(fog->gradientB.at(0).position, 0.5f);

    const auto* effect = dynamic_cast<const NIS::EffectStream*>(read->FindStream(8));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetKindInfo()->fxName, "explosion_smoke");
    const auto* first = EventAt<NIS::EventTrigger>(effect, 1, 0);
    const auto* loose = EventAt<NIS::EventTrigger>(effect, 1, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(loose, nullptr);
    // The event's fields have general names: `slot` is stored in triggerValue, `strength` in the
    // first parameter, `warmUp` in the third and `follow` in the flag. The first trigger does not
    // mention `follow` and gets 1, so following is the default and the second trigger has to turn
    // it off.
    EXPECT_EQ(first->triggerValue, 3u);
    EXPECT_EQ(first->triggerParam1, 2.0f);
    EXPECT_EQ(first->triggerParam2, 1.0f);  // the event's default
    EXPECT_EQ(first->triggerParam3, 0.5f);
    EXPECT_EQ(first->triggerFlag, 1);
    EXPECT_EQ(loose->triggerValue, 8u);
    EXPECT_EQ(loose->triggerFlag, 0);

    const NIS::Stream* triggers = read->FindStream(10);
    ASSERT_NE(triggers, nullptr);
    const auto* group = EventAt<NIS::EventSimTrigger>(triggers, 0, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "gate_guns");
    EXPECT_TRUE(group->commands.empty());
    const auto* vesk = EventAt<NIS::EventVesk>(triggers, 2, 0);
    ASSERT_NE(vesk, nullptr);
    EXPECT_EQ(vesk->functionName, "Intro_Triggered()");
    const auto* point = EventAt<NIS::EventSimPointTrigger>(triggers, 1, 0);
    ASSERT_NE(point, nullptr);
    const NIS::CommandList& impulse = point->commands;
    ASSERT_EQ(impulse.size(), 1u);
    // The four-character text 'PhSI' of the description must come back as this command constant.
    EXPECT_EQ(impulse[0].id, MECommand::kSphereImpulse);
    // Looked up in lower case although described as "CenterStrength", so finding it shows that
    // parameter names ignore case.
    ASSERT_NE(impulse[0].FindParameter("centerstrength"), nullptr);
    EXPECT_EQ(impulse[0].FindParameter("centerstrength")->Get<float>(), 50.0f);
    const auto* blast = EventAt<NIS::EventExplosion>(triggers, 3, 0);
    ASSERT_NE(blast, nullptr);
    // An explosion keeps its described radius in the field explosionValue.
    EXPECT_EQ(blast->explosionValue, 10.0f);
    ASSERT_EQ(blast->commands.size(), 1u);
    EXPECT_EQ(blast->commands[0].id, MECommand::kDeformation);
    EXPECT_EQ(blast->commands[0].FindParameter("CoverType")->Get<int32_t>(), 2);
    // The word used for a parameter's value, `float`, `int` or `file`, decides its stored type. A
    // file name has a type of its own, and Get must be called with the C++ type that fits, such as
    // int32_t for CoverType above.
    EXPECT_EQ(blast->commands[0].FindParameter("DeformFilename")->type, MECommand::PT_Filename);
}

// Looks for one or more telltale lines per stream kind. The second effect trigger ends in a line
// break on purpose: it was described with follow = false, so nothing like ", follows" may come
// after its warm-up. The stop command is found through its time and the word "stop", which ties
// the stored number back to its text.
TEST_F(NistoolTest, DumpPrintsEveryKindsSettingsAndEvents)
{
    std::string error;
    const std::unique_ptr<NIS::Cinematic> made = Read(AllKinds(), error);
    ASSERT_NE(made, nullptr) << error;
    const std::string dump = nistool::DumpCinematic(*made);
    for (const char* line : {
             "stream 2 Actor \"leader\"",
             "blueprint \"\", remain true, snap true",
             "designation: ebp \"\" squad \"quarry\" group \"\" player 1 element -1, squad leader",
             "switch 0.500: off",
             "key value 1.000: \"nismode\" = \"on\"",
             "motion 1.500: \"wave\" of \"art/props/flag\", mode 2, 0.500, 0.000",
             "blueprint \"art/props/banner\", value 3",
             "command 0.500: SetStateCmd( cloth, waving )",
             "command 3.500: SetTargetVisual( bearer, 2 )",
             "group \"NIS\", fade in 0.250, fade out 1.500",
             "sound 2.000: \"nis/tone_b\", stop with fade",
             "movie \"intro_clip\"",
             "movie 3.000: stop",
             "fog 1.000: 2 towards, 1 away",
             "towards 1.000: 0xFF405060",
             "effect \"explosion_smoke\"",
             "trigger 1.000: slot 3, strength 2.000, second 1.000, warm-up 0.500, follows",
             "trigger 2.000: slot 8, strength 1.000, second 1.000, warm-up 0.000\n",
             "group trigger 0.500 on \"gate_guns\"",
             "point trigger 1.000 at \"blast\"",
             "command 'PhSI' \"Physics Sphere Impulse\" target \"\"",
             "CenterStrength = 50.000",
             "vesk 1.500: \"Intro_Triggered()\"",
             "explosion 2.000 at \"Blast\" radius 10.000",
             "DeformFilename = \"art/decals/crater\"",
             "CoverType = 2",
         })
    {
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    }
}

TEST_F(NistoolTest, BadStreamsOfEveryKindAreRefusedNamingTheEntry)
{
    // Wraps stream tables in a good header. The text may hold several tables joined by commas, as
    // the cases about duplicate names and a second atmosphere need.
    const auto one = [](const std::string& stream)
    { return "Cinematic = { frameRate = 8, length = 4, streams = { " + stream + " } }"; };
    // The smallest transform that is accepted, for kinds that need one, so that the mistake under
    // test is the only one in the text.
    const std::string key =
        "transform = { { time = 0, position = { 0, 0, 0 }, rotation = { 0, 0, 0 } } }";
    // Several cases depend on their neighbours and not on one value alone. The two actors are
    // named "a" and "A", so names must differ by more than case. A `name` field is fine for a
    // "start" animation command but unknown for "stop", because the allowed fields depend on the
    // command. Values sit just past their limit where there is one: element -2, effect slot 256,
    // and the five characters of "Long1" where four are needed.
    const BadCase cases[] = {
        {"actor of nothing", one("{ kind = \"Actor\", id = 1, name = \"a\", " + key + " }"),
         "streams[1]: an actor needs a 'blueprint'"},
        {"designation of nobody",
         one("{ kind = \"Actor\", id = 1, name = \"a\", designation = { player = 1 }, " + key +
             " }"),
         "streams[1]: designation: names no entity"},
        {"element below -1", AllKinds("designation = { squad = \"q\", element = -2 },"),
         "streams[2]: designation: 'element'"},  // the second designation of the table counts
        {"two actors of one name",
         one("{ kind = \"Actor\", id = 1, name = \"a\", blueprint = \"b\", " + key +
             " }, { kind = \"Actor\", id = 2, name = \"A\", blueprint = \"b\", " + key + " }"),
         "streams[2]: an actor named 'A' is described already"},
        {"visibility without value", AllKinds("visibility = { { time = 1 } },"),
         "streams[2]: visibility[1]: 'visible' is missing"},
        {"sound out of the data root",
         one("{ kind = \"Sound\", id = 1, name = \"s\", sounds = { { time = 0, sound = \"../x\" } "
             "} }"),
         "streams[1]: sounds[1]: 'sound' must be a relative name"},
        {"sound with an alias",
         one("{ kind = \"Sound\", id = 1, name = \"s\", sounds = { { time = 0, sound = \"data:x\" "
             "} } }"),
         "sounds[1]: 'sound'"},
        {"movie with a folder",
         one("{ kind = \"Movie\", id = 1, name = \"m\", movie = \"a/b\", events = { { time = 0, "
             "action = \"start\" } } }"),
         "streams[1]: 'movie' must be a plain name"},
        {"movie action",
         one("{ kind = \"Movie\", id = 1, name = \"m\", movie = \"a\", events = { { time = 0, "
             "action = \"pause\" } } }"),
         "events[1]: 'action'"},
        {"unknown setting",
         one("{ kind = \"Atmosphere\", id = 1, settings = { { property = \"Rain\", keys = {} } } "
             "}"),
         "settings[1]: 'property' names no atmosphere setting"},
        {"setting twice",
         one("{ kind = \"Atmosphere\", id = 1, settings = { { property = \"Sky Scale\", keys = { { "
             "time = 0, value = 1 } } }, { property = \"SKY SCALE\", keys = { { time = 0, value = "
             "2 "
             "} } } } }"),
         "settings[2]: the setting 'SKY SCALE' is described already"},
        {"setting out of range",
         one("{ kind = \"Atmosphere\", id = 1, settings = { { property = \"Desaturation\", keys = "
             "{ "
             "{ time = 0, value = 2 } } } } }"),
         "settings[1]: keys[1]: 'value' must be a number from 0 to 1"},
        {"two atmospheres",
         one("{ kind = \"Atmosphere\", id = 1, settings = { { property = \"Sky Scale\", keys = { { "
             "time = 0, value = 1 } } } } }, { kind = \"Atmosphere\", id = 2, settings = { { "
             "property = \"Sky Scale\", keys = { { time = 0, value = 1 } } } } }"),
         "streams[2]: a cinematic holds one atmosphere stream"},
        {"fog gradient too long",
         one("{ kind = \"Atmosphere\", id = 1, settings = { { property = \"Fog Gradient\", events "
             "= "
             "{ { time = 0, towards = { " +
             []
             {
                 // Builds 65 gradient entries, one more than the limit of 64. Their positions rise
                 // from 0.00 to 0.64, so they stay in order and between 0 and 1, and the count is
                 // the only thing wrong.
                 std::string keys;
                 for (int i = 0; i < 65; ++i)
                 {
                     keys += "{ position = " + std::to_string(i / 100.0) + ", colour = 0 }, ";
                 }
                 return keys;
             }() +
             "}, away = { { position = 0, colour = 0 } } } } } } }"),
         "events[1]: 'towards' must hold 1 to 64 entries"},
        {"effect slot",
         one("{ kind = \"Effect\", id = 1, name = \"e\", fx = \"f\", " + key +
             ", triggers = { { time = 0, slot = 256 } } }"),
         "triggers[1]: 'slot'"},
        {"point trigger at no locator",
         one("{ kind = \"SimTrigger\", id = 1, pointTriggers = { { time = 0, locator = \"x\" } } "
             "}"),
         "pointTriggers[1]: 'locator' names no locator described before"},
        {"command code",
         AllKinds("",
                  "triggers = { { time = 0, group = \"g\", commands = { { id = \"Long1\" } } } },"),
         "triggers[1]: commands[1]: 'id' must be a four-character code"},
        {"parameter of two types",
         one("{ kind = \"SimTrigger\", id = 1, triggers = { { time = 0, group = \"g\", commands = "
             "{ "
             "{ id = \"Hlth\", parameters = { { name = \"Percentage\", float = 1, int = 1 } } } } "
             "} } }"),
         "commands[1]: parameters[1]: give exactly one of"},
        {"explosion radius",
         one("{ kind = \"Locator\", id = 1, name = \"l\", " + key +
             " }, { kind = \"SimTrigger\", id = 2, explosions = { { time = 0, locator = \"l\", "
             "radius = -1 } } }"),
         "explosions[1]: 'radius'"},
        {"unknown animation command",
         one("{ kind = \"Animation\", id = 1, name = \"a\", blueprint = \"b\", " + key +
             ", animation = { { time = 0, command = \"dance\" } } }"),
         "animation[1]: 'command' must be one of"},
        {"field of another command",
         one("{ kind = \"Animation\", id = 1, name = \"a\", blueprint = \"b\", " + key +
             ", animation = { { time = 0, command = \"stop\", slot = 1, name = \"x\" } } }"),
         "animation[1]: unknown field 'name'"},
        {"vesk without text", one("{ kind = \"SimTrigger\", id = 1, vesk = { { time = 0 } } }"),
         "vesk[1]: 'text'"},
    };
    for (const BadCase& c : cases)
    {
        std::string error;
        EXPECT_EQ(Read(c.text, error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // Only a part of the message has to match, so an expected text may leave out the leading
        // entry: "triggers[1]: 'slot'" is also found when the message starts with the stream's
        // number.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}
}  // namespace
