// Mesh groups, mesh models and mesh model groups, and their chunks read and written through
// the mesh registry.

#include "shared/renderanim/meshgroup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/boxes.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/splashsampler.h"
#include "shared/renderanim/stubmeshloader.h"
#include "shared/renderanim/trianglemesh.h"
#include "support/contentcapture.h"
#include "support/fuzzseeds.h"
#include "support/tracecapture.h"

namespace
{
using fs::Chunky;
using Bytes = std::vector<uint8_t>;

Dictionary::Key Key(const std::string& text)
{
    return Dictionary::Instance().GetKey(text.c_str());
}

// A cube of the given half size centred on the x axis. Tests with merged bounds can work in x
// alone: a box at 4 with half size 1 spans 3 to 5.
Math::OBBf Box(float x, float half)
{
    Math::OBBf box;
    box.centre = {x, 0.0f, 0.0f};
    box.extents[0] = box.extents[1] = box.extents[2] = half;
    return box;
}

// A mesh that answers what it is given.
class FakeMesh : public ra::Mesh
{
public:
    // Matrix keys carry the mesh's name in front, as in "body:spine", while bone names do not. Two
    // fakes sharing a bone thus give different matrix keys, which shows through which node a group
    // answered.
    FakeMesh(const char* name, uint32_t subMeshes, std::vector<std::string> bones = {},
             std::vector<ra::Material*> materials = {})
        : Mesh(name), m_subMeshes(subMeshes), m_materials(std::move(materials))
    {
        for (const std::string& bone : bones)
        {
            m_bones.push_back(Key(bone));
            m_matrixKeys.push_back(Key(std::string(name) + ":" + bone));
        }
    }

    uint32_t GetSubMeshCount() const override { return m_subMeshes; }
    const char* GetSubMeshName(uint32_t index) const override
    {
        // The pointer returned refers to this one buffer and is valid only until the next call on
        // the same mesh. Callers have to compare or copy it at once.
        m_lastName = std::string(GetName()) + "#" + std::to_string(index);
        return m_lastName.c_str();
    }
    bool Prepare() override
    {
        // Counted whatever the answer is, so a test can see that a mesh was asked even when it
        // fails.
        ++prepared;
        return prepareAnswer;
    }
    uint32_t GetBoneCount() const override { return static_cast<uint32_t>(m_bones.size()); }
    // at() throws on a bad index, so a group that translates a merged bone index wrongly fails
    // loudly instead of reading past the vector.
    const Dictionary::Key& GetBoneName(uint32_t index) const override { return m_bones.at(index); }
    Dictionary::Key GetBoneMatrixKey(uint32_t index) const override
    {
        return m_matrixKeys.at(index);
    }
    uint32_t GetMaterialCount() const override { return static_cast<uint32_t>(m_materials.size()); }
    ra::Material* GetMaterial(uint32_t index) const override { return m_materials.at(index); }
    bool GetBounds(const RunTimeStruct::Buffer&, const ra::MeshInstance*,
                   Math::OBBf& out) const override
    {
        // Without bounds the output box is left untouched and the answer is false, which is how a
        // test makes a node that has no bounds.
        if (bounds)
        {
            out = *bounds;
        }
        return bounds.has_value();
    }
    uint32_t GetVertexCount() const override { return 10; }

