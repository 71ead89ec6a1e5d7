/*
 * Drives the effects manager through real files and checks the types, objects, trace lines and
 * counters that result. The fixture points two path aliases at a scratch folder; tests write
 * effect, combo, spray and settings files there, start the manager on the alias and ask for types
 * or objects by name. Loading comes back through the field table and factory of the test type, and
 * its objects carry their level as id, so a handle alone tells which level was chosen. The manager
 * is one shared instance: settings, switches and files it reads while starting must be in place
 * before Startup, and it must be shut down before a differently configured one can start.
 */
#include "shared/fx/fxmanager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/basis.h"
#include "engine/math/camera.h"
#include "engine/math/rotation.h"
#include "engine/platform/options.h"
#include "engine/util/systemconfig.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxcombo.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/fx/fxobjectmanager.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxresource.h"
#include "shared/fx/fxspawnlog.h"
#include "shared/fx/fxspray.h"
#include "shared/fx/fxtestobject.h"
#include "shared/fx/fxtype.h"

namespace
{
// An effect type read from the test's files: its level mask comes from the file and is taken
// when the type is prepared; its objects are test objects whose id is their level of detail.
class TestEffectType : public FXType
{
public:
    // The base gets an empty key and 0 here because neither the name nor the mask is known yet;
    // Prepare sets the mask once m_mask has been read.
    TestEffectType() : FXType(Dictionary::Key(), 0) {}

    // Answers from a field that is written to the file, so a test can make this same class pass
    // for another category.
    int32_t GetTypeId() const override { return m_category; }
    const Reflect::FieldListTable* GetFieldListTable() const override { return &Table(); }
    // The mask is set after the base step so that the value from the file is the last one this
    // method leaves behind.
    void Prepare() override
    {
        FXType::Prepare();
        SetLod(m_mask);
    }
    // Returns null while no object pool is published. The level goes in as the object's id, which
    // is what LevelOf reads back.
    FXObject* CreateObject(FXObject* parent, int32_t level) override
    {
        FXMemory* pool = FXMemory::GetPublished();
        return pool != nullptr ? FXObject::Create<FXTestObject>(*pool, parent, this, level)
                               : nullptr;
    }

    static const Reflect::FieldListTable& Table();

    // Saved as "Mask". A value of 0 matches no level, so no object can be made from such a type.
    uint8_t m_mask = kFXLodAll;
    // Saved as "Category". With the default the manager makes objects of the type; with
    // kFXCategoryShader it refuses, as the "shaderlike" case shows.
    int32_t m_category = kFXCategoryType;
};

// Types read from files live in the running manager's type pool.
class TestEffectFactory : public Reflect::DataAccessInstance<FXBase>
{
public:
    // Without a published type pool there is nowhere to put the type, and the result is null.
    FXBase* Create() const override
    {
        FXTypeMemory* pool = FXTypeMemory::GetPublished();
        return pool != nullptr ? FXType::Create<TestEffectType>(*pool) : nullptr;
    }
};
// The field table is handed this object's address, so it has static storage instead of living
// inside Table().
const TestEffectFactory g_factory;

// Built once, on the first call. SetUp calls it and drops the result: what counts there is that
// the class name and its factory are registered before a file is read.
const Reflect::FieldListTable& TestEffectType::Table()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const TestEffectType prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>("TestEffectType", &g_factory));
        list.AddBasic("Mask", prototype, &TestEffectType::m_mask);
        list.AddBasic("Category", prototype, &TestEffectType::m_category);
        return made;
    }();
    return table;
}

// Row 3 of the matrix is the translation. The tests place objects along x only, so x serves as the
// distance from which the level is chosen: At(60.0f) is an object 60 away.
Math::Matrix43f At(float x)
{
    Math::Matrix43f transform;
    transform.SetRow(3, {x, 0.0f, 0.0f});
    return transform;
}

// Gives 0 for a dead or refused handle, which no created object in these tests has as its level.
// The cast holds only for objects made by TestEffectType, so don't pass handles of combos, sprays
// or shipped effects.
int LevelOf(const FXHandle& handle)
{
    const auto* object = static_cast<const FXTestObject*>(FXHandleGet(handle));
    return object != nullptr ? object->m_id : 0;
}

