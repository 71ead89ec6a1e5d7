// Reticules and facing markers: the blueprint readers, the ring geometry, the range value, the
// closing phase inside the marker list, and what reaches the render proxy.
#include "game/gamemodui/reticules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/debug/format.h"
#include "engine/prismel/device.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/resource/warehouse.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/recordinganimator.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/uigroups.h"
#include "shared/userinterfaceproxies/rptexture.h"
#include "shared/userinterfaceproxies/textureinvtypeinfo.h"
#include "support/renderdevice.h"
#include "uitargetfixture.h"

namespace
{
using RenderProxy::Vertex;

constexpr float kPi = 3.14159265f;

// The element angles (degrees in (0, 360]) of the quads of a list, in list order, read from
// the quad's centre (midpoint of its first and last corner) around `centre`.
std::vector<float> ElementAngles(const std::vector<Vertex>& vertices, const Math::Vector3f& centre)
{
    std::vector<float> angles;
    // A quad is six vertices. The condition also skips an incomplete quad at the end and never
    // runs for an empty list.
    for (size_t i = 0; i + 5 < vertices.size(); i += 6)
    {
        // Corners 0 and 5 lie opposite each other, so their midpoint is the centre of the quad,
        // however it is turned.
        const float x = 0.5f * (vertices[i].x + vertices[i + 5].x) - centre.x;
        const float z = 0.5f * (vertices[i].z + vertices[i + 5].z) - centre.z;
        // With z negated, angles grow from +x towards -z: an offset of (0, -10) gives atan2(10,
        // 0), which is 90 degrees.
        float degrees = std::atan2(-z, x) * 180.0f / kPi;
        // atan2 gives values from -180 to 180. Those at or below zero move up by a full turn, so
        // -90 becomes 270. The small margin makes a quad at angle zero read as 360 even when
        // rounding puts it slightly above.
        if (degrees <= 0.01f)
        {
            degrees += 360.0f;
        }
        // Rounded to hundredths of a degree, so that whole lists can be compared with ==.
        angles.push_back(std::round(degrees * 100.0f) / 100.0f);
    }
    return angles;
}

// The direction of a quad's own x axis (corner 0 to corner 2), as an angle like the above.
float QuadRotation(const Vertex* quad)
{
    // For an unturned quad the edge runs along +x, which gives 0 and is reported as 360, the same
    // convention as ElementAngles, so the two can be compared directly.
    float degrees = std::atan2(-(quad[2].z - quad[0].z), quad[2].x - quad[0].x) * 180.0f / kPi;
    if (degrees <= 0.01f)
    {
        degrees += 360.0f;
    }
    return std::round(degrees * 100.0f) / 100.0f;
}

// Provides a small render device and the named textures that Ring refers to. Tests that draw start
// the render proxy themselves.
class ReticuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        // The device has to run before AddTexture, which creates its textures on it.
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        for (const char* name :
             {"ret/t1", "ret/t2", "ret/t1min", "ret/t2min", "ret/t1max", "ret/t2max", "ret/dir"})
        {
            m_textures.push_back(AddTexture(name));
        }
    }
    void TearDown() override
    {
        // Also runs after tests that never started the proxy or have already shut it down, so it
        // must cope with both. The fixture's references are dropped before the warehouse is
        // flushed, and the device goes last because the textures were made on it.
        RenderProxy::Shutdown();
        m_textures.clear();
        Inv::Warehouse::Instance().Flush(RenderProxy::GetTextureTypeInfo());
        testsupport::StopTestDevice();
    }
    // Registers a 4 x 4 texture in the warehouse under the name the blueprints use. The resource
    // is handed over as a raw pointer and not deleted here; the returned reference is what the
    // fixture keeps.
    static Inv::RefBase AddTexture(const char* name)
    {
        pm::Texture::Format format;
        format.width = 4;
        format.height = 4;
        auto* resource = new RenderProxy::RPTexture();
        resource->SetName(name);
        resource->SetTexture(pm::Device::Instance()->CreateTexture(format, name, 1));
        return Inv::RefBase(
            Inv::Warehouse::Instance().AddResource(resource, RenderProxy::GetTextureTypeInfo()));
    }
    // The local reference ends with this call, while those in m_textures remain, so the returned
    // pointer can still be compared afterwards.
    static const pm::Texture* TextureNamed(const char* name)
    {
        const Inv::RefBase ref = MakeResourceRef(name);
        return RenderProxy::TextureOf(&ref);
    }
    // A ring of radius 10, up to 20, around the origin. Sizes and offsets that are not set here
    // keep the defaults of ReticuleInfo.
    static ReticuleInfo Ring(int32_t repeat, int32_t count1, int32_t count2)
    {
        ReticuleInfo info;
        info.texture1 = "ret/t1";
        // Tied to the count, so that a count of 0 gives a plain ring with one texture. The minimum
        // and maximum textures are set regardless.
        info.texture2 = count2 > 0 ? "ret/t2" : "";
        info.texture1MinRange = "ret/t1min";
        info.texture2MinRange = "ret/t2min";
        info.texture1MaxRange = "ret/t1max";
        info.texture2MaxRange = "ret/t2max";
        info.patternRepeat = repeat;
        info.elementCount1 = count1;
        info.elementCount2 = count2;
        info.radius = 10.0f;
        info.radiusMax = 20.0f;
        return info;
    }

    std::vector<Inv::RefBase> m_textures;
};