    int prepared = 0;
    bool prepareAnswer = true;
    std::optional<Math::OBBf> bounds;

private:
    uint32_t m_subMeshes;
    std::vector<Dictionary::Key> m_bones;
    std::vector<Dictionary::Key> m_matrixKeys;
    std::vector<ra::Material*> m_materials;
    // Mutable because the name query is const but has to keep its text alive for the caller.
    mutable std::string m_lastName;
};

// A triangle mesh of `triangles` triangles over 3 x `triangles` vertices, with the named bones
// and its own box.
std::unique_ptr<ra::TriangleMesh> Triangles(const char* name, int triangles,
                                            const std::vector<const char*>& bones = {})
{
    auto mesh = std::make_unique<ra::TriangleMesh>();
    mesh->SetName(name);
    const int32_t count = 3 * triangles;
    auto vertices = pm::VertexBuffer::Create({{pm::kElementPosition, pm::kDataFloat3, 0}}, count);
    pm::Texture::LockResult lock;
    EXPECT_TRUE(vertices->LockAll(lock));
    // Three floats per vertex, so one triangle fills nine. The values repeat after seven, 0 to 6
    // and then 0 and 1, giving fixed contents that come out the same on each run; byte comparisons
    // of saved meshes depend on that.
    for (int32_t i = 0; i < count * 3; ++i)
    {
        const float value = static_cast<float>(i % 7);
        std::memcpy(lock.data + i * sizeof(float), &value, sizeof value);
    }
    vertices->Unlock();
    auto indices = pm::IndexBuffer::Create(count);
    EXPECT_TRUE(indices->Lock(lock));
    for (int32_t i = 0; i < count; ++i)
    {
        // Indices simply count up, so no vertex is shared between triangles. Sixteen bits suffice
        // up to 21845 triangles, the last index then being 65534.
        const auto value = static_cast<uint16_t>(i);
        std::memcpy(lock.data + i * sizeof value, &value, sizeof value);
    }
    indices->Unlock();
    // Both buffers are unlocked before their ownership moves into the mesh.
    mesh->SetVertexSet(std::move(vertices));
    mesh->SetIndexSet(std::move(indices));
    for (const char* bone : bones)
    {
        ra::TriangleMesh::BoneRecord record;
        // Fills the name key and the matrix key of the record together from the one bone name.
        ra::MakeBoneKeys(Key(bone), record.nameKey, record.matrixKey);
        mesh->GetBones().push_back(record);
    }
    // The box is centred at x equal to the triangle count, so meshes of different size can be told
    // apart by their bounds.
    mesh->GetMeshBounds().Set(Box(static_cast<float>(triangles), 1.0f));
    return mesh;
}

// Part i gets i + 1 triangles. A model of two parts therefore has 3 + 6 = 9 vertices and part
// boxes centred at x 1 and 2, numbers that the model tests use.
std::unique_ptr<ra::MeshModel> Model(const char* name, int32_t level, int parts)
{
    auto model = std::make_unique<ra::MeshModel>();
    model->SetName(name);
    model->SetDetailLevel(level);
    for (int i = 0; i < parts; ++i)
    {
        model->AddSubMesh(
            Triangles((std::string(name) + "_part" + std::to_string(i)).c_str(), i + 1));
    }
    return model;
}

// The suffix is the model's position in the list, not its detail level: levels {0, 2} give "_lod0"
// at level 0 and "_lod1" at level 2.
std::unique_ptr<ra::MeshModelGroup> ModelGroup(const char* name, const std::vector<int32_t>& levels)
{
    auto group = std::make_unique<ra::MeshModelGroup>();
    group->SetName(name);
    for (size_t i = 0; i < levels.size(); ++i)
    {
        group->AddModel(
            Model((std::string(name) + "_lod" + std::to_string(i)).c_str(), levels[i], 1));
    }
    // Called after the last model is added, because the table is filled from the models present at
    // that moment.
    group->FillLevelGaps();
    return group;
}

// The callback does the writing while stream and Chunky live here. The Chunky is gone before the
// buffer is copied, so the callback must not keep its reference.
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

// Picks the loader through the registry, so the mesh loaders have to be registered first; the
// MeshChunks fixture takes care of that.
Bytes Save(const ra::Mesh& mesh)
{
    return Write([&](Chunky& c) { ra::MeshLoaderRegistry::Instance().SaveObject(c, mesh); });
}

// The caller owns the mesh returned, while meshes nested in it may belong to the bag. The bag
// therefore has to live as long as a loaded group is used.
std::unique_ptr<ra::Mesh> Load(const Bytes& bytes, ra::ObjectBag& bag)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    Chunky chunky(stream);
    return ra::MeshLoaderRegistry::Instance().LoadObject(chunky, bag);
}

template <class T>
std::unique_ptr<T> LoadAs(const Bytes& bytes, ra::ObjectBag& bag)
{
    std::unique_ptr<ra::Mesh> mesh = Load(bytes, bag);
    auto* typed = dynamic_cast<T*>(mesh.get());
    EXPECT_NE(typed, nullptr);
    // Ownership passes from the base pointer to the typed one, and releasing first keeps the
    // object from being deleted twice. On another type the result is null, hence the assertions in
    // the callers.
    mesh.release();
    return std::unique_ptr<T>(typed);
}

// The "MESH" folder of `name` around what `inner` writes.
Bytes MeshFolder(const char* name, const std::function<void(Chunky&)>& inner)
{
    return Write(
        [&](Chunky& c)
        {
            c.WriteFolderChunkName("MESH", 3, name);
            inner(c);
            // Closes the outer folder, so the callback has to pop each chunk it opened itself.
            c.PopChunk();
        });
}

