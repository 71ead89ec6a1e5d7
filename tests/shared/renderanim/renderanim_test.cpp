/*
 * Tests the loader registries for meshes and animations, the object bag that holds loaded objects,
 * and the start and stop of the module that fills the registries. Small test classes count their
 * living instances and deleted loaders, which makes ownership visible. Registry tests write
 * containers into memory and load them back through whichever loader claims the inner chunk. Since
 * the registries are shared instances, the fixture empties them around each test. Module tests
 * need a device and a shader database before startup, and take things down in the reverse order.
 */
#include "shared/renderanim/renderanim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "shared/renderanim/cuberenderobject.h"
#include "shared/renderanim/framestatisticschannels.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/shadowmapmanager.h"
#include "support/renderdevice.h"
#include "support/tracecapture.h"

namespace
{
using fs::Chunky;
using Bytes = std::vector<uint8_t>;

// Counts the test objects alive, so that tests can see what the bag deletes.
int g_alive = 0;

// A mesh that carries one number, which is enough to see whether a save and a load kept the
// contents.
class TestMesh : public ra::Mesh
{
public:
    explicit TestMesh(const char* name, int32_t value = 0) : ra::Mesh(name), value(value)
    {
        ++g_alive;
    }
    ~TestMesh() override { --g_alive; }
    int32_t value;
};

// Does the least the Anim interface demands, so that animations can be created, named and counted.
class TestAnim : public ra::Anim
{
public:
    explicit TestAnim(const char* name) : ra::Anim(name) { ++g_alive; }
    ~TestAnim() override { --g_alive; }

    // An animation that plays nothing.
    float Length() const override { return 0.0f; }
    int32_t GetAnimationCount() const override { return 0; }
    const DcaKeyPair* GetAnimationKeys(int32_t) const override { return nullptr; }
    bool UpdateInstance(float, float, ra::AnimInstance&) const override { return false; }
    float LayerTime(const ra::AnimInstance&, int32_t, float time) const override { return time; }
    int32_t LayerCount() const override { return 0; }
    const DcaKeyPair* LayerKeys(const ra::AnimInstance&, int32_t) const override { return nullptr; }
    bool NeedsUpdate(const ra::AnimInstance&) const override { return false; }
};

// Counts the loaders deleted.
int g_loadersDeleted = 0;

// Reads and writes TestMesh as a data chunk of its id holding the value; `tag` tells apart two
// loaders of one id.
class TestMeshLoader : public ra::MeshLoaderRegistry::Loader
{
public:
    // The tag takes no part in loading or saving; tests use it to see which of two loaders with
    // the same id has remained.
    explicit TestMeshLoader(uint32_t id, int32_t tag = 0) : m_id(id), m_tag(tag) {}
    ~TestMeshLoader() override { ++g_loadersDeleted; }

