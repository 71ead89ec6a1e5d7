// Stream chunks of the older form (loose fields and named channels) read through the kinds'
// factories: each loads into the same stream as its current form holds, and damaged, cut-short
// or over-counted ones are refused.
#include "game/nis/streams/olderstreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/curvekey.h"
#include "game/nis/floatcontrollers.h"
#include "game/nis/legacychannels.h"
#include "game/nis/nisdictionary.h"
#include "game/nis/nisevents.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/timevaluefunctions.h"
#include "game/nis/transformcontrollers.h"
#include "nistestutil.h"

namespace
{
using NIS::StreamKind;
using nistest::Bytes;
using Writer = std::function<void(fs::Chunky&)>;

// Content shared by both forms: curves told apart by their base value, and event channels.
std::unique_ptr<NIS::Channel> Curve(float base)
{
    // Only the second key gets tangents of its own; the first keeps the KeySpec defaults.
    // Curve(60.0f) therefore has value 60 at time 0 and 62 at time 1.5, with slopes of 2 on both
    // sides of the second key, so a lost or swapped tangent also shows up in the saved bytes.
    return nistest::MakeCurve({{0.0f, base}, {1.5f, base + 2.0f, -0.5f, -1.0f, 0.5f, 1.0f}});
}

// Builds a channel whose kind comes from E::kKind and adds one event per time. The fill callback
// gets the event and its zero-based position in the list, so one callable can give each event
// different contents.
template <class E, class Fill>
std::unique_ptr<NIS::Channel> Events(std::initializer_list<float> times, Fill fill)
{
    auto channel = std::make_unique<NIS::Channel>(static_cast<uint32_t>(E::kKind));
    int32_t n = 0;
    for (const float t : times)
    {
        auto event = std::make_unique<E>(NIS::EventIdCounter::Next(), t);
        // The event is filled before it is moved into the channel, because the local pointer is
        // empty after AddKey takes it.
        fill(*event, n++);
        channel->AddKey(std::move(event));
    }
    return channel;
}

// The comparison with zero makes the event at 0.5 false and the one at 2.0 true, so the two keys
// differ in value as well as in time.
std::unique_ptr<NIS::Channel> Bools()
{
    return Events<NIS::EventBool>({0.5f, 2.0f}, [](NIS::EventBool& e, int n) { e.value = n != 0; });
}
std::unique_ptr<NIS::Channel> Cuts()
{
    return Events<NIS::EventCameraCut>({1.0f}, [](auto& e, int) { e.cameraName = "CamA"; });
}
// The durations follow from the position: 0.5 for the event at time 0 and 1.5 for the one at time
// 3.
std::unique_ptr<NIS::Channel> Fades()
{
    return Events<NIS::EventCameraFade>({0.0f, 3.0f},
                                        [](auto& e, int n) { e.duration = 0.5f + float(n); });
}
// The card event keeps its constructed contents, so only its kind and time are under test. The
// actor case also uses this channel as one that must not end up in the visibility slot.
std::unique_ptr<NIS::Channel> Cards()
{
    return Events<NIS::EventCameraCard>({2.0f}, [](auto&, int) {});
}
std::unique_ptr<NIS::Channel> Triggers()
{
    return Events<NIS::EventTrigger>({0.25f}, [](auto& e, int) { e.triggerValue = 3; });
}
// The position goes into the name, giving "intro_0" at time 0 and "intro_1" at time 4, so events
// read in the wrong order would not compare equal.
std::unique_ptr<NIS::Channel> Sounds()
{
    return Events<NIS::EventSound>(
        {0.0f, 4.0f}, [](auto& e, int n) { e.soundName = "intro_" + std::to_string(n); });
}
std::unique_ptr<NIS::Channel> Vesks()
{
    return Events<NIS::EventVesk>({1.0f}, [](auto& e, int) { e.functionName = "Intro_Triggered"; });
}

// Callers vary only the seed; period and amplitude are the same for each noise. The seed is thus
// what tells which function list reached an axis.
std::unique_ptr<NIS::FunctionNoise> Noise(uint32_t seed)
{
    auto noise = std::make_unique<NIS::FunctionNoise>();
    noise->seed = seed;
    noise->period = 0.25f;
    noise->amplitude.CopyFrom(*Curve(0.5f), false);
    return noise;
}

// The test's own writer of the older chunks.
void WriteChan(fs::Chunky& c, const char* name, uint32_t sub, const NIS::Channel& channel)
{
    // The nesting is Chan holding first a HEAD with name and sub-index, then whatever the
    // channel's own Save writes. Every Write...Chunk call needs its PopChunk, or the chunks that
    // follow would land inside the one left open.
    c.WriteFolderChunk("Chan", 1000);
    c.WriteDataChunk("HEAD", 1000);
    c.GetAdapter().WriteString(name);
    c.GetAdapter().WriteUInt32(sub);
    c.PopChunk();
    channel.Save(c);
    c.PopChunk();
}

// One entry of an AllC list. The sub-index picks the axis for names that cover three of them, for
// example {"Translate", 2} for the third position axis, and is 0 for names with a single channel.
struct Chan
{
    const char* name;
    uint32_t sub;
    // This is a maker and not a finished channel, so the table can be copied freely; the channel
    // is built when it is written and destroyed right after.
    std::function<std::unique_ptr<NIS::Channel>()> make;
};

// Writes the entries in the order given, which matters to cases with repeated names. An empty list
// still produces the AllC folder, just with nothing in it.
void WriteAllC(fs::Chunky& c, const std::vector<Chan>& chans)
{
    c.WriteFolderChunk("AllC", 1000);
    for (const Chan& chan : chans)
    {
        WriteChan(c, chan.name, chan.sub, *chan.make());
    }
    c.PopChunk();
}

// Nests SFUN, whose HEAD names the target channel and axis in the same way as a Chan head, then
// FCON, then TVFN, whose own HEAD holds the function's type id ahead of its saved fields. The
// three closing pops end TVFN, FCON and SFUN in that order.
void WriteFunctions(fs::Chunky& c, const char* name, uint32_t sub, const NIS::FunctionNoise& noise)
{
    c.WriteFolderChunk("SFUN", 1000);
    c.WriteDataChunk("HEAD", 1000);
    c.GetAdapter().WriteString(name);
    c.GetAdapter().WriteUInt32(sub);
    c.PopChunk();
    c.WriteFolderChunk("FCON", 1000);
    c.WriteFolderChunk("TVFN", 1000);
    c.WriteDataChunk("HEAD", 1000);
    c.GetAdapter().WriteUInt32(NIS::FunctionNoise::kTypeId);
    c.PopChunk();
    noise.Save(c);
    c.PopChunk();
    c.PopChunk();
    c.PopChunk();
}

// The key maps are saved by their own Save, so this form differs from the current one only in the
// Conn folder around them.
void WriteConn(fs::Chunky& c, const NIS::KeyMapPair& maps)
{
    c.WriteFolderChunk("Conn", 1000);
    maps.Save(c);
    c.PopChunk();
}

// The version given here belongs to the DATA chunk alone and is independent of the version of the
// folder around it. For example, the cases pair a CMRA folder 1002 with data 1001, and a CMRA
// folder 1001 with data 1000.
void WriteData(fs::Chunky& c, uint32_t version, const Writer& fields)
{
    c.WriteDataChunk("DATA", version);
    fields(c);
    c.PopChunk();
}

// The key maps the cameras and locators carry: "aim" (when given) in the second map.
NIS::KeyMapPair Maps(const std::vector<uint32_t>* aim)
{
    // The argument has three meaningful states. Null puts {3} under "other", so there is no aim
    // entry at all; a pointer to an empty list stores "aim" without values; a pointer to {7, 8}
    // stores a real aim. The camera cases need the first two told apart.
    NIS::KeyMapPair maps;
    maps.first.Set(NIS::NISDictionary().GetKey("path"), {5, 6});
    maps.second.Set(NIS::NISDictionary().GetKey(aim ? "aim" : "other"),
                    aim ? *aim : std::vector<uint32_t>{3});
    return maps;
}

// Building the current form through the objects' own operations.
void Into(NIS::Controller* controller, const NIS::Channel& channel)
{
    // The ASSERT macros leave only this helper, not the builder that called it. A missing
    // controller or channel is recorded as a fatal failure, and the builder then carries on with
    // its next line.
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->GetChannel(), nullptr);
    controller->GetChannel()->CopyFrom(channel, true);
}

