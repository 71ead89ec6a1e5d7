// The effect commands of animation events: where the transformer places an effect from a
// context's markers, targets and ray, and how "fx_attach", "fx_orphan" and "fx_inherit" start
// effects through the running manager and keep them following their context. Driven through a
// test context with markers, one target and a ray, over effect files the fixture writes.
#include "shared/fx/fxcommandfunction.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/options.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxtestobject.h"
#include "shared/fx/fxtype.h"
#include "support/dcacommands.h"
#include "support/tracecapture.h"

namespace
{
// Row 3 holds the position; the other rows stay as the default constructor leaves them.
Math::Matrix43f At(const Math::Vector3f& position)
{
    Math::Matrix43f transform;
    transform.SetRow(3, position);
    return transform;
}

// Markers by name; a marker can be made to fail.
class Markers
{
public:
    // Replaces an existing entry in place, so an index found earlier stays valid and reads the new
    // transform. The tests move a marker under a running effect this way.
    void Set(const std::string& name, const Math::Matrix43f& transform, bool works = true)
    {
        for (auto& entry : m_entries)
        {
            if (entry.name == name)
            {
                entry.transform = transform;
                entry.works = works;
                return;
            }
        }
        m_entries.push_back({name, transform, works});
    }
    int32_t Find(const char* name) const
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
        {
            if (m_entries[i].name == name)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    bool Get(int32_t marker, const Math::Matrix43f& own, Math::Matrix43f& out) const
    {
        // Find gives -1 for an unknown name, and here -1 stands for the object itself. A command
        // without a marker is therefore placed at the object's own transform.
        if (marker == -1)
        {
            out = own;
            return true;
        }
        if (marker < 0 || static_cast<size_t>(marker) >= m_entries.size())
            return false;
        // Written even when the marker is set to fail, so a caller must go by the return value and
        // not by what out holds.
        out = m_entries[static_cast<size_t>(marker)].transform;
        return m_entries[static_cast<size_t>(marker)].works;
    }

private:
    struct Entry
    {
        std::string name;
        Math::Matrix43f transform;
        bool works = true;
    };
    std::vector<Entry> m_entries;
};

// A ray test that hits at a set point when it has one, and remembers the rays asked.
struct RayTest
{
    bool Intersect(const Math::Rayf& ray, Math::Vector3f& hit) const
    {
        // Recorded before the hit is decided, so misses are counted too; on a miss the hit point
        // is left untouched.
        rays.push_back(ray);
        if (!hasHit)
            return false;
        hit = hitPoint;
        return true;
    }
    bool hasHit = false;
    Math::Vector3f hitPoint{0.0f, 0.0f, 0.0f};
    // Mutable because the ray query is const in the interfaces that forward to it.
    mutable std::vector<Math::Rayf> rays;
};

class TestTarget : public dca::Context::Target
{
public:
    // The target keeps its own markers and ray test apart from those of the context, so a test can
    // tell which of the two was asked.
    int32_t FindMarker(const char* name) const override { return markers.Find(name); }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        return markers.Get(marker, own, out);
    }
    bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const override
    {
        return ray_.Intersect(ray, hit);
    }

    Markers markers;
    Math::Matrix43f own;
    RayTest ray_;
};

class TestContext : public dca::Context
{
public:
    const char* GetName() const override { return "tester"; }
    bool IsVisible() const override { return visible; }
    bool IsActive() const override { return active; }
    float GetScale() const override { return scale; }
    int32_t FindMarker(const char* name) const override { return markers.Find(name); }
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override
    {
        // The context's own transform is fixed at the identity; only its named markers can move.
        return markers.Get(marker, Math::Matrix43f::Identity(), out);
    }
    bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const override
    {
        return ray_.Intersect(ray, hit);
    }

    Markers markers;
    RayTest ray_;
    bool visible = true;
    bool active = true;
    // Differs from the default argument of 1, which makes a scale taken from the object
    // recognisable.
    float scale = 2.5f;
};

// An effect type of the test files: a duration and a looping flag; its objects are test
// objects.
class TimedType : public FXType
{
public:
    TimedType() : FXType(Dictionary::Key(), 0) { SetLod(kFXLodAll); }
    int32_t GetTypeId() const override { return kFXCategoryType; }
    // Through this table the generic effect writer and reader handle the type, which is how
    // duration and looping get into the test files.
    const Reflect::FieldListTable* GetFieldListTable() const override { return &Table(); }
    float GetDuration() const override { return m_duration; }
    bool IsLooping() const override { return m_looping; }
    FXObject* CreateObject(FXObject* parent, int32_t) override
    {
        return FXObject::Create<FXTestObject>(*FXMemory::GetPublished(), parent, this);
    }
    static const Reflect::FieldListTable& Table();

