// The controller interface and the float, noise and colour controllers, with the factory that
// numbers, makes, clones and loads every kind: values, the edit log, copies with and without
// ids, and the chunks (save, load, save; truncated, garbage and too deeply nested input).

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/util/random.h"
#include "game/nis/colourcontroller.h"
#include "game/nis/controllerfactory.h"
#include "game/nis/eventcontroller.h"
#include "game/nis/eventeditlog.h"
#include "game/nis/floatcontrollers.h"
#include "game/nis/nisevents.h"
#include "game/nis/transformcontrollers.h"
#include "nistestutil.h"

namespace
{
using nistest::Bytes;

Dictionary::Key Name(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Each test gets a new factory, so controller ids start again from 1;
// TheFactoryNumbersPartsInItsOrder relies on that.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(NIS::CreateControllerFactory()); }
    void TearDown() override
    {
        // A test may install a log that lives on its own stack, so the pointer is dropped here and
        // cannot reach the next test.
        NIS::EventEditLog::SetInstance(nullptr);
        NIS::DestroyControllerFactory();
    }

    NIS::ControllerFactory& Factory() { return *NIS::ControllerFactory::Instance(); }

    template <class T>
    std::unique_ptr<T> Make(int32_t kind)
    {
        std::unique_ptr<NIS::Controller> c = Factory().CreateWithNextId(kind);
        // The cast gives null when the kind does not make a T. Callers use the result unchecked,
        // so kind and T must agree.
        return std::unique_ptr<T>(dynamic_cast<T*>(c.release()));
    }

    // A curve named `name` with keys (0, a) and (1, b).
    std::unique_ptr<NIS::CurveController> Curve(const char* name, float a, float b,
                                                float minimum = -100.0f, float maximum = 100.0f)
    {
        auto curve = Make<NIS::CurveController>(NIS::kControllerCurve);
        curve->InitDefault(Name(name), minimum, maximum);
        curve->SetInitialValue(a);
        curve->SetValueAtTime(1.0f, b);
        return curve;
    }
};

// Every id of a controller and its parts, depth first.
void CollectIds(const NIS::Controller& c, std::vector<int32_t>& ids)
{
    // The parent goes in before its parts, and parts follow in slot order, which is the order the
    // expected id lists are written in.
    ids.push_back(c.GetId());
    for (int32_t i = 0; i < c.GetSubControllerCount(); ++i)
    {
        if (const NIS::Controller* sub = c.GetSubController(static_cast<uint32_t>(i)))
        {
            CollectIds(*sub, ids);
        }
    }
}

std::unique_ptr<NIS::Controller> LoadBytes(const Bytes& bytes)
{
    std::unique_ptr<NIS::Controller> loaded;
    // Loading goes through the current factory, so a loaded controller takes a new id. An
    // exception passes through to the caller, and an unknown chunk leaves the result null.
    testsupport::Read(
        bytes, [&](fs::Chunky& c) { loaded = NIS::CurrentControllerFactory().LoadController(c); });
    return loaded;
}

TEST_F(ControllerTest, CurveValuesAndTheEditLog)
{
    auto curve = Curve("Height", 2.0f, 4.0f);
    NIS::EventEditLog log;
    // Installed only after the curve has its two keys, so their creation is not recorded;
    // otherwise the record checked below would start with no before-copy instead of 4.
    NIS::EventEditLog::SetInstance(&log);
    log.SetEnabled(true);
    log.SetEditGroup(3);

    ASSERT_EQ(curve->GetChannel()->GetKeyCount(), 2u);
    EXPECT_STREQ(curve->GetName(), "Height");
    EXPECT_EQ(curve->Evaluate(0.0f), 2.0f);
    EXPECT_EQ(curve->Evaluate(1.0f), 4.0f);

    // Within 1e-4 before a key: that key changes, no key is added; the log keeps the first
    // before-copy and the last after-copy.
    curve->SetValueAtTime(0.99995f, 3.0f);
    curve->SetValueAtTime(0.99995f, 5.0f);
    EXPECT_EQ(curve->GetChannel()->GetKeyCount(), 2u);
    EXPECT_EQ(curve->Evaluate(1.0f), 5.0f);
    const int32_t firstKey = curve->GetChannel()->GetKey(1)->GetId();
    const NIS::EventEditRecord* record = nullptr;
    for (const auto& r : log.GetRecords())
    {
        if (r->eventId == firstKey)
        {
            record = r.get();
        }
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->editGroup, 3);
    EXPECT_EQ(record->controllerId, curve->GetId());
    // The value goes 4, then 3, then 5 in one edit group: one record spans both edits, and the
    // middle 3 appears in neither copy.
    EXPECT_EQ(static_cast<const NIS::EventCurveKey&>(*record->before).value, 4.0f);
    EXPECT_EQ(static_cast<const NIS::EventCurveKey&>(*record->after).value, 5.0f);

    // Elsewhere a key is added, with no before-copy.
    curve->SetValueAtTime(0.5f, 9.0f);
    EXPECT_EQ(curve->GetChannel()->GetKeyCount(), 3u);
    EXPECT_EQ(curve->Evaluate(0.5f), 9.0f);
    EXPECT_EQ(log.GetRecords().back()->before, nullptr);

    curve->OffsetValues(1.0f);
    EXPECT_EQ(curve->Evaluate(0.5f), 10.0f);
    std::vector<float> times{0.5f, 7.0f};
    curve->GatherKeyTimes(times);
    // The curve's times 0, 0.5 and 1 are merged into the caller's list: the shared 0.5 appears
    // once, 7 stays although the curve has no key there, and the result is in ascending order.
    EXPECT_EQ(times, (std::vector<float>{0.0f, 0.5f, 1.0f, 7.0f}));

    EXPECT_EQ(curve->GetSubController(0), nullptr);
}

TEST_F(ControllerTest, NoiseDependsOnlyOnSeedPeriodAmplitudeAndTime)
{
    auto noise = Make<NIS::FloatNoiseController>(NIS::kControllerFloatNoise);
    noise->InitDefault(Name("Shake"), -10.0f, 10.0f);
    // A zero amplitude answers 0 everywhere.
    static_cast<NIS::CurveController*>(noise->GetSubController(0))->SetInitialValue(0.0f);
    for (const float t : {0.0f, 0.013f, 0.5f, 3.0f})
    {
        EXPECT_EQ(noise->Evaluate(t), 0.0f) << t;
    }
    // Starts the amplitude afresh after its curve was set to 0 above. SetInitialValue on the noise
    // itself is a different call: its 0 leaves the amplitude at 1, where a 0 on the amplitude
    // curve silences the noise.
    noise->InitDefault(Name("Shake"), -10.0f, 10.0f);
    noise->SetInitialValue(0.0f);  // amplitude 1
    noise->seed = 42;
    noise->period = 0.25f;
    // Knots lie at whole multiples of the period, so knot 7 is at 1.75. The value there is the
    // random number with that index, stretched from 0..1 to -1..1: 0.25 would give -0.5. SetIndex
    // goes straight to a number, so the knots need not be asked for in sequence.
    for (const uint32_t knot : {0u, 1u, 7u})
    {
        Random reference(42);
        reference.SetIndex(knot);
        const float u0 = reference.GetUnitInclusive();
        EXPECT_FLOAT_EQ(noise->Evaluate(0.25f * static_cast<float>(knot)), 2.0f * u0 - 1.0f)
            << knot;
    }
    // 0.6 / 0.25 = 2.4, so this time falls between knots 2 and 3 and covers the blend as well.
    const float at = noise->Evaluate(0.6f);
    auto twin = Make<NIS::FloatNoiseController>(NIS::kControllerFloatNoise);
    twin->InitDefault(Name("Shake"), -10.0f, 10.0f);
    twin->SetInitialValue(0.0f);
    twin->seed = 42;
    twin->period = 0.25f;
    EXPECT_EQ(twin->Evaluate(0.6f), at);
    twin->seed = 43;
    EXPECT_NE(twin->Evaluate(0.6f), at);
    // The float noise keeps no keys of its own.
    noise->SetValueAtTime(0.6f, 100.0f);
    EXPECT_EQ(noise->Evaluate(0.6f), at);
}

TEST_F(ControllerTest, CurveNoiseStoresTheValueLessTheNoise)
{
    auto noise = Make<NIS::CurveNoiseController>(NIS::kControllerCurveNoise);
    noise->InitDefault(Name("Sway"), -100.0f, 100.0f);
    noise->SetInitialValue(1.0f);
    noise->seed = 9;
    for (const float t : {0.0f, 0.37f, 1.5f})
    {
        // The curve stores the wanted value minus the noise at t, and Evaluate adds the noise
        // back: with noise 0.4, 2.1 is stored and 2.5 comes out. The subtraction and addition may
        // round, hence the tolerance.
        noise->SetValueAtTime(t, 2.5f);
        EXPECT_NEAR(noise->Evaluate(t), 2.5f, 1e-5f) << t;
    }
}

TEST_F(ControllerTest, ColoursKeepTheirBytes)
{
    struct Case
    {
        float r, g, b;
        uint32_t expected;
    };
    // Packed as alpha, red, green, blue from the top byte, with alpha at FF. Channels are limited
    // to 0..1, then scaled by 255 and cut down, not rounded: 1.2 gives FF, 0.5 gives 127.5 and so
    // 7F, and -0.1 gives 00.
    const Case cases[] = {
        {1.2f, 0.5f, -0.1f, 0xFFFF7F00u},
        {0.0f, 0.0f, 0.0f, 0xFF000000u},
        {1.0f, 1.0f, 1.0f, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        auto colour = Make<NIS::ColourRGBController>(NIS::kControllerColourRGB);
        colour->InitDefault(Name("Tint"));
        const float values[3] = {c.r, c.g, c.b};
        for (uint32_t i = 0; i < 3; ++i)
        {
            auto* channel = static_cast<NIS::CurveController*>(colour->GetSubController(i));
            channel->GetCurve()->minimum = -10.0f;  // let the channel hold values outside 0..1
            channel->GetCurve()->maximum = 10.0f;
            channel->SetInitialValue(values[i]);
        }
        EXPECT_EQ(colour->Evaluate(0.0f), c.expected);
    }
    // Bytes in, the same bytes out.
    for (const uint32_t packed : {0x80123456u, 0x00FF01FEu, 0xFF7F8081u})
    {
        auto colour = Make<NIS::ColourRGBController>(NIS::kControllerColourRGB);
        colour->InitDefault(Name("Tint"));
        colour->SetInitialValue(packed);
        // A byte must survive the trip to float and back although Evaluate cuts down: 0x34 is 52
        // and must not return as 51. The alpha given is ignored, so 0x80123456 comes back as
        // 0xFF123456. Time 3 is past the only key, whose value holds.
        EXPECT_EQ(colour->Evaluate(3.0f), packed | 0xFF000000u) << std::hex << packed;
    }
}

TEST_F(ControllerTest, SubControllersAreReplacedOnlyByTheirFamily)
{
    auto noise = Make<NIS::FloatNoiseController>(NIS::kControllerFloatNoise);
    std::unique_ptr<NIS::Controller> colour = Factory().CreateWithNextId(NIS::kControllerColourRGB);
    // On refusal the pointer is not taken: SetSubController moves from its argument only when it
    // accepts the part.
    EXPECT_FALSE(noise->SetSubController(0, std::move(colour)));
    ASSERT_NE(colour, nullptr);  // still the caller's
    // Right family but no such slot: a float noise has the amplitude at index 0 and nothing after
    // it.
    EXPECT_FALSE(noise->SetSubController(1, Factory().CreateWithNextId(NIS::kControllerCurve)));
    EXPECT_TRUE(noise->SetSubController(0, Factory().CreateWithNextId(NIS::kControllerCurve)));
    auto position = Make<NIS::PositionXYZController>(NIS::kControllerPositionXYZ);
    EXPECT_EQ(position->GetSubController(3), nullptr);
    auto prs = Make<NIS::PRSController>(NIS::kControllerPRS);
    EXPECT_FALSE(prs->SetSubController(0, Factory().CreateWithNextId(NIS::kControllerPositionXYZ)));
}

TEST_F(ControllerTest, TheFactoryNumbersPartsInItsOrder)
{
    // The transform takes its id first, then the rotation and its parts are numbered, then the
    // position, each with axes from Z back to X. CollectIds walks the position first, which is why
    // the list is not ascending.
    std::unique_ptr<NIS::Controller> transform = Factory().CreateWithNextId(NIS::kControllerPRS);
    std::vector<int32_t> ids;
    CollectIds(*transform, ids);
    // Transform 1; position 6 with axes X 9, Y 8, Z 7; rotation 2 with axes X 5, Y 4, Z 3.
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 6, 9, 8, 7, 2, 5, 4, 3}));
    // Null, and no id is used up: the next controller made below continues with 10, right after 9.
    EXPECT_EQ(Factory().CreateController(10, 50), nullptr);
    auto camera = Factory().CreateCameraTransform();
    ids.clear();
    CollectIds(*camera, ids);
    // Here the parts are numbered before the transform, which gets 16: position 10 with axes X 13,
    // Y 12, Z 11, then the look-at rotation 14 with a single part 15.
    EXPECT_EQ(ids, (std::vector<int32_t>{16, 10, 13, 12, 11, 14, 15}));
    EXPECT_TRUE(
        static_cast<const NIS::RotationController*>(camera->GetSubController(1))->IsLookAt());
}