// Walks from controller 0, the transform, to part 0 for position or part 1 for rotation, and then
// to one of the axes 0 to 2. Any missing step gives null, which Into reports, so callers can pass
// the result straight on.
NIS::Controller* Part(NIS::StreamInfo& info, uint32_t part, uint32_t axis)
{
    NIS::Controller* transform = info.GetController(0);
    NIS::Controller* p = transform != nullptr ? transform->GetSubController(part) : nullptr;
    return p != nullptr ? p->GetSubController(axis) : nullptr;
}

// Replaces one position axis with a noise controller made from the controller already there. Both
// callers fill that axis with its curve first, so the conversion starts from the loaded values and
// not from an empty axis.
void AddNoise(NIS::StreamInfo& info, uint32_t axis, const NIS::FunctionNoise& noise)
{
    NIS::Controller* position = info.GetController(0)->GetSubController(0);
    std::unique_ptr<NIS::CurveNoiseController> noisy =
        NIS::CurrentControllerFactory().ConvertToCurveNoise(*position->GetSubController(axis));
    ASSERT_NE(noisy, nullptr);
    noisy->seed = noise.seed;
    noisy->period = noise.period;
    // Seed, period and amplitude must all be set before the controller is moved into the position
    // below; after the move the local pointer is empty.
    noisy->GetAmplitude()->GetChannel()->CopyFrom(noise.amplitude, true);
    ASSERT_TRUE(position->SetSubController(axis, std::move(noisy)));
}

// The entries at [0][2] and [2][0] have opposite signs and the last row holds three different
// numbers, so a transform read with rows and columns swapped gives other values and fails the
// comparison.
Math::Matrix43f DoorMatrix()
{
    Math::Matrix43f m;
    m.m[0][0] = 0.0f;
    m.m[0][2] = -1.0f;
    m.m[2][0] = 1.0f;
    m.m[2][2] = 0.0f;
    m.SetRow(3, {1.0f, 2.0f, 3.0f});
    return m;
}

// One older chunk paired with a builder for the stream it must become. Both are callables, so
// nothing is written or built until a test runs them, at which point the fixture has already
// created the controller factory.
struct Case
{
    const char* label;
    StreamKind kind;
    Writer older;
    std::function<std::unique_ptr<NIS::Stream>()> current;
};

