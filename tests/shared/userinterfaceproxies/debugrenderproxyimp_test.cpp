/*
 * Debug shapes are drawn into named frames of a DebugRenderProxyImp, and the results are read in
 * two ways: a copy of a frame shows what was stored, and the device's call counters show what
 * Render sent out. The counters keep running, so tests take a snapshot before Render and compare
 * differences. Text goes to a recorder installed as the text service instead of a font. Most tests
 * share a fixture with an open scene on a 64 x 64 test device; the last one repeats the drawing on
 * GL.
 */
#include "shared/userinterfaceproxies/debugrenderproxyimp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/prismel/device.h"
#include "proxytextrecorder.h"
#include "support/renderdevice.h"

namespace
{
using DebugRender::Position2D;
using Math::Vector3f;
using Frame = DebugRenderFrames::Frame;

// Each test gets a new proxy and a device with its scene already begun. The proxy is a member, so
// it is built before SetUp starts the device and destroyed after TearDown stops it; its
// constructor and destructor must work without a device.
class DebugRenderProxyImpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(pm::Device::Instance()->BeginScene());
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, and then there may be no device to
        // end a scene on.
        if (pm::Device::Instance() != nullptr)
        {
            pm::Device::Instance()->EndScene();
        }
        testsupport::StopTestDevice();
    }

    static pm::DeviceCallCounts Counts() { return pm::Device::Instance()->GetCallCounts(); }
    // A missing frame fails the test but still returns a default Frame, so callers assert a list's
    // size before they index into it.
    Frame Copy(const char* name)
    {
        Frame frame;
        EXPECT_TRUE(m_proxy.CopyFrame(name, frame)) << name;
        return frame;
    }

    DebugRenderProxyImp m_proxy;
};

// A new frame is displayed and auto-cleared: drawn on pass false only, emptied by the clear of
// its group, and drawn no more.
TEST_F(DebugRenderProxyImpTest, NewFrameIsDrawnUntilAutoCleared)
{
    m_proxy.Draw(DebugRender::Point{{1, 2, 3}, 0xFF00FF00u}, "frame");
    m_proxy.Draw(DebugRender::Point{{1, 2, 3}, 0xFF00FF00u}, "grouped");
    // The frame already exists here: changing the group must affect records drawn earlier, not
    // just later ones.
    m_proxy.SetClearGroup("grouped", true);
    const int32_t before = Counts().immediateDraws;
    m_proxy.Render(true);
    EXPECT_EQ(Counts().immediateDraws, before) << "no frame of render pass true";
    m_proxy.Render(false);
    // One draw for each of the two frames, as each holds a single point.
    EXPECT_EQ(Counts().immediateDraws, before + 2);

    m_proxy.AutoClearFrames();
    EXPECT_TRUE(Copy("frame").points.empty());
    EXPECT_EQ(Copy("grouped").points.size(), 1u) << "clear group true waits for its own clear";
    m_proxy.AutoClearGroupFrames();
    EXPECT_TRUE(Copy("grouped").points.empty());
    // The emptied frames still exist and are still displayed, but an empty list must not cost a
    // draw.
    m_proxy.Render(false);
    EXPECT_EQ(Counts().immediateDraws, before + 2);
}

// Setters take the name as given (cut to 31 characters); getters match without regard to case.
TEST_F(DebugRenderProxyImpTest, NameRules)
{
    m_proxy.SetDisplay("Paths", false);
    EXPECT_FALSE(m_proxy.GetDisplay("PATHS"));
    m_proxy.SetDisplay("Paths", true);
    EXPECT_TRUE(m_proxy.GetDisplay("pAtHs"));
    // Unknown and null names answer false, although a frame that exists is displayed by default.
    EXPECT_FALSE(m_proxy.GetDisplay("never named"));
    EXPECT_FALSE(m_proxy.GetDisplay(nullptr));

    const std::string longName(40, 'n');
    m_proxy.SetAutoClear(longName.c_str(), true);
    // The getter does not cut its argument: 40 characters are compared with the 31 stored, so the
    // name that was passed to the setter no longer finds its frame.
    EXPECT_FALSE(m_proxy.GetAutoClear(longName.c_str()));
    EXPECT_TRUE(m_proxy.GetAutoClear(longName.substr(0, 31).c_str()));

    std::vector<const char*> names;
    m_proxy.GetFrameNames(names);
    // Just the two names given to setters are listed, so asking for "never named" created no
    // frame. "Paths" comes before the n's because capitals sort first; a key that ignored case
    // would reverse them.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0], "Paths");
    EXPECT_EQ(std::string(names[1]), longName.substr(0, 31));
}