// A scratch effects root "fxtest:" (and "data:" for the settings file) with its files, every
// trace line kept, the settings store up and the command line empty.
class FXManagerTest : public ::testing::Test
{
protected:
    // The order matters at the end: the switches are cleared before the settings store comes up,
    // and the fallback effect is written last, through aliases and a folder that exist by then.
    void SetUp() override
    {
        // Counts the tests of this process; together with the process id it gives each test a
        // folder of its own, also when several test processes run at once.
        static int s_serial = 0;
        TestEffectType::Table();
        m_folder =
            std::filesystem::temp_directory_path() /
            ("afl2_fxmanager_" + std::to_string(::getpid()) + "_" + std::to_string(++s_serial));
        // Creates the scratch root as well, since the missing parents are made along the way.
        std::filesystem::create_directories(m_folder / "data" / "config");
        ASSERT_TRUE(fs::FilePath::AddAlias("fxtest", "test", m_folder.string(), 0));
        ASSERT_TRUE(fs::FilePath::AddAlias("data", "test", (m_folder / "data").string(), 0));
        SetSwitches({});
        SystemConfig::Initialize();
        // The handler captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        m_handler = dbTrace::AddHandler(
            [this](const char* line)
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_trace.emplace_back(line);
            });
        // Startup with types enabled fails when this effect can't be loaded, so it is there for
        // every test.
        WriteEffect("badfx_empty");
    }

    // Takes things down against the order of their use: the manager goes first, while trace
    // handler, settings and aliases still stand, and the folder goes last. Tests that have shut
    // the manager down themselves, or never started it, pass through Shutdown here as well.
    void TearDown() override
    {
        FXManager::Shutdown();
        dbTrace::RemoveHandler(m_handler);
        SystemConfig::Shutdown();
        SetSwitches({});
        fs::FilePath::RemoveAlias("fxtest");
        fs::FilePath::RemoveAlias("data");
        std::filesystem::remove_all(m_folder);
    }

    // Replaces the whole command line. The first entry stands for the program name, as in argv, so
    // the given switches start at index 1; an empty list leaves no switches at all.
    static void SetSwitches(std::initializer_list<const char*> arguments)
    {
        std::vector<const char*> argv{"afl2"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    }

    // An effect file below the root ("fx\smoke" goes to fx/smoke.bfx).
    void WriteEffect(const std::string& name, uint8_t mask = kFXLodAll,
                     int32_t category = kFXCategoryType)
    {
        // Declared before the pointer to the type, so it is destroyed after it: the type is
        // released while its pool still exists. Keep this order.
        FXTypeMemory pool;
        FXPtr<FXBase> type;
        // The type is written without a name. The name it has after loading comes from the
        // request, which is how "FX/Smoke" can end up as "fx\smoke".
        auto* made = FXType::Create<TestEffectType>(pool);
        made->m_mask = mask;
        made->m_category = category;
        type = made;
        fs::RamStream stream;
        // A failed ASSERT_ only leaves this helper; the test is marked failed but carries on in
        // the caller.
        ASSERT_TRUE(stream.Open(256));
        std::string error;
        ASSERT_TRUE(fx::WriteBinaryEffect(stream, made, &error)) << error;
        std::string file = name;
        // Effect names use backslashes, while the file needs real folders: "fx\smoke" becomes
        // "fx/smoke" and gets its "fx" folder just below.
        std::replace(file.begin(), file.end(), '\\', '/');
        const std::filesystem::path path = m_folder / (file + ".bfx");
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when the helper returns.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()),
                   static_cast<std::streamsize>(stream.GetBufferLength()));
    }

    // A combo file whose slots name other effects (written by name, as the sample tools do).
    void WriteCombo(const std::string& name, const std::vector<std::string>& slots)
    {
        // As in WriteEffect, the pool comes before the pointer so that it outlives the combo and
        // its slots.
        FXTypeMemory pool;
        FXPtr<FXComboType> combo =
            FXType::Create<FXComboType>(pool, Dictionary::Instance().GetKey(name));
        for (size_t i = 0; i < slots.size(); ++i)
        {
            // Only the name of this type matters, because slots are written by name. The named
            // effect need not exist yet, which is what lets two combos name each other.
            auto* named = FXType::Create<TestEffectType>(pool);
            named->SetName(Dictionary::Instance().GetKey(slots[i]));
            combo->SetSubType(static_cast<int32_t>(i), named);
        }
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(256));
        std::string error;
        ASSERT_TRUE(fx::WriteBinaryEffect(stream, combo.Get(), &error)) << error;
        // Unlike WriteEffect, this neither turns slashes nor makes folders, so combo names must be
        // plain ones in the root.
        std::ofstream(m_folder / (name + ".bfx"), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()),
                   static_cast<std::streamsize>(stream.GetBufferLength()));
    }

    // Overwrites an earlier settings file. A manager that should use the text has to be started
    // afterwards.
    void WriteConfig(const std::string& text)
    {
        std::ofstream(m_folder / "data" / "config" / "EffectsConfig.lua") << text;
    }

    // Uses EXPECT_ because ASSERT_ needs a function without a return value. The reference is good
    // until Shutdown. The third Startup argument, false here, asks for the spawn log, so the test
    // of that log calls Startup itself.
    FXManager& Start(bool typesDisabled = false)
    {
        EXPECT_TRUE(FXManager::Startup("fxtest:", typesDisabled, false, nullptr));
        return *FXManager::Instance();
    }

    // Counts lines that contain the text, not occurrences: a line holding it twice counts once.
    // The total runs from the last ClearTrace, or from SetUp.
    size_t CountTrace(const std::string& text)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_trace.begin(), m_trace.end(),
                                                 [&](const std::string& line)
                                                 { return line.find(text) != std::string::npos; }));
    }

    // Returns copies in the order they were traced, so the caller can index them without the lock
    // and compare their order.
    std::vector<std::string> ContentLines()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const std::string& line : m_trace)
        {
            if (line.find("CONTENT -- ") != std::string::npos)
                out.push_back(line);
        }
        return out;
    }

    // Called between the rounds of a loop so that the counts belong to one round and not to those
    // before it.
    void ClearTrace()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_trace.clear();
    }

    // Before Start this decides what the manager reads while it is constructed; with a manager
    // running, the change reaches it at once, without a new frame.
    static void SetSetting(const char* key, int32_t value)
    {
        SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey(key), value);
    }

    std::filesystem::path m_folder;
    // The id AddHandler gave, needed to remove the handler again.
    int m_handler = 0;
    // Guards m_trace, which the trace handler appends to while tests read and clear it.
    std::mutex m_mutex;
    std::vector<std::string> m_trace;
};

TEST(FXManagerNames, NormalizeLowersAndTurnsSlashes)
{
    // The part before the colon is lowered like the rest and the colon stays. Null and the empty
    // string both give an empty name.
    const struct
    {
        const char* name;
        const char* normalized;
    } cases[] = {
        {"FX/Smoke", "fx\\smoke"},
        {"fx\\smoke", "fx\\smoke"},
        {"Data:ART/FX/Big_Fire", "data:art\\fx\\big_fire"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeFXName(c.name), c.normalized) << (c.name ? c.name : "(null)");
    // A long name is cut, not refused: of 2000 letters the first 1023 remain, lowered.
    EXPECT_EQ(NormalizeFXName(std::string(2000, 'A').c_str()), std::string(1023, 'a'));
}

TEST_F(FXManagerTest, SpellingsOfOneNameFindOneEntry)
{
    WriteEffect("fx\\smoke");
    FXManager& manager = Start();
    // Normalized first, so this reads fx/smoke.bfx although the request has capitals and a forward
    // slash. The spellings below must find the same pointer instead of loading a second type.
    FXBase* first = manager.TypeGet("FX/Smoke", false);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "fx\\smoke");
    EXPECT_EQ(manager.TypeGet("fx\\smoke", true), first);
    EXPECT_EQ(manager.TypeGet("Fx\\SMOKE", false), first);
    EXPECT_EQ(manager.GetTypeCount(), 2u);  // with "badfx_empty"
    // An empty name, and any name while types are disabled, give nothing.
    EXPECT_EQ(manager.TypeGet("", false), nullptr);
    EXPECT_EQ(manager.TypeGet(nullptr, false), nullptr);
}