// The position of a case is part of its contract: other tests pick cases by index, among them 0,
// 3, 10, 11 and 15. Adding or removing a case anywhere but at the end shifts those indexes, so
// they have to be updated with it.
std::vector<Case> Cases()
{
    using namespace NIS;
    // Both lists are static because the lambdas below take their addresses without capturing them,
    // and those lambdas run after this function has returned.
    static const std::vector<uint32_t> kAim = {7, 8};
    static const std::vector<uint32_t> kNoAim = {};
    std::vector<Case> cases;

    cases.push_back(
        {"actor 1002 with designation, unknown and wrongly cased names", StreamKind::Actor,
         [](fs::Chunky& c)
         {
             c.WriteFolderChunk("ACTR", 1002);
             WriteData(c, 1000,
                       [](fs::Chunky& d)
                       {
                           d.GetAdapter().WriteUInt32(41);
                           // The second number is nonzero on purpose. The expected stream has no
                           // place for the 9, so the test passes only if the value is read past
                           // and dropped.
                           d.GetAdapter().WriteUInt32(9);
                           // The file stores the blueprint path before the name, whereas
                           // CreateDefault below takes the name first.
                           d.GetAdapter().WriteString("ebps/scout");
                           d.GetAdapter().WriteString("Scout");
                           // The first flag is snap and the second is remain. Both are true here,
                           // so it is the actor 1001 case, with false and true, that shows a swap
                           // of the two.
                           d.GetAdapter().WriteBool(true);
                           d.GetAdapter().WriteBool(true);
                       });
             // The REMN and AREM folders carry the designation and come between DATA and AllC.
             // Only this 1002 actor has them; the 1001 case goes straight from its data to the
             // channels.
             c.WriteFolderChunk("REMN", 1000);
             c.WriteFolderChunk("AREM", 1000);
             WriteData(c, 1001,
                       [](fs::Chunky& d)
                       {
                           d.GetAdapter().WriteString("ebps/ordovar");
                           d.GetAdapter().WriteString("quarry");
                           d.GetAdapter().WriteString("eg_intro");
                           d.GetAdapter().WriteInt32(2);
                           d.GetAdapter().WriteInt32(1);
                           d.GetAdapter().WriteBool(true);
                           d.GetAdapter().WriteBool(false);
                       });
             c.PopChunk();
             c.PopChunk();
             // Beyond the plain entries, three must leave no trace: "Bogus" matches no channel,
             // "visibility" differs from the real name in case, and the second Translate 0 comes
             // after that axis is already filled. The expected X curve is therefore Curve(1), not
             // Curve(99).
             WriteAllC(c, {{"Translate", 0, [] { return Curve(1.0f); }},
                           {"Translate", 1, [] { return Curve(2.0f); }},
                           {"Translate", 2, [] { return Curve(3.0f); }},
                           {"Rotation", 2, [] { return Curve(40.0f); }},
                           {"Bogus", 0, [] { return Curve(9.0f); }},
                           {"visibility", 0, Cards},
                           {"Visibility", 0, Bools},
                           {"Translate", 0, [] { return Curve(99.0f); }}});
             c.PopChunk();
         },
         []
         {
             auto info = ActorStreamInfo::CreateDefault("Scout", "ebps/scout");
             info->snap = true;
             info->remain = true;
             // The values stand in the same order as the fields written in the AREM data, so a
             // change to one list has to be made in the other as well.
             info->designation = {"ebps/ordovar", "quarry", "eg_intro", 2, 1, true, false};
             Into(Part(*info, 0, 0), *Curve(1.0f));
             Into(Part(*info, 0, 1), *Curve(2.0f));
             Into(Part(*info, 0, 2), *Curve(3.0f));
             Into(Part(*info, 1, 2), *Curve(40.0f));
             // The lower-case entry came first and held a card channel. Finding the bool events
             // here shows that it neither filled nor blocked the slot.
             Into(info->GetController(2), *Bools());
             return std::make_unique<ActorStream>(41, std::move(info));
         }});
    cases.push_back({"actor 1001 keeps the default designation", StreamKind::Actor,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("ACTR", 1001);
                         WriteData(c, 1000,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(40);
                                       d.GetAdapter().WriteUInt32(0);
                                       d.GetAdapter().WriteString("ebps/a");
                                       d.GetAdapter().WriteString("A");
                                       // With snap false and remain true, the two flags differ, so
                                       // reading them in the wrong order changes the result.
                                       d.GetAdapter().WriteBool(false);
                                       d.GetAdapter().WriteBool(true);
                                   });
                         WriteAllC(c, {{"Rotation", 0, [] { return Curve(5.0f); }}});
                         c.PopChunk();
                     },
                     []
                     {
                         // The designation is left untouched on purpose: what CreateDefault sets
                         // is exactly what an actor without a REMN folder must end up with.
                         auto info = ActorStreamInfo::CreateDefault("A", "ebps/a");
                         info->remain = true;
                         Into(Part(*info, 1, 0), *Curve(5.0f));
                         return std::make_unique<ActorStream>(40, std::move(info));
                     }});
    cases.push_back({"animation 1001 with its transform", StreamKind::Animation,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("ANIM", 1001);
                         WriteData(c, 1000,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(42);
                                       d.GetAdapter().WriteUInt32(0);
                                       d.GetAdapter().WriteString("ebps/door");
                                       d.GetAdapter().WriteString("Door");
                                       // Writes the matrix row by row, with the translation row
                                       // last. The twelve floats follow the strings directly, with
                                       // no count in front of them.
                                       for (const auto& row : DoorMatrix().m)
                                       {
                                           for (const float v : row)
                                           {
                                               d.GetAdapter().WriteFloat(v);
                                           }
                                       }
                                   });
                         // The animation has no named channels, but the empty AllC folder is still
                         // written.
                         WriteAllC(c, {});
                         c.PopChunk();
                     },
                     []
                     {
                         return std::make_unique<AnimationStream>(
                             42,
                             AnimationStreamInfo::CreateDefault("Door", "ebps/door", DoorMatrix()));
                     }});
    cases.push_back({"camera 1003: channels, key maps and noise on a position axis",
                     StreamKind::Camera,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("CMRA", 1003);
                         WriteData(c, 1001,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(43);
                                       d.GetAdapter().WriteString("Cam");
                                   });
                         // CameraRotation 1 is left out, so that axis must keep what the default
                         // stream has. Each of the other curves has its own base value, which
                         // makes a curve in the wrong slot visible.
                         WriteAllC(c, {{"CameraTranslate", 0, [] { return Curve(1.0f); }},
                                       {"CameraTranslate", 1, [] { return Curve(2.0f); }},
                                       {"CameraTranslate", 2, [] { return Curve(3.0f); }},
                                       {"CameraRotation", 0, [] { return Curve(10.0f); }},
                                       {"CameraRotation", 2, [] { return Curve(30.0f); }},
                                       {"FieldOfView", 0, [] { return Curve(60.0f); }},
                                       {"NearClipPlane", 0, [] { return Curve(0.5f); }},
                                       {"FarClipPlane", 0, [] { return Curve(900.0f); }}});
                         // These maps hold "other" and no "aim", so the rotation must stay Euler
                         // even though key maps are present.
                         WriteConn(c, Maps(nullptr));
                         c.WriteFolderChunk("FLST", 1000);
                         // Of the three function lists only this one reaches the expected stream,
                         // on the Y position axis. The one for the rotation and the one with an
                         // unknown name must be passed over without an error, and their different
                         // seeds would show if either were applied.
                         WriteFunctions(c, "CameraTranslate", 1, *Noise(11));
                         WriteFunctions(c, "CameraRotation", 0, *Noise(12));
                         WriteFunctions(c, "Nothing", 0, *Noise(13));
                         c.PopChunk();
                         c.PopChunk();
                     },
                     []
                     {
                         // False asks for the Euler rotation, true for the look-at controller that
                         // the aimed camera uses.
                         auto info = CameraStreamInfo::CreateDefault("Cam", false);
                         Into(Part(*info, 0, 0), *Curve(1.0f));
                         Into(Part(*info, 0, 1), *Curve(2.0f));
                         Into(Part(*info, 0, 2), *Curve(3.0f));
                         Into(Part(*info, 1, 0), *Curve(10.0f));
                         Into(Part(*info, 1, 2), *Curve(30.0f));
                         Into(info->GetController(1), *Curve(60.0f));
                         Into(info->GetController(2), *Curve(0.5f));
                         Into(info->GetController(3), *Curve(900.0f));
                         // This comes after the curve for axis 1 is in place, since the noise
                         // controller is made out of the one holding that curve.
                         AddNoise(*info, 1, *Noise(11));
                         auto stream = std::make_unique<CameraStream>(43, std::move(info));
                         // The key maps belong to the stream and not to its info, so they can be
                         // set only once the stream exists. The same builder call supplies both
                         // forms, which keeps their contents equal.
                         stream->GetKeyMaps()->CopyFrom(Maps(nullptr));
                         return stream;
                     }});
    cases.push_back({"camera 1002 aiming at a stream: look-at with roll", StreamKind::Camera,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("CMRA", 1002);
                         WriteData(c, 1001,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(44);
                                       d.GetAdapter().WriteString("Aimed");
                                   });
                         // With an aim in force only rotation axis 2 survives, as the roll.
                         // Curve(10) on axis 0 has no counterpart in the expected stream and must
                         // be dropped.
                         WriteAllC(c, {{"CameraTranslate", 0, [] { return Curve(1.0f); }},
                                       {"CameraRotation", 0, [] { return Curve(10.0f); }},
                                       {"CameraRotation", 2, [] { return Curve(30.0f); }}});
                         WriteConn(c, Maps(&kAim));
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = CameraStreamInfo::CreateDefault("Aimed", true);
                         Into(Part(*info, 0, 0), *Curve(1.0f));
                         // In the look-at form, sub-controller 1 of the transform is a
                         // LookAtController in place of the three-axis rotation. The cast checks
                         // this before the target and roll are set.
                         auto* lookAt = dynamic_cast<LookAtController*>(
                             info->GetController(0)->GetSubController(1));
                         // An ASSERT macro cannot be used in a lambda that returns a value, so the
                         // check is an EXPECT and the null test after it protects the accesses.
                         EXPECT_NE(lookAt, nullptr);
                         if (lookAt != nullptr)
                         {
                             // The target is the first value of the aim list {7, 8}; the 8 plays
                             // no part in the controller but stays in the key maps.
                             lookAt->target = 7;
                             Into(lookAt->GetSubController(0), *Curve(30.0f));
                         }
                         auto stream = std::make_unique<CameraStream>(44, std::move(info));
                         stream->GetKeyMaps()->CopyFrom(Maps(&kAim));
                         return stream;
                     }});
    cases.push_back({"camera 1002 whose aim list is empty: Euler rotation", StreamKind::Camera,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("CMRA", 1002);
                         WriteData(c, 1001,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(45);
                                       d.GetAdapter().WriteString("Free");
                                   });
                         WriteAllC(c, {{"CameraRotation", 0, [] { return Curve(10.0f); }}});
                         // An "aim" entry exists but lists no stream, so there is nothing to look
                         // at. The camera must fall back to the Euler rotation and keep its axis 0
                         // curve, and the empty entry must survive in the key maps.
                         WriteConn(c, Maps(&kNoAim));
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = CameraStreamInfo::CreateDefault("Free", false);
                         Into(Part(*info, 1, 0), *Curve(10.0f));
                         auto stream = std::make_unique<CameraStream>(45, std::move(info));
                         stream->GetKeyMaps()->CopyFrom(Maps(&kNoAim));
                         return stream;
                     }});
    cases.push_back({"camera 1001 without a near clip: only the far clip gets its start key",
                     StreamKind::Camera,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("CMRA", 1001);
                         WriteData(c, 1000,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(46);
                                       // Data version 1000 has an extra number between the id and
                                       // the name; version 1001, used by the two newer camera
                                       // folders, has the name right after the id.
                                       d.GetAdapter().WriteUInt32(0);
                                       d.GetAdapter().WriteString("Old");
                                   });
                         // There is no NearClipPlane entry and no Conn folder. The missing near
                         // clip must stay as the default stream has it, with no key added.
                         WriteAllC(c, {{"FieldOfView", 0, [] { return Curve(60.0f); }},
                                       {"FarClipPlane", 0, [] { return Curve(900.0f); }}});
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = CameraStreamInfo::CreateDefault("Old", false);
                         Into(info->GetController(1), *Curve(60.0f));
                         Into(info->GetController(3), *Curve(900.0f));
                         // The key goes in after the curve has been copied, and Curve(900) already
                         // has a key at time 0. The order matters: the new key with value 3600 has
                         // to meet the finished curve, as it would not if it were added first.
                         auto key = std::make_unique<EventCurveKey>(EventIdCounter::Next(), 0.0f);
                         key->value = 3600.0f;
                         info->GetController(3)->GetChannel()->AddKey(std::move(key));
                         return std::make_unique<CameraStream>(46, std::move(info));
                     }});
    cases.push_back({"camera 1000: ten curves in a row", StreamKind::Camera,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("CMRA", 1000);
                         WriteData(c, 1000,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(47);
                                       d.GetAdapter().WriteUInt32(0);
                                       d.GetAdapter().WriteString("Oldest");
                                   });
                         // This oldest form has no AllC folder and no names. The meaning of a
                         // curve rests on its place in the row alone, so the values 1 to 10 mark
                         // the places.
                         for (int i = 0; i < 10; ++i)
                         {
                             Curve(float(i + 1))->Save(c);
                         }
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = CameraStreamInfo::CreateDefault("Oldest", false);
                         for (uint32_t i = 0; i < 6; ++i)
                         {
                             // The first six curves fill position and then rotation. For i = 4 the
                             // division gives part 1 and the remainder axis 1, so the fifth curve,
                             // Curve(5), becomes the second rotation axis.
                             Into(Part(*info, i / 3, i % 3), *Curve(float(i + 1)));
                         }
                         // The tenth curve is the field of view. Curves seven to nine have no
                         // counterpart here, so they must be read to reach the tenth and then
                         // dropped.
                         Into(info->GetController(1), *Curve(10.0f));
                         return std::make_unique<CameraStream>(47, std::move(info));
                     }});
    cases.push_back({"camera cut 1001", StreamKind::CameraCut,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("CCUT", 1001);
                         WriteData(c, 1000, [](fs::Chunky& d) { d.GetAdapter().WriteUInt32(48); });
                         WriteAllC(c, {{"CameraName", 0, Cuts}});
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = CameraCutStreamInfo::CreateDefault();
                         Into(info->GetController(0), *Cuts());
                         return std::make_unique<CameraCutStream>(48, std::move(info));
                     }});
    cases.push_back({"camera fade 1001", StreamKind::CameraFade,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("FADE", 1001);
                         WriteData(c, 1000, [](fs::Chunky& d) { d.GetAdapter().WriteUInt32(49); });
                         // The channels are written in the reverse of the controller order: Colour
                         // belongs in controller 0 and Texture in controller 1. A reader that went
                         // by position and not by name would swap them.
                         WriteAllC(c, {{"Texture", 0, Cards}, {"Colour", 0, Fades}});
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = CameraFadeStreamInfo::CreateDefault();
                         Into(info->GetController(0), *Fades());
                         Into(info->GetController(1), *Cards());
                         return std::make_unique<CameraFadeStream>(49, std::move(info));
                     }});
    cases.push_back({"effect 1001", StreamKind::Effect,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("EFCT", 1001);
                         WriteData(c, 1000,
                                   [](fs::Chunky& d)
                                   {
                                       // Effects put their path ahead of the id, unlike the other
                                       // kinds here, whose data starts with the id.
                                       d.GetAdapter().WriteString("fx/smoke");
                                       d.GetAdapter().WriteUInt32(50);
                                       d.GetAdapter().WriteUInt32(0);
                                       d.GetAdapter().WriteString("Smoke");
                                   });
                         // Only one position axis and one rotation axis are given, so the other
                         // four must keep their defaults. Trigger goes to controller 1 and
                         // Visibility to controller 2.
                         WriteAllC(c, {{"Translate", 2, [] { return Curve(3.0f); }},
                                       {"Rotation", 1, [] { return Curve(20.0f); }},
                                       {"Trigger", 0, Triggers},
                                       {"Visibility", 0, Bools}});
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = EffectStreamInfo::CreateDefault("fx/smoke", "Smoke");
                         Into(Part(*info, 0, 2), *Curve(3.0f));
                         Into(Part(*info, 1, 1), *Curve(20.0f));
                         Into(info->GetController(1), *Triggers());
                         Into(info->GetController(2), *Bools());
                         return std::make_unique<EffectStream>(50, std::move(info));
                     }});
    cases.push_back({"locator 1001: key maps without an aim, noise on X", StreamKind::Locator,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("LCAT", 1001);
                         WriteData(c, 1000,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(51);
                                       d.GetAdapter().WriteString("Spot");
                                   });
                         WriteAllC(c, {{"Translate", 0, [] { return Curve(1.0f); }},
                                       {"Rotation", 1, [] { return Curve(15.0f); }}});
                         WriteConn(c, Maps(nullptr));
                         c.WriteFolderChunk("FLST", 1000);
                         // Locators name their position channel "Translate" where cameras use
                         // "CameraTranslate", and the function list has to use the same name as
                         // the channel it modifies.
                         WriteFunctions(c, "Translate", 0, *Noise(21));
                         c.PopChunk();
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = LocatorStreamInfo::CreateDefault("Spot");
                         Into(Part(*info, 0, 0), *Curve(1.0f));
                         Into(Part(*info, 1, 1), *Curve(15.0f));
                         // Axis 0 already holds Curve(1) at this point, as the conversion to noise
                         // requires.
                         AddNoise(*info, 0, *Noise(21));
                         auto stream = std::make_unique<LocatorStream>(51, std::move(info));
                         stream->GetKeyMaps()->CopyFrom(Maps(nullptr));
                         return stream;
                     }});
    cases.push_back({"locator 1000 without key maps or functions", StreamKind::Locator,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("LCAT", 1000);
                         WriteData(c, 1000,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(52);
                                       d.GetAdapter().WriteString("Mark");
                                   });
                         WriteAllC(c, {{"Translate", 1, [] { return Curve(2.0f); }}});
                         c.PopChunk();
                     },
                     []
                     {
                         // No key maps are set here, so the loaded stream must have the same ones
                         // as a newly made locator.
                         auto info = LocatorStreamInfo::CreateDefault("Mark");
                         Into(Part(*info, 0, 1), *Curve(2.0f));
                         return std::make_unique<LocatorStream>(52, std::move(info));
                     }});
    cases.push_back({"post process 1000", StreamKind::PostProcess,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("POST", 1000);
                         WriteData(c, 1000, [](fs::Chunky& d) { d.GetAdapter().WriteUInt32(53); });
                         WriteAllC(c, {{"Sepia", 0, [] { return Curve(0.25f); }}});
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = PostProcessStreamInfo::CreateDefault();
                         Into(info->GetController(0), *Curve(0.25f));
                         return std::make_unique<PostProcessStream>(53, std::move(info));
                     }});
    cases.push_back({"simulation trigger 1000: Vesk lands in controller 2", StreamKind::SimTrigger,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("SIMT", 1000);
                         WriteData(c, 1000, [](fs::Chunky& d) { d.GetAdapter().WriteUInt32(54); });
                         // The single channel must go to controller 2 although it is the first in
                         // the file. The channel table test at the end checks the same slot number
                         // directly.
                         WriteAllC(c, {{"Vesk", 0, Vesks}});
                         c.PopChunk();
                     },
                     []
                     {
                         auto info = SimTriggerStreamInfo::CreateDefault();
                         Into(info->GetController(2), *Vesks());
                         return std::make_unique<SimTriggerStream>(54, std::move(info));
                     }});
    cases.push_back(
        {"sound 1002 with data 1002", StreamKind::Sound,
         [](fs::Chunky& c)
         {
             c.WriteFolderChunk("SOND", 1002);
             WriteData(c, 1002,
                       [](fs::Chunky& d)
                       {
                           // Id, name, group and two fade times, in that order. CreateDefault
                           // takes the group before the name, and the two fade values differ so
                           // that swapping them would be noticed.
                           d.GetAdapter().WriteUInt32(55);
                           d.GetAdapter().WriteString("Music");
                           d.GetAdapter().WriteString("Music group");
                           d.GetAdapter().WriteFloat(0.5f);
                           d.GetAdapter().WriteFloat(1.5f);
                       });
             WriteAllC(c, {{"Sample", 0, Sounds}, {"Volume", 0, [] { return Curve(0.75f); }}});
             c.PopChunk();
         },
         []
         {
             auto info = SoundStreamInfo::CreateDefault("Music group", "Music", 0.5f, 1.5f);
             Into(info->GetController(0), *Sounds());
             Into(info->GetController(1), *Curve(0.75f));
             return std::make_unique<SoundStream>(55, std::move(info));
         }});
    cases.push_back({"sound 1001 has no channels", StreamKind::Sound,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("SOND", 1001);
                         // Data version 1001 stops after the group. With no fade times to read,
                         // both must come out as zero, and no AllC folder follows at this folder
                         // version.
                         WriteData(c, 1001,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(56);
                                       d.GetAdapter().WriteString("Birds");
                                       d.GetAdapter().WriteString("Ambience");
                                   });
                         c.PopChunk();
                     },
                     []
                     {
                         return std::make_unique<SoundStream>(
                             56, SoundStreamInfo::CreateDefault("Ambience", "Birds", 0.0f, 0.0f));
                     }});
    cases.push_back({"sound data 1000: the default group and no fades", StreamKind::Sound,
                     [](fs::Chunky& c)
                     {
                         c.WriteFolderChunk("SOND", 1000);
                         // Data version 1000 holds only the id and the name, so the group has to
                         // be filled in with "Default group", the text the expected stream uses.
                         WriteData(c, 1000,
                                   [](fs::Chunky& d)
                                   {
                                       d.GetAdapter().WriteUInt32(57);
                                       d.GetAdapter().WriteString("Wind");
                                   });
                         c.PopChunk();
                     },
                     []
                     {
                         return std::make_unique<SoundStream>(
                             57,
                             SoundStreamInfo::CreateDefault("Default group", "Wind", 0.0f, 0.0f));
                     }});
    return cases;
}