    uint32_t GetChunkId() const override { return m_id; }
    // Claims a mesh when its value and the loader's id are both even or both odd, so two loaders
    // can share one mesh type and the registry has to ask each. With value 5 and an even id, 1
    // differs from 0 and the mesh is declined.
    bool CanSave(const ra::Mesh& object) const override
    {
        const auto* mesh = dynamic_cast<const TestMesh*>(&object);
        return mesh != nullptr && mesh->value % 2 == static_cast<int32_t>(m_id % 2);
    }
    // Called with the outer folder open. The parity rule of CanSave is not applied here, so a
    // loader reads odd and even values alike.
    std::unique_ptr<ra::Mesh> Load(Chunky& reader, ra::ObjectBag&) override
    {
        // The name belongs to the folder, so it has to be taken before ReadDataChunk makes the
        // inner chunk the current one.
        const std::string name = reader.GetCurrentChunk()->GetName();
        reader.ReadDataChunk(m_id, 1);
        auto mesh = std::make_unique<TestMesh>(name.c_str(), reader.GetAdapter().ReadInt32());
        reader.PopChunk();
        return mesh;
    }
    // Writes the inner chunk alone. The folder around it and the object's name are the registry's
    // work, which is why a saved mesh still comes back with its name.
    void Save(Chunky& writer, const ra::Mesh& object) override
    {
        writer.WriteDataChunk(m_id, 1);
        // The cast is unchecked and relies on CanSave having accepted the object first.
        writer.GetAdapter().WriteInt32(static_cast<const TestMesh&>(object).value);
        writer.PopChunk();
    }
    int32_t GetTag() const { return m_tag; }

private:
    uint32_t m_id;
    int32_t m_tag;
};

// The counterpart for animations. Its chunk has no payload, as the name in the folder is all a
// TestAnim holds.
class TestAnimLoader : public ra::AnimLoaderRegistry::Loader
{
public:
    uint32_t GetChunkId() const override { return fs::ChunkId("TANM").Value(); }
    bool CanSave(const ra::Anim& object) const override
    {
        return dynamic_cast<const TestAnim*>(&object) != nullptr;
    }
    std::unique_ptr<ra::Anim> Load(Chunky& reader, ra::ObjectBag&) override
    {
        const std::string name = reader.GetCurrentChunk()->GetName();
        reader.ReadDataChunk("TANM", 1);
        reader.PopChunk();
        return std::make_unique<TestAnim>(name.c_str());
    }
    void Save(Chunky& writer, const ra::Anim&) override
    {
        writer.WriteDataChunk("TANM", 1);
        writer.PopChunk();
    }
};

// "TMS0" takes meshes of even values, "TMS1" odd ones.
constexpr uint32_t kEven = fs::ChunkId("TMS0").Value();
// The parity comes from the last character of the id: the codes of '0' and '1' are 48 and 49.
constexpr uint32_t kOdd = fs::ChunkId("TMS1").Value();

// Runs the callback on a fresh container in memory and returns the resulting bytes, which are
// empty if the callback wrote nothing.
Bytes Write(const std::function<void(Chunky&)>& write)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        Chunky chunky(stream);
        write(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Works for both registries, as they share the name LoadObject. The stream and container end with
// this call, so the returned object must not depend on them.
template <class Registry>
auto Read(Registry& registry, const Bytes& bytes, ra::ObjectBag& bag)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    Chunky chunky(stream);
    return registry.LoadObject(chunky, bag);
}

// A folder of the id holding the given inner chunks (data chunks with one int32 each).
Bytes Folder(fs::ChunkId outer, std::vector<fs::ChunkId> inner, const char* name = "thing")
{
    // The name goes on the outer folder, where the loaders look for it. An empty list of inner ids
    // gives a folder without contents, used to provoke an error.
    return Write(
        [&](Chunky& chunky)
        {
            chunky.WriteFolderChunkName(outer, 3, name);
            for (const fs::ChunkId id : inner)
            {
                chunky.WriteDataChunk(id, 1);
                chunky.GetAdapter().WriteInt32(7);
                chunky.PopChunk();
            }
            chunky.PopChunk();
        });
}

class RegistryTest : public testing::Test
{
protected:
    // The registries are reached through Instance() and outlive a test, so loaders from an earlier
    // one must go first. The counter is reset last because clearing can itself delete loaders and
    // raise it.
    void SetUp() override
    {
        ra::MeshLoaderRegistry::Instance().Clear();
        ra::AnimLoaderRegistry::Instance().Clear();
        g_loadersDeleted = 0;
    }
    // Leaves no test loaders behind for later tests, such as those that compare the exact number
    // of registered loaders.
    void TearDown() override
    {
        ra::MeshLoaderRegistry::Instance().Clear();
        ra::AnimLoaderRegistry::Instance().Clear();
    }
    ra::MeshLoaderRegistry& meshes = ra::MeshLoaderRegistry::Instance();
    ra::AnimLoaderRegistry& anims = ra::AnimLoaderRegistry::Instance();
};
}  // namespace