// Clear empties every list and the text pool of every matching frame and keeps its flags.
TEST_F(DebugRenderProxyImpTest, ClearKeepsTheFlags)
{
    m_proxy.Draw(DebugRender::Line{{0, 0, 0}, {1, 1, 1}}, "F");
    m_proxy.Draw(DebugRender::Text3D{{0, 0, 0}, "label"}, "F");
    // Draw takes names as given, so "F" and "f" are two frames, and the single Clear below has to
    // empty both.
    m_proxy.Draw(DebugRender::Line{{0, 0, 0}, {1, 1, 1}}, "f");
    m_proxy.SetDisplay("F", false);
    m_proxy.SetAutoClear("F", false);
    m_proxy.SetClearGroup("F", true);
    m_proxy.SetAlwaysInFront("F", true);
    m_proxy.SetRenderPass("F", true);
    m_proxy.Clear("f");
    const Frame f = Copy("F");  // the first match in key order
    EXPECT_TRUE(f.lines.empty());
    EXPECT_TRUE(f.texts3D.empty());
    EXPECT_TRUE(f.characters.empty());
    // A new frame has display and autoClear on, so a Clear that rebuilt the frame instead of
    // emptying its lists would fail here.
    EXPECT_FALSE(f.display);
    EXPECT_FALSE(f.autoClear);
    EXPECT_TRUE(f.clearGroup);
    EXPECT_TRUE(f.alwaysInFront);
    EXPECT_TRUE(f.renderPass);
    std::vector<const char*> names;
    m_proxy.GetFrameNames(names);
    for (const char* name : names)
    {
        Frame other;
        m_proxy.CopyFrame(name, other);
        EXPECT_TRUE(other.lines.empty()) << name << ": matched without regard to case";
    }
}

// One shape and the number of records it must leave in each of the four primitive lists.
struct ShapeCase
{
    const char* what;
    // A plain function pointer accepts only lambdas without captures, which is why the quad and
    // cube they use are static.
    void (*draw)(DebugRenderProxy& proxy);
    size_t lines2D, tris2D, lines, tris;
};