// Gives each test a live controller factory and a reset event id counter, plus helpers that save a
// stream, frame an older chunk and load it back.
class OlderStreamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory has to exist before any stream is built or loaded, because the stream
        // builders and AddNoise rely on the current one. ASSERT makes the test body be skipped if
        // it cannot be created.
        ASSERT_TRUE(NIS::CreateControllerFactory());
        NIS::EventIdCounter::Reset();
    }
    // Streams held in a test body's local variables are destroyed before this runs, so they never
    // outlive the factory.
    void TearDown() override { NIS::DestroyControllerFactory(); }

    // Turns a stream into the bytes of its current form. Comparing those bytes covers everything
    // the stream saves without a comparison written per kind.
    static Bytes Saved(const NIS::StreamFactory& factory, const NIS::Stream& stream)
    {
        return testsupport::Write([&](fs::Chunky& chunky)
                                  { EXPECT_TRUE(factory.Save(chunky, &stream)); });
    }

    // The older folder followed by a marker folder, which the reader must leave unread.
    static Bytes Older(const Writer& write)
    {
        // The marker becomes a sibling of the older folder only if the writer has closed every
        // chunk it opened. A missing PopChunk in a case would put NEXT inside the older folder.
        return testsupport::Write(
            [&](fs::Chunky& chunky)
            {
                write(chunky);
                chunky.WriteFolderChunk("NEXT", 1000);
                chunky.PopChunk();
            });
    }

    // Loads one stream and then looks at what comes next. A reader that stops inside the older
    // folder or runs beyond it does not find NEXT there, so a wrong end position fails even when
    // the stream itself is right.
    static std::unique_ptr<NIS::Stream> Load(const NIS::StreamFactory& factory, const Bytes& bytes)
    {
        std::unique_ptr<NIS::Stream> stream;
        testsupport::Read(bytes,
                          [&](fs::Chunky& chunky)
                          {
                              stream = factory.Load(chunky, NIS::EventIdCounter::Get());
                              fs::Chunky::ChunkHeader next;
                              // ASSERT leaves only the lambda here; the loaded stream is still
                              // returned and the caller goes on to compare it.
                              ASSERT_TRUE(chunky.PeekNextChunk(next, true));
                              EXPECT_EQ(next.GetId(), fs::ChunkId("NEXT"));
                          });
        return stream;
    }
};