// Each kind made by the factory, given names, ranges and keys.
std::vector<std::function<std::unique_ptr<NIS::Controller>(NIS::ControllerFactory&)>> Kinds()
{
    auto keyed = [](NIS::FloatController& f, float v)
    {
        f.SetInitialValue(v);
        f.SetValueAtTime(2.0f, v + 1.0f);
    };
    // These lambdas run after Kinds has returned, so they must capture `keyed` by value.
    return {
        [=](NIS::ControllerFactory& f)
        {
            auto c = f.CreateWithNextId(NIS::kControllerCurve);
            auto& curve = static_cast<NIS::CurveController&>(*c);
            curve.InitDefault(Name("FoV"), 1.0f, 180.0f);
            keyed(curve, 45.0f);
            curve.GetCurve()->bezierMode = true;
            curve.GetCurve()->clipAfter = 1;
            return c;
        },
        [=](NIS::ControllerFactory& f)
        {
            auto c = f.CreateWithNextId(NIS::kControllerFloatNoise);
            auto& noise = static_cast<NIS::FloatNoiseController&>(*c);
            noise.InitDefault(Name("Shake"), 0.0f, 5.0f);
            noise.SetInitialValue(0.0f);
            noise.seed = 12;
            noise.period = 0.5f;
            return c;
        },
        [=](NIS::ControllerFactory& f)
        {
            auto c = f.CreateWithNextId(NIS::kControllerCurveNoise);
            auto& noise = static_cast<NIS::CurveNoiseController&>(*c);
            noise.InitDefault(Name("Sway"), -3.0f, 3.0f);
            noise.SetInitialValue(1.0f);
            noise.seed = 7;
            return c;
        },
        [=](NIS::ControllerFactory& f)
        {
            auto c = f.CreateWithNextId(NIS::kControllerColourRGB);
            auto& colour = static_cast<NIS::ColourRGBController&>(*c);
            colour.InitDefault(Name("Tint"));
            colour.SetInitialValue(0xFF204060u);
            return c;
        },
        [=](NIS::ControllerFactory& f)
        {
            auto c = f.CreateWithNextId(NIS::kControllerLink);
            auto& link = static_cast<NIS::LinkController&>(*c);
            link.InitDefault();
            link.SetInitialValue(Math::Matrix43f::Identity());
            link.links = {{5, 0.0f}, {0, 10.0f}};
            return c;
        },
        [=](NIS::ControllerFactory& f)
        {
            std::unique_ptr<NIS::Controller> c = f.CreateCameraTransform();
            auto& prs = static_cast<NIS::PRSController&>(*c);
            prs.InitDefault();
            prs.SetPositionAtTime(1.0f, {1.0f, 2.0f, 3.0f});
            // The downcast holds because a camera transform is made with a look-at rotation; the
            // three-axis rotation of a plain PRS would not fit.
            static_cast<NIS::LookAtController*>(prs.GetRotation())->target = 4;
            return c;
        },
        [=](NIS::ControllerFactory& f)
        {
            auto c = f.CreateWithNextId(NIS::kControllerEvent);
            auto& events = static_cast<NIS::EventController&>(*c);
            events.Init(Name("Visible"), NIS::kEventBool);
            // Events are numbered by their own counter, not by the factory. The value is set
            // before the move, after which the channel owns the event and `hidden` is null.
            auto hidden = std::make_unique<NIS::EventBool>(NIS::EventIdCounter::Next(), 1.5f);
            hidden->value = false;
            events.GetChannel()->AddKey(std::move(hidden));
            return c;
        },
        [=](NIS::ControllerFactory& f)
        {
            auto c = f.CreateWithNextId(NIS::kControllerPRS);
            auto& prs = static_cast<NIS::PRSController&>(*c);
            prs.InitDefault();
            prs.SetValueAtTime(0.5f, Math::Matrix43f::Identity());
            return c;
        },
    };
}