TEST_F(FXManagerTest, AMissingTypeReportsPathThenNameEachTimeAndFallsBack)
{
    FXManager& manager = Start();
    // FindType only looks into the registry, so finding the fallback shows that Startup has loaded
    // it already.
    FXBase* fallback = manager.FindType("badfx_empty");
    ASSERT_NE(fallback, nullptr);
    // Taken after startup as a baseline: a failed request must leave no half-loaded type behind.
    const int32_t liveTypes = FXType::GetLiveTypeCount();
    // Two rounds, because a miss is not remembered: the second request must try the file again and
    // report the same two lines, first with the path, then with the name.
    for (int request = 0; request < 2; ++request)
    {
        ClearTrace();
        EXPECT_EQ(manager.TypeGet("Missing/Thing", false), fallback) << request;
        const std::vector<std::string> lines = ContentLines();
        ASSERT_EQ(lines.size(), 2u) << request;
        EXPECT_NE(lines[0].find("NOTE [7] fxtest:missing\\thing.bfx: Content Missing!"),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[1].find("NOTE [7] missing\\thing: Content Missing!"), std::string::npos)
            << lines[1];
    }
    // The fallback was not read again and the missing name never entered the registry.
    EXPECT_EQ(FXType::GetLiveTypeCount(), liveTypes);
    EXPECT_EQ(manager.FindType("missing\\thing"), nullptr);
    EXPECT_EQ(manager.GetTypeCount(), 1u);
}

TEST_F(FXManagerTest, ANameWithADotIsRefusedWithoutStopping)
{
    WriteEffect("smoke");
    FXManager& manager = Start();
    // LoadTypeFile itself gives null; only TypeGet puts the fallback in its place. The trace is
    // counted before TypeGet is called, as that request may report the name again.
    EXPECT_EQ(manager.LoadTypeFile("smoke.old"), nullptr);
    EXPECT_EQ(CountTrace("invalid FX name 'smoke.old', contains a '.'"), 1u);
    // Through the registry the fallback stands in; nothing of that name is kept.
    EXPECT_EQ(manager.TypeGet("smoke.old", false), manager.FindType("badfx_empty"));
    EXPECT_EQ(manager.FindType("smoke.old"), nullptr);
    // A plain name still loads after the two refusals.
    EXPECT_NE(manager.TypeGet("smoke", false), nullptr);
}

TEST_F(FXManagerTest, ATypeReachingItselfThroughItsSlotsIsRefused)
{
    WriteEffect("spark");
    // The first slot is harmless and the second names the combo itself, so the check has to look
    // past slot 0.
    WriteCombo("loop", {"spark", "loop"});
    // A ring of two. Asking for "ping" loads "pong" for its slot, and the slot of "pong" leads
    // back to "ping", which is still being loaded.
    WriteCombo("ping", {"pong"});
    WriteCombo("pong", {"ping"});
    WriteCombo("fine", {"spark", "spark"});
    FXManager& manager = Start();
    FXBase* fallback = manager.FindType("badfx_empty");
    // Only the name asked for is refused and traced. "pong" was loaded on the way and is looked at
    // separately below.
    for (const char* name : {"loop", "ping"})
    {
        ClearTrace();
        EXPECT_EQ(manager.TypeGet(name, false), fallback) << name;
        EXPECT_EQ(manager.FindType(name), nullptr) << name;
        EXPECT_EQ(CountTrace(std::string("Effect '") + name + "' reaches itself"), 1u) << name;
    }
    // The inner half of the ring loaded without the slot that led back.
    auto* pong = dynamic_cast<FXComboType*>(manager.FindType("pong"));
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->GetSubType(0), nullptr);
    // With its slot empty "pong" can stay registered, because nothing can be reached from it any
    // more.
    EXPECT_FALSE(FXTypeLoopsBack(*pong));
    // The same type twice is no loop.
    auto* fine = dynamic_cast<FXComboType*>(manager.TypeGet("fine", false));
    ASSERT_NE(fine, nullptr);
    // Both slots hold the one registered "spark". A search that took any type met twice for a loop
    // would refuse this combo.
    EXPECT_EQ(fine->GetSubType(0), manager.FindType("spark"));
    EXPECT_EQ(fine->GetSubType(1), manager.FindType("spark"));
    EXPECT_FALSE(IsFXHandleDead(manager.CreateObject("fine", nullptr, At(0.0f), false)));
}

TEST_F(FXManagerTest, ASprayReachingItselfThroughItsParticleIsRefused)
{
    // Writes a spray whose particle is given by name, in the same way as WriteCombo does for
    // slots; names must again be plain. PostLoad runs once the particle is set and before the
    // spray is written.
    const auto writeSpray = [this](const std::string& name, const std::string& particle)
    {
        FXTypeMemory pool;
        FXPtr<FXSprayType> spray =
            FXType::Create<FXSprayType>(pool, Dictionary::Instance().GetKey(name));
        auto* named = FXType::Create<TestEffectType>(pool);
        named->SetName(Dictionary::Instance().GetKey(particle));
        spray->m_particleType = named;
        spray->PostLoad();
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(256));
        std::string error;
        ASSERT_TRUE(fx::WriteBinaryEffect(stream, spray.Get(), &error)) << error;
        std::ofstream(m_folder / (name + ".bfx"), std::ios::binary)
            .write(reinterpret_cast<const char*>(stream.GetBuffer()),
                   static_cast<std::streamsize>(stream.GetBufferLength()));
    };
    WriteEffect("spark");
    // The shortest ring: the spray is its own particle.
    writeSpray("fountain", "fountain");
    // This ring crosses two kinds of type: "drip" throws "splash", a combo whose slot names
    // "drip". The search must follow particles and slots alike to find it.
    writeSpray("drip", "splash");
    WriteCombo("splash", {"drip"});
    // The counterpart without a loop, which must load and make objects.
    writeSpray("jet", "spark");
    FXManager& manager = Start();
    FXBase* fallback = manager.FindType("badfx_empty");
    for (const char* name : {"fountain", "drip"})
    {
        ClearTrace();
        EXPECT_EQ(manager.TypeGet(name, false), fallback) << name;
        EXPECT_EQ(CountTrace(std::string("Effect '") + name + "' reaches itself"), 1u) << name;
    }
    auto* jet = dynamic_cast<FXSprayType*>(manager.TypeGet("jet", false));
    ASSERT_NE(jet, nullptr);
    EXPECT_EQ(jet->m_particleType.Get(), manager.FindType("spark"));
    EXPECT_FALSE(IsFXHandleDead(manager.CreateObject("jet", nullptr, At(0.0f), false)));
}