TEST_F(OlderStreamsTest, EachOlderChunkLoadsIntoTheStreamOfItsCurrentForm)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.label);
        std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(c.kind);
        // The expected stream is built by the objects' own operations and never passes through the
        // older reader, so an error in that reader cannot hide on both sides of the comparison.
        const std::unique_ptr<NIS::Stream> expected = c.current();
        const std::unique_ptr<NIS::Stream> loaded = Load(*factory, Older(c.older));
        // A null stream ends the whole test at this case, since the lines below would dereference
        // it. The EXPECT checks let the remaining cases run.
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetId(), expected->GetId());
        EXPECT_EQ(Saved(*factory, *loaded), Saved(*factory, *expected));
    }
}

TEST_F(OlderStreamsTest, CopiedKeysKeepTheIdsTheyWereReadWith)
{
    // Case 15 is the sound with both channels filled. It is copied because the vector returned by
    // Cases() is gone at the end of this statement.
    const Case sound = Cases()[15];
    std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(StreamKind::Sound);
    const Bytes bytes = Older(sound.older);
    // A local counter replaces the global one, so the ids start at a known number whatever has
    // been built before.
    int32_t counter = 500;
    std::unique_ptr<NIS::Stream> loaded;
    testsupport::Read(bytes, [&](fs::Chunky& chunky) { loaded = factory->Load(chunky, &counter); });
    ASSERT_NE(loaded, nullptr);
    // Two sound events, then the two volume keys, in file order.
    const NIS::Channel* events = loaded->GetInfo()->GetController(0)->GetChannel();
    const NIS::Channel* volume = loaded->GetInfo()->GetController(1)->GetChannel();
    ASSERT_EQ(events->GetKeyCount(), 2u);
    ASSERT_EQ(volume->GetKeyCount(), 2u);
    // The ids come from the counter in reading order, 500 to 503 for two events and two volume
    // keys. If moving the keys into the new stream drew ids again, these would differ.
    EXPECT_EQ(events->KeyAt(0).GetId(), 500);
    EXPECT_EQ(events->KeyAt(1).GetId(), 501);
    EXPECT_EQ(volume->KeyAt(0).GetId(), 502);
    EXPECT_EQ(volume->KeyAt(1).GetId(), 503);
    // Four keys read from 500 leave the counter at 504; a higher number would mean that ids were
    // spent on more than the keys in the file.
    EXPECT_EQ(counter, 504);
}