TEST_F(ControllerTest, EveryKindSavesLoadsAndSavesTheSameBytes)
{
    for (const auto& make : Kinds())
    {
        const std::unique_ptr<NIS::Controller> source = make(Factory());
        const Bytes bytes = nistest::SaveBytes(*source);
        // Looks at the next id without taking it; it must be read after the source is made and
        // before the load.
        const int32_t next = Factory().PeekNextId();
        const std::unique_ptr<NIS::Controller> loaded = LoadBytes(bytes);
        ASSERT_NE(loaded, nullptr) << source->GetName();
        EXPECT_EQ(loaded->GetKind(), source->GetKind());
        EXPECT_EQ(loaded->GetId(), next);  // numbered before its parts
        EXPECT_STREQ(loaded->GetName(), source->GetName());
        // The loaded controller has another id than the source and still saves the same bytes, so
        // controller ids are not part of the saved form.
        EXPECT_EQ(nistest::SaveBytes(*loaded), bytes) << source->GetName();
    }
}

TEST_F(ControllerTest, ClonesKeepIdsOnlyWhenAsked)
{
    for (const auto& make : Kinds())
    {
        const std::unique_ptr<NIS::Controller> source = make(Factory());
        std::vector<int32_t> sourceIds;
        CollectIds(*source, sourceIds);
        for (const bool keepIds : {true, false})
        {
            const int32_t next = Factory().PeekNextId();
            const std::unique_ptr<NIS::Controller> copy = Factory().Clone(*source, keepIds);
            ASSERT_NE(copy, nullptr);
            std::vector<int32_t> ids;
            CollectIds(*copy, ids);
            if (keepIds)
            {
                EXPECT_EQ(ids, sourceIds) << source->GetName();
            }
            else
            {
                ASSERT_EQ(ids.size(), sourceIds.size());
                EXPECT_EQ(ids[0], next);
                // No id occurs twice and none is below `next`, so the copy shares no id with its
                // source, made earlier. Only the top id is fixed; the order of the parts is left
                // open.
                EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), ids.size());
                EXPECT_GE(*std::min_element(ids.begin(), ids.end()), next);
            }
            EXPECT_STREQ(copy->GetName(), source->GetName());
            EXPECT_EQ(nistest::SaveBytes(*copy), nistest::SaveBytes(*source)) << source->GetName();
        }
    }
}