    float m_duration = 1.0f;
    bool m_looping = false;
};

class TimedFactory : public Reflect::DataAccessInstance<FXBase>
{
public:
    FXBase* Create() const override
    {
        // Reading a file creates types from whatever memory is published at that moment; with none
        // published the result is null.
        FXTypeMemory* pool = FXTypeMemory::GetPublished();
        return pool != nullptr ? FXType::Create<TimedType>(*pool) : nullptr;
    }
};
// The field table keeps a pointer to this factory and is itself static, so the factory needs
// static storage too.
const TimedFactory g_timedFactory;

const Reflect::FieldListTable& TimedType::Table()
{
    // Built once, at the first call, and shared by all TimedType objects.
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        // Lives only while the lambda runs, so the entries can't go on reading it after the table
        // has been returned.
        const TimedType prototype;
        auto& list = made.CreateFieldList(4);
        // The factory entry comes ahead of the two values and carries the type name under which a
        // file's object is created again.
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>("TimedType", &g_timedFactory));
        list.AddBasic("Duration", prototype, &TimedType::m_duration);
        list.AddBasic("Looping", prototype, &TimedType::m_looping);
        return made;
    }();
    return table;
}

// Keeps the objects it was given, counts stops and moves, and refuses spawns on request.
class RecordingManager : public FXDefaultObjectManager
{
public:
    class Filter : public SpawnFilterInterface
    {
    public:
        void SetEnabled(bool) override {}
        void BeginFrame() override {}
        uint32_t GetCullCount() const override { return 0; }
        // The only part of the filter with an effect: refuse turns down every spawn that asks,
        // whatever its type or place.
        bool ShouldSpawn(const FXType*, const Math::Matrix43f&, float, float) override
        {
            return !refuse;
        }
        bool refuse = false;
    };

    RecordingManager() : FXDefaultObjectManager(nullptr) {}
    int32_t AddObject(FXObject* object, FXEnvironment* environment, bool reflectionOff) override
    {
        // The list is never shortened and doesn't own its objects. A pointer in it may be
        // dereferenced only while the effect is known to exist; the count stays usable in any
        // case.
        added.push_back(object);
        reflectionOffs.push_back(reflectionOff);
        // Recording comes on top of the normal handling, so the effects really run in the manager.
        return FXDefaultObjectManager::AddObject(object, environment, reflectionOff);
    }
    void OnObjectStopped(FXObject*) override { ++stops; }
    void OnObjectMoved(FXObject*) override { ++moves; }
    // The getter is const but hands out an interface that can be changed, hence the cast.
    SpawnFilterInterface* GetSpawnFilter() const override { return const_cast<Filter*>(&filter); }

    std::vector<FXObject*> added;
    std::vector<bool> reflectionOffs;
    int stops = 0;
    int moves = 0;
    Filter filter;
};

// All three commands list the same eleven parameters in the same order. The tests address them by
// index, so this order, ArgumentList and the functions must agree: 0 is the effect, 1 position, 2
// orientation, 3 length, 4 scale, 5 self marker, 6 other, 7 other marker, 8 to 10 the flags.
constexpr const char* kBlueprints = R"(CommandBPDatabase = {
    { name = "fx_attach", parameters = {
        { name = "fx" }, { name = "position", default = "self" },
        { name = "orientation", default = "self" }, { name = "length", default = "1" },
        { name = "scale", default = "1" }, { name = "self_marker" }, { name = "other" },
        { name = "other_marker" }, { name = "spawn_offscreen" }, { name = "stop_with_marker" },
        { name = "reflection_off" } } },
    { name = "fx_orphan", parameters = {
        { name = "fx" }, { name = "position", default = "self" },
        { name = "orientation", default = "self" }, { name = "length", default = "1" },
        { name = "scale", default = "1" }, { name = "self_marker" }, { name = "other" },
        { name = "other_marker" }, { name = "spawn_offscreen" }, { name = "stop_with_marker" },
        { name = "reflection_off" } } },
    { name = "fx_inherit", parameters = {
        { name = "fx" }, { name = "position", default = "self" },
        { name = "orientation", default = "self" }, { name = "length", default = "1" },
        { name = "scale", default = "1" }, { name = "self_marker" }, { name = "other" },
        { name = "other_marker" }, { name = "spawn_offscreen" }, { name = "stop_with_marker" },
        { name = "reflection_off" } } },
})";