TEST_F(OlderStreamsTest, CutShortOlderChunksAreRefused)
{
    // The chosen cases between them cover channels, key maps, function lists and a designation.
    // The numbers are positions in Cases() and must follow any change of its order.
    for (const size_t index : {0u, 3u, 10u, 11u, 15u})  // actor, camera, effect, locator, sound
    {
        const Case c = Cases()[index];
        SCOPED_TRACE(c.label);
        std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(c.kind);
        // The bytes are written without the NEXT marker. With it, cuts inside the marker would
        // leave a complete older chunk in front, which loads successfully and so could not count
        // as a refusal.
        testsupport::ExpectEveryTruncationFails(
            testsupport::Write(c.older),
            [&](fs::Chunky& chunky) { (void)factory->Load(chunky, NIS::EventIdCounter::Get()); });
    }
}

// A channel folder whose head claims more keys than follow.
void WriteOverCountedChannel(fs::Chunky& c, fs::ChunkId folder, int32_t count, bool curve)
{
    // Writes a head with the requested count and then exactly one key, whatever the count says.
    // The parameter is signed, so a negative count can be written too.
    c.WriteFolderChunk(folder, 2000);
    c.WriteDataChunk("HEAD", 2000);
    c.GetAdapter().WriteInt32(count);
    c.GetAdapter().WriteUInt32(curve ? NIS::kEventCurveKey : NIS::kEventBool);
    // Curve heads have four more fields than event heads, all written as zero, so the head keeps
    // its full length and only the count is out of line with the contents.
    if (curve)
    {
        c.GetAdapter().WriteUInt8(0);
        c.GetAdapter().WriteUInt8(0);
        c.GetAdapter().WriteUInt32(0);
        c.GetAdapter().WriteUInt32(0);
    }
    c.PopChunk();
    if (curve)
    {
        nistest::MakeKey({1.0f, 2.0f})->Save(c);
    }
    else
    {
        NIS::EventBool(1, 1.0f).Save(c);
    }
    c.PopChunk();
}