TEST_F(ControllerTest, ConvertToCurveNoiseTakesACurveOnly)
{
    auto curve = Curve("Lift", 1.0f, 3.0f, -5.0f, 5.0f);
    const auto noise = Factory().ConvertToCurveNoise(*curve);
    ASSERT_NE(noise, nullptr);
    EXPECT_STREQ(noise->GetName(), "Lift");
    EXPECT_EQ(noise->GetChannel()->GetKeyCount(), 2u);
    EXPECT_NE(noise->GetChannel()->GetKey(0)->GetId(), curve->GetChannel()->GetKey(0)->GetId());
    EXPECT_EQ(curve->GetChannel()->GetKeyCount(), 2u);  // the source is unchanged
    auto colour = Factory().CreateWithNextId(NIS::kControllerColourRGB);
    EXPECT_EQ(Factory().ConvertToCurveNoise(*colour), nullptr);
}

TEST_F(ControllerTest, ColourFolderOfVersion1000HasTheDefaultName)
{
    const Bytes bytes = testsupport::Write(
        [&](fs::Chunky& c)
        {
            // This version's folder is written without a name: the three channel curves follow at
            // once, so loading has to supply the name itself. The order R, G, B decides the slots,
            // which is why slot 2 is B.
            c.WriteFolderChunk("CRGB", 1000);
            for (const char* name : {"R", "G", "B"})
            {
                Curve(name, 0.5f, 0.5f, 0.0f, 1.0f)->Save(c);
            }
            c.PopChunk();
        });
    const auto loaded = LoadBytes(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "Colour");
    EXPECT_STREQ(loaded->GetSubController(2)->GetName(), "B");
}

