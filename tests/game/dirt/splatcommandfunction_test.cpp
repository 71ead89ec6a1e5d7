// The splat commands of animation events: what they lay down, how their bindings fade, hide
// and remove the splats, and the precaches made before the terrain exists. Driven through a
// context's running action and a recording splat compositor.
#include "game/dirt/splatcommandfunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/scalar.h"
#include "engine/util/random.h"
#include "game/dirt/terraingrid.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/renderanim/splatcompositorinterface.h"
#include "support/dcacommands.h"
#include "support/tracecapture.h"

namespace
{
using Handle = SplatCompositorInterface::Handle;

constexpr const char* kBlueprints = R"(CommandBPDatabase = {
    { name = "splat_attach_fixed_pos", parameters = {
        { name = "image" }, { name = "duration" }, { name = "size" }, { name = "size delta" },
        { name = "position" }, { name = "orientation" }, { name = "rotation" },
        { name = "rotation delta" }, { name = "random rotation" }, { name = "random flip" },
        { name = "fade out time" }, { name = "fade in time" } } },
    { name = "splat_orphan", parameters = {
        { name = "image" }, { name = "duration" }, { name = "size" }, { name = "size delta" },
        { name = "position" }, { name = "orientation" }, { name = "rotation" },
        { name = "rotation delta" }, { name = "random rotation" }, { name = "random flip" },
        { name = "fade out time" }, { name = "fade in time" } } },
})";

// Records what the commands do to their splats; the world is x and z in -100 .. 100.
class RecordingCompositor : public SplatCompositorInterface
{
public:
    struct Splat
    {
        std::string name;
        Math::Vector2f centre;
        Math::Vector2f size;
        float angle = 0.0f;
        uint32_t colour = 0;
        bool mirrorU = false;
        bool mirrorV = false;
        bool onTop = false;
        uint32_t flags = 0;
    };
    struct Fade
    {
        Handle splat;
        float timeLeft, fadeOut, fadeIn, fadeInEnd;
    };

    RecordingCompositor() : m_previous(SetInstance(this)) {}
    ~RecordingCompositor() override { SetInstance(m_previous); }

    bool PrecacheTexture(const char* name) override
    {
        precached.emplace_back(name);
        return precached.back() != "missing";
    }
    void AddSplatAt(Handle& out, const char* name, const Math::Vector2f& centre,
                    const Math::Vector2f& size, float angle, const uint32_t& colour, bool mirrorU,
                    bool mirrorV, bool onTop) override
    {
        if (std::fabs(centre.x) > 100.0f || std::fabs(centre.y) > 100.0f)
        {
            out = ast::NullHandle();
            return;
        }
        m_splats.Allocate(out, Splat{name, centre, size, angle, colour, mirrorU, mirrorV, onTop});
        last = out;
    }
    bool RemoveSplat(const Handle& splat) override { return m_splats.Free(splat); }
    bool SetColour(const Handle& splat, const uint32_t& colour) override
    {
        Splat* found = m_splats.Get(splat);
        return found != nullptr && (found->colour = colour, true);
    }
    bool AddFlags(const Handle& splat, uint32_t bits) override
    {
        Splat* found = m_splats.Get(splat);
        return found != nullptr && (found->flags |= bits, true);
    }
    bool RemoveFlags(const Handle& splat, uint32_t bits) override
    {
        Splat* found = m_splats.Get(splat);
        return found != nullptr && (found->flags &= ~bits, true);
    }
    bool GetFlags(const Handle& splat, uint32_t& out) const override
    {
        const Splat* found = m_splats.Get(splat);
        return found != nullptr && (out = found->flags, true);
    }
    void AddFade(const Handle& splat, float timeLeft, float fadeOut, float fadeIn,
                 float fadeInEnd) override
    {
        fades.push_back({splat, timeLeft, fadeOut, fadeIn, fadeInEnd});
    }