TEST_F(FXManagerTest, ADumpRequestIsTracedOnceByTheNextFrame)
{
    FXManager& manager = Start();
    manager.BeginFrame();
    // A frame without a request traces nothing.
    EXPECT_EQ(CountTrace("FX dump:"), 0u);
    manager.RequestDump();
    EXPECT_TRUE(manager.IsDumpRequested());
    // BeginFrame writes the dump and takes the request back. The only type is the fallback, hence
    // "1 types".
    manager.BeginFrame();
    EXPECT_FALSE(manager.IsDumpRequested());
    EXPECT_EQ(CountTrace("FX dump: 1 types"), 1u);
    EXPECT_EQ(CountTrace("FX dump: type 'badfx_empty'"), 1u);
    manager.BeginFrame();
    // The trace was not cleared, so a count still at 1 means that the third frame added no dump.
    EXPECT_EQ(CountTrace("FX dump: 1 types"), 1u);
}

TEST_F(FXManagerTest, StartupFailsCleanlyWithoutTheFallback)
{
    // Undoes the last step of SetUp. The failed Startup must leave no instance, root or batch
    // renderer, or the second Startup below would not begin afresh.
    std::filesystem::remove(m_folder / "badfx_empty.bfx");
    EXPECT_FALSE(FXManager::Startup("fxtest:", false, false, nullptr));
    EXPECT_EQ(CountTrace("FX Manager -- unable to load 'BADFX' - aborting!"), 1u);
    EXPECT_EQ(FXManager::Instance(), nullptr);
    EXPECT_STREQ(FXManager::GetRoot(), "");
    EXPECT_EQ(FXBatchRenderer::Instance(), nullptr);
    // With types disabled nothing is loaded, so nothing is missing.
    ASSERT_TRUE(FXManager::Startup("fxtest:", true, false, nullptr));
    FXManager& manager = *FXManager::Instance();
    EXPECT_EQ(manager.TypeGet("badfx_empty", false), nullptr);
    EXPECT_EQ(manager.CreateObject("badfx_empty", nullptr, At(0.0f), false), kInvalidFXHandle);
}

// Startup makes the two screen-space passes. The displacement pass draws only above fidelity 1,
// and a first object whose type has no shader drops the queue with a trace.
TEST_F(FXManagerTest, StartupMakesTheScreenPasses)
{
    // Types are disabled, so no effect file is read; the one type this test needs is made by hand
    // in the manager's pool.
    FXManager& manager = Start(true);
    FXDisplacementManager* pass = FXDisplacementManager::Instance();
    ASSERT_NE(pass, nullptr);
    ASSERT_NE(FXLensFlareQueue::Instance(), nullptr);
    // Switched on explicitly, so that only fidelity and shader decide whether the pass draws.
    pass->SetNoDisplacement(false);
    FXPtr<FXDisplacementType> type(
        FXType::Create<FXDisplacementType>(*FXTypeMemory::GetPublished(), Dictionary::Key(), 0u));
    type->PostLoad();
    FXObject* object = type->CreateObject(nullptr, kFXLodHigh);
    ASSERT_NE(object, nullptr);
    auto* haze = static_cast<FXDisplacementObj*>(object);
    const Math::Camera camera;
    struct Case
    {
        int32_t fidelity;
        bool shader;
        int32_t frames;  // passes counted
        size_t traces;
    };
    // The frame number is shared by the class and not held by the pass, so it is set to 0 to make
    // the expected totals start from a known value.
    FXDisplacementManager::SetFrameNumber(0);
    int32_t frames = 0;
    // Fidelity 1 and 0 leave the count at 0, fidelity 2 raises it to 1. The last case still counts
    // a pass, giving 2, though its missing shader drops the queue.
    for (const Case c :
         {Case{1, true, 0, 0}, Case{0, true, 0, 0}, Case{2, true, 1, 0}, Case{3, false, 1, 1}})
    {
        manager.SetFidelity(c.fidelity);
        // The shader is not put back afterwards, so the case without one has to stay last.
        if (!c.shader)
            type->m_shader = nullptr;
        pass->Queue(haze);
        pass->Display(camera);
        frames += c.frames;
        // The queue must be empty after Display even when nothing was drawn, or the object would
        // still be waiting there in the next case.
        EXPECT_TRUE(pass->GetQueue().empty()) << c.fidelity;
        EXPECT_EQ(FXDisplacementManager::GetFrameNumber(), frames) << c.fidelity;
    }
    EXPECT_EQ(CountTrace(FXDisplacementManager::kNoShaderTrace), 1u);
    // The object goes first, then the type it was made from, then the manager with the pools.
    delete object;
    type = nullptr;  // back to the type pool before it goes
    FXManager::Shutdown();
    EXPECT_EQ(FXDisplacementManager::Instance(), nullptr);
    EXPECT_EQ(FXLensFlareQueue::Instance(), nullptr);
}

// Our own effects folder starts the manager: its fallback is an effect type that makes objects.
TEST_F(FXManagerTest, TheShippedEffectsFolderStartsTheManager)
{
    // Must name the root of the source tree. Without it the test fails; it is not skipped.
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(fs::FilePath::AddAlias("fxdata", "test",
                                       std::string(source) + "/data/GameAssets/Data/art/fx", 0));
    ASSERT_TRUE(FXManager::Startup("fxdata:", false, false, nullptr));
    FXManager& manager = *FXManager::Instance();
    FXBase* fallback = manager.FindType("badfx_empty");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetTypeId(), kFXCategoryType);
    EXPECT_FALSE(IsFXHandleDead(manager.CreateObject("badfx_empty", nullptr, At(0.0f), false)));
    // TearDown knows only its own two aliases, so this one is removed here, once the manager that
    // reads through it is gone.
    FXManager::Shutdown();
    fs::FilePath::RemoveAlias("fxdata");
}