TEST_F(ControllerTest, UnknownChunksNestingAndDamageAreHandled)
{
    // An unknown id: null, nothing read.
    const Bytes unknown = testsupport::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk("XXXX", 1000);
            c.PopChunk();
        });
    testsupport::Read(unknown,
                      [&](fs::Chunky& c)
                      {
                          EXPECT_EQ(Factory().LoadController(c), nullptr);
                          fs::Chunky::ChunkHeader next;
                          // The reader still stands before the chunk after the null answer, so a
                          // caller can skip it or read it another way.
                          ASSERT_TRUE(c.PeekNextChunk(next));
                          EXPECT_EQ(next.GetId(), fs::ChunkId("XXXX"));
                      });

    // Float noises nested n deep (the innermost amplitude a curve).
    auto nested = [&](int depth)
    {
        // The curve counts as level 1 and the loop adds depth - 1 noises around it. With depth 3
        // that is a curve inside two noises, so the two calls below lie exactly at the limit and
        // one past it.
        std::unique_ptr<NIS::Controller> c = Curve("A", 1.0f, 1.0f);
        for (int i = 1; i < depth; ++i)
        {
            auto noise = Make<NIS::FloatNoiseController>(NIS::kControllerFloatNoise);
            noise->SetSubController(0, std::move(c));
            c = std::move(noise);
        }
        return nistest::SaveBytes(*c);
    };
    EXPECT_NE(LoadBytes(nested(NIS::ControllerFactory::kMaxLoadDepth)), nullptr);
    EXPECT_THROW(LoadBytes(nested(NIS::ControllerFactory::kMaxLoadDepth + 1)),
                 fs::Chunky::Exception);

    // A part of the wrong family is refused.
    const Bytes wrongFamily = testsupport::Write(
        [&](fs::Chunky& c)
        {
            c.WriteFolderChunk("PXYZ", 1000);
            // The colour chunk is known to the factory but cannot serve as an axis. Unlike an
            // unknown chunk at the top, which answers null, a wrong part throws.
            Factory().CreateWithNextId(NIS::kControllerColourRGB)->Save(c);
            c.PopChunk();
        });
    EXPECT_THROW(LoadBytes(wrongFamily), fs::Chunky::Exception);

    // Every cut of every kind past the container header is refused; garbage is refused or
    // read without harm (the sanitizers watch).
    constexpr size_t kContainerHeader = 16;
    for (const auto& make : Kinds())
    {
        const Bytes bytes = nistest::SaveBytes(*make(Factory()));
        // Runs from one byte of content to one byte short of the whole, so the complete input is
        // never among the cuts.
        for (size_t size = kContainerHeader + 1; size < bytes.size(); ++size)
        {
            const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_ANY_THROW(LoadBytes(prefix)) << size;
        }
        Bytes garbage = bytes;
        // The first 16 bytes stay intact so that the damage lies in the content and not in the
        // container header. XOR with a nonzero value changes each touched byte: 00 becomes A5.
        for (size_t i = 16; i < garbage.size(); i += 7)
        {
            garbage[i] = static_cast<uint8_t>(garbage[i] ^ 0xA5);
        }
        // Loading may succeed or throw a stream exception; any other exception type leaves the try
        // block and fails the test.
        try
        {
            (void)LoadBytes(garbage);
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
    }
}
TEST_F(ControllerTest, NumbersThatAreNotFiniteRefuseTheChunk)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::function<std::unique_ptr<NIS::Controller>()>> cases = {
        [&]
        {
            auto noise = Make<NIS::FloatNoiseController>(NIS::kControllerFloatNoise);
            noise->period = nan;
            return std::unique_ptr<NIS::Controller>(std::move(noise));
        },
        [&]
        {
            auto curve = Curve("Range", 0.0f, 1.0f);
            curve->GetCurve()->maximum = std::numeric_limits<float>::infinity();
            return std::unique_ptr<NIS::Controller>(std::move(curve));
        },
        [&]
        {
            auto link = Make<NIS::LinkController>(NIS::kControllerLink);
            link->links = {{3, nan}};
            return std::unique_ptr<NIS::Controller>(std::move(link));
        },
    };
    for (const auto& make : cases)
    {
        // Made outside EXPECT_THROW, so an exception while building the controller fails the test
        // instead of passing it.
        const std::unique_ptr<NIS::Controller> source = make();
        EXPECT_THROW(LoadBytes(nistest::SaveBytes(*source)), fs::Chunky::Exception)
            << source->GetName();
    }
}
}  // namespace