// Loading and saving go through a registry shared by the process. The fixture fills it before each
// test and empties it afterwards, so tests that save or load must use TEST_F with this class,
// while those that build meshes directly do not need it.
class MeshChunks : public testing::Test
{
protected:
    void SetUp() override { ra::RegisterMeshLoaders(); }
    void TearDown() override { ra::MeshLoaderRegistry::Instance().Clear(); }
};

TEST(MeshGroup, MergesBonesOfOneNameFirstOccurrenceFirst)
{
    FakeMesh body("body", 1, {"spine", "arm"});
    FakeMesh legs("legs", 1, {"hip", "spine", "tail"});
    ra::MeshGroup group;
    ASSERT_TRUE(group.AddNode("body", &body));
    ASSERT_TRUE(group.AddNode("legs", &legs));

    ASSERT_EQ(group.GetBoneCount(), 4u);
    // An occurrence is a node index followed by the bone's index within that node. "spine" is bone
    // 0 of body and bone 1 of legs, so it appears once in the merged list with {0, 0} and {1, 1},
    // in the place where it was first met.
    const std::vector<std::pair<const char*, ra::MeshGroup::BoneOccurrences>> expected = {
        {"spine", {{0, 0}, {1, 1}}}, {"arm", {{0, 1}}}, {"hip", {{1, 0}}}, {"tail", {{1, 2}}}};
    for (uint32_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(group.GetBoneName(i), Key(expected[i].first)) << i;
        EXPECT_EQ(group.GetBoneOccurrences(i), expected[i].second) << i;
    }
    EXPECT_EQ(group.GetBoneMatrixKey(0), Key("body:spine"));  // through the first node
    // Index 4 is one past the last bone and yields the invalid key rather than stopping the
    // program.
    EXPECT_EQ(group.GetBoneName(4), Dictionary::Key::INVALID);
    EXPECT_EQ(group.GetBoneMatrixKey(4), Dictionary::Key::INVALID);

    // A node added later is merged on the next query.
    FakeMesh tail("tail", 1, {"tail", "tip"});
    ASSERT_TRUE(group.AddNode("tail", &tail));
    // Of the new node's two bones only "tip" is new, so the count rises from 4 to 5. "tail" keeps
    // its index 3 and gains the occurrence {2, 0}.
    EXPECT_EQ(group.GetBoneCount(), 5u);
    EXPECT_EQ(group.GetBoneOccurrences(3), (ra::MeshGroup::BoneOccurrences{{1, 2}, {2, 0}}));
}

TEST(MeshGroup, SubMeshIndicesWalkTheNodesAndStopPastTheLast)
{
    FakeMesh first("first", 2);
    FakeMesh second("second", 3);
    ra::MeshGroup group;
    group.SetName("group");
    group.AddNode("a", &first);
    group.AddNode("b", &second);
    ASSERT_EQ(group.GetSubMeshCount(), 5u);
    // Group indices run through the nodes in the order they were added: index 3 skips the two
    // sub-meshes of the first node and becomes number 1 of the second.
    const std::vector<std::string> names = {"first#0", "first#1", "second#0", "second#1",
                                            "second#2"};
    for (uint32_t i = 0; i < names.size(); ++i)
    {
        // Compared as text straight away, since the fake overwrites its buffer on the next name
        // query.
        EXPECT_EQ(group.GetSubMeshName(i), names[i]);
        EXPECT_STREQ(group.GetSubMeshOwnerName(i, "ignored"), "group");
    }

    // For the rest of this scope a fatal stop arrives as an exception, so the test can inspect its
    // message.
    dbFatal::ScopedThrowingHandler throwing;
    // Index 5 equals the sub-mesh count, the smallest invalid one. Both queries must stop with the
    // same text.
    for (const auto& query :
         std::vector<std::function<void()>>{[&] { group.GetSubMeshName(5); },
                                            [&] { group.GetSubMeshOwnerName(5, "x"); }})
    {
        try
        {
            query();
            // Reached only when the query returned normally instead of stopping.
            ADD_FAILURE() << "no stop";
        }
        catch (const dbFatal::FatalException& stop)
        {
            EXPECT_NE(std::string(stop.what()).find("Invalid sub-mesh index"), std::string::npos);
        }
    }
}