// Registering an id again deletes the older loader and puts the new one at the end, not in the old
// place.
TEST_F(RegistryTest, KeepsOneLoaderPerIdInRegistrationOrderNewestLast)
{
    struct Step
    {
        uint32_t id;
        int32_t tag;
    };
    struct Case
    {
        std::vector<Step> steps;
        std::vector<Step> expected;
        int deleted;
    };
    const uint32_t a = fs::ChunkId("AAAA").Value();
    const uint32_t b = fs::ChunkId("BBBB").Value();
    const uint32_t c = fs::ChunkId("CCCC").Value();
    // Third row step by step: b4 removes b2 and leaves a1, c3, b4; b5 then removes b4 and leaves
    // a1, c3, b5. That makes two loaders deleted.
    const std::vector<Case> cases = {
        {{{a, 1}, {b, 2}, {c, 3}}, {{a, 1}, {b, 2}, {c, 3}}, 0},
        {{{a, 1}, {b, 2}, {a, 3}}, {{b, 2}, {a, 3}}, 1},
        {{{a, 1}, {b, 2}, {c, 3}, {b, 4}, {b, 5}}, {{a, 1}, {c, 3}, {b, 5}}, 2},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "case " << i);
        // Run again by hand so that each case starts with empty registries and a zero count.
        SetUp();
        for (const Step& step : cases[i].steps)
        {
            meshes.Register(std::make_unique<TestMeshLoader>(step.id, step.tag));
        }
        ASSERT_EQ(meshes.GetCount(), cases[i].expected.size());
        for (size_t at = 0; at < cases[i].expected.size(); ++at)
        {
            // The cast holds because this test registers nothing but TestMeshLoader objects.
            const auto& loader = static_cast<const TestMeshLoader&>(meshes.GetLoader(at));
            EXPECT_EQ(loader.GetChunkId(), cases[i].expected[at].id);
            EXPECT_EQ(loader.GetTag(), cases[i].expected[at].tag);
        }
        EXPECT_EQ(g_loadersDeleted, cases[i].deleted);
        // Replaced loaders are already in the count, so the difference shows what Clear alone
        // deletes: exactly the loaders still registered.
        const int before = g_loadersDeleted;
        meshes.Clear();
        EXPECT_EQ(meshes.GetCount(), 0u);
        EXPECT_EQ(g_loadersDeleted - before, static_cast<int>(cases[i].expected.size()));
    }
}