using Arguments = std::map<int32_t, std::string>;

// The eleven arguments in parameter order: "self" placement, scale 1, the given ones over them.
std::vector<std::string> ArgumentList(const Arguments& given)
{
    std::vector<std::string> list{"", "self", "self", "1", "1", "", "", "", "", "", ""};
    // Indices must lie between 0 and 10, as nothing checks them. Given 1 "between" and 5 "self_m",
    // the list reads "", "between", "self", "1", "1", "self_m" and five empty texts.
    for (const auto& [index, text] : given) list[static_cast<size_t>(index)] = text;
    return list;
}

dca::ActionCommand Command(const char* name, const Arguments& given)
{
    return testsupport::MakeCommand(name, ArgumentList(given));
}

class FXCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Together with the process id this gives each test its own folder, so tests running side
        // by side don't share or delete each other's files.
        static int s_serial = 0;
        // Called for its side effect: the table, with the factory entry for TimedType, exists
        // before any file naming that type is read.
        TimedType::Table();
        m_folder =
            std::filesystem::temp_directory_path() /
            ("afl2_fxcommands_" + std::to_string(::getpid()) + "_" + std::to_string(++s_serial));
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(fs::FilePath::AddAlias("fxcmd", "test", m_folder.string(), 0));
        const char* argv[] = {"afl2"};
        Plat::Options::SetCommandLine(1, argv);
        // All effect files have to be on disk, and the alias in place, before the manager starts
        // on that folder. No test here starts this one by name.
        WriteEffect("badfx_empty", 1.0f, false);
        WriteEffect("burst", 2.0f, false);
        WriteEffect("loop", 1.0f, true);
        ASSERT_TRUE(m_database.IsReady());
        // The fixture never deletes the manager. It is handed to Startup, and m_manager isn't
        // touched after Shutdown.
        m_manager = new RecordingManager;
        ASSERT_TRUE(FXManager::Startup("fxcmd:", false, false, m_manager));
        m_context.markers.Set("self_m", At({0.0f, 0.0f, 0.0f}));
        // Placed for easy numbers against self_m at the origin: the midpoint is (1, 0, 2) and the
        // distance is the root of 4 + 16 = 20.
        m_context.markers.Set("other_m", At({2.0f, 0.0f, 4.0f}));
        // Found by name, but reading its transform fails, which is a different case from an
        // unknown marker.
        m_context.markers.Set("broken", At({0.0f, 0.0f, 0.0f}), false);
        m_target.markers.Set("head", At({0.0f, 3.0f, 0.0f}));
        m_context.SetTarget(dca::GetKey("enemy"), &m_target);
    }
    void TearDown() override
    {
        // Actions end first because ending them can still stop effects, and those belong to the
        // running manager. The folder goes last, after the manager and the alias that refer to it.
        m_context.KillAllActions();
        FXManager::Shutdown();
        fs::FilePath::RemoveAlias("fxcmd");
        std::filesystem::remove_all(m_folder);
    }

    void WriteEffect(const std::string& name, float duration, bool looping)
    {
        // Declared before the type so that it is destroyed after it; the type must not outlive its
        // memory.
        FXTypeMemory pool;
        FXPtr<TimedType> type = FXType::Create<TimedType>(pool);
        type->m_duration = duration;
        type->m_looping = looping;
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(256));
        ASSERT_TRUE(fx::WriteBinaryEffect(stream, type.Get()));
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the function returns.
        std::ofstream(m_folder / (name + ".bfx"), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()),
                   static_cast<std::streamsize>(stream.GetBufferLength()));
    }

    // The placement of the arguments on the test context.
    bool Place(const Arguments& given, Math::Matrix43f& out, float& length, float& scale,
               FX_Transformer* parsed = nullptr)
    {
        // A local that call only points to, so it has to live until parsing and placement are
        // done.
        const dca::ActionCommand command = Command("fx_attach", given);
        dca::CommandCall call;
        call.command = &command;
        FX_Transformer transformer;
        transformer.Parse(call, m_context);
        // Copied before the placement, so a test can inspect the parsed values even when
        // GetTransform fails.
        if (parsed != nullptr)
            *parsed = transformer;
        return transformer.GetTransform(&m_context, out, length, scale);
    }

    // Runs the command in a new action of the context (sustained when asked).
    void Run(const char* name, const Arguments& given, bool sustained = false)
    {
        m_actions.push_back(testsupport::MakeAction("act", {Command(name, given)}));
        // Set before the start because it describes the action about to run. It stays set on the
        // context until the next Run.
        m_context.SetSustained(sustained);
        // The context works on the stored action, and appending to a deque leaves earlier elements
        // where they are. Several runs can therefore overlap in one test.
        m_context.StartActionInstance(m_actions.back(), nullptr, 0.0f);
    }

    // Calls the registered function outside any action, with a lateness.
    void Execute(const char* name, const Arguments& given, float lateness = 0.0f)
    {
        const dca::ActionCommand command = Command(name, given);
        dca::CommandCall call;
        call.command = &command;
        call.context = &m_context;
        // The last argument is null because no action is running, so an effect started here has
        // nothing to hold its updater. The name must be registered: the result of FindFunction is
        // used unchecked.
        CommandBPDatabase::Instance()->FindFunction(name)->Execute(call, lateness, m_context,
                                                                   nullptr);
    }

    FXObject* Last() const { return m_manager->added.empty() ? nullptr : m_manager->added.back(); }

    std::filesystem::path m_folder;
    testsupport::ScopedCommandBPDatabase m_database{kBlueprints};
    RecordingManager* m_manager = nullptr;
    TestContext m_context;
    TestTarget m_target;
    std::deque<dca::Action> m_actions;  // in place while the context runs them
};

