#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/util/wholefile.h"
#include "game/nis/cinematic.h"
#include "game/nis/curvechannel.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/floatcontrollers.h"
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

class NistoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NIS::EventIdCounter::Reset();
        NIS::RegisterStreamFactories(registry, nullptr);
    }

    std::unique_ptr<NIS::Cinematic> Read(const std::string& text, std::string& error) const
    {
        return nistool::ReadDescription(text, "test", registry, error);
    }

    std::unique_ptr<NIS::Cinematic> Reload(const std::vector<uint8_t>& bytes) const
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        return NIS::ReadCinematic(stream, registry, NIS::EventIdCounter::Get());
    }

    NIS::StreamFactoryRegistry registry;
};

const NIS::Channel* EventsOf(const NIS::Stream* stream, uint32_t slot)
{
    const auto* events =
        dynamic_cast<const NIS::EventController*>(stream->GetInfo()->GetController(slot));
    return events != nullptr ? events->GetChannel() : nullptr;
}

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
    EXPECT_EQ(read->GetNextStreamId(), 8u);
    // Kinds in the order they first appear.
    ASSERT_EQ(read->GetKindLists().size(), 3u);
    EXPECT_EQ(read->GetKindLists()[0].second.size(), 2u);

    const auto* sweep = dynamic_cast<const NIS::CameraStream*>(read->FindStream(7));
    ASSERT_NE(sweep, nullptr);
    EXPECT_STREQ(sweep->GetInfo()->GetName(), "Sweep");
    Math::Vector3f p;
    sweep->GetTransformController()->EvaluatePosition(2.0f, p);
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.z, 6.0f);
    std::vector<float> times;
    sweep->GetTransformController()->GatherKeyTimes(times);
    EXPECT_EQ(times, (std::vector<float>{0.0f, 2.0f}));

    const NIS::Channel* cuts = EventsOf(read->FindStream(3), 0);
    ASSERT_NE(cuts, nullptr);
    ASSERT_EQ(cuts->GetKeyCount(), 2u);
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
    const auto& card = static_cast<const NIS::EventCameraCard*>(cards->GetKey(0))->cards.at(0);
    EXPECT_EQ(card.name, "art/cards/a");
    EXPECT_EQ(card.centreY, -0.5f);
    EXPECT_EQ(card.endOpacity, 1.0f);
    EXPECT_FALSE(card.keepAspect);

    ASSERT_EQ(read->GetRemainSquads().size(), 1u);
    EXPECT_EQ(read->GetRemainSquads()[0], (NIS::RemainSquadEntry{"watch", "sbps\\watch", "", 1}));
}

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

struct BadCase
{
    const char* what;
    std::string text;
    const char* error;  // a part of the message
};