TEST_F(ReticuleTest, RingQuadAnglesForPatternRepeatOneAndTwo)
{
    // The step between elements is 360 / (repeat x (count1 + count2)). A repeat of 2 with 1 + 1
    // elements gives 90 degrees, and a repeat of 1 with 1 + 2 gives 120. In the mixed patterns the
    // element at 360 belongs to the second texture.
    const struct
    {
        const char* name;
        int32_t repeat, count1, count2;
        std::vector<float> first;   // angles of the first-texture quads, in list order
        std::vector<float> second;  // and of the second-texture quads
    } cases[] = {
        {"one texture, repeat 1", 1, 4, 0, {360.0f, 90.0f, 180.0f, 270.0f}, {}},
        {"one texture, repeat 2", 2, 2, 0, {360.0f, 90.0f, 180.0f, 270.0f}, {}},
        {"pattern, repeat 2", 2, 1, 1, {270.0f, 90.0f}, {360.0f, 180.0f}},
        {"pattern 1 + 2, repeat 1", 1, 1, 2, {120.0f}, {360.0f, 240.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReticuleInfo info = Ring(c.repeat, c.count1, c.count2);
        // Away from the origin, so a ring built around the world's origin instead of its centre
        // would give wrong angles.
        info.centre = {5.0f, 0.0f, -3.0f};
        const Reticule reticule(info);
        EXPECT_EQ(ElementAngles(reticule.GetFirstVertices(), info.centre), c.first);
        EXPECT_EQ(ElementAngles(reticule.GetSecondVertices(), info.centre), c.second);
        EXPECT_TRUE(reticule.GetDirectionalVertices().empty());
        // Each quad is turned by its own angle, sits 0.25 above the (absent) ground, is white
        // and carries the quad's texture coordinates.
        const std::vector<Vertex>& quads = reticule.GetFirstVertices();
        for (size_t q = 0; q < c.first.size(); ++q)
        {
            // The quad's own rotation equals its angle on the ring, so its x axis points outward
            // from the centre.
            EXPECT_FLOAT_EQ(QuadRotation(&quads[q * 6]), c.first[q]);
        }
        ASSERT_GE(quads.size(), 6u);
        // Two triangles make a quad. Vertices 1 and 4 share one corner and 2 and 3 another; 0 and
        // 5 are the two outer ones.
        const float uv[6][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int v = 0; v < 6; ++v)
        {
            EXPECT_FLOAT_EQ(quads[v].y, 0.25f);
            EXPECT_EQ(quads[v].colour, 0xFFFFFFFFu);
            EXPECT_EQ(quads[v].u, uv[v][0]);
            EXPECT_EQ(quads[v].v, uv[v][1]);
        }
        // The first quad of an unrotated ring spans width x height around (centre.x + r, z).
        if (c.count2 == 0)
        {
            // The centre of the quad is at x = 5 + 10 = 15. The default width of 0.5 counts to
            // either side, so the quad runs from 14.5 to 15.5, and in z from -3.5 to -2.5.
            EXPECT_FLOAT_EQ(quads[0].x, 5.0f + 10.0f - 0.5f);
            EXPECT_FLOAT_EQ(quads[0].z, -3.0f - 0.5f);
            EXPECT_FLOAT_EQ(quads[5].x, 5.0f + 10.0f + 0.5f);
            EXPECT_FLOAT_EQ(quads[5].z, -3.0f + 0.5f);
        }
    }
}

TEST_F(ReticuleTest, PartsWithoutTextureOrCountAreNotBuilt)
{
    // The expected sizes are in vertices, six for each element: three elements give 18 and a
    // repeat of 150 gives 900. The repeat of 2000000000 with 200 elements would be 400000000000,
    // far beyond 32 bits, and must build nothing.
    const struct
    {
        const char* name;
        ReticuleInfo info;
        size_t first, second;
    } cases[] = {
        {"no first texture",
         []
         {
             // The second texture and its count stay valid here, yet neither ring is built without
             // the first.
             ReticuleInfo i = Ring(1, 4, 2);
             i.texture1.clear();
             return i;
         }(),
         0, 0},
        {"no repeat", Ring(0, 4, 0), 0, 0},
        {"negative repeat", Ring(-2, 4, 0), 0, 0},
        {"no first count", Ring(1, 0, 3), 0, 0},
        {"second texture missing: single ring",
         []
         {
             // The elements of the missing texture are dropped, and the first ring is built as
             // though the second count were 0.
             ReticuleInfo i = Ring(1, 3, 2);
             i.texture2.clear();
             return i;
         }(),
         18, 0},
        {"second count 0: single ring",
         []
         {
             // Ring leaves this name empty for a count of 0. It is filled in here so that the
             // count alone decides.
             ReticuleInfo i = Ring(1, 3, 0);
             i.texture2 = "ret/t2";
             return i;
         }(),
         18, 0},
        {"count over 100 from a caller", Ring(1, 101, 0), 0, 0},
        {"an uncountable repeat", Ring(2000000000, 100, 100), 0, 0},
        {"a large repeat", Ring(150, 1, 0), 150 * 6, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Reticule reticule(c.info);
        EXPECT_EQ(reticule.GetFirstVertices().size(), c.first);
        EXPECT_EQ(reticule.GetSecondVertices().size(), c.second);
    }
}

TEST_F(ReticuleTest, MoveToShiftsEveryVertexByTheChangeOfCentre)
{
    ReticuleInfo info = Ring(1, 1, 1);
    info.centre = {1.0f, 2.0f, 3.0f};
    Reticule reticule(info);
    // Copies rather than references, because MoveTo changes the reticule's own lists.
    const std::vector<Vertex> before = reticule.GetFirstVertices();
    const std::vector<Vertex> beforeSecond = reticule.GetSecondVertices();
    reticule.MoveTo({4.0f, 1.0f, -2.0f});
    // The moves are (3, -1, -5) and (7, 1, 5). Only if the second is measured from the position
    // reached by the first do y and z return to their old values.
    reticule.MoveTo({11.0f, 2.0f, 3.0f});  // net (10, 0, 0)
    EXPECT_EQ(reticule.GetPosition(), (Math::Vector3f{11.0f, 2.0f, 3.0f}));
    ASSERT_EQ(reticule.GetFirstVertices().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_FLOAT_EQ(reticule.GetFirstVertices()[i].x, before[i].x + 10.0f);
        EXPECT_FLOAT_EQ(reticule.GetFirstVertices()[i].y, before[i].y);
        EXPECT_FLOAT_EQ(reticule.GetFirstVertices()[i].z, before[i].z);
    }
    // The second texture's quads are kept in a list of their own and have to move along.
    EXPECT_FLOAT_EQ(reticule.GetSecondVertices()[0].x, beforeSecond[0].x + 10.0f);
}

TEST_F(ReticuleTest, RangeValueClampsAndInterpolatesTheDirectionalOffsets)
{
    // The value is first clamped to the two radii, then its share of the way between them moves
    // the offsets. For 12.5 between 10 and 20 the share is 0.25, and left becomes 1 + 0.25 x (3 -
    // 1) = 1.5. Equal radii leave nothing to divide by, and the maximum offsets are used.
    const struct
    {
        const char* name;
        float radius, radiusMax, value;
        bool directional;
        float current, left;  // left runs from 1 to 3
    } cases[] = {
        {"below the radius", 10.0f, 20.0f, 4.0f, true, 10.0f, 1.0f},
        {"above the maximum", 10.0f, 20.0f, 25.0f, true, 20.0f, 3.0f},
        {"a quarter", 10.0f, 20.0f, 12.5f, true, 12.5f, 1.5f},
        {"equal limits: the maximum offsets", 10.0f, 10.0f, 10.0f, true, 10.0f, 3.0f},
        {"not directional: offsets kept", 10.0f, 20.0f, 20.0f, false, 20.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReticuleInfo info = Ring(1, 1, 0);
        info.radius = c.radius;
        info.radiusMax = c.radiusMax;
        info.directional = c.directional;
        info.directionalOffsetLeft = 1.0f;
        info.directionalOffsetLeftMax = 3.0f;
        // Both ends are the same, so this offset must stay at 2 for any value.
        info.directionalOffsetRight = 2.0f;
        info.directionalOffsetRightMax = 2.0f;
        info.directionalOffsetForward = 0.0f;
        info.directionalOffsetForwardMax = -4.0f;
        Reticule reticule(info);
        // Before a range value is set, the current radius is the lower one.
        EXPECT_FLOAT_EQ(reticule.GetCurrentRadius(), c.radius);
        reticule.SetRangeValue(c.value);
        EXPECT_FLOAT_EQ(reticule.GetCurrentRadius(), c.current);
        EXPECT_FLOAT_EQ(reticule.GetDirectionalOffsetLeft(), c.left);
        EXPECT_FLOAT_EQ(reticule.GetDirectionalOffsetRight(), 2.0f);
        // Forward runs from 0 to -4 while left runs from 1 to 3, so it is -2 times the growth of
        // left: at 1.5 the expected value is -1.
        EXPECT_FLOAT_EQ(reticule.GetDirectionalOffsetForward(), (c.left - 1.0f) * -2.0f);
    }
}

TEST_F(ReticuleTest, RemainPhaseDecidesWhetherTheListKeepsTheReticule)
{
    // The order of precedence is strobes, then tick, then delay: the first row has all three set
    // and strobes. Its timer is 2 x (0.5 + 0.25) = 1.5. With none of them set the reticule is
    // finished at once.
    const struct
    {
        const char* name;
        int32_t strobes;
        float tick, delay;
        GroundMarker::Phase phase;
        float timer;
    } cases[] = {
        {"strobes", 2, 3.0f, 4.0f, GroundMarker::kRepeating, 2.0f * (0.5f + 0.25f)},
        {"tick", 0, 3.0f, 4.0f, GroundMarker::kFading, 3.0f},
        {"delay", 0, 0.0f, 4.0f, GroundMarker::kClosing, 4.0f},
        {"nothing", 0, 0.0f, 0.0f, GroundMarker::kFinished, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReticuleInfo info = Ring(1, 2, 0);
        info.remainStrobeCount = c.strobes;
        info.remainStrobeTimeOn = 0.5f;
        info.remainStrobeTimeOff = 0.25f;
        info.remainTickTime = c.tick;
        info.remainDelayTime = c.delay;

        Reticule alone(info);
        // The return value is true only when no closing phase is left to run.
        EXPECT_EQ(alone.StartRemainPhase(), c.phase == GroundMarker::kFinished);
        EXPECT_EQ(alone.GetPhase(), c.phase);
        EXPECT_FLOAT_EQ(alone.GetRemainTimer(), c.timer);

        MarkerList list;
        // The list owns the reticule and the returned pointer is only borrowed, as the comparison
        // with the stored one shows.
        Reticule* listed = list.AddReticule(info);
        ASSERT_EQ(list.GetMarkers().size(), 1u);
        EXPECT_EQ(list.GetMarkers()[0].get(), listed);
        // A reticule with nothing left to show is removed and destroyed here, so `listed` must not
        // be used from this point on; only the list's size is read.
        list.ExpireMarker(listed);
        EXPECT_EQ(list.GetMarkers().size(), c.phase == GroundMarker::kFinished ? 0u : 1u);
    }
}

TEST_F(ReticuleTest, RenderUsesTheTexturesOfTheRangeMode)
{
    RenderProxy::Init();
    RenderProxy::Data* proxy = RenderProxy::Instance();
    RenderProxy::Flush(proxy);  // gathering: the pending batch shows the last texture drawn
    const struct
    {
        const char* name;
        int32_t count2;
        Reticule::RangeMode mode;
        const char* lastTexture;
    } cases[] = {
        {"normal, first", 0, Reticule::kRangeNormal, "ret/t1"},
        {"minimum, first", 0, Reticule::kRangeMinimum, "ret/t1min"},
        {"maximum, first", 0, Reticule::kRangeMaximum, "ret/t1max"},
        {"normal, second", 1, Reticule::kRangeNormal, "ret/t2"},
        {"minimum, second", 1, Reticule::kRangeMinimum, "ret/t2min"},
        {"maximum, second", 1, Reticule::kRangeMaximum, "ret/t2max"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reticule reticule(Ring(1, 2, c.count2));
        reticule.SetRangeMode(c.mode);
        // Sends off what the previous case left behind, so that the pending batch belongs to this
        // case alone.
        RenderProxy::Flush(proxy);
        reticule.Render();
        EXPECT_EQ(proxy->batchTexture, TextureNamed(c.lastTexture));
        // Two first elements make 12 vertices. With a second texture, the change of texture has
        // already sent those off, and only the 6 vertices of its one element are pending.
        EXPECT_EQ(proxy->vertices.size(), (c.count2 == 0 ? 12u : 6u));
    }

    // Through the marker list's draw pass as well; without a proxy nothing is drawn.
    MarkerList list;
    list.AddReticule(Ring(1, 3, 0));
    RenderProxy::Flush(proxy);
    list.DrawMarkers();
    // Three elements of six vertices, now drawn by way of the list.
    EXPECT_EQ(proxy->vertices.size(), 18u);
    RenderProxy::Flush(proxy);
    // Passing null explicitly must draw nothing even though a proxy is running at this point.
    list.DrawMarkers(nullptr);
    list.GetMarkers()[0]->Draw(nullptr);
    EXPECT_TRUE(proxy->vertices.empty());
    RenderProxy::Shutdown();
    // The proxy has been shut down, so Render finds none by itself; this is a different path from
    // the null passed above.
    Reticule(Ring(1, 3, 0)).Render();  // no proxy: nothing, no crash
}

TEST(ReticuleInfoTest, ReaderDefaultsKeysAndLimits)
{
    // Longer than the 127 characters the reader keeps, so the cut can be seen.
    const std::string longName(200, 'x');
    const std::string text = "attrib 1\nreticule = { texture1 = \"" + longName +
                             "\", texture2 = \"\", radius = 3, radius_max = 8,"
                             " pattern_repeat = 2, element_count1 = 150, element_count2 = -5,"
                             " remain_strobe_count = 4, directional = true,"
                             " directional_offset_left_max = 2.5 }\n";
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(text, tree, error));
    AttributesInterface attributes(tree, "ui\\reticule");

    ReticuleInfo defaults;
    // Read at the root, outside the "reticule" table, so every field must come out with its
    // default.
    ReadReticuleInfo(defaults, attributes);  // the root has none of the keys
    EXPECT_TRUE(defaults.texture1.empty());
    EXPECT_FLOAT_EQ(defaults.radius, 1.0f);
    EXPECT_FLOAT_EQ(defaults.width, 0.5f);
    EXPECT_EQ(defaults.patternRepeat, 1);
    EXPECT_FLOAT_EQ(defaults.remainStrobeAlphaOn, 1.0f);
    EXPECT_FLOAT_EQ(defaults.directionalOffsetForwardMax, 0.5f);

    // ReadReticuleInfo reads from the table that is open at the moment. The caller opens and
    // closes it, unlike with ReadFacingMarkerInfo.
    ASSERT_TRUE(attributes.EnterTable("reticule"));
    ReticuleInfo info;
    // Set beforehand, because the blueprint has an empty texture2 and the reader must leave the
    // old name in place.
    info.texture2 = "kept";
    ReadReticuleInfo(info, attributes);
    attributes.LeaveTable();
    EXPECT_EQ(info.texture1, longName.substr(0, 127));  // cut to 127 characters
    EXPECT_EQ(info.texture2, "kept");                   // an empty value replaces nothing
    EXPECT_FLOAT_EQ(info.radius, 3.0f);
    EXPECT_FLOAT_EQ(info.radiusMax, 8.0f);
    EXPECT_EQ(info.patternRepeat, 2);
    // The element counts are limited to 0 to 100: 150 becomes 100, and the -5 of the second
    // becomes 0.
    EXPECT_EQ(info.elementCount1, 100);
    EXPECT_EQ(info.elementCount2, 0);
    EXPECT_EQ(info.remainStrobeCount, 4);
    EXPECT_TRUE(info.directional);
    EXPECT_FLOAT_EQ(info.directionalOffsetLeftMax, 2.5f);
    // Only the maximum was given in the text, so the plain offset keeps its default of 0.5 and
    // does not follow it.
    EXPECT_FLOAT_EQ(info.directionalOffsetLeft, 0.5f);
}

TEST(FacingMarkerInfoTest, ReaderOpensTheSubTableAndConvertsTheDotAngle)
{
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(
        AttrText::Parse("attrib 1\nui_setfacing = { line_texture = \"ui/line\", line_thickness = 2,"
                        " dot_angle = 90, centre_width = 3 }\n",
                        tree, error));
    AttributesInterface attributes(tree, "ui\\facing");

    FacingMarkerInfo info;
    ReadFacingMarkerInfo(info, "ui_setfacing", attributes);
    // The reader opens the named table itself and has to leave the attributes at the depth where
    // it found them.
    EXPECT_EQ(attributes.GetDepth(), 0u);  // closed again
    EXPECT_EQ(info.lineTexture, "ui/line");
    EXPECT_FLOAT_EQ(info.lineThickness, 2.0f);
    // Not among the given keys, so this is the default, as is the arrow width below.
    EXPECT_FLOAT_EQ(info.lineUVScale, 0.05f);
    // Blueprints give the angle in degrees and the info holds radians: 90 becomes half of pi.
    EXPECT_NEAR(info.dotAngle, kPi / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(info.centreWidth, 3.0f);
    EXPECT_FLOAT_EQ(info.arrowWidth, 1.0f);

    FacingMarkerInfo absent;
    ReadFacingMarkerInfo(absent, "ui_setfacing_secondary", attributes);
    // A table that does not exist must not leave the depth changed either.
    EXPECT_EQ(attributes.GetDepth(), 0u);
    // The default dot angle is 10 degrees, already held in radians.
    EXPECT_NEAR(absent.dotAngle, 10.0f * 0.017453292f, 1e-7f);
    EXPECT_FLOAT_EQ(absent.dotSpacing, 0.1f);
    EXPECT_TRUE(absent.lineTexture.empty());
}

TEST(FacingMarkerTest, EndPointsAndAnglesSetDirtyOnlyOnChange)
{
    const Math::Vector3f a{1.0f, 0.0f, 2.0f};
    const Math::Vector3f b{4.0f, 0.0f, 6.0f};
    // The end comes before the start, the same order as in SetEndPoints.
    struct Step
    {
        Math::Vector3f end, start;
        bool dirty;
    };
    // The flag depends on either point differing from the one stored. Swapping the two counts as a
    // change, but setting zero points on a new marker does not, because it starts out with them.
    const struct
    {
        const char* name;
        std::vector<Step> steps;  // the dirty flag is cleared before each step
    } cases[] = {
        {"unchanged points keep it clear", {{b, a, true}, {b, a, false}}},
        {"a new end", {{b, a, true}, {a, a, true}}},
        {"a new start", {{b, a, true}, {b, b, true}}},
        {"swapped points", {{b, a, true}, {a, b, true}}},
        {"zero points at first", {{{}, {}, false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FacingMarkerList list;
        FacingMarker* marker = list.Add({});
        EXPECT_TRUE(marker->IsDirty());  // new markers are dirty
        for (const Step& step : c.steps)
        {
            // Cleared first, so that the flag read afterwards was set by this step alone.
            marker->ClearDirty();
            marker->SetEndPoints(step.end, step.start);
            EXPECT_EQ(marker->IsDirty(), step.dirty);
            EXPECT_EQ(marker->GetEnd(), step.end);
            EXPECT_EQ(marker->GetStart(), step.start);
        }
    }

    FacingMarkerList list;
    FacingMarker* marker = list.Add({});
    // Unchanged points do not clear the flag, so a rebuild that is still due is not lost.
    marker->SetEndPoints({}, {});  // unchanged: a set flag stays set
    EXPECT_TRUE(marker->IsDirty());
    marker->ClearDirty();
    // A new marker starts with both angles at zero, which makes this call no change.
    marker->SetAngles(0.0f, 0.0f);
    EXPECT_FALSE(marker->IsDirty());
    marker->SetAngles(0.5f, -0.5f);
    EXPECT_TRUE(marker->IsDirty());
    EXPECT_FLOAT_EQ(marker->GetFirstAngle(), 0.5f);
    EXPECT_FLOAT_EQ(marker->GetSecondAngle(), -0.5f);
}

TEST(FacingMarkerTest, GeometryOfLinesAndArcs)
{
    // Round numbers that can be followed by hand on a marker from x = 0 to x = 10: the line starts
    // 1 after the start and ends 2, the arrow's height, before the end.
    FacingMarkerInfo info;
    info.lineOffset = 1.0f;
    info.lineUVScale = 0.1f;
    info.arrowWidth = 1.0f;
    info.arrowHeight = 2.0f;
    info.dotAngle = 0.25f;
    info.centreWidth = 2.0f;
    info.centreHeight = 2.0f;
    FacingMarkerList list;
    FacingMarker* marker = list.Add(info);
    marker->SetEndPoints({10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    marker->BuildGeometry();
    EXPECT_FALSE(marker->IsDirty());

    // A straight marker: offset start, stopping at the arrow's foot; the arrow ends on the end.
    ASSERT_EQ(marker->FirstLine().size(), 2u);
    EXPECT_FLOAT_EQ(marker->FirstLine()[0].x, 1.0f);
    EXPECT_FLOAT_EQ(marker->FirstLine()[1].x, 8.0f);
    // The texture coordinate is the distance from the start times the scale of 0.1, so it begins
    // at 0.1 rather than 0 because of the offset, and ends at 8 x 0.1 = 0.8.
    EXPECT_FLOAT_EQ(marker->FirstLine()[0].u, 0.1f);
    EXPECT_FLOAT_EQ(marker->FirstLine()[1].u, 0.8f);
    EXPECT_FLOAT_EQ(marker->FirstLine()[1].y, 0.25f);
    // Both angles are still zero, so there is no second edge and no arc to mark with dots.
    EXPECT_TRUE(marker->SecondLine().empty());
    EXPECT_TRUE(marker->Dots().empty());
    ASSERT_EQ(marker->Arrow().size(), 6u);
    EXPECT_FLOAT_EQ(marker->Arrow()[0].x, 8.0f);   // back corner
    EXPECT_FLOAT_EQ(marker->Arrow()[5].x, 10.0f);  // head corner
    // Half the arrow's width to the side of the line.
    EXPECT_FLOAT_EQ(marker->Arrow()[5].z, 0.5f);
    ASSERT_EQ(marker->Centre().size(), 6u);
    // The centre quad is 2 wide and sits around the start point, so its first corner is at -1.
    EXPECT_FLOAT_EQ(marker->Centre()[0].x, -1.0f);

    // Not dirty: nothing is rebuilt.
    marker->Dots().resize(3);
    // Three vertices put in by hand act as a marker: a rebuild would throw them away, so their
    // survival shows that BuildGeometry returned early.
    marker->BuildGeometry();
    EXPECT_EQ(marker->Dots().size(), 3u);

    // An arc of one radian: two edges turned by each angle, dots every 0.25 from the first.
    marker->SetAngles(0.5f, -0.5f);
    marker->BuildGeometry();
    ASSERT_EQ(marker->FirstLine().size(), 2u);
    ASSERT_EQ(marker->SecondLine().size(), 2u);
    // The edges are turned about the start point and reach the full length of 10; they do not stop
    // at the arrow's foot as the straight line does.
    EXPECT_NEAR(marker->FirstLine()[1].x, 10.0f * std::cos(0.5f), 1e-4f);
    EXPECT_NEAR(marker->FirstLine()[1].z, -10.0f * std::sin(0.5f), 1e-4f);
    EXPECT_NEAR(marker->SecondLine()[1].z, 10.0f * std::sin(0.5f), 1e-4f);
    // From 0.5 down to -0.5 radians in steps of 0.25 there are five dots, both ends included. In
    // degrees that is 28.65, 14.32, 0 (read as 360), -14.32 (345.68) and -28.65 (331.35).
    EXPECT_EQ(ElementAngles(marker->Dots(), {}),
              (std::vector<float>{28.65f, 14.32f, 360.0f, 345.68f, 331.35f}));

    // Points on top of each other build nothing.
    marker->SetEndPoints({2.0f, 0.0f, 2.0f}, {2.0f, 0.0f, 2.0f});
    marker->BuildGeometry();
    // The flag is cleared although nothing was built, so the marker is not worked on again until
    // something changes.
    EXPECT_FALSE(marker->IsDirty());
    EXPECT_TRUE(marker->FirstLine().empty());
    EXPECT_TRUE(marker->Dots().empty());
    EXPECT_TRUE(marker->Arrow().empty());
    EXPECT_TRUE(marker->Centre().empty());
}

TEST(FacingMarkerListTest, IdsCountCreationsAndRemoveLeavesStrangersAlone)
{
    FacingMarkerList list;
    FacingMarkerList other;
    FacingMarker* first = list.Add({});
    FacingMarker* second = list.Add({});
    FacingMarker* stranger = other.Add({});
    EXPECT_EQ(first->GetId(), 0);
    EXPECT_EQ(second->GetId(), 1);
    // Belongs to the other list, so nothing here may be removed. A null pointer is ignored in the
    // same way.
    list.Remove(stranger);
    list.Remove(nullptr);
    EXPECT_EQ(list.GetMarkers().size(), 2u);
    list.Remove(first);
    ASSERT_EQ(list.GetMarkers().size(), 1u);
    EXPECT_EQ(list.GetMarkers()[0].get(), second);
    // Neither the removal nor the marker made in the other list affects the count: ids are not
    // reused, and each list numbers its own.
    EXPECT_EQ(list.Add({})->GetId(), 2);
    // Adding a null mark gives null back.
    EXPECT_EQ(list.AddMark(nullptr), nullptr);
}

// A vertex tagged in u (ribbons keep u; triangles keep everything).
Vertex Tagged(float x, float z, float tag)
{
    Vertex v;
    v.x = x;
    v.z = z;
    v.u = tag;
    v.colour = 0xFFFFFFFFu;
    return v;
}

// Reads one tag from the first vertex of each triangle and merges equal neighbours. A ribbon of
// several triangles thus shows up once, and the result is the order of drawing.
std::vector<float> TriangleTags(const std::vector<Vertex>& vertices)
{
    std::vector<float> tags;
    for (size_t i = 0; i < vertices.size(); i += 3)
    {
        if (tags.empty() || tags.back() != vertices[i].u)
        {
            tags.push_back(vertices[i].u);
        }
    }
    return tags;
}

TEST_F(ReticuleTest, GroundMarkersDrawArcsLinesAndOtherMarksInOrder)
{
    RenderProxy::Init();
    RenderProxy::Data* proxy = RenderProxy::Instance();
    RenderProxy::Flush(proxy);
    const std::vector<Vertex> tri = {Tagged(0, 0, 0), Tagged(1, 0, 0), Tagged(0, 1, 0)};
    const auto tagged = [&tri](float tag)
    {
        std::vector<Vertex> out = tri;
        for (Vertex& v : out)
        {
            v.u = tag;
        }
        return out;
    };
    // Equal angles mean a straight marker, for which the second edge and the dots are left out
    // even though the test has filled them. Different angles bring in both.
    const struct
    {
        const char* name;
        float first, second;
        bool markVisible;
        std::vector<float> tags;
    } cases[] = {
        {"a line: first edge, arrow, centre", 0.3f, 0.3f, false, {1.0f, 4.0f, 5.0f}},
        {"an arc: both edges and the dots", 0.3f, -0.3f, false, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}},
        {"a visible mark after the markers", 0.0f, 0.0f, true, {1.0f, 4.0f, 5.0f, 6.0f, 7.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FacingMarkerList list;
        FacingMarker* marker = list.Add({});
        marker->SetAngles(c.first, c.second);
        // The lists are filled by hand with one tag for each part, so the test sees the order of
        // the parts and not their shape.
        marker->FirstLine() = {Tagged(0, 0, 1), Tagged(0, 5, 1)};
        marker->SecondLine() = {Tagged(1, 0, 2), Tagged(1, 5, 2)};
        marker->Dots() = tagged(3.0f);
        marker->Arrow() = tagged(4.0f);
        marker->Centre() = tagged(5.0f);
        // New markers are dirty, and SetAngles may set the flag too; drawing a dirty marker would
        // rebuild it and replace the tagged lists.
        marker->ClearDirty();  // the lists above stand as built
        auto mark = std::make_unique<GroundRibbonMark>();
        // An invisible mark stays in the list but adds neither tag 6 nor tag 7.
        mark->visible = c.markVisible;
        mark->width = 1.0f;
        mark->ribbon = {Tagged(2, 0, 6), Tagged(2, 5, 6)};
        mark->triangles = tagged(7.0f);
        // Ownership passes to the list, so `mark` is empty after this line.
        list.AddMark(std::move(mark));

        RenderProxy::Flush(proxy);
        RenderGroundMarkers(list);
        // No textures are set, so the parts gather in one batch and the pending vertices hold all
        // of them in order.
        EXPECT_EQ(TriangleTags(proxy->vertices), c.tags);
        RenderProxy::Flush(proxy);
        RenderGroundMarkers(list, nullptr);
        EXPECT_TRUE(proxy->vertices.empty());
    }
    RenderProxy::Shutdown();
    FacingMarkerList empty;
    // Runs after the shutdown, so the proxy looked up by default is missing.
    RenderGroundMarkers(empty);  // no proxy: nothing, no crash
}
}  // namespace

namespace
{
// The match as the rally-point marker sees it, with a log of the unit effects.
struct FakeRallySource : RallyPointSource
{
    // The outputs are written only when there is a producer; on false the caller's values stay as
    // they were.
    bool FindRallyCandidate(uint32_t& outProducer, RallyTarget& outTarget) const override
    {
        if (producer == 0)
        {
            return false;
        }
        outProducer = producer;
        outTarget = target;
        return true;
    }
    // Only the producer can exist here, and clearing `alive` makes it vanish while it is still
    // reported as the candidate.
    bool EntityExists(uint32_t entity) const override { return entity == producer && alive; }
    uint32_t FirstSquadMember(uint32_t) const override { return squadMember; }
    uint32_t StartEntityEffect(uint32_t entity, dca::Key effect) override
    {
        log.push_back(db::Format("unit start %u %s", entity, dca::GetString(effect)));
        // Counted up before it is returned, so the first handle is 1 and 0 is never given out for
        // a started effect.
        return ++handles;
    }
    void StopEntityEffect(uint32_t entity, uint32_t handle) override
    {
        log.push_back(db::Format("unit stop %u %u", entity, handle));
    }

    uint32_t producer = 0;  // 0: no candidate
    bool alive = true;
    RallyTarget target;
    // 0 stands for a squad that has no members.
    uint32_t squadMember = 0;
    uint32_t handles = 0;
    std::vector<std::string> log;
};

RallyTarget At(float x, float z)
{
    return {Target::TK_Position, 0, {x, 0.0f, z}};
}
RallyTarget Object(int32_t kind, uint32_t id)
{
    return {kind, id, {}};
}

// Joins the two ways an effect is shown into one log: terrain effects go through the queue to the
// recording animator, and unit effects go to the fake source.
class RallyPointMarkerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_queue.SetAnimator(&m_animator); }
    // The frame's update, then what reached the terrain and the units since the last call.
    std::vector<std::string> Frame(RallyPointMarker& marker)
    {
        marker.Update();
        return Posted();
    }
    std::vector<std::string> Posted()
    {
        // Terrain effects wait in the queue until this call, while unit effects were logged at
        // once. The returned lines are therefore grouped, terrain first, and do not show the order
        // between the two groups.
        m_queue.ExecutePending();
        std::vector<std::string> lines = m_animator.lines;
        lines.insert(lines.end(), m_source.log.begin(), m_source.log.end());
        // Both logs are emptied, so each call returns only what is new. The animator's transforms
        // are not cleared and go on growing.
        m_animator.lines.clear();
        m_source.log.clear();
        return lines;
    }

    // Declared before the queue, which holds a pointer to it, and so destroyed after it.
    RecordingAnimator m_animator;
    TerrainActorQueue m_queue;
    FakeRallySource m_source;
    const dca::Key m_loop = dca::GetKey("fx_rally_point_loop");
    const dca::Key m_unitLoop = dca::GetKey("fx_rally_point_unit_loop");
};

using Lines = std::vector<std::string>;

TEST_F(RallyPointMarkerTest, FollowsThePositionTargetOfTheSelectedProducer)
{
    RallyPointMarker marker(&m_source, &m_queue, m_loop, m_unitLoop);
    EXPECT_EQ(Frame(marker), Lines{});  // nothing selected

    m_source.producer = 7;
    m_source.target = At(3.0f, 4.0f);
    EXPECT_EQ(Frame(marker), (Lines{"start 1 fx_rally_point_loop 0 0"}));
    ASSERT_EQ(m_animator.transforms.size(), 1u);
    // Row 3 of the transform is the position, taken from the target's x and z.
    EXPECT_EQ(m_animator.transforms[0].Row(3), (Math::Vector3f{3.0f, 0.0f, 4.0f}));
    EXPECT_EQ(marker.GetProducer(), 7u);
    EXPECT_EQ(marker.GetPositionEffectId(), 1u);
    EXPECT_EQ(Frame(marker), Lines{});  // unchanged: nothing

    m_source.target = At(5.0f, 4.0f);
    // A moved target is shown by stopping the old effect and starting a fresh one with a new id;
    // the running effect is not moved.
    EXPECT_EQ(Frame(marker), (Lines{"stop 1", "start 2 fx_rally_point_loop 0 0"}));

    // Without a candidate the effect stops, and the marker forgets its producer, target and effect
    // id.
    m_source.producer = 0;  // deselected
    EXPECT_EQ(Frame(marker), (Lines{"stop 2"}));
    EXPECT_EQ(marker.GetProducer(), 0u);
    EXPECT_FALSE(marker.GetTarget().IsSet());
    EXPECT_EQ(marker.GetPositionEffectId(), 0u);

    {
        RallyPointMarker shortLived(&m_source, &m_queue, m_loop, m_unitLoop);
        m_source.producer = 7;
        // The queue is not executed inside the scope, so the start and the stop from the
        // destructor are both still waiting and come out together below, in that order.
        shortLived.Update();
    }
    EXPECT_EQ(Posted(), (Lines{"start 3 fx_rally_point_loop 0 0", "stop 3"}));  // destroyed
}

TEST_F(RallyPointMarkerTest, TargetsThatShowNothing)
{
    // The producer is 7 in every row, so an entity target of 7 is the producer pointing at itself.
    // Squad 40 shows nothing because squadMember is still 0. In the last two rows the target is
    // fine and only the effect key is invalid.
    const struct
    {
        const char* name;
        RallyTarget target;
        bool validKeys;
    } cases[] = {
        {"no target", Object(Target::TK_None, 0), true},
        {"a target that is gone", Object(Target::TK_Invalid, 9), true},
        {"the producer itself", Object(Target::TK_Entity, 7), true},
        {"a squad without members", Object(Target::TK_Squad, 40), true},
        {"no position effect key", At(1.0f, 1.0f), false},
        {"no unit effect key", Object(Target::TK_Entity, 8), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_source.producer = 7;
        m_source.target = c.target;
        // A new marker for each row, so no earlier target can influence what it does.
        RallyPointMarker marker(&m_source, &m_queue, c.validKeys ? m_loop : dca::Key::INVALID,
                                c.validKeys ? m_unitLoop : dca::Key::INVALID);
        EXPECT_EQ(Frame(marker), Lines{});
        EXPECT_FALSE(marker.HasEffectTarget());
    }
    // Without a source and a queue, Update must return without touching either.
    RallyPointMarker unread(nullptr, nullptr, m_loop, m_unitLoop);
    unread.Update();  // nothing to read: nothing shown, no crash
    EXPECT_FALSE(unread.GetTarget().IsSet());
}

TEST_F(RallyPointMarkerTest, UnitTargetsCarryTheEffectAndASquadGainsItLater)
{
    RallyPointMarker marker(&m_source, &m_queue, m_loop, m_unitLoop);
    m_source.producer = 7;
    m_source.target = Object(Target::TK_Entity, 8);
    EXPECT_EQ(Frame(marker), (Lines{"unit start 8 fx_rally_point_unit_loop"}));
    EXPECT_EQ(marker.GetEntityEffectHandle(), 1u);

    // A squad with no members yet: nothing, until a member appears.
    m_source.target = Object(Target::TK_Squad, 40);
    // The handle from the start is passed back on the stop, together with the entity that carried
    // it.
    EXPECT_EQ(Frame(marker), (Lines{"unit stop 8 1"}));
    EXPECT_FALSE(marker.HasEffectTarget());
    EXPECT_EQ(Frame(marker), Lines{});
    // The target itself has not changed; the marker has to look for a member again on later frames
    // while the squad has shown nothing.
    m_source.squadMember = 41;
    EXPECT_EQ(Frame(marker), (Lines{"unit start 41 fx_rally_point_unit_loop"}));
    EXPECT_EQ(marker.GetEffectEntity(), 41u);
    EXPECT_EQ(Frame(marker), Lines{});

    // A position next: the unit effect stops and the terrain effect starts.
    m_source.target = At(2.0f, 2.0f);
    // The terrain and the units number their effects separately: this is the first terrain effect,
    // while the unit effect being stopped is the second.
    EXPECT_EQ(Frame(marker), (Lines{"start 1 fx_rally_point_loop 0 0",
                                    "unit stop 41 2"}));  // terrain lines, then unit

    // The same squad target while the producer is gone: no fresh start.
    m_source.target = Object(Target::TK_Squad, 50);
    m_source.squadMember = 0;
    EXPECT_EQ(Frame(marker), (Lines{"stop 1"}));
    // The source still names 7 as the producer and the squad now has a member, so only the
    // existence check on the producer holds the effect back.
    m_source.alive = false;
    m_source.squadMember = 51;
    EXPECT_EQ(Frame(marker), Lines{});
}
}  // namespace

namespace
{
constexpr uint32_t kLocal = 1003;
constexpr uint32_t kOther = 1004;

// The match-side source over a small simulation world and its mirror.
class MatchRallyPointSourceTest : public ::testing::Test
{
protected:
    // The members are initialized before this body runs, so both blueprints exist, and the spawner
    // data is in place before a test spawns any barracks.
    MatchRallyPointSourceTest()
    {
        for (const uint32_t id : {kLocal, kOther})
        {
            // The plain pointer has to be taken before the move below, which hands the player over
            // to the world and leaves `player` empty.
            auto player = std::make_unique<ModPlayer>(id);
            (id == kLocal ? me : other) = player.get();
            sim.world.AddPlayer(std::move(player));
        }
        auto spawner = std::make_unique<SpawnerExtInfo>();
        spawner->squadTable = {squadBlueprint};
        // Blueprints are handed out as const; the cast lets the fixture complete its own one with
        // the squad it can produce.
        const_cast<PropertyBagGroup*>(barracks)->AddBag(SpawnerExtInfo::kKey, std::move(spawner));
    }
    // Puts the entity into the simulation and, under the same id, into the mirror, because
    // selections are made of the mirror's entities.
    Entity* Spawn(const PropertyBagGroup* blueprint, uint32_t owner, float x)
    {
        Entity* entity = sim.Spawn(blueprint, owner, x, 0.0f);
        mirror.AddEntity(entity->GetID(), {x, 0.0f, 0.0f});
        return entity;
    }
    // Selects the entities and gathers the frame's context.
    void Select(std::initializer_list<uint32_t> ids)
    {
        selected.Clear();
        for (const uint32_t id : ids)
        {
            selected.Add(mirror.world.GetLookup().FindUIEntity(id));
        }
        // The context has to be updated after each change of selection, since the sources read
        // through it.
        context.Update(selected, squads, subSelected);
    }
    // Meant for entities that have a production queue, such as the barracks; the result of the
    // cast is dereferenced without a test.
    static ProductionQueueExt& QueueOf(Entity* entity)
    {
        return *dynamic_cast<ProductionQueueExt*>(
            entity->GetController()->QI(EXTID_ProductionQueue));
    }

    // Comes before the blueprints, which are made from it, and before the context, which stores
    // the address of its world.
    simtest::SimWorld sim;
    ModPlayer* me = nullptr;
    ModPlayer* other = nullptr;
    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {"moving_ext"});
    const PropertyBagGroup* squadBlueprint = sim.blueprints.Make(
        "squad\\line", {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
    const PropertyBagGroup* barracks = sim.blueprints.Make("barracks", {"spawner_ext"});
    uitargettest::Mirror mirror;
    UIEntityGroupTemp selected;
    UIEntityGroupTemp subSelected;
    UISquadGroupTemp squads;
    // Has no player, so it stands for an observer. Tests that need a player build a context of
    // their own.
    BindingUpdateContext context{&sim.world, &mirror.world, nullptr, nullptr};
};

TEST_F(MatchRallyPointSourceTest, TheOneControlledProducerGivesItsRallyTarget)
{
    Entity* ours = Spawn(barracks, kLocal, 0.0f);
    Entity* theirs = Spawn(barracks, kOther, 20.0f);
    Entity* trooper = Spawn(member, kLocal, 40.0f);
    Target rally;
    rally.SetPosition({5.0f, 0.0f, 6.0f});
    QueueOf(ours).SetRallyTarget(rally);
    QueueOf(theirs).SetRallyTarget(rally);

    BindingUpdateContext withPlayer(&sim.world, &mirror.world, me, nullptr);
    // The source keeps pointers to the context and the selection, so it sees the changes the
    // helper below makes to them.
    const MatchRallyPointSource source(&withPlayer, &selected);
    const auto candidate =
        [&](std::initializer_list<uint32_t> ids, uint32_t& producer, RallyTarget& target)
    {
        selected.Clear();
        for (const uint32_t id : ids)
        {
            selected.Add(mirror.world.GetLookup().FindUIEntity(id));
        }
        // Updates withPlayer and not the fixture's context, which has no player.
        withPlayer.Update(selected, squads, subSelected);
        return source.FindRallyCandidate(producer, target);
    };
    uint32_t producer = 0;
    RallyTarget target;
    ASSERT_TRUE(candidate({ours->GetID()}, producer, target));
    EXPECT_EQ(producer, ours->GetID());
    EXPECT_EQ(target, At(5.0f, 6.0f));
    EXPECT_TRUE(source.EntityExists(ours->GetID()));
    EXPECT_FALSE(source.EntityExists(Entity::InvalidID));

    EXPECT_FALSE(candidate({theirs->GetID()}, producer, target)) << "not ours";
    // One of the two is ours and would do alone; the second selected entity is what rules it out.
    EXPECT_FALSE(candidate({ours->GetID(), theirs->GetID()}, producer, target)) << "two";
    EXPECT_FALSE(candidate({trooper->GetID()}, producer, target)) << "no production queue";
    EXPECT_FALSE(candidate({}, producer, target)) << "nothing selected";

    // An observer reads nothing; nor does a source without context.
    Select({ours->GetID()});
    // The same selection that succeeded with a player fails here, so the missing player is the
    // only difference.
    EXPECT_FALSE(MatchRallyPointSource(&context, &selected).FindRallyCandidate(producer, target));
    MatchRallyPointSource none(nullptr, nullptr);
    // Here the context is complete and only the selection is null.
    EXPECT_FALSE(MatchRallyPointSource(&withPlayer, nullptr).FindRallyCandidate(producer, target));
    EXPECT_FALSE(none.FindRallyCandidate(producer, target));
    EXPECT_EQ(none.FirstSquadMember(1), Entity::InvalidID);
    // With no context the start reports handle 0, and the stop below does nothing.
    EXPECT_EQ(none.StartEntityEffect(ours->GetID(), dca::GetKey("fx")), 0u);
    none.StopEntityEffect(ours->GetID(), 1);

    // A squad's first member.
    Squad* squad = sim.SpawnSquad(squadBlueprint, member, kLocal, 2, 60.0f, 0.0f);
    // The squad has two members, and the answer has to be the front of its member list.
    EXPECT_EQ(source.FirstSquadMember(squad->GetID()), squad->GetMemberIDs().front());
    EXPECT_EQ(source.FirstSquadMember(Squad::InvalidID), Entity::InvalidID);
}
}  // namespace