    const Splat* Get(const Handle& splat) const { return m_splats.Get(splat); }
    bool IsHidden(const Handle& splat) const
    {
        const Splat* found = Get(splat);
        return found != nullptr && (found->flags & kFlagHidden) != 0;
    }
    uint32_t Alpha(const Handle& splat) const { return Get(splat)->colour >> 24; }

    Handle last;
    std::vector<std::string> precached;
    std::vector<Fade> fades;

private:
    SplatCompositorInterface* m_previous;
    ast::HandleList<Splat> m_splats;
};

// Markers by name, a radius and a visibility the test sets.
class SplatContext : public dca::Context
{
public:
    void AddMarker(const char* name, const Math::Matrix43f& transform)
    {
        m_markers[name] = transform;
    }
    const char* GetName() const override { return "splats"; }
    float GetRadius() const override { return radius; }
    bool IsVisible() const override { return visible; }
    int32_t FindMarker(const char* name) const override
    {
        int32_t index = 0;
        for (const auto& entry : m_markers)
        {
            if (entry.first == name)
            {
                return index;
            }
            ++index;
        }
        return -1;
    }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        int32_t index = 0;
        for (const auto& entry : m_markers)
        {
            if (index++ == marker)
            {
                out = entry.second;
            }
        }
        return true;
    }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }

    float radius = 0.0f;
    bool visible = true;

private:
    std::map<std::string, Math::Matrix43f> m_markers;
};

// The arguments of one call, by parameter name; the rest empty.
using Arguments = std::map<std::string, std::string>;

class SplatCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_database.IsReady());
        ASSERT_TRUE(Dirt::RegisterSplatCommandFunctions());
        Dirt::SeedSplatCommandRandom(kSeed);
        Math::Matrix43f at = Math::Matrix43f::Identity();
        at.SetRow(3, {3.0f, 7.0f, -4.0f});
        m_context.AddMarker("spot", at);
    }
    void TearDown() override
    {
        m_context.KillAllActions();
        Dirt::UnregisterSplatCommandFunctions();
    }

    // Runs the command in a new action of the context; the action is kept by the fixture.
    void Run(const char* command, const Arguments& given)
    {
        static const char* const kNames[] = {"image",       "duration",       "size",
                                             "size delta",  "position",       "orientation",
                                             "rotation",    "rotation delta", "random rotation",
                                             "random flip", "fade out time",  "fade in time"};
        std::vector<std::string> texts;
        for (const char* name : kNames)
        {
            const auto found = given.find(name);
            texts.push_back(found != given.end() ? found->second : std::string());
        }
        m_actions.push_back(std::make_unique<dca::Action>(
            testsupport::MakeAction("splat_action", {testsupport::MakeCommand(command, texts)})));
        m_target->StartActionInstance(*m_actions.back(), nullptr, 0.0f);
    }
    size_t Bindings() const
    {
        size_t count = 0;
        for (const dca::ActionInstance* instance : m_context.GetRunning())
        {
            count += instance->bindings.size();
        }
        return count;
    }

    static constexpr uint32_t kSeed = 77;
    testsupport::ScopedCommandBPDatabase m_database{kBlueprints};
    SplatContext m_context;
    SplatContext* m_target = &m_context;  // where Run starts its action
    std::vector<std::unique_ptr<dca::Action>> m_actions;
};

TEST(SplatCommandFunction, ParameterNamesAndNoNamePastTheCount)
{
    const Dirt::splat_attach_fixed_pos function(true);
    const char* const names[] = {"image",       "duration",       "size",
                                 "size delta",  "position",       "orientation",
                                 "rotation",    "rotation delta", "random rotation",
                                 "random flip", "fade out time",  "fade in time"};
    ASSERT_EQ(function.GetParameterCount(), 12);
    for (int32_t i = 0; i < 12; ++i)
    {
        EXPECT_STREQ(function.GetParameterName(i), names[i]);
    }
    for (const int32_t index : {12, 13, -1, 1000})
    {
        EXPECT_EQ(function.GetParameterName(index), nullptr) << index;
    }
    EXPECT_FALSE(function.ModifiesContext());
}