TEST(MeshGroup, NodesMaterialsPreparationAndBounds)
{
    ra::Material skin("skin", "rendersimple");
    ra::Material metal("metal", "rendersimple");
    FakeMesh a("a", 1, {}, {&skin, &metal});
    FakeMesh b("b", 1, {}, {&metal});
    ra::MeshGroup group;
    // A null mesh is refused and leaves no empty node behind, as the count confirms.
    EXPECT_FALSE(group.AddNode("nothing", nullptr));
    EXPECT_EQ(group.GetNodeCount(), 0u);
    group.AddNode("a", &a);
    group.AddNode("b", &b);

    // A material of two nodes counts once.
    ASSERT_EQ(group.GetMaterialCount(), 2u);
    // Order follows the first use: skin and metal from node a, after which the metal of node b
    // adds nothing.
    EXPECT_EQ(group.GetMaterial(0), &skin);
    EXPECT_EQ(group.GetMaterial(1), &metal);
    EXPECT_EQ(group.GetMaterial(2), nullptr);
    EXPECT_EQ(group.GetNode(1).mesh, &b);
    // Past the last node the group answers with an empty node, null mesh and empty name, unlike
    // the sub-mesh names, which stop the program.
    EXPECT_EQ(group.GetNode(2).mesh, nullptr);
    EXPECT_EQ(group.GetNode(2).name, "");
    EXPECT_EQ(group.GetVertexCount(), 20u);

    // Every node is prepared even after one fails.
    a.prepareAnswer = false;
    // Node a comes first and fails, so a group that gave up at the first failure would leave b
    // unprepared and the sum below at 1.
    EXPECT_FALSE(group.Prepare());
    EXPECT_EQ(a.prepared + b.prepared, 2);
    a.prepareAnswer = true;
    EXPECT_TRUE(group.Prepare());

    // Bounds: none answers, one answers, both are merged.
    const RunTimeStruct::Buffer animation;
    Math::OBBf box;
    // No node has bounds yet, so neither has the group. One answering node is enough, in contrast
    // to a mesh model, which needs the bounds of all its parts.
    EXPECT_FALSE(group.GetBounds(animation, nullptr, box));
    b.bounds = Box(4.0f, 1.0f);
    ASSERT_TRUE(group.GetBounds(animation, nullptr, box));
    EXPECT_FLOAT_EQ(box.centre.x, 4.0f);
    a.bounds = Box(0.0f, 1.0f);
    ASSERT_TRUE(group.GetBounds(animation, nullptr, box));
    // The boxes span -1 to 1 and 3 to 5, so the merged one runs from -1 to 5, with centre 2 and
    // half size 3.
    EXPECT_FLOAT_EQ(box.centre.x, 2.0f);
    EXPECT_FLOAT_EQ(box.extents[0], 3.0f);
}

// The group's bounds take the nodes its instance shows; an instance that follows another
// group's instance shows none.
TEST(MeshGroup, BoundsTakeTheNodesTheInstanceShows)
{
    FakeMesh a("a", 1);
    FakeMesh b("b", 2);
    a.bounds = Box(0.0f, 1.0f);
    b.bounds = Box(4.0f, 1.0f);
    ra::MeshGroup group;
    group.AddNode("a", &a);
    group.AddNode("b", &b);
    ra::MeshGroup other;
    other.AddNode("a", &a);

    // The first argument comes back as the instance's leaf index; null means that the instance
    // follows no other.
    const std::unique_ptr<ra::MeshInstance> shown = group.CreateInstance(10, nullptr);
    ASSERT_NE(dynamic_cast<ra::MeshGroupInstance*>(shown.get()), nullptr);
    EXPECT_EQ(shown->GetLeafIndex(), 10);
    const std::unique_ptr<ra::MeshInstance> foreign = other.CreateInstance(0, nullptr);
    // Follows an instance made by a different group, so its nodes do not count as shown even
    // though both groups contain mesh a.
    const std::unique_ptr<ra::MeshInstance> hidden = group.CreateInstance(0, foreign.get());

    const RunTimeStruct::Buffer animation;
    Math::OBBf box;
    ASSERT_TRUE(group.GetBounds(animation, shown.get(), box));
    EXPECT_FLOAT_EQ(box.centre.x, 2.0f);
    // Both meshes still have bounds, so the refusal comes from the instance alone.
    EXPECT_FALSE(group.GetBounds(animation, hidden.get(), box));
}