// Covers loading by either of two loaders, an inner id that no loader has, and a folder with
// nothing inside.
TEST_F(RegistryTest, LoadPicksTheLoaderOfTheInnerChunkOrFailsCleanly)
{
    meshes.Register(std::make_unique<TestMeshLoader>(kEven));
    meshes.Register(std::make_unique<TestMeshLoader>(kOdd));
    anims.Register(std::make_unique<TestAnimLoader>());

    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* error;  // null: loads "thing"
    };
    // Folder stores the value 7 throughout, so it is the inner id alone that selects the loader.
    const std::vector<Case> meshCases = {
        {"first loader", Folder("MESH", {kEven}), nullptr},
        {"second loader", Folder("MESH", {kOdd}), nullptr},
        {"unknown inner id", Folder("MESH", {"XXXX"}), "Unable to find chunk in generic loader!"},
        {"empty folder", Folder("MESH", {}), "Ill formated mesh chunk!"},
    };
    for (const Case& c : meshCases)
    {
        SCOPED_TRACE(c.what);
        ra::ObjectBag bag;
        if (c.error == nullptr)
        {
            // The result is owned by this scope and deleted at the end of the iteration, which the
            // count of living objects below depends on.
            const auto mesh = Read(meshes, c.bytes, bag);
            ASSERT_NE(mesh, nullptr);
            EXPECT_STREQ(mesh->GetName(), "thing");
            EXPECT_EQ(static_cast<TestMesh&>(*mesh).value, 7);
            continue;
        }
        try
        {
            Read(meshes, c.bytes, bag);
            ADD_FAILURE() << "no error";
        }
        catch (const std::runtime_error& error)
        {
            // The whole text is compared, so its spelling is part of what is fixed here.
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // Successful loads have been released and failed ones have left no object behind.
    EXPECT_EQ(g_alive, 0);

    // The animation registry reads its own folders, with the same texts.
    ra::ObjectBag bag;
    // The returned animation is a temporary that lives until the comparison is finished, so the
    // name is still valid when it is read.
    EXPECT_STREQ(Read(anims, Folder("ANIM", {"TANM"}, "walk"), bag)->GetName(), "walk");
    EXPECT_THROW(Read(anims, Folder("ANIM", {}), bag), std::runtime_error);
    // A folder of another family is the container's own error.
    EXPECT_THROW(Read(anims, Folder("MESH", {"TANM"}), bag), Chunky::Exception);
    EXPECT_EQ(g_alive, 0);
}

// Only the even loader is registered, so the mesh of value 5 finds nobody to save it.
TEST_F(RegistryTest, SaveWritesTheClaimingLoadersFolderAndNothingWhenUnclaimed)
{
    meshes.Register(std::make_unique<TestMeshLoader>(kEven));
    const TestMesh even("rock", 4);
    const TestMesh odd("tree", 5);

    // This round trip goes through the registry both ways, which proves that the folder SaveObject
    // writes is one LoadObject accepts.
    const Bytes saved = Write([&](Chunky& chunky) { meshes.SaveObject(chunky, even); });
    ra::ObjectBag bag;
    const auto loaded = Read(meshes, saved, bag);
    EXPECT_STREQ(loaded->GetName(), "rock");
    EXPECT_EQ(static_cast<TestMesh&>(*loaded).value, 4);

    // Unclaimed: not even the outer folder, before or after another chunk.
    EXPECT_TRUE(Write([&](Chunky& chunky) { meshes.SaveObject(chunky, odd); }).empty());
    // Puts the attempted save inside another folder, so that stray bytes or a chunk left open
    // would show up as a difference from the folder with no save.
    const auto withMarker = [&](bool saveOdd)
    {
        return Write(
            [&](Chunky& chunky)
            {
                chunky.WriteFolderChunk("LIST", 1);
                if (saveOdd)
                {
                    meshes.SaveObject(chunky, odd);
                }
                chunky.PopChunk();
            });
    };
    EXPECT_EQ(withMarker(true), withMarker(false));
}

TEST_F(RegistryTest, AnEmptyRegistryStopsTheProgramNamingItsId)
{
    // Turns a fatal stop into an exception for as long as this object lives. It has to outlast the
    // calls below, or the first of them would end the test program.
    dbFatal::ScopedThrowingHandler throwing;
    const TestMesh mesh("rock");
    const TestAnim anim("walk");
    ra::ObjectBag bag;
    // Passes when the call stops with a message containing the text. The search is for a part, as
    // the message may say more around it.
    const auto expectFatal = [](const std::function<void()>& call, const std::string& text)
    {
        try
        {
            call();
            ADD_FAILURE() << "no stop";
        }
        catch (const dbFatal::FatalException& stop)
        {
            EXPECT_NE(std::string(stop.what()).find(text), std::string::npos) << stop.what();
        }
    };
    const std::string meshText = "GenericRegisterLoader<MESH> has no loaders registered.";
    const std::string animText = "GenericRegisterLoader<ANIM> has no loaders registered.";
    // The folder is well formed, so the missing loaders and not the data cause the stop. SetUp has
    // already emptied both registries.
    expectFatal([&] { Read(meshes, Folder("MESH", {kEven}), bag); }, meshText);
    expectFatal([&] { Write([&](Chunky& chunky) { meshes.SaveObject(chunky, mesh); }); }, meshText);
    expectFatal([&] { Read(anims, Folder("ANIM", {"TANM"}), bag); }, animText);
    expectFatal([&] { Write([&](Chunky& chunky) { anims.SaveObject(chunky, anim); }); }, animText);
}

// Follows six objects through the bag to see which are deleted with it.
TEST(ObjectBag, RetireMovesOnlyActiveEntriesAndDestroyDeletesOwnedOnes)
{
    // Set to zero so that the totals below do not depend on earlier tests.
    g_alive = 0;
    TestMesh keptOutside("outside");
    {
        ra::ObjectBag bag;
        // Raw pointers are kept for the comparisons; ownership passes to the bag when they are
        // appended with true.
        auto* walk = new TestAnim("walk");
        auto* run = new TestAnim("run");
        auto* walk2 = new TestAnim("walk");
        bag.GetAnims().Append(walk, true);
        bag.GetAnims().Append(run, true);
        bag.GetAnims().Append(walk2, true);
        bag.GetMeshes().Append(new TestMesh("owned"), true);
        // Appended with false, so the bag may find and list this object but must not delete it, as
        // it lives on the stack.
        bag.GetMeshes().Append(&keptOutside, false);

        // A later animation of the same name replaces the first: the first is retired.
        bag.GetAnims().Retire(walk);
        // The remaining entries keep their order and move up, and the retired entry keeps its
        // owned flag.
        ASSERT_EQ(bag.GetAnims().GetActive().size(), 2u);
        EXPECT_EQ(bag.GetAnims().GetActive()[0].object, run);
        EXPECT_EQ(bag.GetAnims().GetActive()[1].object, walk2);
        ASSERT_EQ(bag.GetAnims().GetRetired().size(), 1u);
        EXPECT_EQ(bag.GetAnims().GetRetired()[0].object, walk);
        EXPECT_TRUE(bag.GetAnims().GetRetired()[0].owned);

        // Retiring what is not active (retired already, or never added) changes nothing.
        TestAnim stranger("stranger");
        bag.GetAnims().Retire(walk);
        bag.GetAnims().Retire(&stranger);
        EXPECT_EQ(bag.GetAnims().GetActive().size(), 2u);
        EXPECT_EQ(bag.GetAnims().GetRetired().size(), 1u);

        // Found by name without regard to case, in the active part only.
        EXPECT_EQ(bag.GetAnims().FindByName("WALK"), walk2);
        EXPECT_EQ(bag.GetAnims().FindByName("Run"), run);
        EXPECT_EQ(bag.GetAnims().FindByName("jump"), nullptr);
        EXPECT_EQ(bag.GetMeshes().FindByName("outside"), &keptOutside);
        // Three animations, the owned mesh, the mesh from outside and the stranger. Retiring has
        // deleted nothing.
        EXPECT_EQ(g_alive, 6);
    }
    // The retired animation went with the others; the entry not owned was left alone.
    EXPECT_EQ(g_alive, 1);
    EXPECT_STREQ(keptOutside.GetName(), "outside");
}

namespace
{
// A shader manifest of one shader of that name with a default technique.
pm::ShaderManifest ManifestWith(const char* shaderName)
{
    // The shader files are the same whatever name is passed, so a test that passes another name
    // changes only whether the lookup by name succeeds.
    pm::ShaderManifest manifest;
    pm::ShaderManifest::Entry entry;
    entry.name = shaderName;
    entry.script = shaderName;
    entry.techniques.push_back(
        {"default", "rendersimple_notex.vert", "rendersimple_notex.frag", pm::TechniqueState{}});
    manifest.shaders.push_back(entry);
    return manifest;
}

// Runs the module on the null device with a shader database holding only `shaderName`.
class ModuleTest : public testing::Test
{
protected:
    // Has to run before ra::Startup, which needs both the device and the cube's shader.
    void StartDevice(const char* shaderName)
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        pm::ShaderDatabase::Instance().Assign(ManifestWith(shaderName), "DATA:Shaders");
    }
    // Runs after failed startups too, and after tests that have already shut down or stopped the
    // device, so these calls must accept having nothing to undo. The module goes first, while the
    // device its buffers were made on still exists.
    void TearDown() override
    {
        ra::Shutdown();
        pm::ShaderDatabase::Instance().Unload();
        testsupport::StopTestDevice();
    }
};
}  // namespace