// Both register under their names with the parameters of their blueprints (no remap).
TEST_F(SplatCommandTest, BothRegisterWithTheirOwnParameters)
{
    for (const auto& [name, attach] :
         {std::pair{"splat_attach_fixed_pos", true}, std::pair{"splat_orphan", false}})
    {
        auto* function = dynamic_cast<Dirt::splat_attach_fixed_pos*>(
            CommandBPDatabase::Instance()->FindFunction(name));
        ASSERT_NE(function, nullptr) << name;
        EXPECT_EQ(function->IsAttach(), attach);
    }
    Dirt::UnregisterSplatCommandFunctions();
    EXPECT_EQ(CommandBPDatabase::Instance()->FindFunction("splat_orphan"), nullptr);
}

TEST_F(SplatCommandTest, NothingHappensWithoutACompositor)
{
    Run("splat_attach_fixed_pos", {{"image", "scorch"}, {"duration", "5"}, {"size", "2"}});
    EXPECT_EQ(Bindings(), 0u);
    EXPECT_EQ(m_context.GetRunningCount(), 0u);
}

// "object" is twice the context's radius; radius 0 falls back to the number, which "object"
// is not: both it and a numeric 0 give only the random share of "size delta".
TEST_F(SplatCommandTest, SizeFromTheArgumentOrTheObjectPlusTheRandomShare)
{
    struct Case
    {
        const char* size;
        float radius;
        float base;
    };
    const Case cases[] = {
        {"object", 0.0f, 0.0f}, {"0", 0.0f, 0.0f},        {"object", 1.5f, 3.0f},
        {"2.5", 1.5f, 2.5f},    {"object", -1.0f, -2.0f},
    };
    RecordingCompositor compositor;
    for (const Case& c : cases)
    {
        Dirt::SeedSplatCommandRandom(kSeed);
        Random replica(kSeed);
        replica.GetRange(0, 32767);  // the rotation's random share
        const float share = static_cast<float>(replica.GetRange(0, 32767)) / 32767.0f * 4.0f;
        m_context.radius = c.radius;
        Run("splat_attach_fixed_pos", {{"image", "scorch"},
                                       {"duration", "3"},
                                       {"size", c.size},
                                       {"size delta", "4"},
                                       {"position", "spot"}});
        const RecordingCompositor::Splat* splat = compositor.Get(compositor.last);
        ASSERT_NE(splat, nullptr) << c.size << " " << c.radius;
        EXPECT_FLOAT_EQ(splat->size.x, c.base + share) << c.size << " " << c.radius;
        EXPECT_EQ(splat->size.y, splat->size.x);
    }
}

// The position marker's x and z, the rotation in degrees, white on top; "random flip" "yes"
// takes the mirrors from bits 0 and 1 of a draw.
TEST_F(SplatCommandTest, PlacementMirrorsAndTheTexture)
{
    RecordingCompositor compositor;
    Run("splat_orphan", {{"image", "crater_a"},
                         {"size", "2"},
                         {"position", "spot"},
                         {"rotation", "90"},
                         {"duration", "4"}});
    const RecordingCompositor::Splat* splat = compositor.Get(compositor.last);
    ASSERT_NE(splat, nullptr);
    EXPECT_EQ(splat->name, "crater_a");
    EXPECT_EQ(splat->centre, (Math::Vector2f{3.0f, -4.0f}));
    EXPECT_NEAR(splat->angle, Math::kTwoPi / 4.0f, 1e-5f);
    EXPECT_EQ(splat->colour, 0xFFFFFFFFu);
    EXPECT_TRUE(splat->onTop);
    EXPECT_FALSE(splat->mirrorU || splat->mirrorV);

    for (uint32_t seed = 1; seed < 9; ++seed)
    {
        Dirt::SeedSplatCommandRandom(seed);
        Random replica(seed);
        replica.GetRange(0, 32767);
        replica.GetRange(0, 32767);
        const int32_t r = replica.GetRange(0, 32767);
        Run("splat_orphan", {{"size", "1"}, {"random flip", "yes"}, {"duration", "1"}});
        const RecordingCompositor::Splat* flipped = compositor.Get(compositor.last);
        ASSERT_NE(flipped, nullptr);
        EXPECT_EQ(flipped->mirrorU, (r & 1) != 0) << seed;
        EXPECT_EQ(flipped->mirrorV, (r & 2) != 0) << seed;
    }
}