TEST(MeshModel, PreparedPartsGetDrawRecordsAndBoundsNeedEveryPart)
{
    ra::MeshModel empty;
    const RunTimeStruct::Buffer animation;
    Math::OBBf box;
    // Without parts there is nothing to merge, and the answer is no rather than an empty box.
    EXPECT_FALSE(empty.GetBounds(animation, nullptr, box));

    std::unique_ptr<ra::MeshModel> model = Model("tank", 0, 2);
    // Draw records exist only after Prepare; before that the query returns null even for a valid
    // index.
    EXPECT_EQ(model->GetDrawRecord(0), nullptr);
    EXPECT_TRUE(model->Prepare());
    for (uint32_t i = 0; i < 2; ++i)
    {
        const ra::MeshDrawRecord* draw = model->GetDrawRecord(i);
        ASSERT_NE(draw, nullptr);
        // The record refers to the part's own buffers instead of copies, so the pointers must be
        // equal.
        EXPECT_EQ(draw->vertices, model->GetPart(i)->GetVertexSet());
        EXPECT_EQ(draw->indices, model->GetPart(i)->GetIndexSet());
        EXPECT_EQ(draw->vertexCount, 3 * static_cast<int32_t>(i + 1));
        EXPECT_EQ(draw->triangleCount, static_cast<int32_t>(i + 1));
        // Matches the 16-bit indices that Triangles writes.
        EXPECT_EQ(draw->indexFormat, 16);
    }
    EXPECT_EQ(model->GetDrawRecord(2), nullptr);
    EXPECT_EQ(model->GetVertexCount(), 9u);
    EXPECT_EQ(model->GetBoneCount(), 0u);
    EXPECT_EQ(model->GetMaterialCount(), 0u);

    ASSERT_TRUE(model->GetBounds(animation, nullptr, box));  // parts at x 1 and 2
    EXPECT_FLOAT_EQ(box.centre.x, 1.5f);
    // Clearing a single part's box makes the whole model unbounded; a box over the remaining part
    // would be too small.
    model->GetPart(1)->GetMeshBounds().Clear();
    EXPECT_FALSE(model->GetBounds(animation, nullptr, box));
}

TEST(MeshModel, HandsOutOneBindingPerPartAndNoInstance)
{
    std::unique_ptr<ra::MeshModel> model = Model("tank", 0, 2);
    model->Prepare();
    // A mesh model on its own creates no instance and answers null, so callers have to allow for
    // that. Its per-user state is the binding list below.
    EXPECT_EQ(model->CreateInstance(0, nullptr), nullptr);
    const std::unique_ptr<ra::MaterialBindingList> first = model->CreateRenderItems();
    const std::unique_ptr<ra::MaterialBindingList> second = model->CreateRenderItems();
    ASSERT_EQ(first->GetCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(&first->Get(i).GetMesh(), model->GetPart(i));
        // The bindings share the draw records that Prepare made, which is why the model is
        // prepared first.
        EXPECT_EQ(first->Get(i).GetDrawRecord(), model->GetDrawRecord(i));
    }
    EXPECT_NE(&first->Get(0), &second->Get(0));  // each user has bindings of its own
}

TEST(MeshModelGroup, InstancesHoldABindingListPerModel)
{
    std::unique_ptr<ra::MeshModelGroup> group = ModelGroup("turret", {0, 2});
    group->Prepare();
    const std::unique_ptr<ra::MeshInstance> instance = group->CreateInstance(7, nullptr);
    const auto* models = dynamic_cast<const ra::MeshInstanceModelGroup*>(instance.get());
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->GetLeafIndex(), 7);
    // One entry per model, not per detail level: levels {0, 2} fill a table of five levels but
    // make only two models.
    ASSERT_EQ(models->GetModelCount(), 2u);
    EXPECT_EQ(models->GetModel(1), group->GetModel(1));
    EXPECT_EQ(models->GetBindings(1)->GetCount(), 1u);
}

TEST(MeshModelGroup, SplashSamplersFillTheNodesRowOneListPerModel)
{
    std::unique_ptr<ra::MeshModelGroup> group = ModelGroup("turret", {0, 1});
    // Gives the second model a second part, so the two lists differ in length and a mix-up between
    // models would show.
    group->GetModel(1)->AddSubMesh(Triangles("extra", 2));
    ra::SplashSampleTable table;
    // The table grows to reach the requested row: node 2 needs three rows, and the rows before it
    // stay empty.
    group->CollectSplashSamplers(table, 2, 1.0f);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_TRUE(table[0].empty());
    ASSERT_EQ(table[2].size(), 2u);
    ASSERT_EQ(table[2][0].size(), 1u);
    ASSERT_EQ(table[2][1].size(), 2u);
    EXPECT_EQ(table[2][0][0].subMesh, group->GetModel(0)->GetPart(0));
    EXPECT_EQ(table[2][1][1].subMesh, group->GetModel(1)->GetPart(1));
    // A second collection appends to the same lists.
    group->CollectSplashSamplers(table, 2, 1.0f);
    // Two samplers from the first collection and two from the second; the list is neither cleared
    // nor checked for repeats.
    EXPECT_EQ(table[2][1].size(), 4u);
}