// Walks through one full cycle: start, check what was made, refuse a second start, shut down,
// check that it is gone and start again.
TEST_F(ModuleTest, StartupBuildsTheCubeAndSharedObjectsAndShutdownUndoesThem)
{
    StartDevice("rendersimple_notex");
    ASSERT_TRUE(ra::Startup("Data:"));
    EXPECT_EQ(ra::GetDataRoot(), "Data:");
    EXPECT_EQ(ra::GetPositionScratch().size(), ra::kPositionScratchSize);
    EXPECT_NE(LightManager::Instance(), nullptr);
    EXPECT_NE(FrameStatisticsChannels::Instance(), nullptr);
    // The shadow maps' owner; its colour target is made with the textures, at a level above 0.
    ShadowMapManager* shadows = ShadowMapManager::Instance();
    ASSERT_NE(shadows, nullptr);
    EXPECT_EQ(shadows->GetDummyTarget(), nullptr);
    // Before this there is no dummy target; it appears with the shadow textures and has their
    // resolution on both sides.
    shadows->SetShadowLevel(1);
    ASSERT_TRUE(shadows->CreateShadowTextures());
    const pm::RenderSurface* dummy = shadows->GetDummyTarget();
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetName(), Dictionary::Instance().GetKey("Shadow texture dummy"));
    EXPECT_EQ(dummy->GetWidth(), shadows->GetResolution());
    EXPECT_EQ(dummy->GetHeight(), shadows->GetResolution());
    // The mesh registry holds the readers of the four mesh families, in this order; the
    // animation registry the matrix-animation reader.
    const std::vector<uint32_t> meshIds = {0x5452494D, 0x4D475250, 0x494D4F44, 0x494D4447};
    // The size is asserted first because the loop asks for loaders by position.
    ASSERT_EQ(ra::MeshLoaderRegistry::Instance().GetCount(), meshIds.size());
    for (size_t i = 0; i < meshIds.size(); ++i)
    {
        EXPECT_EQ(ra::MeshLoaderRegistry::Instance().GetLoader(i).GetChunkId(), meshIds[i]);
    }
    ASSERT_EQ(ra::AnimLoaderRegistry::Instance().GetCount(), 1u);
    EXPECT_EQ(ra::AnimLoaderRegistry::Instance().GetLoader(0).GetChunkId(), 0x4D545258u);

    // The cube: eight white corners at +-1, twelve triangles, two on each face.
    const ra::CubeRenderObject* cube = ra::GetCubeRenderObject();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetShader()->GetName(), "rendersimple_notex");
    // Startup attaches the shader but leaves the parameter block for later.
    EXPECT_FALSE(cube->GetParameterBlock().IsSetUp());
    const pm::VertexBuffer& vertices = *cube->GetVertexBuffer();
    ASSERT_EQ(vertices.GetCount(), 8);
    EXPECT_EQ(vertices.GetName(), "Cube map rendering object");
    // The offsets are asked of the buffer, so the test does not depend on the order of the
    // elements within a vertex.
    const int32_t positionAt = vertices.GetElementOffset(pm::kElementPosition, 0);
    const int32_t colourAt = vertices.GetElementOffset(pm::kElementDiffuse, 0);
    ASSERT_GE(positionAt, 0);
    ASSERT_GE(colourAt, 0);
    std::array<std::array<float, 3>, 8> corners{};
    std::set<std::array<float, 3>> distinct;
    for (int32_t v = 0; v < 8; ++v)
    {
        const uint8_t* vertex = vertices.GetBytes().data() + v * vertices.GetStride();
        // Copied out because the buffer is plain bytes; reading floats through a cast pointer
        // would break the aliasing rules.
        std::memcpy(corners[v].data(), vertex + positionAt, sizeof(corners[v]));
        uint32_t colour = 0;
        std::memcpy(&colour, vertex + colourAt, sizeof(colour));
        EXPECT_EQ(colour, 0xFFFFFFFFu);
        for (const float coordinate : corners[v])
        {
            EXPECT_TRUE(coordinate == 1.0f || coordinate == -1.0f);
        }
        distinct.insert(corners[v]);
    }
    // There are just eight points whose three coordinates are 1 or -1, so eight distinct ones must
    // be all the corners of the cube.
    EXPECT_EQ(distinct.size(), 8u);
    const std::span<const uint16_t> indices = cube->GetIndexBuffer()->GetIndices();
    ASSERT_EQ(indices.size(), 36u);
    EXPECT_EQ(cube->GetIndexBuffer()->GetName(), "Cube map rendering object");
    std::array<int, 6> perFace{};  // -x, +x, -y, +y, -z, +z
    // Finds the face of each triangle by looking for an axis on which its three corners agree.
    for (size_t t = 0; t < 36; t += 3)
    {
        // Checked before the indices are used to look up corners, which has room for eight.
        ASSERT_LT(std::max({indices[t], indices[t + 1], indices[t + 2]}), 8);
        int faces = 0;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float value = corners[indices[t]][axis];
            if (corners[indices[t + 1]][axis] == value && corners[indices[t + 2]][axis] == value)
            {
                // Two slots for each axis, negative side first. Corners (1, -1, -1), (1, 1, -1)
                // and (1, 1, 1) agree on x = 1 alone and count in slot 0 * 2 + 1, the +x face.
                ++perFace[axis * 2 + (value > 0.0f ? 1 : 0)];
                ++faces;
            }
        }
        // A triangle cutting through the inside of the cube would count 0 faces, and one collapsed
        // onto an edge 2.
        EXPECT_EQ(faces, 1) << "triangle " << t / 3;
    }
    EXPECT_EQ(perFace, (std::array<int, 6>{2, 2, 2, 2, 2, 2}));

    // A second start without a shutdown fails at the light manager.
    EXPECT_FALSE(ra::Startup("Other:"));

    const size_t capacity = ra::GetPositionScratch().capacity();
    // Added after startup, to show that shutdown empties the registries completely and does not
    // just remove the loaders startup added.
    ra::MeshLoaderRegistry::Instance().Register(std::make_unique<TestMeshLoader>(kEven));
    ra::AnimLoaderRegistry::Instance().Register(std::make_unique<TestAnimLoader>());
    ra::Shutdown();
    EXPECT_EQ(ra::GetDataRoot(), "");
    EXPECT_TRUE(ra::GetPositionScratch().empty());
    // The scratch is emptied but keeps its memory, so an unchanged capacity is expected.
    EXPECT_EQ(ra::GetPositionScratch().capacity(), capacity);
    EXPECT_EQ(ra::GetCubeRenderObject(), nullptr);
    EXPECT_EQ(LightManager::Instance(), nullptr);
    EXPECT_EQ(FrameStatisticsChannels::Instance(), nullptr);
    EXPECT_EQ(ShadowMapManager::Instance(), nullptr);
    EXPECT_EQ(ra::MeshLoaderRegistry::Instance().GetCount(), 0u);
    EXPECT_EQ(ra::AnimLoaderRegistry::Instance().GetCount(), 0u);

    // And it starts again after the shutdown.
    EXPECT_TRUE(ra::Startup("Data:"));
}