// An orphan splat of duration 0 gets no binding and outlives its context's actions; a splat
// outside the world is not made and gets no binding either.
TEST_F(SplatCommandTest, AnOrphanOfDurationZeroIsLeftAlone)
{
    RecordingCompositor compositor;
    Run("splat_orphan", {{"image", "blood"}, {"size", "1"}, {"duration", "0"}});
    const Handle splat = compositor.last;
    ASSERT_NE(compositor.Get(splat), nullptr);
    EXPECT_EQ(Bindings(), 0u);
    m_context.Update(10.0f);
    m_context.KillAllActions();
    EXPECT_NE(compositor.Get(splat), nullptr);

    // A duration that reads as no finite number counts as 0.
    Run("splat_orphan", {{"size", "1"}, {"duration", "nan"}});
    EXPECT_NE(compositor.Get(compositor.last), nullptr);
    EXPECT_EQ(Bindings(), 0u);
    const Handle nan = compositor.last;

    Math::Matrix43f far = Math::Matrix43f::Identity();
    far.SetRow(3, {500.0f, 0.0f, 0.0f});
    m_context.AddMarker("far", far);
    Run("splat_attach_fixed_pos", {{"position", "far"}, {"duration", "3"}});
    EXPECT_EQ(compositor.last, nan);
    EXPECT_EQ(Bindings(), 0u);
}

// A stopped action's splat with fade-out 0 goes at once; with fade-out 2 and 5 seconds left
// it fades over 2 seconds and then goes, the binding with it.
TEST_F(SplatCommandTest, AnAttachedSplatFadesOutWhenItsActionStops)
{
    RecordingCompositor compositor;
    m_context.SetOwnerTag(1);
    Run("splat_attach_fixed_pos", {{"duration", "7"}, {"fade out time", "0"}});
    const Handle quick = compositor.last;
    m_context.SetOwnerTag(2);
    Run("splat_attach_fixed_pos", {{"duration", "7"}, {"fade out time", "2"}});
    const Handle slow = compositor.last;
    ASSERT_EQ(Bindings(), 2u);
    m_context.Update(2.0f);
    EXPECT_EQ(compositor.Alpha(slow), 255u);

    m_context.StopActionsByOwner(1);
    m_context.StopActionsByOwner(2);
    m_context.Update(0.0f);
    EXPECT_EQ(compositor.Get(quick), nullptr);
    ASSERT_NE(compositor.Get(slow), nullptr);
    m_context.Update(1.0f);
    EXPECT_EQ(compositor.Alpha(slow), 127u);
    m_context.Update(1.01f);
    EXPECT_EQ(compositor.Get(slow), nullptr);
    EXPECT_EQ(m_context.GetRunningCount(), 0u);
}