TEST_F(DebugRenderProxyImpTest, ShapesExpandIntoPrimitives)
{
    const Position2D q[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static DebugRender::Quad2D quad;
    std::copy(q, q + 4, quad.corners);
    static DebugRender::Cube cube;
    const ShapeCase cases[] = {
        {"Rect2D",
         [](DebugRenderProxy& p) {
             p.Draw(DebugRender::Rect2D{0, 0, 1, 1}, "s");
         },
         4, 0, 0, 0},
        {"Ellipse2D",
         [](DebugRenderProxy& p) {
             p.Draw(DebugRender::Ellipse2D{0.5f, 0.5f, 0.1f, 0.2f}, "s");
         },
         16, 0, 0, 0},
        {"Quad2D filled",
         [](DebugRenderProxy& p)
         {
             DebugRender::Quad2D filled = quad;
             filled.filled = true;
             p.Draw(filled, "s");
         },
         0, 2, 0, 0},
        {"Quad2D outlined", [](DebugRenderProxy& p) { p.Draw(quad, "s"); }, 4, 0, 0, 0},
        {"Circle",
         [](DebugRenderProxy& p) {
             p.Draw(DebugRender::Circle{{0, 0, 0}, 2}, "s");
         },
         0, 0, 16, 0},
        {"AxisCircle",
         [](DebugRenderProxy& p) {
             p.Draw(DebugRender::AxisCircle{{0, 0, 0}, {1, 0, 0}, 2}, "s");
         },
         0, 0, 16, 0},
        {"Cube filled",
         [](DebugRenderProxy& p)
         {
             DebugRender::Cube filled = cube;
             filled.filled = true;
             p.Draw(filled, "s");
         },
         0, 0, 0, 12},
        {"Cube outlined", [](DebugRenderProxy& p) { p.Draw(cube, "s"); }, 0, 0, 12, 0},
        {"Plane",
         [](DebugRenderProxy& p) {
             p.Draw(DebugRender::Plane{1, {0, 0, 1}, 2}, "s");
         },
         0, 0, 0, 4},
    };
    for (const ShapeCase& c : cases)
    {
        // All cases share the frame "s", so without this the counts would add up from case to
        // case. The first pass clears a frame that does not exist yet, which must do no harm.
        m_proxy.Clear("s");
        c.draw(m_proxy);
        const Frame f = Copy("s");
        EXPECT_EQ(f.lines2D.size(), c.lines2D) << c.what;
        EXPECT_EQ(f.tris2D.size(), c.tris2D) << c.what;
        EXPECT_EQ(f.lines.size(), c.lines) << c.what;
        EXPECT_EQ(f.tris.size(), c.tris) << c.what;
    }
}

// Circles close on their first point; an axis circle keeps its radius and, around a vertical
// axis, starts on the x axis instead of drawing NaN.
TEST_F(DebugRenderProxyImpTest, CirclesCloseAndNeverDrawNaN)
{
    m_proxy.Draw(DebugRender::Circle{{1, 2, 3}, 2}, "c");
    const Frame circle = Copy("c");
    // Compared exactly: the last segment must reuse the first point, not a recomputed one that
    // differs by rounding.
    EXPECT_EQ(circle.lines.back().to, circle.lines.front().from);
    EXPECT_FLOAT_EQ(circle.lines.front().from.x, 3.0f);

    // Two vertical axes, a horizontal one, and one of zero length that gives no direction at all.
    const Vector3f axes[] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (const Vector3f& axis : axes)
    {
        m_proxy.Clear("a");
        m_proxy.Draw(DebugRender::AxisCircle{{1, 2, 3}, axis, 2}, "a");
        const Frame a = Copy("a");
        ASSERT_EQ(a.lines.size(), 16u);
        if (axis.y != 0.0f)
        {
            // The centre (1, 2, 3) plus the radius 2 along x gives (3, 2, 3), whether the axis
            // points up or down.
            EXPECT_EQ(a.lines.front().from, (Vector3f{3, 2, 3}));
        }
        for (const DebugRender::Line& line : a.lines)
        {
            EXPECT_FALSE(std::isnan(line.from.x) || std::isnan(line.to.y) || std::isnan(line.to.z));
        }
        // A zero axis defines no plane for the circle, so it only has to yield 16 lines free of
        // NaN; radius and closure are checked for the real axes.
        if (Math::LengthSq(axis) > 0.0f)
        {
            for (const DebugRender::Line& line : a.lines)
            {
                EXPECT_NEAR(Math::Length(line.to - Vector3f{1, 2, 3}), 2.0f, 1e-4f);
            }
            EXPECT_NEAR(Math::Length(a.lines.back().to - a.lines.front().from), 0.0f, 1e-4f);
        }
    }
}

// The plane's square lies at the distance along its normal, its corners half size out.
TEST_F(DebugRenderProxyImpTest, PlaneCorners)
{
    // Half size 1.5, normal, distance 2, then the two colours. The normal has length 3 on purpose:
    // used as it is, it would put the square at z = 6 instead of 2.
    DebugRender::Plane plane{1.5f, {0, 0, 3}, 2, 0xFF0000FFu, 0xFFFF0000u};
    plane.transform.SetRow(3, {10, 0, 0});
    m_proxy.Draw(plane, "p");
    const Frame f = Copy("p");
    ASSERT_EQ(f.tris.size(), 4u);
    EXPECT_EQ(f.tris[0].colour, 0xFF0000FFu);
    EXPECT_EQ(f.tris[3].colour, 0xFFFF0000u);
    for (const DebugRender::Tri& tri : f.tris)
    {
        for (const Vector3f& corner : tri.corners)
        {
            EXPECT_FLOAT_EQ(corner.z, 2.0f);
            // The transform's row 3 moves the square by 10 in x, so the corners lie at x = 8.5 or
            // 11.5 and y = -1.5 or 1.5.
            EXPECT_NEAR(std::fabs(corner.x - 10.0f), 1.5f, 1e-5f);
            EXPECT_NEAR(std::fabs(corner.y), 1.5f, 1e-5f);
        }
    }
}

// Fade scales every record's alpha and keeps the records.
TEST_F(DebugRenderProxyImpTest, Fade)
{
    const struct
    {
        // The scaled alpha is cut, not rounded: 255 * 0.5 = 127.5 becomes 127.
        float factor;
        uint32_t alpha;
    } cases[] = {{0.5f, 127}, {0.0f, 0}, {1.0f, 255}};
    for (const auto& c : cases)
    {
        // Fade changes the stored colours, so each factor needs new records; otherwise the 0 case
        // would leave nothing for 1 to scale.
        m_proxy.Clear("fade");
        m_proxy.Draw(DebugRender::Line{{0, 0, 0}, {1, 0, 0}, 0xFF123456u}, "fade");
        m_proxy.Draw(DebugRender::Text2D{0.5f, 0.5f, "t", 0xFF123456u}, "fade");
        m_proxy.Fade("FADE", c.factor);
        const Frame f = Copy("fade");
        ASSERT_EQ(f.lines.size(), 1u);
        ASSERT_EQ(f.texts2D.size(), 1u);
        // Only the top byte may change; the lower 24 bits stay 0x123456.
        EXPECT_EQ(f.lines[0].colour, (c.alpha << 24) | 0x123456u) << c.factor;
        EXPECT_EQ(f.texts2D[0].colour >> 24, c.alpha) << c.factor;
    }
}

// 4,096 points go in two draws of 4,095 and 1.
TEST_F(DebugRenderProxyImpTest, BatchesOfWholePrimitives)
{
    for (int i = 0; i < 4096; ++i)
    {
        m_proxy.Draw(DebugRender::Point{{static_cast<float>(i), 0, 0}}, "many");
    }
    const pm::DeviceCallCounts before = Counts();
    m_proxy.Render(false);
    EXPECT_EQ(Counts().immediateDraws - before.immediateDraws, 2);
    EXPECT_EQ(Counts().immediateVertices - before.immediateVertices, 4096);
    EXPECT_EQ(Counts().refusedDraws, before.refusedDraws);

    m_proxy.Clear("many");
    for (int i = 0; i < 86; ++i)  // 85 spheres of 48 vertices fit below 4,095
    {
        m_proxy.Draw(DebugRender::Sphere{{0, 0, 0}, 1}, "many");
    }
    const pm::DeviceCallCounts spheres = Counts();
    m_proxy.Render(false);
    // 85 * 48 = 4,080 vertices fill the first draw. The 15 places left cannot hold a whole sphere,
    // so the last one moves to a second draw of 48.
    EXPECT_EQ(Counts().immediateDraws - spheres.immediateDraws, 2);
    EXPECT_EQ(Counts().immediateVertices - spheres.immediateVertices, 86 * 48);
}

// A mesh is drawn once under its transform, without triangles that index past its vertices.
TEST_F(DebugRenderProxyImpTest, MeshDrawSkipsBadIndices)
{
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The second triangle uses index 9, but there are only three vertices, 0 to 2. It is dropped
    // alone, and the first still gives its 3 vertices.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 9};
    const DebugRender::MeshData mesh{positions, 3, indices, 6};
    m_proxy.Draw(DebugRender::Mesh{&mesh}, "mesh");
    const pm::DeviceCallCounts before = Counts();
    m_proxy.Render(false);
    EXPECT_EQ(Counts().immediateDraws - before.immediateDraws, 1);
    EXPECT_EQ(Counts().immediateVertices - before.immediateVertices, 3);
    const float* world = pm::Device::Instance()->GetWorldTransform();
    EXPECT_EQ(world[12], 0.0f) << "the world transform is restored";
}

// Texts: a 3D text at view depth 0 is left out; a 2D text at x = 1 is drawn, beyond it not.
TEST_F(DebugRenderProxyImpTest, TextCulling)
{
    // The recorder installs itself on construction, so it must exist before Render, and it
    // uninstalls itself at the end of the test.
    testsupport::ProxyTextRecorder text;
    m_proxy.Draw(DebugRender::Text3D{{0, 0, 0}, "at the eye"}, "t");
    m_proxy.Draw(DebugRender::Text3D{{0, 0, 0.5f}, "ahead\nof it"}, "t");
    m_proxy.Draw(DebugRender::Text2D{1.0f, 0.5f, "edge"}, "t");
    m_proxy.Draw(DebugRender::Text2D{1.001f, 0.5f, "beyond"}, "t");
    m_proxy.Render(false);
    // The recorder counts up at BeginRender and down at EndRender, so zero means every bracket was
    // closed.
    EXPECT_EQ(text.brackets, 0);
    ASSERT_EQ(text.drawn.size(), 2u);
    EXPECT_EQ(text.drawn[0].text, u"ahead\nof it");
    // x = 0 maps to (0 + 1) / 2 = 0.5 of the screen width. The line break makes two lines, so the
    // bottom is 0.5 + 2 * 0.02 = 0.54.
    EXPECT_FLOAT_EQ(text.drawn[0].format.left, 0.5f);
    EXPECT_FLOAT_EQ(text.drawn[0].format.bottom, 0.5f + 2 * text.kLineHeight);
    EXPECT_EQ(text.drawn[1].text, u"edge");
    EXPECT_EQ(text.drawn[1].format.paragraphFormat, 2);
    // A 2D text is centred on its y: half a line of 0.02 above 0.5 gives 0.49.
    EXPECT_FLOAT_EQ(text.drawn[1].format.top, 0.5f - 0.5f * text.kLineHeight);
    EXPECT_FLOAT_EQ(m_proxy.GetTextHeight(), text.kLineHeight);
    EXPECT_FLOAT_EQ(m_proxy.GetTextWidth("abcd"), 0.04f);
}

// A 3D text is placed by the scene's view and projection even though the text service sets a
// view of its own inside its bracket, as the font renderer does.
TEST_F(DebugRenderProxyImpTest, WorldTextsUseTheSceneView)
{
    // Swaps the device's view for a default one between BeginRender and EndRender. A proxy that
    // read the view inside the bracket would lose the shift of 0.5 and place the text at x =
    // 0.375.
    struct ViewSettingRecorder : testsupport::ProxyTextRecorder
    {
        void BeginRender() override
        {
            ProxyTextRecorder::BeginRender();
            saved = pm::Device::Instance()->GetView();
            pm::Device::Instance()->SetView(pm::View{});
        }
        void EndRender() override
        {
            pm::Device::Instance()->SetView(saved);
            ProxyTextRecorder::EndRender();
        }
        pm::View saved;
    } text;
    pm::View scene;
    scene.view[12] = 0.5f;        // the world moved right by half a unit
    scene.projection[5] = -0.5f;  // y halved and flipped
    pm::Device::Instance()->SetView(scene);
    m_proxy.Draw(DebugRender::Text3D{{-0.25f, 0.5f, 1.0f}, "placed"}, "t");
    m_proxy.Render(false);
    ASSERT_EQ(text.drawn.size(), 1u);
    EXPECT_FLOAT_EQ(text.drawn[0].format.left, 0.625f);  // (-0.25 + 0.5 + 1) / 2
    EXPECT_FLOAT_EQ(text.drawn[0].format.top, 0.625f);   // (1 + 0.25) / 2
    EXPECT_FLOAT_EQ(pm::Device::Instance()->GetViewMatrix()[12], 0.5f);
}

// Any thread may draw while another renders.
TEST_F(DebugRenderProxyImpTest, DrawFromFourThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [this, t]
            {
                // Two threads write to each frame, so they compete within a frame as well as for
                // the set of frames.
                const std::string frame = "thread" + std::to_string(t % 2);
                for (int i = 0; i < 500; ++i)
                {
                    m_proxy.Draw(DebugRender::Line{{0, 0, 0}, {1, 1, 1}}, frame.c_str());
                    m_proxy.Draw(DebugRender::Text3D{{0, 0, 1}, "x"}, frame.c_str());
                    // A factor of 1 leaves the colours alone but still makes the call walk records
                    // that other threads are adding.
                    m_proxy.Fade(frame.c_str(), 1.0f);
                }
            });
    }
    for (int i = 0; i < 20; ++i)
    {
        m_proxy.Render(false);
    }
    for (std::thread& thread : threads)
    {
        // The threads use m_proxy through this, so they must finish before the counts are read and
        // before the fixture goes away.
        thread.join();
    }
    // Two threads of 500 lines each. Rendering in between removes nothing, since no clear is
    // called.
    EXPECT_EQ(Copy("thread0").lines.size(), 1000u);
    // Each "x" takes two characters in the pool, the letter and its terminator: 2 * 500 * 2 =
    // 2,000.
    EXPECT_EQ(Copy("thread1").characters.size(), 2000u);
}