TEST(FXCommandParameters, ElevenNamesAndNoneBeyond)
{
    fx_attach_marker function;
    EXPECT_EQ(function.GetParameterCount(), 11);
    EXPECT_STREQ(function.GetParameterName(0), "fx");
    EXPECT_STREQ(function.GetParameterName(9), "stop_with_marker");
    EXPECT_STREQ(function.GetParameterName(10), "reflection_off");
    // Index 11 is one past the last name and -1 lies before the first; both must give null instead
    // of reading outside the names.
    EXPECT_EQ(function.GetParameterName(11), nullptr);
    EXPECT_EQ(function.GetParameterName(-1), nullptr);
    EXPECT_FALSE(function.ModifiesContext());
}

// The shipped command blueprints name the parameters as the functions do, in their order.
TEST(FXCommandBlueprints, TheShippedFileMatchesTheFunctions)
{
    // The test needs this variable to find the data folder and fails, rather than being skipped,
    // when it is absent.
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(fs::FilePath::AddAlias("fxcmddata", "test",
                                       std::string(source) + "/data/GameAssets/Data", 0));
    ASSERT_TRUE(CommandBPDatabase::Create("fxcmddata:"));
    EXPECT_TRUE(RegisterFXCommandFunctions());
    for (const char* name : {"fx_attach", "fx_orphan", "fx_inherit"})
    {
        dca::CommandFunction* function = CommandBPDatabase::Instance()->FindFunction(name);
        ASSERT_NE(function, nullptr) << name;
        // A remap stands between a blueprint and a function whose parameters don't line up.
        // Finding the function itself shows that names and order agree.
        EXPECT_EQ(dynamic_cast<FunctionRemap*>(function), nullptr) << name;
        // Index 4 is the scale parameter.
        EXPECT_EQ(CommandBPDatabase::Instance()->FindCommandBP(name)->parameters[4].defaultValue,
                  "1")
            << name;
    }
    // Functions are unregistered while the database they were registered with still exists.
    UnregisterFXCommandFunctions();
    CommandBPDatabase::Release();
    fs::FilePath::RemoveAlias("fxcmddata");
}