// The sample streamer and ring play from our effects folder: made by name, stepped and drawn by
// the default object manager into the batch renderer, the streamer trailing its moving emitter.
TEST_F(FXManagerTest, TheSampleStreamerAndRingPlayAndDraw)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(fs::FilePath::AddAlias("fxdata", "test",
                                       std::string(source) + "/data/GameAssets/Data/art/fx", 0));
    ASSERT_TRUE(FXManager::Startup("fxdata:", false, false, nullptr));
    FXManager& manager = *FXManager::Instance();
    FXBatchRenderer* renderer = FXBatchRenderer::Instance();
    ASSERT_NE(renderer, nullptr);
    const FXHandle ring = manager.CreateObject("dust_ring", nullptr, At(0.0f), false);
    const FXHandle smoke = manager.CreateObject("smoke_streamer", nullptr, At(0.0f), false);
    ASSERT_FALSE(IsFXHandleDead(ring));
    ASSERT_FALSE(IsFXHandleDead(smoke));
    InitFXObject(ring);
    InitFXObject(smoke);
    Math::Camera camera;
    camera.SetTransform(Math::Matrix4LookAt({0, 0, 0}, {0, 8, 12}, {0, 1, 0}));
    // Follows SetTransform so that the frustum handed to Render belongs to the new transform.
    camera.UpdateFromTransform();
    // The highest values over the ten frames are kept, so the checks don't depend on which frame
    // shows the effects best.
    int32_t mostDrawn = 0;
    int32_t triangles = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        // Moves the emitter before Update, from x = 0 in the first frame to 4.5 in the tenth, so
        // the streamer has a path to trail along; at rest it would have none.
        SetFXObjectTransform(smoke, 1.0f, At(0.5f * static_cast<float>(frame)), 1.0f);
        // One frame in the order the counters need: BeginFrame opens it, Update steps, Render
        // fills the batch renderer, End closes it, and only then are the counts read.
        manager.BeginFrame();
        manager.GetObjectManager()->Update(0.1f);
        manager.GetObjectManager()->Render(camera.GetFrustum(), camera);
        renderer->End();
        mostDrawn = std::max(mostDrawn, renderer->GetDisplayed());
        triangles = std::max(triangles, renderer->GetTriangles());
    }
    // Ring and streamer must both have been drawn within one frame; a maximum of 1 would mean they
    // were never seen together.
    EXPECT_EQ(mostDrawn, 2);
    EXPECT_GT(triangles, 4);
    FXManager::Shutdown();
    fs::FilePath::RemoveAlias("fxdata");
}

TEST_F(FXManagerTest, StartupTwiceChangesNothing)
{
    FXManager& manager = Start();
    EXPECT_STREQ(FXManager::GetRoot(), "fxtest:");
    // Reports success but ignores its arguments: neither the other root nor the disabled types
    // take effect on the running manager.
    EXPECT_TRUE(FXManager::Startup("elsewhere:", true, false, nullptr));
    EXPECT_EQ(FXManager::Instance(), &manager);
    EXPECT_STREQ(FXManager::GetRoot(), "fxtest:");
    EXPECT_FALSE(manager.AreTypesDisabled());
}

TEST_F(FXManagerTest, DistanceAndDensityChooseTheLevel)
{
    WriteEffect("smoke");
    // With density 3, 45.9 is still near (4), 60 lies in the middle (2), and 100 already counts as
    // far (1), so the far bound itself is outside the middle range. Density 0 never gets beyond 2,
    // even at 40.
    const struct
    {
        int32_t density;
        float distance;
        int level;
    } cases[] = {
        {3, 40.0f, 4}, {3, 60.0f, 2}, {3, 100.0f, 1}, {3, 150.0f, 1}, {3, 45.9f, 4},
        {0, 40.0f, 2}, {0, 60.0f, 2}, {0, 100.0f, 1}, {1, 40.0f, 4},
    };
    for (const auto& c : cases)
    {
        // The density is read when the manager is constructed, so it is set first, and each case
        // gets a manager of its own.
        SetSetting("EffectsDensity", c.density);
        FXManager& manager = Start();
        EXPECT_EQ(manager.GetDensity(), c.density);
        const FXHandle handle = manager.CreateObject("smoke", nullptr, At(c.distance), false);
        EXPECT_EQ(LevelOf(handle), c.level) << c.density << " at " << c.distance;
        // Needed before the next round: a Startup while a manager is running would keep the old
        // one with its old density.
        FXManager::Shutdown();
    }
}