// The level table after models of these detail levels were read, and how many levels were
// out of range (each a content message).
TEST_F(MeshChunks, ModelGroupLevelsFillFromTheLevelBelow)
{
    struct Case
    {
        std::vector<int32_t> levels;
        std::array<int32_t, 5> table;
        size_t messages;
    };
    // A level without a model takes the entry of the level below. For {0, 2} level 1 falls back to
    // model 0, and levels 3 and 4 to model 1. Levels below the lowest model use that model: in
    // {-1, 3} the first is counted as level 0 with one message and serves levels 0 to 2. Table
    // entries are model indices, not levels.
    const std::vector<Case> cases = {
        {{0, 2}, {0, 0, 1, 1, 1}, 0},
        {{2, 0}, {1, 1, 0, 0, 0}, 0},  // the level-2 model stays at level 2
        {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, 0},
        {{0, 0}, {1, 1, 1, 1, 1}, 0},  // a later model of a level replaces the earlier
        {{0, 7}, {0, 0, 0, 0, 1}, 1},  // no slot above 4: drawn at 4
        {{-1, 3}, {0, 0, 0, 1, 1}, 1},
        {{}, {0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        const Bytes bytes = Save(*ModelGroup("group", c.levels));
        // Starts after the group was built and saved, so only messages given while reading are
        // counted.
        testsupport::ContentCapture content;
        ra::ObjectBag bag;
        const auto group = LoadAs<ra::MeshModelGroup>(bytes, bag);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetLevelTable(), c.table) << testing::PrintToString(c.levels);
        EXPECT_EQ(content.Count("Detail level"), c.messages);
        // Queries outside 0 to 4 are clamped to the nearest end instead of indexing past the
        // table.
        EXPECT_EQ(group->GetModelIndexForLevel(9), c.table[4]);
        EXPECT_EQ(group->GetModelIndexForLevel(-2), c.table[0]);
    }
}

TEST_F(MeshChunks, GroupsStoreEachMeshOnceAndRoundTrip)
{
    ra::ObjectBag model;
    std::unique_ptr<ra::TriangleMesh> hull = Triangles("hull", 1, {"spine"});
    std::unique_ptr<ra::MeshModelGroup> turret = ModelGroup("turret", {0, 2});
    ra::MeshGroup group;
    group.SetName("main");
    group.AddNode("a", hull.get());
    group.AddNode("b", turret.get());
    // The same mesh is used by two nodes, which lets the test see whether it is stored once or
    // twice.
    group.AddNode("c", hull.get());

    const Bytes first = Save(group);
    ra::ObjectBag bag;
    const auto loaded = LoadAs<ra::MeshGroup>(first, bag);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetName(), "main");
    ASSERT_EQ(loaded->GetNodeCount(), 3u);
    EXPECT_EQ(loaded->GetNode(0).name, "a");
    EXPECT_EQ(loaded->GetNode(2).name, "c");
    // Equal pointers, not merely equal names: both nodes share a single loaded object.
    EXPECT_EQ(loaded->GetNode(0).mesh, loaded->GetNode(2).mesh);  // the hull, stored once
    EXPECT_STREQ(loaded->GetNode(0).mesh->GetName(), "hull");
    EXPECT_EQ(loaded->GetBoneName(0), Key("spine"));
    // The bag owns the hull and the model group; it lists the group's models and their
    // parts without owning them.
    std::vector<std::pair<std::string, bool>> entries;
    for (const auto& entry : bag.GetMeshes().GetActive())
    {
        entries.emplace_back(entry.object->GetName(), entry.owned);
    }
    // Contents are listed before what holds them: part, then its model, and the group last. The
    // flag says whether the bag deletes the object; were the models marked as owned, both bag and
    // group would delete them.
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{{"hull", true},
                                                                  {"turret_lod0_part0", false},
                                                                  {"turret_lod0", false},
                                                                  {"turret_lod1_part0", false},
                                                                  {"turret_lod1", false},
                                                                  {"turret", true}}));
    const auto* turretLoaded = dynamic_cast<const ra::MeshModelGroup*>(loaded->GetNode(1).mesh);
    ASSERT_NE(turretLoaded, nullptr);
    EXPECT_EQ(turretLoaded->GetLevelTable(), (std::array<int32_t, 5>{0, 0, 1, 1, 1}));
    EXPECT_EQ(turretLoaded->GetModel(1)->GetDetailLevel(), 2);
    // Saving what was loaded must reproduce the bytes, so nothing is lost or reordered on the way
    // through the bag.
    EXPECT_EQ(Save(*loaded), first);

    // A mesh the bag holds already is not read again: the node takes the bag's one.
    ra::ObjectBag withHull;
    // The name differs from the stored one in case and the mesh has two triangles instead of one.
    // release() hands the pointer over, and the flag in the Append call makes the bag its owner.
    ra::TriangleMesh* ownHull = Triangles("HULL", 2).release();
    withHull.GetMeshes().Append(ownHull, true);
    const auto again = LoadAs<ra::MeshGroup>(first, withHull);
    EXPECT_EQ(again->GetNode(0).mesh, ownHull);
    // The mesh put in beforehand plus the five turret entries: two parts, two models and the
    // group. The hull from the file is not added.
    EXPECT_EQ(withHull.GetMeshes().GetCount(), 6u);
}