TEST_F(FXCommandTest, PlacementFromMarkersTargetAndRay)
{
    const float root20 = std::sqrt(20.0f);
    struct Case
    {
        const char* label;
        Arguments given;
        Math::Vector3f position;
        float length;
        float scale;
    };
    // The length is 1 unless given as a number or as "distance". For the scale, -3 falls back to
    // 1, an empty text gives 0, and "object" takes the context's 2.5. The marker "head" exists
    // only on the target, so its case also proves that "enemy" was resolved.
    const Case cases[] = {
        {"between",
         {{1, "between"}, {5, "self_m"}, {7, "other_m"}},
         {1.0f, 0.0f, 2.0f},
         1.0f,
         1.0f},
        {"distance",
         {{3, "distance"}, {5, "self_m"}, {7, "other_m"}},
         {0.0f, 0.0f, 0.0f},
         root20,
         1.0f},
        {"other", {{1, "other"}, {7, "other_m"}, {3, "2.5"}}, {2.0f, 0.0f, 4.0f}, 2.5f, 1.0f},
        {"negative scale", {{4, "-3"}}, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f},
        {"absent scale", {{4, ""}}, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f},
        {"object scale", {{4, "object"}}, {0.0f, 0.0f, 0.0f}, 1.0f, 2.5f},
        {"target marker",
         {{1, "other"}, {6, "enemy"}, {7, "head"}},
         {0.0f, 3.0f, 0.0f},
         1.0f,
         1.0f},
    };
    for (const Case& c : cases)
    {
        Math::Matrix43f out;
        // Preset to a value no case expects, so an output left unwritten shows up.
        float length = -1.0f;
        float scale = -1.0f;
        ASSERT_TRUE(Place(c.given, out, length, scale)) << c.label;
        const Math::Vector3f p = out.Row(3);
        EXPECT_FLOAT_EQ(p.x, c.position.x) << c.label;
        EXPECT_FLOAT_EQ(p.y, c.position.y) << c.label;
        EXPECT_FLOAT_EQ(p.z, c.position.z) << c.label;
        EXPECT_FLOAT_EQ(length, c.length) << c.label;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.label;
    }
    FX_Transformer between;
    Math::Matrix43f out;
    float length = 0.0f;
    float scale = 0.0f;
    // Placed again only for the parsed flags: a midpoint depends on both markers.
    Place({{1, "between"}, {5, "self_m"}, {7, "other_m"}}, out, length, scale, &between);
    EXPECT_TRUE(between.needsSelf);
    EXPECT_TRUE(between.needsOther);
}

TEST_F(FXCommandTest, OrientationsAreBasesAlongTheirDirection)
{
    // A marker turned so that local and world axes differ: its right axis points along world z.
    // "left" and "forward" must ignore the turn, while "right_local" must follow it and give (0,
    // 0, 1).
    Math::Matrix43f turned;
    turned.SetRow(0, {0.0f, 0.0f, 1.0f});
    turned.SetRow(1, {0.0f, 1.0f, 0.0f});
    turned.SetRow(2, {-1.0f, 0.0f, 0.0f});
    m_context.markers.Set("turned", turned);
    const struct
    {
        const char* orientation;
        Math::Vector3f up;
    } cases[] = {
        {"left", {-1.0f, 0.0f, 0.0f}},
        {"forward", {0.0f, 0.0f, 1.0f}},
        {"down", {0.0f, -1.0f, 0.0f}},
        {"right_local", {0.0f, 0.0f, 1.0f}},
        {"toward_other", {2.0f / std::sqrt(20.0f), 0.0f, 4.0f / std::sqrt(20.0f)}},
    };
    for (const auto& c : cases)
    {
        Math::Matrix43f out;
        float length = 0.0f;
        float scale = 0.0f;
        // The direction toward the other is measured between positions, so this case starts from
        // self_m at the origin: (2, 0, 4) divided by its length is about (0.447, 0, 0.894).
        const std::string self = std::string(c.orientation) == "toward_other" ? "self_m" : "turned";
        ASSERT_TRUE(Place({{2, c.orientation}, {5, self}, {7, "other_m"}}, out, length, scale))
            << c.orientation;
        // Row 1 is the axis laid along the requested direction, so "forward" appears here and not
        // in row 2.
        const Math::Vector3f up = out.Row(1);
        EXPECT_NEAR(up.x, c.up.x, 1e-6f) << c.orientation;
        EXPECT_NEAR(up.y, c.up.y, 1e-6f) << c.orientation;
        EXPECT_NEAR(up.z, c.up.z, 1e-6f) << c.orientation;
        // The remaining axes are rebuilt around the new direction; row 0 must stay perpendicular
        // to it.
        EXPECT_NEAR(Math::Dot(out.Row(0), up), 0.0f, 1e-6f) << c.orientation;
    }
}