// Looks at two failures, a shader database without the needed name and no device at all.
TEST_F(ModuleTest, StartupFailsWithoutTheCubeShaderOrADevice)
{
    {
        // The database knows just this name, which is not the one the cube asks for.
        StartDevice("rendersimple");
        testsupport::TraceCapture traces("RMU:Cube -- ");
        EXPECT_FALSE(ra::Startup("Data:"));
        EXPECT_EQ(traces.Count("RMU:Cube -- Unable to setup shader"), 1u);
        // What was made stays for the shutdown.
        EXPECT_NE(ra::GetCubeRenderObject(), nullptr);
        // A failed startup does not clean up after itself, so the caller must still call Shutdown.
        EXPECT_NE(LightManager::Instance(), nullptr);
        ra::Shutdown();
        EXPECT_EQ(ra::GetCubeRenderObject(), nullptr);
    }
    {
        // The module has been shut down above, so the device can go before the next attempt.
        testsupport::StopTestDevice();
        testsupport::TraceCapture traces("RMU:Cube -- ");
        EXPECT_FALSE(ra::Startup("Data:"));
        // Without a device there is exactly one message with this prefix; its wording is left
        // open.
        EXPECT_EQ(traces.Count(), 1u);
    }
}

// A longer root is cut and not refused: startup succeeds with 5 + 295 = 300 characters, of which
// the first 259 are kept.
TEST_F(ModuleTest, TheDataRootKeepsAtMost259Characters)
{
    StartDevice("rendersimple_notex");
    const std::string root = "Data:" + std::string(295, 'r');
    ASSERT_TRUE(ra::Startup(root.c_str()));
    EXPECT_EQ(ra::GetDataRoot(), root.substr(0, 259));
}