TEST_F(MeshChunks, OldGroupFormsReadAsTheCurrentOne)
{
    std::unique_ptr<ra::TriangleMesh> hull = Triangles("hull", 1);
    ra::MeshGroup group;
    group.SetName("main");
    group.AddNode("a", hull.get());
    const Bytes current = Save(group);

    // Version 2: a flags chunk first and nodes with an unused name and 48 unused bytes; one
    // node names a mesh the file lacks and is dropped with a debug print.
    const Bytes old =
        MeshFolder("main",
                   [&](Chunky& c)
                   {
                       c.WriteFolderChunkName("MGRP", 2, "main");
                       c.WriteDataChunk("FLGS", 3);
                       c.GetAdapter().WriteUInt32(0x55);
                       c.PopChunk();
                       // The mesh is written ahead of the nodes that name it, since nodes refer to
                       // meshes by name.
                       ra::MeshLoaderRegistry::Instance().SaveObject(c, *hull);
                       for (const char* mesh : {"hull", "ghost"})
                       {
                           c.WriteDataChunk("NODE", 2);
                           // The hull's node is called "a" as in the current form, because the two
                           // results are compared byte for byte at the end.
                           c.GetAdapter().WriteString(std::string(mesh) == "hull" ? "a" : "b");
                           c.GetAdapter().WriteString(mesh);
                           c.GetAdapter().WriteString("unused");
                           // The three leading bytes are non-zero and the rest are zero. A reader
                           // that failed to skip the block would take them for content.
                           const uint8_t unused[48] = {1, 2, 3};
                           c.GetAdapter().WriteBytes(unused, sizeof unused);
                           c.PopChunk();
                       }
                       c.PopChunk();
                   });
    // Has to exist before the load, as the print about the missing mesh is made while reading.
    testsupport::TraceCapture prints("Unable to find mesh");
    ra::ObjectBag bag;
    const auto loaded = LoadAs<ra::MeshGroup>(old, bag);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(prints.Lines(), std::vector<std::string>{"Unable to find mesh [ghost]"});
    EXPECT_EQ(loaded->GetNodeCount(), 1u);
    // Written again, the old form equals the current one: the flags, the unused data and the
    // dropped node leave no trace.
    EXPECT_EQ(Save(*loaded), current);
}

TEST_F(MeshChunks, ModelsRoundTripAndOldModelsTakeTheirLevelFromTheName)
{
    std::unique_ptr<ra::MeshModel> model = Model("tank", 3, 2);
    const Bytes first = Save(*model);
    ra::ObjectBag bag;
    const auto loaded = LoadAs<ra::MeshModel>(first, bag);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDetailLevel(), 3);
    ASSERT_EQ(loaded->GetPartCount(), 2u);
    EXPECT_STREQ(loaded->GetPart(1)->GetName(), "tank_part1");
    EXPECT_EQ(Save(*loaded), first);

    const std::unique_ptr<ra::TriangleMesh> part = Triangles("part", 1);
    // The levels fit the last character's distance from '0', clamped to 0 to 5. "2" gives 2, "9"
    // gives 9 and is cut to 5, "x" is 72 away and also becomes 5, "-" lies 3 below and becomes 0.
    // An empty name has no last character and gives 0.
    const std::vector<std::pair<const char*, int32_t>> names = {
        {"tank_lod2", 2}, {"tank_lod5", 5}, {"tank_9", 5}, {"tank_lodx", 5},
        {"tank_lod-", 0}, {"tank_lod0", 0}, {"", 0}};
    for (const auto& [name, level] : names)
    {
        const Bytes old = MeshFolder(name,
                                     [&](Chunky& c)
                                     {
                                         // In this older version no level is written at all, only
                                         // the part, so the name is the only source for it.
                                         c.WriteFolderChunkName("IMOD", 3, name);
                                         ra::MeshLoaderRegistry::Instance().SaveObject(c, *part);
                                         c.PopChunk();
                                     });
        ra::ObjectBag oldBag;
        const auto read = LoadAs<ra::MeshModel>(old, oldBag);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetDetailLevel(), level) << name;
        EXPECT_EQ(read->GetPartCount(), 1u);
    }
}