// The fade-in and the fade-out of a splat left to run its time, and the splat removed at the
// end of it.
TEST_F(SplatCommandTest, AnAttachedSplatFadesInAndOutOverItsTime)
{
    RecordingCompositor compositor;
    Run("splat_attach_fixed_pos",
        {{"duration", "10"}, {"fade in time", "2"}, {"fade out time", "4"}});
    const Handle splat = compositor.last;
    EXPECT_EQ(compositor.Alpha(splat), 0u);
    struct Step
    {
        float dt;
        uint32_t alpha;
    };
    const Step steps[] = {{1.0f, 127u}, {1.0f, 255u}, {5.0f, 191u}, {2.0f, 63u}};
    for (const Step& step : steps)
    {
        m_context.Update(step.dt);
        ASSERT_NE(compositor.Get(splat), nullptr);
        EXPECT_EQ(compositor.Alpha(splat), step.alpha);
    }
    m_context.Update(1.0f);
    EXPECT_EQ(compositor.Get(splat), nullptr);
    EXPECT_EQ(m_context.GetRunningCount(), 0u);
}

// A splat without a time limit stays opaque whatever its fades say; when its lasting action
// stops it fades out over the fade-out time and goes.
TEST_F(SplatCommandTest, AnUnlimitedSplatFadesOutOnlyAfterItsActionStops)
{
    RecordingCompositor compositor;
    m_context.SetSustained(true);
    Run("splat_attach_fixed_pos",
        {{"duration", "0"}, {"fade in time", "1"}, {"fade out time", "2"}});
    m_context.SetSustained(false);
    const Handle splat = compositor.last;
    ASSERT_EQ(Bindings(), 1u);
    EXPECT_EQ(compositor.Alpha(splat), 255u);
    m_context.Update(30.0f);
    EXPECT_EQ(compositor.Alpha(splat), 255u);
    m_context.StopActionsByOwner(0);
    m_context.Update(1.0f);
    EXPECT_EQ(compositor.Alpha(splat), 127u);
    m_context.Update(1.0f);
    EXPECT_EQ(compositor.Get(splat), nullptr);

    // Not in a lasting action, an unlimited attached splat is refused and removed.
    Run("splat_attach_fixed_pos", {{"duration", "0"}});
    EXPECT_EQ(compositor.Get(compositor.last), nullptr);
    EXPECT_EQ(Bindings(), 0u);
}

// An orphan splat whose context goes with 3 seconds left and fade-out 1 is handed to the
// compositor's fade list with its time; one whose action is killed first winds down to its
// fade-out time; with no fade-out it is removed with the binding.
TEST_F(SplatCommandTest, AnOrphanGoesToTheFadeListWhenItsContextGoes)
{
    RecordingCompositor compositor;
    auto passing = std::make_unique<SplatContext>();
    m_target = passing.get();
    Run("splat_orphan", {{"duration", "5"}, {"fade out time", "1"}, {"fade in time", "0.5"}});
    const Handle fading = compositor.last;
    Run("splat_orphan", {{"duration", "5"}});
    const Handle plain = compositor.last;
    passing->Update(2.0f);
    passing.reset();
    m_target = &m_context;
    ASSERT_EQ(compositor.fades.size(), 1u);
    const RecordingCompositor::Fade& fade = compositor.fades[0];
    EXPECT_EQ(fade.splat, fading);
    EXPECT_FLOAT_EQ(fade.timeLeft, 3.0f);
    EXPECT_EQ(fade.fadeOut, 1.0f);
    EXPECT_EQ(fade.fadeIn, 0.5f);
    EXPECT_FLOAT_EQ(fade.fadeInEnd, 4.5f);
    EXPECT_NE(compositor.Get(fading), nullptr);
    EXPECT_EQ(compositor.Get(plain), nullptr);

    Run("splat_orphan", {{"duration", "5"}, {"fade out time", "1"}});
    m_context.KillAllActions();
    ASSERT_EQ(compositor.fades.size(), 2u);
    EXPECT_EQ(compositor.fades[1].splat, compositor.last);
    EXPECT_EQ(compositor.fades[1].timeLeft, 1.0f);
}