// Util's facade goes to the registered proxy and back to its recorder when unregistered.
TEST_F(DebugRenderProxyImpTest, FacadeForwardsToTheRegisteredProxy)
{
    DebugRender::Register(&m_proxy);
    DebugRender::Draw(DebugRender::Line{{0, 0, 0}, {1, 0, 0}}, std::string(40, 'x'));
    DebugRender::SetDisplay("Shown", false);
    EXPECT_EQ(Copy(std::string(31, 'x').c_str()).lines.size(), 1u);
    EXPECT_FALSE(m_proxy.GetDisplay("shown"));
    EXPECT_TRUE(DebugRender::GetLines(std::string(31, 'x')).empty()) << "not the recorder's";
    // Must come before the test ends, or the facade would keep a pointer to a destroyed proxy.
    DebugRender::Unregister(&m_proxy);
    EXPECT_NE(&DebugRender::GetProxy(), &m_proxy);
    DebugRender::Draw(DebugRender::Line{{0, 0, 0}, {1, 0, 0}}, "recorded");
    EXPECT_EQ(DebugRender::GetLines("recorded").size(), 1u);
    // The recorder does not belong to the fixture and outlives this test, so the record is removed
    // by hand.
    DebugRender::Clear("recorded");
}
}  // namespace

namespace
{
// On GL every technique the proxy uses exists: nothing it draws is refused.
TEST(DebugRenderProxyImpGLTest, EveryTechniqueDrawsOnGL)
{
    // Has to come first: the device used below is not started anywhere else in this test.
    AFL2_REQUIRE_GL(32, 32);
    pm::Device* device = pm::Device::Instance();
    ASSERT_TRUE(device->BeginScene());
    DebugRenderProxyImp proxy;
    const float positions[] = {0, 0, 0.5f, 1, 0, 0.5f, 0, 1, 0.5f};
    const uint16_t indices[] = {0, 1, 2};
    const DebugRender::MeshData mesh{positions, 3, indices, 3};
    // Both frames get the same six kinds of record and differ only in alwaysInFront, so both ways
    // of drawing are covered.
    for (const char* frame : {"behind", "front"})
    {
        proxy.Draw(DebugRender::Point{{0, 0, 0.5f}}, frame);
        proxy.Draw(DebugRender::Line{{0, 0, 0.5f}, {1, 1, 0.5f}}, frame);
        proxy.Draw(DebugRender::Tri{{{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}}}, frame);
        proxy.Draw(DebugRender::Sphere{{0, 0, 0.5f}, 0.5f}, frame);
        proxy.Draw(DebugRender::Mesh{&mesh}, frame);
        proxy.Draw(DebugRender::Rect2D{0.1f, 0.1f, 0.9f, 0.9f}, frame);
    }
    proxy.SetAlwaysInFront("front", true);
    const pm::DeviceCallCounts before = device->GetCallCounts();
    proxy.Render(false);
    const pm::DeviceCallCounts after = device->GetCallCounts();
    EXPECT_EQ(after.refusedDraws, before.refusedDraws);
    // Six kinds in two frames, one draw each.
    EXPECT_EQ(after.immediateDraws - before.immediateDraws, 12);
    device->EndScene();
    testsupport::StopTestDevice();
}
}  // namespace