TEST_F(OlderStreamsTest, OverCountedAndDamagedOlderChunksAreRefused)
{
    // Opens the stream folder, writes its id and leaves the folder open. Each case that uses it
    // must therefore end with a PopChunk for the folder, after closing whatever it opened itself.
    const auto header = [](fs::Chunky& c, fs::ChunkId folder, uint32_t version, uint32_t id)
    {
        c.WriteFolderChunk(folder, version);
        WriteData(c, 1000, [id](fs::Chunky& d) { d.GetAdapter().WriteUInt32(id); });
    };
    const auto chan = [](fs::Chunky& c, const char* name, const Writer& body)
    {
        c.WriteFolderChunk("Chan", 1000);
        WriteData(c, 1000,
                  [name](fs::Chunky& d)
                  {
                      d.GetAdapter().WriteString(name);
                      d.GetAdapter().WriteUInt32(0);
                  });
        body(c);
        c.PopChunk();
    };
    // Like Case but without an expected stream, since the only accepted outcome is an exception.
    struct Refused
    {
        const char* label;
        StreamKind kind;
        Writer write;
    };
    // Several of these lambdas capture the helpers above by reference, so the array may be used
    // only inside this test body.
    const Refused cases[] = {
        {"event channel counting 2^31-1 keys", StreamKind::CameraFade,
         [&](fs::Chunky& c)
         {
             header(c, "FADE", 1001, 1);
             c.WriteFolderChunk("AllC", 1000);
             chan(c, "Colour",
                  [](fs::Chunky& b) { WriteOverCountedChannel(b, "CHNL", 0x7FFFFFFF, false); });
             c.PopChunk();
             c.PopChunk();
         }},
        {"curve channel counting two keys and holding one", StreamKind::PostProcess,
         [&](fs::Chunky& c)
         {
             header(c, "POST", 1000, 2);
             c.WriteFolderChunk("AllC", 1000);
             chan(c, "Sepia", [](fs::Chunky& b) { WriteOverCountedChannel(b, "CUCH", 2, true); });
             c.PopChunk();
             c.PopChunk();
         }},
        {"negative key count", StreamKind::PostProcess,
         [&](fs::Chunky& c)
         {
             header(c, "POST", 1000, 3);
             c.WriteFolderChunk("AllC", 1000);
             chan(c, "Sepia", [](fs::Chunky& b) { WriteOverCountedChannel(b, "CUCH", -1, true); });
             c.PopChunk();
             c.PopChunk();
         }},
        {"channel name longer than its head", StreamKind::SimTrigger,
         [&](fs::Chunky& c)
         {
             header(c, "SIMT", 1000, 4);
             c.WriteFolderChunk("AllC", 1000);
             c.WriteFolderChunk("Chan", 1000);
             WriteData(c, 1000, [](fs::Chunky& d) { d.GetAdapter().WriteUInt32(0xFFFFFF00u); });
             c.PopChunk();
             c.PopChunk();
             c.PopChunk();
         }},
        {"key map list counting more values than follow", StreamKind::Locator,
         [&](fs::Chunky& c)
         {
             c.WriteFolderChunk("LCAT", 1000);
             WriteData(c, 1000,
                       [](fs::Chunky& d)
                       {
                           d.GetAdapter().WriteUInt32(5);
                           d.GetAdapter().WriteString("L");
                       });
             WriteAllC(c, {});
             c.WriteFolderChunk("Conn", 1000);
             c.WriteFolderChunk("SCON", 1000);
             WriteData(c, 1000, [](fs::Chunky& d) { d.GetAdapter().WriteUInt32(2); });
             c.WriteFolderChunk("KMAP", 1000);
             c.WriteDataChunk("NTRY", 1000);
             c.GetAdapter().WriteString("aim");
             // The list claims 1,000,000,000 values, which at four bytes each is four billion
             // bytes, and a single value follows.
             c.GetAdapter().WriteUInt32(1000000000u);
             c.GetAdapter().WriteUInt32(7);
             c.PopChunk();
             c.PopChunk();
             c.PopChunk();
             c.PopChunk();
             c.PopChunk();
         }},
        {"camera 1000 with nine of its ten curves", StreamKind::Camera,
         [](fs::Chunky& c)
         {
             c.WriteFolderChunk("CMRA", 1000);
             WriteData(c, 1000,
                       [](fs::Chunky& d)
                       {
                           d.GetAdapter().WriteUInt32(6);
                           d.GetAdapter().WriteUInt32(0);
                           d.GetAdapter().WriteString("C");
                       });
             // Nine curves where the row needs ten. The missing one is the last, which the
             // accepted camera 1000 case uses for the field of view.
             for (int i = 0; i < 9; ++i)
             {
                 Curve(1.0f)->Save(c);
             }
             c.PopChunk();
         }},
        {"camera 1003 without its function lists", StreamKind::Camera,
         [](fs::Chunky& c)
         {
             c.WriteFolderChunk("CMRA", 1003);
             WriteData(c, 1001,
                       [](fs::Chunky& d)
                       {
                           d.GetAdapter().WriteUInt32(7);
                           d.GetAdapter().WriteString("C");
                       });
             WriteAllC(c, {});
             c.PopChunk();
         }},
        {"noise period that is not a number", StreamKind::Locator,
         [](fs::Chunky& c)
         {
             c.WriteFolderChunk("LCAT", 1001);
             WriteData(c, 1000,
                       [](fs::Chunky& d)
                       {
                           d.GetAdapter().WriteUInt32(8);
                           d.GetAdapter().WriteString("L");
                       });
             WriteAllC(c, {{"Translate", 0, [] { return Curve(1.0f); }}});
             c.WriteFolderChunk("FLST", 1000);
             std::unique_ptr<NIS::FunctionNoise> noise = Noise(1);
             // The period is changed after Noise() has built the function, so seed and amplitude
             // are as in the accepted cases and only this number is unusable.
             noise->period = std::numeric_limits<float>::quiet_NaN();
             WriteFunctions(c, "Translate", 0, *noise);
             c.PopChunk();
             c.PopChunk();
         }},
        {"animation transform that is not a number", StreamKind::Animation,
         [](fs::Chunky& c)
         {
             c.WriteFolderChunk("ANIM", 1001);
             WriteData(c, 1000,
                       [](fs::Chunky& d)
                       {
                           d.GetAdapter().WriteUInt32(9);
                           d.GetAdapter().WriteUInt32(0);
                           d.GetAdapter().WriteString("b");
                           d.GetAdapter().WriteString("n");
                           // All twelve floats are present, so the length is right. Index 4, which
                           // is row 1, column 1 when counted row by row, holds infinity, and the
                           // others are zero.
                           for (int i = 0; i < 12; ++i)
                           {
                               d.GetAdapter().WriteFloat(
                                   i == 4 ? std::numeric_limits<float>::infinity() : 0.0f);
                           }
                       });
             WriteAllC(c, {});
             c.PopChunk();
         }},
        {"animation transform of eleven floats", StreamKind::Animation,
         [](fs::Chunky& c)
         {
             c.WriteFolderChunk("ANIM", 1001);
             WriteData(c, 1000,
                       [](fs::Chunky& d)
                       {
                           d.GetAdapter().WriteUInt32(10);
                           d.GetAdapter().WriteUInt32(0);
                           d.GetAdapter().WriteString("b");
                           d.GetAdapter().WriteString("n");
                           // Eleven finite floats give 44 bytes where the transform needs 48, so
                           // the data chunk ends inside the last row.
                           for (int i = 0; i < 11; ++i)
                           {
                               d.GetAdapter().WriteFloat(1.0f);
                           }
                       });
             WriteAllC(c, {});
             c.PopChunk();
         }},
    };
    for (const Refused& r : cases)
    {
        SCOPED_TRACE(r.label);
        std::unique_ptr<NIS::StreamFactory> factory = NIS::MakeStreamFactory(r.kind);
        // The exception type is part of the requirement. An allocation failure or a length error
        // caused by acting on a huge count would be a different type and would fail the test.
        EXPECT_THROW(
            testsupport::Read(testsupport::Write(r.write), [&](fs::Chunky& chunky)
                              { (void)factory->Load(chunky, NIS::EventIdCounter::Get()); }),
            fs::ByteStream::Exception);
    }
}