// Checks how names are normalised: forward and doubled slashes become single backslashes, "."
// parts vanish, ".." removes the part before it, and the extension is dropped.
TEST_F(ModuleTest, ResolveDataPathPlacesNamesUnderTheDataRootWithoutExtension)
{
    struct Case
    {
        const char* name;
        const char* expected;  // null: refused
    };
    // Kept in a named string because the table below holds a bare pointer into it. Even without
    // its extension the name has 260 characters and is refused.
    const std::string longName = std::string(260, 'a') + ".tga";
    const std::string almostLong = std::string(250, 'a');
    // A name may not climb above the root. In "art\..\..\outside.tga" the first ".." cancels "art"
    // and the second has nothing left to remove. Dropping an alias does not help:
    // "Art:..\outside.tga" is refused as well.
    const std::vector<Case> cases = {
        {"art\\ui\\quad_red.tga", "Data:art\\ui\\quad_red"},
        {"art/ui//quad_red.tga", "Data:art\\ui\\quad_red"},
        {"Art:ui\\quad_red.tga", "Data:ui\\quad_red"},  // its own alias is dropped
        {"plug", "Data:plug"},
        {"art\\.\\plug.dds", "Data:art\\plug"},
        {"..\\outside.tga", nullptr},
        {"art\\..\\..\\outside.tga", nullptr},
        {"Art:..\\outside.tga", nullptr},
        {longName.c_str(), nullptr},
    };
    StartDevice("rendersimple_notex");
    ASSERT_TRUE(ra::Startup("Data:"));
    ASSERT_EQ(ra::GetDataRoot(), "Data:");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts with old text, so that a refusal is seen to clear the output and a success to
        // replace it.
        std::string out = "stale";
        EXPECT_EQ(ra::ResolveDataPath(out, c.name), c.expected != nullptr);
        EXPECT_EQ(out, c.expected != nullptr ? c.expected : "");
    }
    std::string out;
    EXPECT_TRUE(ra::ResolveDataPath(out, almostLong));
    // The five characters of "Data:" are put in front of a name that has no extension to lose,
    // giving 255 in all.
    EXPECT_EQ(out.size(), 5 + almostLong.size());
}