// The attached splat hides while its context is not visible; the orphan one made out of view
// starts hidden, and a suppressed one hides until released.
TEST_F(SplatCommandTest, BindingsFollowTheContextsVisibility)
{
    RecordingCompositor compositor;
    m_context.visible = false;
    Run("splat_attach_fixed_pos", {{"duration", "9"}});
    const Handle attached = compositor.last;
    EXPECT_TRUE(compositor.IsHidden(attached));
    m_context.visible = true;
    m_context.Update(0.5f);
    EXPECT_FALSE(compositor.IsHidden(attached));
    m_context.visible = false;
    m_context.Update(0.5f);
    EXPECT_TRUE(compositor.IsHidden(attached));

    Run("splat_orphan", {{"duration", "9"}, {"fade out time", "1"}});
    const Handle orphan = compositor.last;
    EXPECT_TRUE(compositor.IsHidden(orphan));
    Dirt::SplatHolderUpdate holder(orphan, 9.0f, 0.0f, 1.0f, true);
    holder.SetVisible(false);  // a fade-out to play: not hidden
    holder.SetVisible(true);
    EXPECT_FALSE(compositor.IsHidden(orphan));
    holder.SetSuppressed(true);
    EXPECT_TRUE(compositor.IsHidden(orphan));
    holder.SetVisible(false);
    holder.SetSuppressed(false);  // not visible: stays hidden
    EXPECT_TRUE(compositor.IsHidden(orphan));
    holder.SetVisible(true);
    EXPECT_FALSE(compositor.IsHidden(orphan));
}

// Before the terrain's compositor exists precaches wait and succeed; once it exists they are
// handed over, and a texture it cannot precache fails with a content message.
TEST_F(SplatCommandTest, PrecachesWaitForTheCompositor)
{
    const dca::ActionCommand scorch =
        testsupport::MakeCommand("splat_attach_fixed_pos", {"scorch", "5"});
    const dca::ActionCommand none = testsupport::MakeCommand("splat_orphan", {});
    auto* function = CommandBPDatabase::Instance()->FindFunction("splat_orphan");
    ASSERT_NE(function, nullptr);
    EXPECT_TRUE(function->Precache(scorch, "bodyfall.lua"));
    EXPECT_TRUE(function->Precache(none, "bodyfall.lua"));
    {
        RecordingCompositor compositor;
        Dirt::TerrainGrid grid;
        ASSERT_TRUE(grid.Build(65, 65, 2, 2));
        Dirt::StartSplatCommandsOnTerrain(grid);
        EXPECT_EQ(compositor.precached, (std::vector<std::string>{"scorch", ""}));
        EXPECT_EQ(Dirt::PrecacheDeferredSplats(), 0u);
        // The generator follows the terrain's layout.
        const uint32_t seed = Dirt::GetSplatCommandRandom().GetSeed();
        Dirt::SeedSplatCommandRandom(1);
        Dirt::StartSplatCommandsOnTerrain(grid);
        EXPECT_EQ(Dirt::GetSplatCommandRandom().GetSeed(), seed);
        ASSERT_TRUE(grid.Build(129, 65, 4, 2));
        Dirt::StartSplatCommandsOnTerrain(grid);
        EXPECT_NE(Dirt::GetSplatCommandRandom().GetSeed(), seed);

        testsupport::TraceCapture traces("Unable to precache splat");
        const dca::ActionCommand missing =
            testsupport::MakeCommand("splat_attach_fixed_pos", {"missing"});
        EXPECT_FALSE(function->Precache(missing, "hit.lua"));
        ASSERT_EQ(traces.Count(), 1u);
        EXPECT_NE(traces.Lines()[0].find("'missing'"), std::string::npos) << traces.Lines()[0];
    }
    EXPECT_TRUE(function->Precache(scorch, "later.lua"));
    Dirt::UnregisterSplatCommandFunctions();  // clears the deferred list
    std::vector<dca::Key> left;
    Dirt::TakeDeferredPrecaches(left);
    EXPECT_TRUE(left.empty());
}
}  // namespace