// A file whose "Sound" kind holds an older stream folder beside a current one.
Bytes SoundFile(uint32_t olderId, uint32_t currentId)
{
    // Builds the file by hand down to the TYPE folder, because the two streams in it need
    // different writers: the older one is spelled out, while the current one goes through the
    // factory's Save.
    std::unique_ptr<NIS::StreamFactory> sound = NIS::MakeStreamFactory(StreamKind::Sound);
    return testsupport::Write(
        [&](fs::Chunky& c)
        {
            // The trailing space brings the id to four characters, the length of the other chunk
            // ids here.
            c.WriteFolderChunk("NIS ", 1000);
            c.WriteDataChunk("DATA", 1000);
            c.GetAdapter().WriteUInt32(8);
            c.PopChunk();
            c.WriteFolderChunk("STRM", 1000);
            c.WriteFolderChunk("TYPE", 1000);
            WriteData(c, 1000,
                      [](fs::Chunky& d)
                      {
                          d.GetAdapter().WriteString("Sound");
                          // The count covers both streams that follow, the older and the current,
                          // so it has to change if a stream is added to or removed from this
                          // folder.
                          d.GetAdapter().WriteUInt32(2);
                      });
            c.WriteFolderChunk("SOND", 1002);
            // The folder is version 1002 while its data is version 1000, which holds only id and
            // name. The AllC folder is still there, because it goes with the folder version and
            // not with the data version.
            WriteData(c, 1000,
                      [olderId](fs::Chunky& d)
                      {
                          d.GetAdapter().WriteUInt32(olderId);
                          d.GetAdapter().WriteString("old");
                      });
            WriteAllC(c, {{"Sample", 0, Sounds}});
            // Closes SOND, so that the current stream is written beside it and not inside it. The
            // three pops at the end close TYPE, STRM and the file folder.
            c.PopChunk();
            const NIS::SoundStream current(
                currentId, NIS::SoundStreamInfo::CreateDefault("Default group", "new", 0.0f, 0.0f));
            EXPECT_TRUE(sound->Save(c, &current));
            c.PopChunk();
            c.PopChunk();
            c.PopChunk();
        });
}

TEST_F(OlderStreamsTest, ACinematicFileTakesItsOlderStreamsBesideTheCurrentOnes)
{
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    // Loads a whole file from memory. The bytes may be a temporary, as in the calls below, because
    // they live until the load has returned; the registry is shared by both loads.
    const auto load = [&](const Bytes& bytes)
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        return NIS::LoadCinematic(stream, registry, NIS::EventIdCounter::Get());
    };
    const std::unique_ptr<NIS::Cinematic> cinematic = load(SoundFile(9, 4));
    ASSERT_NE(cinematic, nullptr);
    EXPECT_EQ(cinematic->GetStreamCount(), 2u);
    const NIS::Stream* older = cinematic->FindStream(9);
    ASSERT_NE(older, nullptr);
    EXPECT_STREQ(older->GetInfo()->GetName(), "old");
    // The sound events must have come along through the file loader too, not just the id and the
    // name.
    EXPECT_EQ(older->GetInfo()->GetController(0)->GetChannel()->GetKeyCount(), 2u);
    EXPECT_NE(cinematic->FindStream(4), nullptr);
    // The next free id is one past the highest in use, here 9 + 1. The highest id belongs to the
    // older stream, so this fails if upgraded streams are left out of the count; the current one
    // has only id 4.
    EXPECT_EQ(cinematic->GetNextStreamId(), 10u);
    // An upgraded stream counts for the file's rule of one stream per id.
    EXPECT_EQ(load(SoundFile(4, 4)), nullptr);
}

TEST_F(OlderStreamsTest, OnlyTheKindsWithAnOlderFormHaveChannelTables)
{
    // Kinds without an older form give an empty table, which is a valid answer and not an error.
    EXPECT_TRUE(NIS::LegacyChannelNames(StreamKind::Atmosphere).empty());
    EXPECT_TRUE(NIS::LegacyChannelNames(StreamKind::Movie).empty());
    const auto table = NIS::LegacyChannelNames(StreamKind::SimTrigger);
    const NIS::LegacyChannelName* vesk = NIS::FindLegacyChannelName(table, "Vesk");
    ASSERT_NE(vesk, nullptr);
    // The slot is the controller index, and matches the simulation trigger case above, where the
    // Vesk channel lands in controller 2.
    EXPECT_EQ(vesk->slot, 2);
    EXPECT_EQ(vesk->channelKind, NIS::kEventVesk);
    // The lookup is case-sensitive and reports a miss as null. This is the same rule that makes
    // the actor case ignore its "visibility" channel.
    EXPECT_EQ(NIS::FindLegacyChannelName(table, "vesk"), nullptr);
}
}  // namespace