TEST_F(MeshChunks, ModelGroupsAreWrittenInTheVersionTheyAreRead)
{
    const Bytes bytes = Save(*ModelGroup("group", {0, 2}));
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    Chunky chunky(stream);
    // The outer folder has to be entered first; only then is the model group's own folder with its
    // version in reach.
    chunky.ReadFolderChunk("MESH", 3);
    EXPECT_EQ(chunky.ReadFolderChunk("IMDG", 3).GetVersion(), 3u);
}

// Damaged input throws, and leaves in the bag no entry that outlives its object.
TEST_F(MeshChunks, RefusesWhatItCannotReadAndLeavesTheBagSound)
{
    const std::unique_ptr<ra::TriangleMesh> part = Triangles("part", 1);
    // The sound triangle mesh comes first and the optional group second. With groupPart set, the
    // loader has already accepted one part when it meets the one it must refuse, and that first
    // part must leave the bag again.
    const auto folder = [&](fs::ChunkId id, uint32_t version, bool groupPart)
    {
        return MeshFolder("bad",
                          [&](Chunky& c)
                          {
                              c.WriteFolderChunkName(id, version, "bad");
                              ra::MeshLoaderRegistry::Instance().SaveObject(c, *part);
                              if (groupPart)
                              {
                                  ra::MeshGroup group;
                                  group.SetName("group");
                                  ra::MeshLoaderRegistry::Instance().SaveObject(c, group);
                              }
                              c.PopChunk();
                          });
    };
    const std::vector<std::pair<const char*, Bytes>> damaged = {
        {"group of version 1", folder("MGRP", 1, false)},
        {"group of version 4", folder("MGRP", 4, false)},
        {"model of version 5", folder("IMOD", 5, false)},
        {"model group of version 4", folder("IMDG", 4, false)},
        {"model with a group part", folder("IMOD", 3, true)},
        {"model group with a triangle part", folder("IMDG", 3, false)},
    };
    for (const auto& [what, bytes] : damaged)
    {
        ra::ObjectBag bag;
        // Any exception type will do, as the refusals may come from different layers of the
        // reading code.
        EXPECT_ANY_THROW(Load(bytes, bag)) << what;
        EXPECT_EQ(bag.GetMeshes().GetCount(), 0u) << what;
    }

    // Every cut of a written group of models throws.
    std::unique_ptr<ra::TriangleMesh> hull = Triangles("hull", 1);
    std::unique_ptr<ra::MeshModelGroup> turret = ModelGroup("turret", {0, 1});
    ra::MeshGroup group;
    group.AddNode("a", hull.get());
    group.AddNode("b", turret.get());
    const Bytes whole = Save(group);
    for (size_t size = 0; size < whole.size(); size += 7)
    {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        ra::ObjectBag bag;
        EXPECT_ANY_THROW(Load(cut, bag)) << size;
        // Meshes read completely before the cut may stay, since the bag owns them. An entry
        // without ownership would point at a part or model whose group was destroyed by the throw,
        // so none may remain.
        for (const auto& entry : bag.GetMeshes().GetActive())
        {
            EXPECT_TRUE(entry.owned) << size << " " << entry.object->GetName();
        }
    }
}

TEST_F(MeshChunks, FuzzSeedsAreTheWritersBytes)
{
    std::unique_ptr<ra::TriangleMesh> hull = Triangles("hull", 1, {"spine"});
    std::unique_ptr<ra::MeshModelGroup> turret = ModelGroup("turret", {0, 2});
    ra::MeshGroup group;
    group.SetName("main");
    group.AddNode("a", hull.get());
    group.AddNode("b", turret.get());
    group.AddNode("c", hull.get());
    // The seeds cover the three kinds of folder: a group with a mesh shared by two nodes, a single
    // model with two parts, and a model group with a gap between its levels.
    testsupport::CheckFuzzSeeds("fuzz_meshfolder", {{"group.chunk", Save(group)},
                                                    {"model.chunk", Save(*Model("tank", 3, 2))},
                                                    {"modelgroup.chunk", Save(*turret)}});
}
}  // namespace