TEST_F(NistoolTest, BadDescriptionsAreRefusedNamingTheEntry)
{
    const std::string h = "frameRate = 8, length = 4,";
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
         "Cinematic = { frameRate = 8, length = 4, streams = { { kind = \"Sound\", id = 1 } } }",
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
    ASSERT_TRUE(cinematic.AddStream(
        std::make_unique<NIS::LocatorStream>(5, NIS::LocatorStreamInfo::CreateDefault("mark"))));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nistool::WriteCinematicFile(cinematic, bytes));
    const std::unique_ptr<NIS::Cinematic> read = Reload(bytes);
    ASSERT_NE(read, nullptr);
    const std::string dump = nistool::DumpCinematic(*read);
    EXPECT_NE(dump.find("stream 5 Locator \"mark\""), std::string::npos) << dump;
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
    const std::string path = std::string(AFL2_SAMPLE_DATA) + "/Maps/ash_fields_intro.nis";
    std::string error;
    const std::unique_ptr<NIS::Cinematic> made =
        nistool::ReadDescriptionFile(path + ".lua", registry, error);
    ASSERT_NE(made, nullptr) << error;
    std::string text;
    ASSERT_EQ(util::ReadWholeFile(path, 1u << 20, text, error), util::ReadResult::kOk) << error;
    const std::vector<uint8_t> committed(text.begin(), text.end());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nistool::WriteCinematicFile(*made, bytes));
    EXPECT_EQ(bytes, committed) << "the intro is not what its description makes";
    const std::unique_ptr<NIS::Cinematic> intro = Reload(committed);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->GetFrameRate(), 8u);
    EXPECT_EQ(intro->GetEndTime() - intro->GetStartTime(), 4.0f);

    std::vector<float> times;
    intro->FindStream(1)->GetTransformController()->GatherKeyTimes(times);
    EXPECT_EQ(times, (std::vector<float>{0.0f, 1.25f, 2.5f}));
    intro->FindStream(2)->GetTransformController()->GatherKeyTimes(times);
    EXPECT_EQ(times.size(), 1u);

    const NIS::Channel* cuts = EventsOf(intro->FindStream(3), 0);
    ASSERT_NE(cuts, nullptr);
    ASSERT_EQ(cuts->GetKeyCount(), 2u);
    EXPECT_EQ(cuts->GetKey(1)->GetTime(), 2.5f);
    EXPECT_EQ(static_cast<const NIS::EventCameraCut*>(cuts->GetKey(1))->cameraName,
              intro->FindStream(2)->GetInfo()->GetName());

    const NIS::Channel* fades = EventsOf(intro->FindStream(4), 0);
    ASSERT_NE(fades, nullptr);
    ASSERT_EQ(fades->GetKeyCount(), 2u);
    EXPECT_EQ(static_cast<const NIS::EventCameraFade*>(fades->GetKey(0))->colour, 0xFF000000u);
    EXPECT_EQ(static_cast<const NIS::EventCameraFade*>(fades->GetKey(1))->colour >> 24, 0u);

    const NIS::Channel* cards = EventsOf(intro->FindStream(4), 1);
    ASSERT_NE(cards, nullptr);
    ASSERT_EQ(cards->GetKeyCount(), 2u);
    const NIS::CameraCard& in =
        static_cast<const NIS::EventCameraCard*>(cards->GetKey(0))->cards.at(0);
    const NIS::CameraCard& out =
        static_cast<const NIS::EventCameraCard*>(cards->GetKey(1))->cards.at(0);
    EXPECT_EQ(in.name, out.name);
    EXPECT_EQ(in.name, "art/cinematics/ash_fields_title");
    EXPECT_EQ(std::make_pair(in.startOpacity, in.endOpacity), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(std::make_pair(out.startOpacity, out.endOpacity), std::make_pair(1.0f, 0.0f));
    EXPECT_EQ(intro->GetRemainSquads().size(), 1u);
}
}  // namespace

namespace
{
// What the intro's camera streams give at their key times and between them: position, the
// transform's third row (the view direction: at every key towards the point the key aims at),
// FoV, near and far.
struct CameraSample
{
    uint32_t stream;
    float time;
    Math::Vector3f position;
    Math::Vector3f row2;
    float fov;
    float nearPlane;
    float farPlane;
};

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

TEST_F(NistoolTest, SampleIntroCamerasGiveTheGoldenSamples)
{
    const std::string path = std::string(AFL2_SAMPLE_DATA) + "/Maps/ash_fields_intro.nis";
    std::string text;
    std::string error;
    ASSERT_EQ(util::ReadWholeFile(path, 1u << 20, text, error), util::ReadResult::kOk) << error;
    const std::unique_ptr<NIS::Cinematic> intro =
        Reload(std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_NE(intro, nullptr);
    constexpr float kTolerance = 1e-5f;
    for (const CameraSample& sample : kIntroCameraSamples)
    {
        SCOPED_TRACE(testing::Message() << "stream " << sample.stream << " at " << sample.time);
        const NIS::Stream* stream = intro->FindStream(sample.stream);
        ASSERT_NE(stream, nullptr);
        Math::Matrix43f m;
        stream->GetTransformController()->Evaluate(sample.time, m);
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
        expectNear(m.Row(3), sample.position, 1e-4f, "position");
        expectNear(m.Row(2), sample.row2, kTolerance, "row 2");
        EXPECT_NEAR(value(1), sample.fov, kTolerance);
        EXPECT_NEAR(value(2), sample.nearPlane, kTolerance);
        EXPECT_NEAR(value(3), sample.farPlane, kTolerance);
    }
}
}  // namespace