TEST_F(FXManagerTest, LimitsDemoteOneStep)
{
    WriteEffect("smoke");
    // The switches replace the limits that the density would give, with numbers small enough to
    // reach by hand.
    SetSwitches({"-FXObjectLimit", "8", "-FXRenderLimit", "3"});
    FXManager& manager = Start();
    ASSERT_EQ(manager.GetObjectLimit(), 8);
    ASSERT_EQ(manager.GetRenderLimit(), 3);
    FXBatchRenderer& renderer = *FXBatchRenderer::Instance();
    // Every call creates an object that stays alive, so each check also adds one to the live count
    // that the object limit is compared with.
    const auto levelAt = [&](float distance)
    { return LevelOf(manager.CreateObject("smoke", nullptr, At(distance), false)); };
    // Under both limits.
    EXPECT_EQ(levelAt(10.0f), 4);
    // Three shown last frame: at the render limit.
    for (int i = 0; i < 3; ++i) renderer.AddDisplayed();
    // Turns the three shown into last frame's number. 3 is not below the limit of 3, so levels
    // drop one step: 4 becomes 2, 2 becomes 1, and 1 stays.
    manager.BeginFrame();
    EXPECT_EQ(levelAt(10.0f), 2);
    EXPECT_EQ(levelAt(60.0f), 1);
    EXPECT_EQ(levelAt(200.0f), 1);
    // Back under the render limit, then at the object limit.
    manager.BeginFrame();
    // Nothing was displayed in the frame just ended, so the render limit no longer applies and the
    // full level is back.
    EXPECT_EQ(levelAt(10.0f), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(levelAt(200.0f), 1);
    // One object from the first check, three at the render limit, one after it and three far ones
    // make 8. The limit is reached, so the next object is demoted.
    ASSERT_EQ(FXObject::GetLiveCount(), 8);
    EXPECT_EQ(levelAt(10.0f), 2);
    EXPECT_EQ(levelAt(60.0f), 1);
}

TEST_F(FXManagerTest, PastThePoolsBoundCreationIsRefusedAndCounted)
{
    WriteEffect("smoke");
    SetSwitches({"-FXObjectLimit", "8"});
    FXManager& manager = Start();
    // Two different bounds: reaching the object limit only lowers the level, while the block limit
    // of the pool, at least as large, makes creation fail.
    const int32_t bound = manager.GetObjectPool().GetBlockLimit();
    ASSERT_GE(bound, 8);
    std::vector<FXHandle> made;
    for (int32_t i = 0; i < bound; ++i)
    {
        made.push_back(manager.CreateObject("smoke", nullptr, At(0.0f), false));
        ASSERT_FALSE(IsFXHandleDead(made.back())) << i;
    }
    // The refusal gives the invalid handle and is counted, and the object count stays at the
    // bound.
    EXPECT_EQ(manager.CreateObject("smoke", nullptr, At(0.0f), false), kInvalidFXHandle);
    EXPECT_EQ(manager.GetStats().refusedCreations, 1u);
    EXPECT_EQ(manager.GetObjectManager()->GetObjectCount(), bound);
    // Room again once one goes.
    manager.GetObjectManager()->RemoveObject(FXHandleGet(made.front()));
    EXPECT_TRUE(IsFXHandleDead(made.front()));
    EXPECT_FALSE(IsFXHandleDead(manager.CreateObject("smoke", nullptr, At(0.0f), false)));
}

TEST_F(FXManagerTest, LevelMaskMaximumAndCategoryDecideCreation)
{
    // The running density is 3, whose name is "ultra", so this record is the one that applies. Its
    // limit of 100 objects is well above what the cases create, so no demotion blurs the levels.
    WriteConfig(
        "FXLODSettings = { { settingName = 'ultra', nearDist = 46, farDist = 100, "
        "renderLimit = 2000, objLimit = 100, maxLOD = 'lowmedium' } }\n");
    WriteEffect("low", kFXLodLow);
    WriteEffect("medium", kFXLodMedium);
    WriteEffect("high", kFXLodHigh);
    // An empty mask shares no bit with any level and is refused at every distance.
    WriteEffect("none", 0);
    WriteEffect("shaderlike", kFXLodAll, kFXCategoryShader);
    FXManager& manager = Start();
    ASSERT_EQ(manager.GetMaxLevel(), 3);
    // Level and mask are compared as bits: low 1, medium 2, high 4. Near objects would get 4 but
    // are capped at 3, low plus medium, so "low" and "medium" pass while "high" shares no bit and
    // is refused. At 60 the level is 2, which lets "medium" through and stops "low"; at 200 it is
    // 1, which does the opposite.
    const struct
    {
        const char* type;
        float distance;
        int level;  // 0: refused
    } cases[] = {
        {"low", 10.0f, 3},        {"medium", 10.0f, 3}, {"high", 10.0f, 0},
        {"none", 10.0f, 0},       {"low", 60.0f, 0},    {"medium", 60.0f, 2},
        {"shaderlike", 10.0f, 0}, {"high", 200.0f, 0},  {"low", 200.0f, 1},
    };
    for (const auto& c : cases)
    {
        const FXHandle handle = manager.CreateObject(c.type, nullptr, At(c.distance), false);
        EXPECT_EQ(LevelOf(handle), c.level) << c.type << " at " << c.distance;
        EXPECT_EQ(IsFXHandleDead(handle), c.level == 0);
    }
    // Turns off a request that gave level 3 in the first case, so the refusal comes from the
    // switch alone.
    manager.SetCreationEnabled(false);
    EXPECT_EQ(manager.CreateObject("low", nullptr, At(10.0f), false), kInvalidFXHandle);
}

TEST_F(FXManagerTest, SettingsChangesFollowTheirRules)
{
    SetSetting("EffectsFidelity", 2);
    FXManager& manager = Start();
    ASSERT_EQ(manager.GetFidelity(), 2);
    // Values outside 0 to 2 fall back to 0 and are not clamped to the nearest end: 3 and 7 give 0,
    // not 2.
    const struct
    {
        int32_t value;
        int32_t fidelity;
    } fidelity[] = {{-1, 0}, {3, 0}, {7, 0}, {2, 2}, {1, 1}};
    for (const auto& c : fidelity)
    {
        SetSetting("EffectsFidelity", c.value);
        EXPECT_EQ(manager.GetFidelity(), c.fidelity) << c.value;
    }
    // The level each value applies: 4 and above, and negative values, count as 3.
    const struct
    {
        int32_t value;
        size_t level;
    } density[] = {{0, 0}, {7, 3}, {1, 1}, {-1, 3}, {2, 2}};
    // No settings file was written, so these are the built-in tables, and the limits are compared
    // with them instead of with fixed numbers.
    const FXLodTables& tables = manager.GetLodTables();
    for (const auto& c : density)
    {
        SetSetting("EffectsDensity", c.value);
        EXPECT_EQ(manager.GetRenderLimit(), tables.renderLimit[c.level]) << c.value;
        EXPECT_EQ(manager.GetObjectLimit(), tables.objectLimit[c.level]) << c.value;
        EXPECT_EQ(manager.GetMaxLevel(), tables.maxLevel[c.level]) << c.value;
        // The density read at construction stays, and with it the ambient rule.
        EXPECT_EQ(manager.GetDensity(), 3);
    }
    // The distances are kept squared: 46 gives 2116 and 100 gives 10000.
    EXPECT_EQ(manager.GetNearDistanceSq(), 46 * 46);
    EXPECT_EQ(manager.GetFarDistanceSq(), 100 * 100);
}

TEST_F(FXManagerTest, OneHookUnderItsNameRunsInOrder)
{
    FXManager& manager = Start();
    std::vector<int> calls;
    // Without captures, so that it converts to a plain function; the vector is reached through the
    // user pointer instead.
    const auto record = [](void* user) { static_cast<std::vector<int>*>(user)->push_back(1); };
    const auto other = [](void* user) { static_cast<std::vector<int>*>(user)->push_back(2); };
    manager.RegisterHook(record, &calls);
    // The name is fixed, so this takes the place of the first hook. That leaves one entry, and the
    // run records only 2.
    manager.RegisterHook(other, &calls);
    ASSERT_EQ(manager.GetHooks().size(), 1u);
    EXPECT_STREQ(manager.GetHooks()[0].name.data(), "GamePhyFXPhyWorldEnv");
    manager.RunHooks();
    EXPECT_EQ(calls, std::vector<int>{2});
    // The hook points at a local vector, which is gone by the time TearDown shuts the manager
    // down.
    manager.UnregisterHook();
    EXPECT_TRUE(manager.GetHooks().empty());
}

// The lighting record takes the sun direction from the orientation's third row and hands it to
// the batch renderer.
TEST_F(FXManagerTest, TheLightingRecordTakesTheSunDirectionFromItsOrientation)
{
    FXManager& manager = Start();
    // Before lighting is set, the sun shines straight down.
    EXPECT_EQ(manager.GetLighting().sunDirection.y, -1.0f);
    // The rows are at right angles and the third is the cross product of the first two, so this is
    // a proper rotation that a quaternion can represent. Its third row, +x, differs from the
    // initial direction.
    Math::Matrix33f rotation;
    rotation.SetRow(0, {0.0f, 0.0f, -1.0f});
    rotation.SetRow(1, {0.0f, 1.0f, 0.0f});
    rotation.SetRow(2, {1.0f, 0.0f, 0.0f});
    manager.SetLighting({0.5f, 0.25f, 1.0f}, {0.0f, 0.0f, 0.0f}, 2.0f, 0.1f,
                        Math::QuaternionFromMatrix(rotation));
    const FXManager::LightingRecord& record = manager.GetLighting();
    EXPECT_EQ(record.sunColour.y, 0.25f);
    EXPECT_EQ(record.multiplier, 2.0f);
    EXPECT_EQ(record.addition, 0.1f);
    // The direction has been through a quaternion and back, so it is compared with a tolerance;
    // colour, multiplier and addition are stored as given and compare exactly.
    EXPECT_NEAR(record.sunDirection.x, 1.0f, 1e-5f);
    EXPECT_NEAR(record.sunDirection.y, 0.0f, 1e-5f);
    ASSERT_NE(FXBatchRenderer::Instance(), nullptr);
    EXPECT_NEAR(FXBatchRenderer::Instance()->GetSunDirection().x, 1.0f, 1e-5f);
}

TEST_F(FXManagerTest, ResetEmptiesTheRegistryAndRemovesEveryObject)
{
    WriteEffect("smoke");
    FXManager& manager = Start();
    std::vector<int> hookCalls;
    // The hooks are lambdas without captures and can't reach a local, so the vector is made
    // visible to them through this static pointer.
    static std::vector<int>* s_calls = nullptr;
    s_calls = &hookCalls;
    SetFXResetHooks([] { return true; }, [](bool flag) { s_calls->push_back(flag ? 1 : 0); });
    const FXHandle handle = manager.CreateObject("smoke", nullptr, At(0.0f), false);
    ASSERT_FALSE(IsFXHandleDead(handle));
    manager.Reset();
    // Taken out straight away, because the hooks are set outside the manager and would otherwise
    // outlive the vector they write to.
    SetFXResetHooks(nullptr, nullptr);
    EXPECT_TRUE(IsFXHandleDead(handle));
    // The fallback leaves the registry too, which is why the count is 0 and not 1.
    EXPECT_EQ(manager.GetTypeCount(), 0u);
    // An empty pool shows that no removed object still holds on to its type.
    EXPECT_EQ(manager.GetTypeMemory().GetBlockCount(), 0u);
    // Reset calls the second hook twice, with true both times.
    EXPECT_EQ(hookCalls, (std::vector<int>{1, 1}));
    // The next use loads again.
    EXPECT_FALSE(IsFXHandleDead(manager.CreateObject("smoke", nullptr, At(0.0f), false)));
}

TEST_F(FXManagerTest, HandleHelpersActOnLiveObjectsOnly)
{
    WriteEffect("smoke");
    FXManager& manager = Start();
    const FXHandle handle = manager.CreateObject("smoke", nullptr, At(5.0f), false);
    ASSERT_FALSE(IsFXHandleDead(handle));
    // Invalid and dead are separate questions: a live handle is neither, and kInvalidFXHandle is
    // both.
    EXPECT_FALSE(IsInvalidFXHandle(handle));
    EXPECT_EQ(GetFXObjectPosition(handle).x, 5.0f);
    SetFXObjectVisible(handle, false);
    // Reading through the handle is fine only while the object lives; once it is removed,
    // FXHandleGet gives null.
    EXPECT_FALSE(FXHandleGet(handle)->m_visible);
    StopFXObject(handle);
    EXPECT_TRUE(FXHandleGet(handle)->m_stopped);
    manager.GetObjectManager()->RemoveAll();
    // Stale now: nothing happens, zero is given.
    EXPECT_TRUE(IsFXHandleDead(handle));
    EXPECT_EQ(FXHandleGet(handle), nullptr);
    EXPECT_EQ(GetFXObjectPosition(handle).x, 0.0f);
    // These two calls have no result to check. They must simply return when the handle is stale.
    SetFXObjectVelocity(handle, {1.0f, 0.0f, 0.0f});
    StopFXObject(handle);
    EXPECT_TRUE(IsInvalidFXHandle(kInvalidFXHandle));
    EXPECT_TRUE(IsFXHandleDead(kInvalidFXHandle));
}

TEST_F(FXManagerTest, TheSpawnLogCountsByTypeAndFrame)
{
    WriteEffect("smoke");
    // Calls Startup directly, because the third argument has to be true for a spawn log to exist.
    ASSERT_TRUE(FXManager::Startup("fxtest:", false, true, nullptr));
    FXManager& manager = *FXManager::Instance();
    ASSERT_NE(manager.GetSpawnLog(), nullptr);
    manager.CreateObject("smoke", nullptr, At(0.0f), false);
    manager.CreateObject("smoke", nullptr, At(0.0f), false);
    const FXSpawnLog& log = *manager.GetSpawnLog();
    const Dictionary::Key smoke = Dictionary::Instance().GetKey("smoke");
    EXPECT_EQ(log.GetEntry(smoke).frame, 2u);
    EXPECT_EQ(log.GetFrameCounter(FXSpawnLog::kSpawnCounter), 2u);
    // BeginFrame clears the counts of the frame, for the type as well as overall, while the total
    // of the type remains.
    manager.BeginFrame();
    EXPECT_EQ(log.GetEntry(smoke).frame, 0u);
    EXPECT_EQ(log.GetEntry(smoke).total, 2u);
    EXPECT_EQ(log.GetFrameCounter(FXSpawnLog::kSpawnCounter), 0u);
}

TEST_F(FXManagerTest, StatisticsGoToTheirEightChannels)
{
    WriteEffect("smoke");
    // The channels belong to the class and not to an instance, so they can be made before the
    // manager starts and are destroyed separately.
    FXManager::CreateStatChannels();
    FXManager& manager = Start();
    manager.CreateObject("smoke", nullptr, At(0.0f), false);
    FXBatchRenderer::Instance()->AddDisplayed();
    manager.SubmitStats();
    // The newest sample of a channel by its place; -1 when the channel is gone.
    const auto value = [](size_t index)
    {
        StatGraph::Channel channel;
        if (!StatGraph::GetChannel(FXManager::GetStatChannel(index), channel))
            return -1.0f;
        // The write index is the next slot to fill, so the newest sample is one before it. Adding
        // the sample count first keeps the subtraction from going below zero: index 0 leads to the
        // last slot.
        return channel
            .samples[(channel.writeIndex + StatGraph::kSampleCount - 1) % StatGraph::kSampleCount];
    };
    // Only two channels differ from 0: the one object created above and the one call of
    // AddDisplayed.
    const struct
    {
        size_t index;
        const char* name;
        float value;
    } channels[] = {{0, "FX Object Count", 1.0f},    {1, "FX Frame Updated", 0.0f},
                    {2, "FX Frame Displayed", 1.0f}, {3, "FX Frame Meshes Displayed", 0.0f},
                    {4, "FX Frame Batches", 0.0f},   {5, "FX Frame Triangles", 0.0f},
                    {6, "FX Secondary Cull", 0.0f},  {7, "FX Spawn Cull", 0.0f}};
    for (const auto& c : channels)
    {
        StatGraph::Channel channel;
        ASSERT_TRUE(StatGraph::GetChannel(FXManager::GetStatChannel(c.index), channel));
        EXPECT_EQ(channel.name, c.name);
        EXPECT_EQ(value(c.index), c.value) << c.name;
    }
    EXPECT_EQ(manager.GetStats().typeCount, 2u);
    FXManager::DestroyStatChannels();
    // No channel above reports -1, so this can't be mistaken for a channel that holds a 0.
    EXPECT_EQ(value(0), -1.0f);
}
// The settings file: missing and incomplete files keep the built-in tables.
TEST_F(FXManagerTest, TheSettingsFileReplacesTablesOnlyWhenComplete)
{
    const std::string ultra =
        "{ settingName = 'ultra', nearDist = 30, farDist = 90, renderLimit = 7, objLimit = 9, "
        "maxLOD = 'mediumhigh' }";
    // The result is the number of records applied. A record with missing fields or an unknown name
    // such as 'epic' is skipped without harming its neighbours. The warning comes only when the
    // file runs but yields no usable record; a missing file or one that isn't Lua gives 0 without
    // this warning.
    const struct
    {
        const char* text;  // null: no file
        int32_t applied;
        bool warned;
    } cases[] = {
        {nullptr, 0, false},
        {"x = 1", 0, true},
        {"FXLODSettings = 5", 0, true},
        {"FXLODSettings = { { settingName = 'low', nearDist = 1 } }", 0, true},
        {"not lua at all {", 0, false},
        {"FXLODSettings = { ULTRA }", 1, false},
        {"FXLODSettings = { ULTRA, { settingName = 'low' } }", 1, false},
        {"FXLODSettings = { { settingName = 'epic', nearDist = 1, farDist = 2, renderLimit = 3, "
         "objLimit = 4, maxLOD = 'all' }, ULTRA }",
         1, false},
    };
    for (const auto& c : cases)
    {
        // The file of the case before would otherwise still be there for a case that wants none.
        std::filesystem::remove(m_folder / "data" / "config" / "EffectsConfig.lua");
        if (c.text != nullptr)
        {
            std::string text = c.text;
            // ULTRA is a placeholder in the case texts; its first occurrence is replaced by the
            // complete record.
            if (const size_t at = text.find("ULTRA"); at != std::string::npos)
                text.replace(at, 5, ultra);
            WriteConfig(text);
        }
        ClearTrace();
        // Fresh for each case, so it holds the built-in values before the file is read.
        FXLodTables tables;
        EXPECT_EQ(FXLoadEffectsConfig(FXManager::kConfigPath, tables), c.applied)
            << (c.text ? c.text : "(none)");
        EXPECT_EQ(CountTrace("FxManager- Warning can't load fx config file"), c.warned ? 1u : 0u)
            << (c.text ? c.text : "(none)");
        FXLodTables expected;
        if (c.applied > 0)
        {
            // Index 3 is the level named 'ultra', and 'mediumhigh' becomes 6, medium 2 plus high
            // 4.
            expected.nearDistance[3] = 30;
            expected.farDistance[3] = 90;
            expected.renderLimit[3] = 7;
            expected.objectLimit[3] = 9;
            expected.maxLevel[3] = 6;
        }
        // Compares whole tables, so a value changed at any other level fails as well.
        EXPECT_EQ(tables, expected) << (c.text ? c.text : "(none)");
    }
}

TEST(FXEffectsConfig, NamesAndClamps)
{
    // Maximum levels add up as bits: 'lowhigh' is 1 + 4 = 5. 'all' gives 4, as do names that
    // aren't known, so a bad name never lowers the detail. For densities 4 means no such level,
    // since the real ones run from 0 to 3.
    const struct
    {
        const char* name;
        int32_t maxLod;
        int32_t density;
    } names[] = {{"none", 0, 4},  {"low", 1, 0},     {"medium", 2, 1},     {"lowmedium", 3, 4},
                 {"high", 4, 2},  {"lowhigh", 5, 4}, {"mediumhigh", 6, 4}, {"all", 4, 4},
                 {"ultra", 4, 3}, {"", 4, 4}};
    for (const auto& c : names)
    {
        EXPECT_EQ(FXMaxLodFromName(c.name), c.maxLod) << c.name;
        EXPECT_EQ(FXDensityLevelFromName(c.name), c.density) << c.name;
    }
    EXPECT_EQ(FXClampDistance(100000), FXLodTables::kMaxDistance);
    EXPECT_EQ(FXClampDistance(-3), 0);
    // The lowest object limit is 1 and not 0, while distances may go down to 0.
    EXPECT_EQ(FXClampObjectLimit(-5), 1);
    EXPECT_EQ(FXClampObjectLimit(1 << 30), FXLodTables::kMaxObjectLimit);
}

// Our own settings file gives every level a complete record.
TEST(FXEffectsConfig, TheShippedFileSetsEveryLevel)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string path = std::string(source) + "/data/GameAssets/Data/config/EffectsConfig.lua";
    FXLodTables tables;
    // One record for each of the four densities; a misspelt name or a missing field in the file
    // would lower this number.
    EXPECT_EQ(FXLoadEffectsConfig(path.c_str(), tables), 4);
    for (size_t level = 0; level < 4; ++level)
    {
        EXPECT_LT(tables.nearDistance[level], tables.farDistance[level]) << level;
        // With the object limit above the render limit, there is room for live objects that aren't
        // drawn.
        EXPECT_GT(tables.objectLimit[level], tables.renderLimit[level]) << level;
        // Level 0 has nothing below it to compare with, and the unsigned index must not go under
        // 0.
        if (level > 0)
        {
            EXPECT_GE(tables.objectLimit[level], tables.objectLimit[level - 1]) << level;
        }
    }
    // The lowest density stops at medium, so its effects never use the high level.
    EXPECT_EQ(tables.maxLevel[0], 2);
}
}  // namespace