TEST_F(FXCommandTest, IntersectionsAskTheRightGeometry)
{
    Math::Matrix43f out;
    float length = 0.0f;
    float scale = 0.0f;
    // The same marker twice: the self position, no ray asked.
    m_context.ray_.hasHit = true;
    // Far from all markers, so any use of the hit point is unmistakable. A hit is ready from the
    // start, and the first placement must still not ask for it.
    m_context.ray_.hitPoint = {9.0f, 9.0f, 9.0f};
    ASSERT_TRUE(Place({{1, "intersect_self"}, {5, "self_m"}, {7, "self_m"}}, out, length, scale));
    EXPECT_FLOAT_EQ(out.Row(3).x, 0.0f);
    EXPECT_TRUE(m_context.ray_.rays.empty());
    // Apart: a ray from the other toward the self position hits the context.
    ASSERT_TRUE(Place({{1, "intersect_self"}, {5, "self_m"}, {7, "other_m"}}, out, length, scale));
    EXPECT_FLOAT_EQ(out.Row(3).x, 9.0f);
    ASSERT_EQ(m_context.ray_.rays.size(), 1u);
    EXPECT_FLOAT_EQ(m_context.ray_.rays[0].origin.z, 4.0f);
    // The ray runs from (2, 0, 4) to the origin with unit length, so its z part is -4 / 4.472,
    // about -0.894.
    EXPECT_FLOAT_EQ(m_context.ray_.rays[0].direction.z, -4.0f / std::sqrt(20.0f));
    // The other object's geometry; a miss gives the other position.
    ASSERT_TRUE(Place({{1, "intersect_other"}, {5, "self_m"}, {6, "enemy"}, {7, "head"}}, out,
                      length, scale));
    // The target has no hit set yet, so the position falls back to the head marker at height 3.
    EXPECT_FLOAT_EQ(out.Row(3).y, 3.0f);
    // Counted on the target, which shows that its geometry was asked and not the context's.
    EXPECT_EQ(m_target.ray_.rays.size(), 1u);
    m_target.ray_.hasHit = true;
    m_target.ray_.hitPoint = {0.0f, 1.5f, 0.0f};
    ASSERT_TRUE(Place({{1, "intersect_other"}, {5, "self_m"}, {6, "enemy"}, {7, "head"}}, out,
                      length, scale));
    EXPECT_FLOAT_EQ(out.Row(3).y, 1.5f);
}

TEST_F(FXCommandTest, BadValuesAndMissingMarkers)
{
    testsupport::TraceCapture trace;
    Math::Matrix43f out;
    float length = 0.0f;
    float scale = 0.0f;
    FX_Transformer parsed;
    ASSERT_TRUE(Place({{1, "sideways"}, {5, "other_m"}}, out, length, scale, &parsed));
    // An unknown word falls back to "self" and the placement still succeeds, using other_m, whose
    // z is 4.
    EXPECT_EQ(parsed.position, FX_Transformer::kPositionSelf);
    EXPECT_EQ(trace.Count("bad 'position' parameter 'sideways'."), 1u);
    EXPECT_FLOAT_EQ(out.Row(3).z, 4.0f);
    EXPECT_FALSE(Place({{5, "broken"}}, out, length, scale));
    // A failed placement still starts the effect, at the identity.
    Run("fx_attach", {{0, "burst"}, {5, "broken"}});
    ASSERT_NE(Last(), nullptr);
    EXPECT_FLOAT_EQ(Last()->m_transform.Row(3).x, 0.0f);
    // Placement failed twice, once in Place and once in Run, yet each text is expected once: the
    // command reports the failure, not the transformer.
    EXPECT_EQ(trace.Count("Object transform not set correctly."), 1u);
    EXPECT_EQ(trace.Count("selfMarkerName is 'broken', otherMarkerName is '<none>'"), 1u);
    EXPECT_EQ(trace.Count("**FX_Transformer::DebugSpew"), 1u);
}

TEST_F(FXCommandTest, AnAttachedEffectFollowsItsMarker)
{
    Run("fx_attach", {{0, "burst"}, {5, "self_m"}, {10, "true"}});
    FXObject* object = Last();
    ASSERT_NE(object, nullptr);
    // Argument 10 must arrive at the manager when the object is added.
    EXPECT_TRUE(m_manager->reflectionOffs.back());
    m_context.markers.Set("self_m", At({1.0f, 0.0f, 0.0f}));
    m_context.Update(0.5f);
    EXPECT_FLOAT_EQ(object->m_transform.Row(3).x, 1.0f);
    // One unit in half a second is a velocity of 2.
    EXPECT_FLOAT_EQ(object->m_velocity.x, 2.0f);
    EXPECT_EQ(m_manager->moves, 1);
    // No time passing: moved, the velocity kept.
    m_context.markers.Set("self_m", At({3.0f, 0.0f, 0.0f}));
    m_context.Update(0.0f);
    EXPECT_FLOAT_EQ(object->m_transform.Row(3).x, 3.0f);
    // With zero time the motion can't be divided into a velocity, so the last one is kept while
    // the position still moves.
    EXPECT_FLOAT_EQ(object->m_velocity.x, 2.0f);
}

TEST_F(FXCommandTest, AnInheritingEffectTakesTheMotionAsVelocity)
{
    Run("fx_inherit", {{0, "burst"}, {5, "self_m"}});
    FXObject* object = Last();
    ASSERT_NE(object, nullptr);
    m_context.Update(0.5f);  // the first frame only remembers where it was
    EXPECT_FLOAT_EQ(object->m_velocity.x, 0.0f);
    m_context.markers.Set("self_m", At({1.0f, 0.0f, 2.0f}));
    m_context.Update(0.5f);
    // Half a second for a motion of (1, 0, 2) gives the velocity (2, 0, 4).
    EXPECT_FLOAT_EQ(object->m_velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(object->m_velocity.z, 4.0f);
    EXPECT_FLOAT_EQ(object->m_transform.Row(3).z, 2.0f);
    m_context.markers.Set("self_m", At({5.0f, 0.0f, 2.0f}));
    m_context.Update(0.0f);
    // The marker jumped four units in no time; the position follows and the velocity stays at 2.
    EXPECT_FLOAT_EQ(object->m_velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(object->m_transform.Row(3).x, 5.0f);
    // Ended with its action, the effect is stopped.
    m_context.KillAllActions();
    // The object can still be read here: ending the action stops the effect and doesn't delete it
    // at once.
    EXPECT_TRUE(object->m_stopped);
}

TEST_F(FXCommandTest, LateOneShotsAreSkippedAndLoopsNot)
{
    // A one-shot of 2 seconds is skipped once its lateness reaches the duration: 2.0 is already
    // too late, 1.0 is not. The loop lasts only 1 second but starts 3 seconds late, since it has
    // no end to miss.
    const struct
    {
        const char* name;
        float lateness;
        bool created;
    } cases[] = {{"burst", 3.0f, false},
                 {"burst", 2.0f, false},
                 {"burst", 1.0f, true},
                 {"loop", 3.0f, true}};
    for (const auto& c : cases)
    {
        // The list grows across the cases, so each one compares against the count just before it.
        const size_t before = m_manager->added.size();
        Execute("fx_attach", {{0, c.name}}, c.lateness);
        EXPECT_EQ(m_manager->added.size() - before, c.created ? 1u : 0u)
            << c.name << " " << c.lateness;
    }
}

TEST_F(FXCommandTest, WhatKeepsACommandFromStarting)
{
    // A hidden context starts no orphan, but an attached effect.
    m_context.visible = false;
    Run("fx_orphan", {{0, "burst"}});
    EXPECT_TRUE(m_manager->added.empty());
    Run("fx_attach", {{0, "burst"}});
    ASSERT_EQ(m_manager->added.size(), 1u);
    // The attached effect is created hidden, so it can appear later together with its context.
    EXPECT_FALSE(m_manager->added[0]->m_visible);
    m_context.visible = true;

    const size_t before = m_manager->added.size();
    m_context.active = false;
    Run("fx_attach", {{0, "burst"}});
    // Restored at once, so that each of the three refusals has a single cause: inactive context,
    // empty effect name, refusing filter.
    m_context.active = true;
    Run("fx_attach", {{0, ""}});
    m_manager->filter.refuse = true;
    Run("fx_attach", {{0, "burst"}});
    EXPECT_EQ(m_manager->added.size(), before);
    // Off screen spawns pass the filter.
    Run("fx_attach", {{0, "burst"}, {8, "true"}});
    EXPECT_EQ(m_manager->added.size(), before + 1);
    m_manager->filter.refuse = false;
    // Looping only: the one-shot is not started.
    CommandBPDatabase::Instance()->FindFunction("fx_attach")->SetByteOption(1);
    Run("fx_attach", {{0, "burst"}});
    EXPECT_EQ(m_manager->added.size(), before + 1);
    // Runs in a sustained action because a looping effect can't be bound in one that doesn't
    // persist. The option stays set on the function, so it applies to this start too.
    Run("fx_attach", {{0, "loop"}}, true);
    EXPECT_EQ(m_manager->added.size(), before + 2);
}

TEST_F(FXCommandTest, StopWithMarkerDecidesWhatTheEndOfTheActionStops)
{
    const struct
    {
        const char* name;
        const char* stopWithMarker;
        // The flag matters only for the one-shot, which may play out after its action. A loop is
        // stopped either way, as it would otherwise have no end.
        bool stopped;
    } cases[] = {{"burst", "true", true}, {"burst", "false", false}, {"loop", "false", true}};
    for (const auto& c : cases)
    {
        Run("fx_attach", {{0, c.name}, {9, c.stopWithMarker}}, true);
        FXObject* object = Last();
        ASSERT_NE(object, nullptr);
        // Shows that a running action leaves the effect alone, so the stop checked below comes
        // from ending it.
        m_context.Update(0.1f);
        EXPECT_FALSE(object->m_stopped) << c.name;
        m_context.KillAllActions();
        EXPECT_EQ(object->m_stopped, c.stopped) << c.name << " " << c.stopWithMarker;
    }
}

TEST_F(FXCommandTest, StopWithMarkerHidesWithTheContext)
{
    Run("fx_attach", {{0, "burst"}, {5, "self_m"}, {9, "true"}});
    FXObject* object = Last();
    ASSERT_NE(object, nullptr);
    m_context.visible = false;
    m_context.markers.Set("self_m", At({4.0f, 0.0f, 0.0f}));
    m_context.Update(0.1f);
    EXPECT_FALSE(object->m_visible);
    EXPECT_FLOAT_EQ(object->m_transform.Row(3).x, 0.0f);  // hidden: not moved
    m_context.visible = true;
    m_context.Update(0.1f);
    EXPECT_TRUE(object->m_visible);
    // The marker moved to 4 while the effect was hidden; the first visible update catches up with
    // it.
    EXPECT_FLOAT_EQ(object->m_transform.Row(3).x, 4.0f);
}

TEST_F(FXCommandTest, TheEleventhFailedBindingIsSilent)
{
    testsupport::TraceCapture trace;
    // Outside any running action nothing can hold the binding.
    for (int i = 0; i < 11; ++i) Execute("fx_attach", {{0, "burst"}});
    // Binding is tried after creation, so all eleven effects exist even though none has an
    // updater.
    EXPECT_EQ(m_manager->added.size(), 11u);
    // Ten failures are reported in full; the eleventh gives the muting notice instead.
    EXPECT_EQ(trace.Count("Unable to bind updater for fx [burst]."), 10u);
    EXPECT_EQ(trace.Count("Muting spew of bind updater.  Fix art and re-test."), 1u);
    // A looping effect in an action that does not persist is refused the same way.
    // Each command counts its own failures.
    Run("fx_orphan", {{0, "loop"}}, false);
    EXPECT_EQ(trace.Count("Unable to bind updater for fx [loop]."), 1u);
    // An effect that was refused its updater is stopped, because a loop that nothing follows would
    // otherwise play on.
    EXPECT_TRUE(Last()->m_stopped);
}

TEST_F(FXCommandTest, RegisteredInOrderThroughTheDatabase)
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    for (const char* name : {"fx_attach", "fx_orphan", "fx_inherit"})
        EXPECT_NE(database->FindFunction(name), nullptr) << name;
    UnregisterFXCommandFunctions();
    // The database outlives its functions: after unregistering it still answers, with null.
    EXPECT_EQ(database->FindFunction("fx_attach"), nullptr);
    // Registering a second time must work and also leaves the fixture with the functions it
    // started with.
    EXPECT_TRUE(RegisterFXCommandFunctions());
    EXPECT_NE(database->FindFunction("fx_inherit"), nullptr);
}
}  // namespace
