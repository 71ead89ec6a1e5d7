// Render models: the model file read from bytes our writer made (and written back alike), what
// the reader keeps and skips, the post-load's bounding volume and node bits, the warehouse's
// default model (a file, else the cube built in code), reloads and their listeners, and
// malformed files. Null device, shaders of the test's own manifest.
#include "shared/renderanim/rendermodel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/resource/warehouse.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "shared/havok/havokanimationfixture.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/matrixanim.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/motiontree.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/trianglemesh.h"
#include "support/dcacommands.h"
#include "support/fuzzseeds.h"
#include "support/tracecapture.h"
#include "texturetestsupport.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Equal text gives an equal key, which is why the tests can compare a key made here with one the
// reader made from a file.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// The sample materials name this one shader, "afl2_unit", so it has to be in the shader database
// before a material is made or loaded. "diffuseColour" is the variable the tests set and look up
// again by key.
pm::ShaderManifest TestManifest()
{
    pm::ShaderManifest::Entry entry;
    entry.name = "afl2_unit";
    entry.script = "afl2_unit";
    entry.techniques.push_back({"default", "colour.vert", "colour.frag", {}});
    entry.variables = {{"World", 8, 1, 1}, {"diffuseTex", 9, 0, 1}, {"diffuseColour", 5, 0, 1}};
    pm::ShaderManifest manifest;
    manifest.shaders.push_back(entry);
    return manifest;
}

// A one-triangle mesh of that material whose bound volume has these half extents.
std::unique_ptr<ra::TriangleMesh> Triangle(const char* name, ra::Material* material,
                                           Math::Vector3f halfExtents)
{
    // The result owns its vertex and index buffers, but the material is handed over as a raw
    // pointer. The caller has to keep that material alive as long as the mesh uses it.
    auto mesh = std::make_unique<ra::TriangleMesh>();
    mesh->SetName(name);
    // Three vertices with a position and no other element. No positions are filled in: the tests
    // that use this mesh look at names, materials and bounds, not at its shape.
    mesh->SetVertexSet(pm::VertexBuffer::Create({{pm::kElementPosition, pm::kDataFloat3, 0}}, 3));
    auto indices = pm::IndexBuffer::Create(3);
    pm::Texture::LockResult lock;
    EXPECT_TRUE(indices->Lock(lock));
    // Three 16-bit indices, 6 bytes in all, copied while the buffer is locked. The lock must be
    // released before the buffer is moved into the mesh.
    const uint16_t values[3] = {0, 1, 2};
    std::memcpy(lock.data, values, sizeof values);
    indices->Unlock();
    mesh->SetIndexSet(std::move(indices));
    mesh->SetMaterial(0, material);
    // The bounds are set by hand, so they follow the half extents passed in and not the vertices.
    // The centre sits at y = 1, away from the origin, so that a kept box can be told from a
    // replaced one.
    Math::OBBf box;
    box.centre = {0.0f, 1.0f, 0.0f};
    box.extents[0] = halfExtents.x;
    box.extents[1] = halfExtents.y;
    box.extents[2] = halfExtents.z;
    mesh->GetMeshBounds().Set(box);
    return mesh;
}

// What one model file is made of, kept alive while it is written.
struct ModelParts
{
    // Members are destroyed in reverse order: the group goes before the meshes it points to, and
    // the meshes before their materials. Keep this order when adding members. The objects live on
    // the heap, so returning the struct by value leaves the raw pointers between them valid.
    std::vector<std::unique_ptr<ra::Material>> materials;
    std::vector<std::unique_ptr<ra::TriangleMesh>> meshes;
    std::unique_ptr<ra::MeshGroup> group;
    ra::CustomAttributeList attributes;

    // The result borrows the materials, the group and the attribute list from this object, so it
    // can be used only while this object lives. The meshes are not listed on their own, since the
    // writer reaches them through the group.
    ra::ModelFileContents Contents(const char* name) const
    {
        ra::ModelFileContents contents;
        contents.name = name;
        for (const auto& material : materials)
        {
            contents.materials.push_back(material.get());
        }
        contents.mainMesh = group.get();
        contents.attributes = &attributes;
        return contents;
    }
};

// Two materials, a group of two nodes (one mesh each), one attribute.
ModelParts SampleParts(Math::Vector3f halfExtents = {0.5f, 1.0f, 2.0f})
{
    // Both meshes get the same box, so the box around the group equals either one. With the
    // default half extents that is centre (0, 1, 0) and extents 0.5, 1, 2, the numbers the
    // post-load test expects.
    ModelParts parts;
    parts.materials.push_back(std::make_unique<ra::Material>("mat_wall", "afl2_unit"));
    parts.materials.push_back(std::make_unique<ra::Material>("mat_roof", "afl2_unit"));
    // The roof alone gets a colour, so the file holds one material with a value set and one
    // without.
    parts.materials[1]->SetVariable(Key("diffuseColour"), Math::Vector4f{0.5f, 0.25f, 1.0f, 1.0f});
    parts.meshes.push_back(Triangle("wall", parts.materials[0].get(), halfExtents));
    parts.meshes.push_back(Triangle("roof", parts.materials[1].get(), halfExtents));
    parts.group = std::make_unique<ra::MeshGroup>();
    parts.group->SetName("block");
    // Node order matters to the tests: node 0 is the wall and node 1 the roof, and selector
    // indices and node bits are checked against these positions.
    parts.group->AddNode("wall_node", parts.meshes[0].get());
    parts.group->AddNode("roof_node", parts.meshes[1].get());
    ra::CustomAttribute attribute;
    attribute.name = Key("height");
    attribute.SetFloat(3.0f);
    parts.attributes.push_back(attribute);
    return parts;
}

// Runs the given function on a chunk writer over a memory stream and returns the bytes it
// produced.
template <class Write>
Bytes WriteBytes(Write write)
{
    fs::RamStream stream;
    stream.Open(1024);
    {
        // The inner scope ends the chunk writer before the buffer is read, so anything it still
        // does to the stream when destroyed is part of the result.
        fs::Chunky chunky(stream);
        write(chunky);
    }
    // Copies the range out of the stream's buffer. The copy is made before the local stream is
    // destroyed, so the caller holds no pointer into it.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

Bytes ModelBytes(const ra::ModelFileContents& contents)
{
    return WriteBytes([&](fs::Chunky& chunky) { ra::WriteModelFile(chunky, contents); });
}

// The contents of a loaded model, as the writer takes them.
ra::ModelFileContents ContentsOf(const ra::RenderModel& model)
{
    // Together with ModelBytes this closes the round trip: load a file, collect its contents here,
    // write them and compare with the first bytes. The pointers refer into the model, which must
    // outlive the result.
    ra::ModelFileContents contents;
    contents.name = model.GetName();
    for (const auto& entry : model.GetObjectBag().GetMaterials().GetActive())
    {
        contents.materials.push_back(entry.object);
    }
    contents.mainMesh = model.GetMainMeshGroup();
    contents.attributes = &model.GetAttributes().GetCustomAttributes();
    // Skeleton, markers and marker groups are passed on without a test for emptiness. The plain
    // sample, which sets none of them, must still write the same bytes after a load.
    contents.skeleton = model.GetSkeleton();
    contents.markers = &model.GetMarkers();
    contents.markerGroups = &model.GetMarkerGroups();
    // The animation side, when there is one.
    const Havok::HavokAnimator* data = model.GetAnimationData();
    // Animation data without groups counts as absent. The pointer then stays unset, as it is in
    // contents that had no animation side to begin with, and the two files can match.
    if (data != nullptr && !data->GetGroups().empty())
    {
        contents.animationData = data;
    }
    // A tree of a single node is just its root and counts as no tree. The animated sample has
    // three nodes (root, weapon set, motion) and so is passed on.
    if (model.GetMotionTree().GetNodeCount() > 1)
    {
        contents.motionTree = &model.GetMotionTree();
    }
    if (!model.GetAnimEvents().empty())
    {
        contents.events = &model.GetAnimEvents();
    }
    if (!model.GetStartKeys().empty())
    {
        contents.startKeys = &model.GetStartKeys();
    }
    if (!model.GetMeshSelector().entries.empty())
    {
        contents.meshSelectors = &model.GetMeshSelector().entries;
    }
    const dca::ModelData& dcaData = model.GetModelData();
    // The data, actions and behaviours of one ModelData are tested separately, because a file may
    // hold some of them and not the others.
    if (dcaData.data.GetVariableCount() != 0)
    {
        contents.data = &dcaData.data;
    }
    if (dcaData.actions.GetCount() != 0)
    {
        contents.actions = &dcaData.actions;
    }
    if (!dcaData.behaviours.behaviours.empty())
    {
        contents.behaviours = &dcaData.behaviours;
    }
    return contents;
}

// Gives null when the resource is not a render model or the reference holds no data. The pointer
// owns nothing, so the reference has to stay alive while it is used.
ra::RenderModel* ModelOfRef(const Inv::RefBase& ref)
{
    return dynamic_cast<ra::RenderModel*>(ref.GetResourceData());
}

// Gives each test a device, the one-shader manifest and a data folder to write model files into.
class RenderModelTest : public texturetest::TextureFixture
{
protected:
    void SetUp() override
    {
        texturetest::TextureFixture::SetUp();
        UseConfig("");
        // Needs the base SetUp to have run, since it asks the device for its shader folder. The
        // manifest comes from code, so no manifest file is read for it.
        pm::ShaderDatabase::Instance().Assign(TestManifest(),
                                              pm::Device::Instance()->GetShaderFolder());
    }
    void TearDown() override
    {
        // Order matters: the models held by the warehouse go first, then the shaders their
        // materials use, and last what the base fixture set up.
        Inv::Warehouse::Instance().Flush();
        pm::ShaderDatabase::Instance().Unload();
        texturetest::TextureFixture::TearDown();
    }

    // Writing a path again replaces the file, which the reload tests and the loops over cut files
    // depend on. The string is built from a range, so zero bytes inside the model data are kept.
    void WriteFile(const std::string& path, const Bytes& bytes)
    {
        m_folder.Write(path, std::string(bytes.begin(), bytes.end()));
    }
};

// Follows one file through the whole path: written, loaded, compared, written again, and then
// prepared by the post-load.
TEST_F(RenderModelTest, LoadsWhatTheWriterWroteAndWritesItBackAlike)
{
    const ModelParts parts = SampleParts();
    const Bytes written = ModelBytes(parts.Contents("block_model"));
    WriteFile("art/props/block.model", written);

    // The loader takes a path with backslashes and no extension, and finds the file written as
    // "art/props/block.model".
    std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel("art\\props\\block");
    ASSERT_NE(model, nullptr);
    // The name comes from inside the file, not from its path: the path ends in "block", the stored
    // name is "block_model".
    EXPECT_STREQ(model->GetName(), "block_model");
    const ra::ObjectBag& bag = model->GetObjectBag();
    ASSERT_EQ(bag.GetMaterials().GetCount(), 2u);
    ra::MeshGroup* group = model->GetMainMeshGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetNodeCount(), 2u);
    // Each mesh has the model's own material of its name.
    EXPECT_EQ(group->GetNode(1).mesh->GetMaterial(0), bag.GetMaterials().FindByName("mat_roof"));
    const ra::CustomAttributeList& attributes = model->GetAttributes().GetCustomAttributes();
    ASSERT_EQ(attributes.size(), 1u);
    EXPECT_EQ(attributes[0].name, Key("height"));
    EXPECT_EQ(attributes[0].GetFloat(), 3.0f);
    // Comparing whole files covers what the checks above leave out, such as the order of the
    // materials and the values set in them. Whatever the reader dropped or changed would show up
    // here as different bytes.
    EXPECT_EQ(ModelBytes(ContentsOf(*model)), written);

    // The post-load: the group's box, one set bit per node, the (empty) layout built.
    EXPECT_FALSE(model->IsLayoutBuilt());
    // LoadRenderModel leaves this step to its caller, hence the unbuilt layout just before. A
    // model fetched through the warehouse has already been through it.
    ra::RenderModelPostLoad(*model);
    ASSERT_TRUE(model->GetBoundVolume().IsValid());
    const Math::OBBf& box = model->GetBoundVolume().GetOBB();
    EXPECT_EQ(box.centre, (Math::Vector3f{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(box.extents[2], 2.0f);
    // The set has the size of the group's node count, so its two bits stand for "wall_node" and
    // "roof_node".
    ASSERT_EQ(model->GetMeshNodeBits().Size(), 2u);
    EXPECT_TRUE(model->GetMeshNodeBits().Test(0) && model->GetMeshNodeBits().Test(1));
    EXPECT_TRUE(model->IsLayoutBuilt());
    EXPECT_TRUE(model->GetParameterBlock().IsSetUp());
    // A name with only a ".motiontree" file loads; its folder does not name the model.
    WriteFile("art/props/moving.motiontree", written);
    // The assignment destroys the first model. The references and pointers taken from it above
    // (bag, group, attributes, box) are dead from here on.
    model = ra::LoadRenderModel("art\\props\\moving");
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->GetName(), "");
    EXPECT_NE(model->GetMainMeshGroup(), nullptr);
}

// The model file of a few chunks written one by one.
Bytes ModelOf(const std::vector<std::function<void(fs::Chunky&)>>& chunks)
{
    // The chunks land in the file in the order of the vector, which is how the tests decide what
    // the reader meets first and last. Each function must close the chunks it opens, because the
    // final PopChunk is meant for the model's own folder.
    return WriteBytes(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunkName("MODL", 1, "m");
            for (const auto& chunk : chunks)
            {
                chunk(chunky);
            }
            chunky.PopChunk();
        });
}

// The two kinds of object follow opposite rules: for materials of one name the first read wins,
// for the main mesh group the last one read wins.
TEST_F(RenderModelTest, ReaderKeepsTheLastMeshGroupAndTheFirstMaterialOfAName)
{
    // Both sets use the same mesh and material names but are separate objects, so the second group
    // refers by name to things the first has already brought in.
    ModelParts first = SampleParts();
    ModelParts second = SampleParts();
    second.group->SetName("second");
    // The same name as "mat_wall" but for its case, and with a colour the first one lacks. If it
    // were taken as a new material the count would be three.
    ra::Material grey("MAT_WALL", "afl2_unit");
    grey.SetVariable(Key("diffuseColour"), Math::Vector4f{0.5f, 0.5f, 0.5f, 1.0f});
    // The returned function refers to the mesh itself and not to a copy, so the mesh must live
    // until ModelOf has run it. The same holds for the material version below.
    auto saveMesh = [](const ra::Mesh& mesh)
    {
        return [&mesh](fs::Chunky& chunky)
        { ra::MeshLoaderRegistry::Instance().SaveObject(chunky, mesh); };
    };
    auto saveMaterial = [](const ra::Material& material)
    { return [&material](fs::Chunky& chunky) { ra::WriteMaterialChunk(chunky, material); }; };
    // One unknown data chunk with contents and one unknown folder with a chunk nested in it, so
    // the reader has to step over both kinds whole. They are placed in the middle and at the very
    // end of the file.
    auto unknownChunks = [](fs::Chunky& chunky)
    {
        chunky.WriteDataChunk("JUNK", 4);
        chunky.GetAdapter().WriteUInt32(99);
        chunky.PopChunk();
        chunky.WriteFolderChunkName("XTRA", 1, "extra");
        chunky.WriteDataChunk("ITEM", 1);
        chunky.PopChunk();
        chunky.PopChunk();
    };

    WriteFile("two.model",
              ModelOf({saveMaterial(*first.materials[0]), saveMaterial(*first.materials[1]),
                       saveMaterial(grey), unknownChunks, saveMesh(*first.group),
                       saveMesh(*second.group), unknownChunks}));
    std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel("two");
    ASSERT_NE(model, nullptr);
    const ra::ObjectBag& bag = model->GetObjectBag();
    // The second "mat_wall" (other case) was skipped unread: the first one's values hold.
    ASSERT_EQ(bag.GetMaterials().GetCount(), 2u);
    EXPECT_STREQ(bag.GetMaterials().GetActive()[0].object->GetName(), "mat_wall");
    ASSERT_NE(model->GetMainMeshGroup(), nullptr);
    EXPECT_STREQ(model->GetMainMeshGroup()->GetName(), "second");
    // Both groups stay in the bag (the second's meshes were in the bag already).
    size_t groups = 0;
    // The bag holds plain triangle meshes as well, so only entries that really are mesh groups are
    // counted. Replacing the main group must not remove the earlier one from the bag.
    for (const auto& entry : bag.GetMeshes().GetActive())
    {
        groups += dynamic_cast<ra::MeshGroup*>(entry.object) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(groups, 2u);

    // A last 'MESH' that is no mesh group leaves the model without one.
    WriteFile("plain.model",
              ModelOf({saveMaterial(*first.materials[0]), saveMaterial(*first.materials[1]),
                       saveMesh(*first.group), saveMesh(*first.meshes[0])}));
    // The captured lines are printed if the load fails, so that the reader's own message appears
    // in the test output.
    testsupport::TraceCapture trace("RENDER ANIM -- ");
    model = ra::LoadRenderModel("plain");
    ASSERT_NE(model, nullptr) << ::testing::PrintToString(trace.Lines());
    EXPECT_EQ(model->GetMainMeshGroup(), nullptr);
    // The post-load has to cope with a model that has no main group: no node bits, and the unit
    // box as the volume. The x extent tells them apart, 0.5 for the sample's box and 1 for the
    // unit box.
    ra::RenderModelPostLoad(*model);
    EXPECT_EQ(model->GetMeshNodeBits().Size(), 0u);
    EXPECT_EQ(model->GetBoundVolume().GetOBB().extents[0], 1.0f);
}

// One half extent that is too small is enough to replace the whole box, centre included.
TEST_F(RenderModelTest, SmallOrMissingBoxesBecomeTheUnitBox)
{
    struct Case
    {
        Math::Vector3f halfExtents;
        bool unit;
    };
    // In the first case y = 0.005 is too thin, so the centre moves from (0, 1, 0) to the origin
    // and the y extent becomes 1, although x and z were large enough. In the second, 0.02 on every
    // axis is still kept. The limit therefore lies between those two values.
    for (const Case& c : {Case{{0.5f, 0.005f, 2.0f}, true}, Case{{0.02f, 0.02f, 0.02f}, false}})
    {
        const ModelParts parts = SampleParts(c.halfExtents);
        WriteFile("thin.model", ModelBytes(parts.Contents("thin")));
        std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel("thin");
        ASSERT_NE(model, nullptr);
        ra::RenderModelPostLoad(*model);
        const Math::OBBf& box = model->GetBoundVolume().GetOBB();
        const Math::Vector3f expectCentre =
            c.unit ? Math::Vector3f{0.0f, 0.0f, 0.0f} : Math::Vector3f{0.0f, 1.0f, 0.0f};
        EXPECT_EQ(box.centre, expectCentre) << c.halfExtents.y;
        // Compared with a tolerance, because 0.02 has no exact float and may be rounded when
        // worked out around a centre at y = 1.
        EXPECT_NEAR(box.extents[1], c.unit ? 1.0f : 0.02f, 1e-6f) << c.halfExtents.y;
    }
}

// Without either file the load gives null; the warehouse stands in the default: the file
// "art/defaults/missingrgm.model" when there is one, else the magenta cube built in code (traced
// once), which draws through a mesh model group like a loaded model.
TEST_F(RenderModelTest, MissingModelsGetTheDefault)
{
    testsupport::TraceCapture trace("RENDER ANIM -- ");
    // The loader itself reports a missing model with null. Supplying a default is the work of the
    // warehouse and the type info used below.
    EXPECT_EQ(ra::LoadRenderModel("art\\nothing"), nullptr);
    Inv::Warehouse& warehouse = Inv::Warehouse::Instance();
    ra::RenderModelTypeInfo& type = ra::RenderModelTypeInfo::Instance();

    // kGetImmediate has the resource ready when the call returns, so the reference can be checked
    // on the next line.
    Inv::RefBase first(warehouse.GetResource("art\\nothing", type, Inv::Warehouse::kGetImmediate));
    Inv::RefBase second(warehouse.GetResource("art\\gone", type, Inv::Warehouse::kGetImmediate));
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    EXPECT_TRUE(first.IsDefault());
    // Two different names were missing, yet the failed default file is reported once.
    EXPECT_EQ(trace.Count("Unable to load default model 'art\\defaults\\missingrgm'"), 1u);

    auto* cube = ModelOfRef(first);
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->GetName(), ra::kDefaultRenderModelName);
    ASSERT_EQ(cube->GetObjectBag().GetMaterials().GetCount(), 1u);
    const ra::Material& material = *cube->GetObjectBag().GetMaterials().GetActive()[0].object;
    EXPECT_STREQ(material.GetShaderName(), "afl2_unit");
    // Looks the value up by key, element count and type.
    const void* colour = material.GetMaterialValues().GetVoidPtr(
        RunTimeStruct::Ref(Key("diffuseColour"), 1, RunTimeStruct::GetTypeInfo_Math_Vector4f()));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(*static_cast<const Math::Vector4f*>(colour),
              (Math::Vector4f{1.0f, 0.0f, 1.0f, 1.0f}));

    ra::MeshGroup* group = cube->GetMainMeshGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetNodeCount(), 1u);
    // 24 vertices are 6 faces with 4 corners each. Corners are not shared between faces, because
    // each face needs its own normal.
    EXPECT_EQ(group->GetVertexCount(), 24u);
    // A half extent of 0.5 means a cube with sides of length 1. The winding and ray checks below
    // use that it is centred on the origin.
    EXPECT_EQ(cube->GetBoundVolume().GetOBB().extents[0], 0.5f);
    std::unique_ptr<ra::MeshInstance> instance = group->GetNode(0).mesh->CreateInstance(0, nullptr);
    // The instance must be of the model group kind, as the cube is meant to draw by the same route
    // as a loaded model. Its level 0 then has one binding, for the one material.
    auto* modelGroup = dynamic_cast<ra::MeshInstanceModelGroup*>(instance.get());
    ASSERT_NE(modelGroup, nullptr);
    ASSERT_NE(modelGroup->GetBindingsForLevel(0), nullptr);
    EXPECT_EQ(modelGroup->GetBindingsForLevel(0)->GetCount(), 1u);
    // Each triangle turns counter-clockwise about its vertices' normal, which points outwards.
    const ra::TriangleMesh* part = dynamic_cast<const ra::TriangleMesh*>(
        dynamic_cast<const ra::MeshModelGroup&>(*group->GetNode(0).mesh).GetModel(0)->GetPart(0));
    ASSERT_NE(part, nullptr);
    // Both buffers stay locked while the triangles are read and are released after the loop. The
    // loop uses EXPECT, which carries on after a failure, so a bad triangle does not skip the
    // unlocking.
    pm::Texture::LockResult vertices;
    pm::Texture::LockResult indices;
    ASSERT_TRUE(part->GetVertexSet()->LockAll(vertices));
    ASSERT_TRUE(part->GetIndexSet()->Lock(indices));
    const auto* index = reinterpret_cast<const uint16_t*>(indices.data);
    // Reads three floats of vertex i, starting at byte i * rowPitch + offset. Offset 0 is the
    // position and offset 12 the normal, which follows the three 4-byte floats of the position.
    // The memcpy makes no demand on alignment.
    auto read = [&](uint16_t i, int offset)
    {
        Math::Vector3f v;
        std::memcpy(&v,
                    static_cast<const uint8_t*>(vertices.data) +
                        static_cast<size_t>(i) * static_cast<size_t>(vertices.rowPitch) +
                        static_cast<size_t>(offset),
                    sizeof v);
        return v;
    };
    // 36 indices are 12 triangles, two for each of the 6 faces, which gives the loop its bound.
    ASSERT_EQ(part->GetIndexSet()->GetCount(), 36);
    // Triangle t uses indices 3t to 3t + 2, so triangle 1 takes entries 3, 4 and 5. The normal is
    // read from its first corner.
    for (size_t t = 0; t < 12; ++t)
    {
        const Math::Vector3f a = read(index[3 * t], 0);
        const Math::Vector3f b = read(index[3 * t + 1], 0);
        const Math::Vector3f c = read(index[3 * t + 2], 0);
        const Math::Vector3f n = read(index[3 * t], 12);
        const Math::Vector3f e1 = b - a;
        const Math::Vector3f e2 = c - a;
        // The cross product of the two edges points to the side from which the corners run
        // counter-clockwise. A positive dot product with the stored normal means that winding and
        // normal agree.
        const Math::Vector3f cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                                   e1.x * e2.y - e1.y * e2.x};
        EXPECT_GT(cross.x * n.x + cross.y * n.y + cross.z * n.z, 0.0f) << t;
        // With the cube centred on the origin, a corner and its outward normal point the same way.
        // On the +x face, for example, a.x = 0.5 and n = (1, 0, 0) give 0.5, while an inward
        // normal would give -0.5.
        EXPECT_GT(a.x * n.x + a.y * n.y + a.z * n.z, 0.0f) << t;
    }
    part->GetIndexSet()->Unlock();
    part->GetVertexSet()->Unlock();
    // A ray from outside hits the near face.
    Math::Vector3f hit;
    EXPECT_TRUE(modelGroup->GetBindingsForLevel(0)->IntersectRay(
        RunTimeStruct::Buffer(), Math::Rayf{{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, hit, true));
    // The ray starts at z = -5 and travels along +z, so it meets the face at z = -0.5 first. A hit
    // at z = 0.5 would be the far face.
    EXPECT_NEAR(hit.z, -0.5f, 1e-5f);

    // With the file present, the default is read from it.
    const ModelParts parts = SampleParts();
    // The cube is in use by now, still held by `first` and `second`. A further missing name must
    // nevertheless find the new file and not be given the cube again.
    WriteFile("art/defaults/missingrgm.model", ModelBytes(parts.Contents("missingrgm")));
    Inv::RefBase third(warehouse.GetResource("art\\absent", type, Inv::Warehouse::kGetImmediate));
    ASSERT_TRUE(third.IsValid());
    EXPECT_TRUE(third.IsDefault());
    EXPECT_STREQ(ModelOfRef(third)->GetName(), "missingrgm");
    // Two nodes show that this is the sample from the file, since the cube has one.
    EXPECT_EQ(ModelOfRef(third)->GetMainMeshGroup()->GetNodeCount(), 2u);
}

// Stores a reference for each call, so the size of the list is the number of calls and the models
// can be compared afterwards.
struct Listener
{
    void OnReload(const Inv::RefBase& model) { received.push_back(model); }
    std::vector<Inv::RefBase> received;
};

// Covers the listener list by itself, on a model built in place without a file or the warehouse.
TEST_F(RenderModelTest, ReloadListenersAreKeptOnceAndRemovedByTheLast)
{
    ra::RenderModel model;
    Listener a;
    Listener b;
    Listener c;
    const ra::RenderModel::ReloadCallback callA(&a, &Listener::OnReload);
    const ra::RenderModel::ReloadCallback callB(&b, &Listener::OnReload);
    const ra::RenderModel::ReloadCallback callC(&c, &Listener::OnReload);
    model.AddReloadListener(callA);
    // Adding an equal callback again changes nothing. Equality is by object and method, so a, b
    // and c count as different listeners although they share the method.
    model.AddReloadListener(callA);
    EXPECT_EQ(model.GetReloadListenerCount(), 1u);
    model.AddReloadListener(callB);
    model.AddReloadListener(callC);
    // An empty callback is accepted and takes a slot, which gives the removal below something
    // recognisable to move.
    model.AddReloadListener({});
    // The last entry fills the gap, so order is not kept: A, B, C, empty becomes empty, B, C. That
    // is why slot 0 is empty and the count is 3.
    model.RemoveReloadListener(callA);
    ASSERT_EQ(model.GetReloadListenerCount(), 3u);
    EXPECT_TRUE(model.GetReloadListener(0).empty());
    EXPECT_EQ(model.GetReloadListener(1), callB);
    EXPECT_EQ(model.GetReloadListener(2), callC);

    // The empty entry in slot 0 must be passed over without a call, and the removed listener hears
    // nothing.
    model.NotifyReloadListeners(Inv::RefBase());
    EXPECT_TRUE(a.received.empty());
    EXPECT_EQ(b.received.size(), 1u);
    EXPECT_EQ(c.received.size(), 1u);
}

// A reload reads the file again into a new model, which each listener receives; the old model
// stays. A failed reload calls nobody.
TEST_F(RenderModelTest, ReloadHandsTheNewModelToTheListeners)
{
    ra::RenderModelTypeInfo& type = ra::RenderModelTypeInfo::Instance();
    ModelParts parts = SampleParts();
    WriteFile("art/crate.model", ModelBytes(parts.Contents("art\\crate")));
    // The warehouse keeps the model under this path. Unlike a direct load it also runs the
    // post-load, as the built layout below shows.
    Inv::RefBase ref(
        Inv::Warehouse::Instance().GetResource("art\\crate", type, Inv::Warehouse::kGetImmediate));
    auto* old = ModelOfRef(ref);
    ASSERT_NE(old, nullptr);
    ASSERT_FALSE(ref.IsDefault());
    EXPECT_TRUE(old->IsLayoutBuilt());

    // The listener moves itself to the new model from inside its callback.
    struct Mover
    {
        ra::RenderModel* model = nullptr;
        Inv::RefBase current;
        void OnReload(const Inv::RefBase& fresh)
        {
            // Must come first, while `model` still points to the old model. After the assignment
            // below, the removal would go to the new model and the old one would keep a listener
            // that has moved on.
            model->RemoveReloadListener({this, &Mover::OnReload});
            // The stored reference keeps the new model alive after the callback returns, so
            // `model` may point into it.
            current = fresh;
            model = ModelOfRef(current);
            model->AddReloadListener({this, &Mover::OnReload});
        }
    };
    Mover mover;
    mover.model = old;
    Listener plain;
    old->AddReloadListener({&mover, &Mover::OnReload});
    // Added after the mover on purpose. When the mover removes itself during the call, this last
    // entry moves into its slot, and it must still be called exactly once.
    old->AddReloadListener({&plain, &Listener::OnReload});

    // A third node on a mesh that is already there makes the new file differ from the old one in a
    // way that can be counted: 3 nodes against 2.
    parts.group->AddNode("extra", parts.meshes[0].get());
    WriteFile("art/crate.model", ModelBytes(parts.Contents("art\\crate")));
    // The return value is the old model, even on success. The new one reaches its users through
    // the listeners alone.
    EXPECT_EQ(type.ReloadResource(old), old);
    ASSERT_EQ(plain.received.size(), 1u);
    EXPECT_EQ(plain.received[0], mover.current);
    ra::RenderModel* fresh = mover.model;
    ASSERT_NE(fresh, old);
    EXPECT_STREQ(fresh->GetName(), "art\\crate");
    EXPECT_EQ(fresh->GetMeshNodeBits().Size(), 3u);
    // The mover is now registered on the new model and no longer on the old. The plain listener
    // did not move itself, so it is the one left on the old model: reloading does not carry
    // listeners across.
    EXPECT_EQ(fresh->GetReloadListenerCount(), 1u);
    EXPECT_EQ(old->GetReloadListenerCount(), 1u);
    EXPECT_EQ(old->GetMainMeshGroup()->GetNodeCount(), 2u);

    // An empty file cannot be read as a model, so this reload fails. The old model is returned
    // again and the plain listener still has its one call.
    WriteFile("art/crate.model", {});
    EXPECT_EQ(type.ReloadResource(old), old);
    EXPECT_EQ(plain.received.size(), 1u);
}

// Every cut of a good file, and garbage, gives null and one trace line naming the model.
TEST_F(RenderModelTest, MalformedFilesGiveNullAndTheTrace)
{
    const ModelParts parts = SampleParts();
    const Bytes good = ModelBytes(parts.Contents("cut"));
    // Goes through the lengths 0, 7, 14 and so on, below the full size, so each file is a true
    // prefix of a good one, beginning with an empty file.
    for (size_t length = 0; length < good.size(); length += 7)
    {
        WriteFile("cut.model", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(length)));
        // A new capture for each length, so the count of one applies to this load and not to all
        // of them so far.
        testsupport::TraceCapture trace("RENDER ANIM -- ");
        EXPECT_EQ(ra::LoadRenderModel("cut"), nullptr) << length;
        ASSERT_EQ(trace.Count("RENDER ANIM -- cut: "), 1u) << length;
    }
    Bytes garbage = good;
    // Leaves the first 24 bytes alone and changes every 13th byte after them. XOR with a nonzero
    // value always alters the byte.
    for (size_t i = 24; i < garbage.size(); i += 13)
    {
        garbage[i] = static_cast<uint8_t>(garbage[i] ^ 0xA5);
    }
    WriteFile("junk.model", garbage);
    testsupport::TraceCapture trace("RENDER ANIM -- ");
    const std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel("junk");
    // Either outcome is accepted, as some changed bytes may land in values the reader has no
    // reason to refuse. A refusal, however, must be reported once.
    if (model == nullptr)
    {
        EXPECT_EQ(trace.Count("RENDER ANIM -- junk: "), 1u);
    }
    // A name that would leave the data root reads nothing.
    EXPECT_EQ(ra::LoadRenderModel("..\\cut"), nullptr);
}

// The cube built in code goes through the writer like a loaded model: it reads back with its
// parts and writes to the same bytes. The fuzz seeds are files our writer makes.
TEST_F(RenderModelTest, DefaultCubeWritesAndReadsBackAndSeedsTheFuzzer)
{
    std::unique_ptr<ra::RenderModel> cube = ra::MakeDefaultRenderModel("art\\defaults\\missingrgm");
    ASSERT_NE(cube, nullptr);
    // The cube was never read from a file, so this shows that a model assembled in code carries
    // everything the writer needs.
    const Bytes cubeBytes = ModelBytes(ContentsOf(*cube));
    WriteFile("art/defaults/missingrgm.model", cubeBytes);
    std::unique_ptr<ra::RenderModel> read = ra::LoadRenderModel("art\\defaults\\missingrgm");
    ASSERT_NE(read, nullptr);
    // The direct load leaves the bounding volume to this call, so it has to run before the extents
    // are checked.
    ra::RenderModelPostLoad(*read);
    EXPECT_EQ(read->GetMainMeshGroup()->GetVertexCount(), 24u);
    EXPECT_EQ(read->GetBoundVolume().GetOBB().extents[1], 0.5f);
    EXPECT_EQ(ModelBytes(ContentsOf(*read)), cubeBytes);

    const ModelParts parts = SampleParts();
    // The sample with a chunk of another id and a second material of a name read already.
    const Bytes skipped = WriteBytes(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunkName("MODL", 1, "skips");
            chunky.WriteDataChunk("LGHT", 2);
            chunky.GetAdapter().WriteUInt32(1);
            chunky.PopChunk();
            for (const auto& material : parts.materials)
            {
                ra::WriteMaterialChunk(chunky, *material);
            }
            // The first material once more, after both have been written, so the reader has to
            // pass over a name it already knows.
            ra::WriteMaterialChunk(chunky, *parts.materials[0]);
            ra::MeshLoaderRegistry::Instance().SaveObject(chunky, *parts.group);
            chunky.PopChunk();
        });
    // The sample with a skeleton of two bones, a marker on each and one on the model, a group.
    ra::Skeleton skeleton;
    // The second argument is the index of the parent bone: -1 for the root and 0 for "pelvis",
    // which has to be added before its child.
    skeleton.AddBone(Key("pelvis"), -1);
    Math::Matrix43f raised;
    raised.SetIdentityWithTranslation({0.0f, 1.0f, 0.0f});
    skeleton.AddBone(Key("spine"), 0).SetLocalTransform(raised);
    std::vector<ra::Marker> markers(3);
    const char* names[3][2] = {{"hip", "pelvis"}, {"head", "spine"}, {"ground", ""}};
    for (size_t i = 0; i < markers.size(); ++i)
    {
        markers[i].name = Key(names[i][0]);
        markers[i].parentName = Key(names[i][1]);
        markers[i].transform = raised;
    }
    const std::vector<ra::MarkerGroup> groups = {{Key("fx"), {Key("hip"), Key("head")}}};
    // Starts from the plain sample and adds pointers to the locals above, which therefore have to
    // live until the bytes are made further down.
    ra::ModelFileContents marked = parts.Contents("marked");
    marked.skeleton = &skeleton;
    marked.markers = &markers;
    marked.markerGroups = &groups;
    testsupport::CheckFuzzSeeds("fuzz_rendermodel",
                                {{"cube.model", cubeBytes},
                                 {"sample.model", ModelBytes(parts.Contents("sample"))},
                                 {"skips.model", skipped},
                                 {"marked.model", ModelBytes(marked)}});
}

// ---- The animation side ----

dca::SubCondition ArmedIs(float value)
{
    // Holds when the variable "armed" equals the value. The samples use it wherever they need a
    // condition that is not empty, and compare it after the load.
    dca::SubCondition armed;
    armed.type = dca::SubConditionType::VariableCompare;
    armed.name = dca::GetKey("armed");
    armed.value = value;
    armed.op = static_cast<int32_t>(dca::CompareOp::Equal);
    return armed;
}

// The animation is named by a Dictionary key but the action by a dca key, so the two are made by
// different functions. An empty condition stands for an event without one.
ra::AnimEvent Event(const char* anim, float time, const char* action, dca::ConditionBP condition)
{
    return {Key(anim), time, dca::GetKey(action), std::move(condition)};
}

// A motion node playing the animation of that path.
ra::MotionTreeNode MotionNode(const char* name, const char* path, bool marked)
{
    ra::MotionTreeNode node;
    node.name = Key(name);
    node.kind = ra::MotionTreeNode::kMotion;
    node.motion.SetMotionName(path);
    node.marked = marked;
    return node;
}

// The sample parts with a skeleton of two bones, the sample animation data (a rig of three
// entries, the matrix members "muzzle" and "sight"), a tree of one weapon set, events, start
// keys, two selectors and data-condition-action data.
struct AnimatedParts
{
    // The blueprints the actions read back share with the ones written.
    testsupport::ScopedCommandBPDatabase commands{"CommandBPDatabase = { { name = \"noop\" } }"};
    ModelParts parts = SampleParts();
    ra::Skeleton skeleton;
    Havok::HavokAnimator animator{"animated"};
    ra::MotionTree tree;
    ra::AnimEventMap events;
    std::vector<dca::Key> startKeys = {dca::GetKey("spawn"), dca::GetKey("salute")};
    std::vector<ra::MeshSelectorEntry> selectors;
    dca::DataBP data;
    // Declared after `commands`, so the command database exists before the constructor makes an
    // action that uses "noop", and it outlives that action.
    dca::ActionContainer actions;
    dca::BehaviourBPContainer behaviours;

    // `secondGroup`: the weapon set also plays an animation of another group.
    explicit AnimatedParts(bool secondGroup = false)
    {
        skeleton.AddBone(Key("pelvis"), -1);
        Math::Matrix43f raised;
        raised.SetIdentityWithTranslation({0.0f, 1.0f, 0.0f});
        skeleton.AddBone(Key("spine"), 0).SetLocalTransform(raised);
        testsupport::FillSampleAnimator(animator);

        ra::MotionTreeNode root;
        ra::MotionTreeNode armed;
        armed.name = Key("armed");
        // This path lies in the walk group and the optional one below in the idle group. Mixing
        // the two within one weapon set is what the validation at load objects to.
        armed.AppendChild(MotionNode("stride", "art\\walk\\stride.anim", true));
        if (secondGroup)
        {
            armed.AppendChild(MotionNode("breathe", "art\\idle\\breathe.anim", false));
        }
        // The tree is built from the leaves up: the weapon set has its children before it joins
        // the root, and the tree receives the root last. The nodes are then numbered root 0,
        // weapon set 1, "stride" 2.
        root.AppendChild(armed);
        tree.SetHierarchy(root);

        // The later event is added first, so a track in time order (-1.5, then 0.5) shows that
        // events were sorted and not just kept as they came.
        ra::AddAnimEvent(events, Event("stride", 0.5f, "step", {ArmedIs(1.0f)}));
        ra::AddAnimEvent(events, Event("stride", -1.5f, "begin", {}));
        ra::AddAnimEvent(events, Event("breathe", 999.5f, "gone", {}));

        // "block" is the group and "wall" a mesh inside it, so the wall is named twice. When
        // bound, the list must still be 0, 1 without a repeat.
        selectors.push_back({Key("rifle"), {ArmedIs(1.0f)}, {Key("block"), Key("wall")}, {}});
        selectors.push_back({Key("roof_only"), {}, {Key("roof")}, {}});

        data.AddVariable(dca::GetKey("armed"));
        actions.Add(testsupport::MakeAction("step", {testsupport::MakeCommand("noop")}));
        behaviours.Add(
            {"armed_look", {ArmedIs(1.0f)}, dca::GetKey("step"), dca::Key::INVALID, true});
    }

    // Adds the animation side to the plain contents. All the pointers refer to members, so this
    // object must outlive the result.
    ra::ModelFileContents Contents(const char* name) const
    {
        ra::ModelFileContents contents = parts.Contents(name);
        contents.skeleton = &skeleton;
        contents.animationData = &animator;
        contents.motionTree = &tree;
        contents.events = &events;
        contents.startKeys = &startKeys;
        contents.meshSelectors = &selectors;
        contents.data = &data;
        contents.actions = &actions;
        contents.behaviours = &behaviours;
        return contents;
    }
};

// Usable after the post-load, which builds the layout and the block this reads from. `bone` is the
// index in the skeleton and has to be in range, as `at` checks it.
const Math::Matrix43f* BoneMatrix(const ra::RenderModel& model, size_t bone)
{
    return static_cast<const Math::Matrix43f*>(
        model.GetParameterBlock().GetVoidPtr(model.GetBoneMatrixRefs().at(bone)));
}

// Follows the animated sample through a load and post-load, then splits it over two files, and
// last loads a tree that fails validation.
TEST_F(RenderModelTest, AnimationChunksReadBackWriteAlikeAndPostLoad)
{
    const AnimatedParts animated;
    const Bytes written = ModelBytes(animated.Contents("soldier"));
    WriteFile("art/troops/soldier.model", written);
    std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel("art\\troops\\soldier");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(ModelBytes(ContentsOf(*model)), written);
    testsupport::CheckFuzzSeeds("fuzz_rendermodel", {{"animated.model", written}});

    // Events by animation, in time order, with their conditions.
    const ra::AnimEventTrack* stride = model->FindAnimEventTrack(Key("stride"));
    ASSERT_NE(stride, nullptr);
    ASSERT_EQ(stride->size(), 2u);
    EXPECT_EQ((*stride)[0].time, -1.5f);
    EXPECT_EQ((*stride)[0].action, dca::GetKey("begin"));
    EXPECT_TRUE((*stride)[0].condition.empty());
    EXPECT_EQ((*stride)[1].condition, dca::ConditionBP{ArmedIs(1.0f)});
    // Two tracks, one for "stride" with its two events and one for "breathe".
    EXPECT_EQ(model->GetAnimEvents().size(), 2u);
    EXPECT_EQ(model->GetStartKeys(), animated.startKeys);
    EXPECT_EQ(model->GetModelData().data, animated.data);
    EXPECT_EQ(model->GetModelData().actions, animated.actions);
    EXPECT_EQ(model->GetModelData().behaviours, animated.behaviours);
    // The selectors' conditions are registered by selector index.
    const dca::ConditionTable& conditions = model->GetModelData().conditions;
    // The second selector has an empty condition and is registered all the same. Leaving it out
    // would shift the numbers, and the id has to equal the selector's index.
    ASSERT_EQ(conditions.GetCount(), 2u);
    EXPECT_EQ(conditions.Get(1).id, 1);
    EXPECT_EQ(ra::GetSelectorMeshArray(0, model->GetMeshSelector()),
              (std::vector<Dictionary::Key>{Key("block"), Key("wall")}));
    // The tree (root, weapon set, motion) and the animation data: its discontinuous
    // animation joined the bag, the tree's motion resolved against the data.
    ASSERT_EQ(model->GetMotionTree().GetNodeCount(), 3u);
    // The sample never sets a length on the node: it is filled in from the animation data at load.
    // Three frames at 30 per second span two intervals, hence 2/30 of a second.
    EXPECT_EQ(model->GetMotionTree().GetNode(2)->motion.length, 2.0f / 30.0f);
    ASSERT_NE(model->GetAnimationData(), nullptr);
    EXPECT_EQ(Havok::CountRigEntries(*model->GetAnimationData()), 3u);
    EXPECT_NE(model->GetObjectBag().GetAnims().FindByName("\\walk\\strideamble"), nullptr);

    // False here and true after the post-load, so the rig is not ready on a model that has merely
    // been loaded.
    EXPECT_FALSE(model->HasPhysicsRig());
    ra::RenderModelPostLoad(*model);
    // The selectors are bound: the group name gives both sub-meshes once, in order.
    const ra::MeshSelector& selector = model->GetMeshSelector();
    EXPECT_EQ(selector.mesh, model->GetMainMeshGroup());
    EXPECT_EQ(selector.entries[0].subMeshIndices, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(selector.entries[1].subMeshIndices, (std::vector<uint32_t>{1}));
    // The layout holds the bones and the data's matrix members; the block the rest pose.
    const RunTimeStruct::Layout& layout = model->GetParameterLayout();
    // FindMember gives an index, and a negative one means the member is not in the layout.
    EXPECT_GE(layout.FindMember(Key("muzzle")), 0);
    EXPECT_GE(layout.FindMember(Key("sight")), 0);
    const Math::Matrix43f* spine = BoneMatrix(*model, 1);
    ASSERT_NE(spine, nullptr);
    // Row 3 holds the translation. The spine was raised by 1 in y relative to the pelvis, which
    // has no offset, so its rest position is (0, 1, 0).
    EXPECT_EQ(spine->Row(3), (Math::Vector3f{0.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(model->HasPhysicsRig());

    // Split over the two files: the ".model" names the model and holds the data, the
    // ".motiontree" the tree and events; the tree resolves against the data.
    ra::ModelFileContents meshes = animated.Contents("split");
    // A null pointer leaves the part out of the file, so the tree and the events can come from
    // nowhere but the second file.
    meshes.motionTree = nullptr;
    meshes.events = nullptr;
    ra::ModelFileContents tree;
    tree.name = "tree";
    tree.motionTree = &animated.tree;
    tree.events = &animated.events;
    WriteFile("art/troops/split.model", ModelBytes(meshes));
    WriteFile("art/troops/split.motiontree", ModelBytes(tree));
    model = ra::LoadRenderModel("art\\troops\\split");
    ASSERT_NE(model, nullptr);
    // The second file calls itself "tree", and that name must not replace the one from the
    // ".model".
    EXPECT_STREQ(model->GetName(), "split");
    ASSERT_EQ(model->GetMotionTree().GetNodeCount(), 3u);
    EXPECT_EQ(model->GetMotionTree().GetNode(2)->motion.length, 2.0f / 30.0f);
    EXPECT_EQ(model->GetAnimEvents().size(), 2u);
    EXPECT_EQ(model->GetStartKeys(), animated.startKeys);

    // The same tree over a second group fails the weapon-set check: reported, kept.
    const AnimatedParts mixed(true);
    WriteFile("art/troops/mixed.model", ModelBytes(mixed.Contents("mixed")));
    testsupport::TraceCapture content("CONTENT -- ");
    model = ra::LoadRenderModel("art\\troops\\mixed");
    // Failing validation is not a read error: the model is returned as usual and the failure shows
    // up in the trace alone.
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(content.Count("RenderModel failed validation (see previous warnings/errors)"), 1u);
}

// A model file holding the chunks as written here.
Bytes HandWrittenModel(const std::function<void(fs::Chunky&)>& body)
{
    return ModelOf({body});
}

// The condition is written as a chunk after the event and not inside it, so the reader has to
// attach it to the event just read. Passing null writes the event with no condition chunk
// following.
void WriteEvent(fs::Chunky& chunky, uint32_t version, const char* anim, float time,
                const char* action, const dca::ConditionBP* condition)
{
    chunky.WriteDataChunk("EVNT", version);
    chunky.GetAdapter().WriteString(anim);
    chunky.GetAdapter().WriteFloat(time);
    chunky.GetAdapter().WriteString(action);
    chunky.PopChunk();
    if (condition != nullptr)
    {
        dca::WriteConditionBlueprint(chunky, *condition);
    }
}

TEST_F(RenderModelTest, EventsAreKeptOnceInTimeOrderAndSelectorsOfVersionOneNameThemselves)
{
    const dca::ConditionBP armed{ArmedIs(1.0f)};
    WriteFile("events.model",
              HandWrittenModel(
                  [&](fs::Chunky& chunky)
                  {
                      // A first folder, replaced by the second.
                      chunky.WriteFolderChunk("EVCT", 1);
                      // Belongs to the first folder. The second folder replaces the whole map and
                      // does not add to it, so no track "old" may remain.
                      WriteEvent(chunky, 2, "old", 0.0f, "old", nullptr);
                      chunky.PopChunk();
                      chunky.WriteFolderChunk("EVCT", 1);
                      // Of the "fire" events below three are kept: "shot" at 0.5 with its
                      // condition, "shot" at 0.2 and "echo" at 0.5. Time and action together tell
                      // whether two events are the same; the condition plays no part.
                      WriteEvent(chunky, 2, "fire", 0.5f, "shot", &armed);
                      WriteEvent(chunky, 2, "fire", 0.5f, "shot", nullptr);   // the same: dropped
                      WriteEvent(chunky, 1, "fire", 0.1f, "older", nullptr);  // version 1: skipped
                      // An unknown chunk between two events. It must not break off the reading or
                      // disturb the event that follows.
                      chunky.WriteDataChunk("JUNK", 1);
                      chunky.PopChunk();
                      WriteEvent(chunky, 2, "fire", 0.2f, "shot", nullptr);  // no condition
                      WriteEvent(chunky, 2, "fire", 0.5f, "echo", nullptr);  // another action
                      chunky.PopChunk();

                      chunky.WriteFolderChunk("MSBP", 1);
                      // The first "MSD " chunk holds the number of selectors. After it comes one
                      // such chunk for each selector, followed by its condition.
                      chunky.WriteDataChunk("MSD ", 1);
                      chunky.GetAdapter().WriteUInt32(1);
                      chunky.PopChunk();
                      // Version 1 stores a name and no list of meshes, so the selector's own name
                      // is used as its one mesh name.
                      chunky.WriteDataChunk("MSD ", 1);
                      chunky.GetAdapter().WriteString("turret");
                      chunky.PopChunk();
                      dca::WriteConditionBlueprint(chunky, armed);
                      chunky.PopChunk();
                  }));
    std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel("events");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->FindAnimEventTrack(Key("old")), nullptr);
    const ra::AnimEventTrack* fire = model->FindAnimEventTrack(Key("fire"));
    ASSERT_NE(fire, nullptr);
    ASSERT_EQ(fire->size(), 3u);
    EXPECT_EQ((*fire)[0].time, 0.2f);
    EXPECT_TRUE((*fire)[0].condition.empty());
    size_t withCondition = 0;
    // The two events at 0.5 may come in either order, so the loop counts conditions without asking
    // which is first. Exactly one shows that the earlier of the two equal "shot" events was kept,
    // the one with the condition.
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ((*fire)[i].time, 0.5f);
        withCondition += (*fire)[i].condition == armed ? 1 : 0;
    }
    EXPECT_EQ(withCondition, 1u);

    const ra::MeshSelector& selector = model->GetMeshSelector();
    ASSERT_EQ(selector.entries.size(), 1u);
    EXPECT_EQ(selector.entries[0].meshNames, std::vector<Dictionary::Key>{Key("turret")});
    EXPECT_EQ(ra::GetSelectorConditionBP(0, selector), armed);
}

// The counts in these files promise far more entries than the chunk has bytes for. The load has to
// fail in the ordinary way, with null and one trace line.
TEST_F(RenderModelTest, CountsTheChunkCannotHoldAreReadErrors)
{
    const dca::ConditionBP none;
    struct Case
    {
        const char* what;
        std::function<void(fs::Chunky&)> body;
    };
    const Case cases[] = {
        {"start keys",
         [](fs::Chunky& chunky)
         {
             chunky.WriteDataChunk("STRT", 1);
             // Claims 0x7fffffff keys while a single string follows.
             chunky.GetAdapter().WriteUInt32(0x7fffffffu);
             chunky.GetAdapter().WriteString("spawn");
             chunky.PopChunk();
         }},
        {"selectors",
         [](fs::Chunky& chunky)
         {
             chunky.WriteFolderChunk("MSBP", 1);
             chunky.WriteDataChunk("MSD ", 1);
             // The count chunk promises 0x10000000 selectors, and the folder ends right after it.
             chunky.GetAdapter().WriteUInt32(0x10000000u);
             chunky.PopChunk();
             chunky.PopChunk();
         }},
        {"selector mesh names",
         [&](fs::Chunky& chunky)
         {
             chunky.WriteFolderChunk("MSBP", 1);
             chunky.WriteDataChunk("MSD ", 1);
             chunky.GetAdapter().WriteUInt32(1);
             chunky.PopChunk();
             chunky.WriteDataChunk("MSD ", 2);
             chunky.GetAdapter().WriteString("turret");
             // Here the number of selectors is right and the list inside the selector is wrong: it
             // claims 0xffffffff names with no bytes left in the chunk.
             chunky.GetAdapter().WriteUInt32(0xffffffffu);
             chunky.PopChunk();
             dca::WriteConditionBlueprint(chunky, none);
             chunky.PopChunk();
         }},
    };
    for (const Case& c : cases)
    {
        WriteFile("bad.model", HandWrittenModel(c.body));
        testsupport::TraceCapture trace("RENDER ANIM -- ");
        EXPECT_EQ(ra::LoadRenderModel("bad"), nullptr) << c.what;
        EXPECT_EQ(trace.Count("RENDER ANIM -- bad: "), 1u) << c.what;
    }

    // Every cut of a file with all the animation chunks is refused the same way.
    const AnimatedParts animated;
    const Bytes good = ModelBytes(animated.Contents("cut"));
    // Steps of 11 from the empty file on, so the cuts fall in the skeleton, event, selector and
    // data chunks as well as in the meshes.
    for (size_t length = 0; length < good.size(); length += 11)
    {
        WriteFile("cut.model", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(length)));
        testsupport::TraceCapture trace("RENDER ANIM -- ");
        EXPECT_EQ(ra::LoadRenderModel("cut"), nullptr) << length;
        ASSERT_EQ(trace.Count("RENDER ANIM -- cut: "), 1u) << length;
    }
}

// A reload reads the file into a new model with new animation data: the old model's data,
// which the skeleton bindings of its instances point into, stay as they were.
TEST_F(RenderModelTest, ReloadLeavesTheOldModelsAnimationDataAlone)
{
    ra::RenderModelTypeInfo& type = ra::RenderModelTypeInfo::Instance();
    AnimatedParts animated;
    WriteFile("art/trooper.model", ModelBytes(animated.Contents("art\\trooper")));
    Inv::RefBase ref(Inv::Warehouse::Instance().GetResource("art\\trooper", type,
                                                            Inv::Warehouse::kGetImmediate));
    ra::RenderModel* old = ModelOfRef(ref);
    ASSERT_NE(old, nullptr);
    // Remembered as a plain address, to show after the reload and the flush that the old model
    // still has the very same data.
    const Havok::HavokAnimator* oldData = old->GetAnimationData();
    ASSERT_NE(oldData, nullptr);
    // The bindings point into the old model's animation data, as those of a live instance would.
    // They are declared after `ref` and so are destroyed before it lets go of the model.
    Havok::SkeletonBindingSet bindings(Havok::MakeReferencePose(*old->GetSkeleton()), oldData);
    Havok::SkeletonBinding* walk = bindings.FindBinding(dca::GetKey("\\walk"));
    ASSERT_NE(walk, nullptr);
    // An animation is found by its own name together with its group, here "stride" in "\walk".
    const DcaKeyPair strideKeys{dca::GetKey("stride"), dca::GetKey("\\walk")};
    walk->BindAnimation(0, bindings.GetAnimationSet().FindAnimation(strideKeys), strideKeys);
    ASSERT_NE(walk->GetBoundAnimation(0), nullptr);

    struct Keeper
    {
        Inv::RefBase fresh;
        // Holding the reference keeps the new model alive for the checks after the reload.
        void OnReload(const Inv::RefBase& model) { fresh = model; }
    };
    Keeper keeper;
    old->AddReloadListener({&keeper, &Keeper::OnReload});
    // Drops the last group, so the new file has one group and the old data two, and the two models
    // cannot be confused.
    animated.animator.EditGroups().pop_back();
    WriteFile("art/trooper.model", ModelBytes(animated.Contents("art\\trooper")));
    EXPECT_EQ(type.ReloadResource(old), old);
    ra::RenderModel* fresh = ModelOfRef(keeper.fresh);
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh->GetAnimationData(), oldData);
    EXPECT_EQ(fresh->GetAnimationData()->GetGroups().size(), 1u);
    // `ref` and the keeper still hold their models, so emptying the warehouse must not free the
    // old model or its data.
    Inv::Warehouse::Instance().Flush();
    EXPECT_EQ(old->GetAnimationData(), oldData);
    EXPECT_EQ(oldData->GetGroups().size(), 2u);
    // The bound animation is still the old data's (ASan would see freed keys).
    walk->SetLocalTime(0, 1.0f / 30.0f);
    walk->TrackWeights(0).assign(2, 255);
    std::vector<Math::Matrix43f> pose;
    // Computing the pose reads the bound animation's keys, so this is the step that would touch
    // freed memory if the old data had gone.
    walk->ComputeSampledPose(pose);
    EXPECT_EQ(walk->GetBoundAnimation(0)->frameCount, 3u);
    // The callback points to a local that is destroyed before `ref`, so it is taken off the list
    // while both still exist.
    old->RemoveReloadListener({&keeper, &Keeper::OnReload});
}

// Two animations of a name: lookups find the later one; both are freed with the model.
TEST_F(RenderModelTest, LaterAnimationOfANameWins)
{
    // The first animation has no layers and the second has one, so the number of layers tells
    // which of the two a lookup found.
    ra::MatrixAnim first;
    first.SetName("move");
    ra::MatrixAnim second;
    second.SetName("move");
    ra::MatrixAnimLayer layer;
    layer.path = "art\\walk\\stride.anim";
    ASSERT_TRUE(second.AddLayer(layer));
    auto save = [](const ra::Anim& anim)
    {
        return [&anim](fs::Chunky& chunky)
        { ra::AnimLoaderRegistry::Instance().SaveObject(chunky, anim); };
    };
    // File order decides: "second" is read last and wins. Materials go the other way, where the
    // first of a name is kept.
    WriteFile("anims.model", ModelOf({save(first), save(second)}));
    std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel("anims");
    ASSERT_NE(model, nullptr);
    const auto* found =
        dynamic_cast<const ra::MatrixAnim*>(model->GetObjectBag().GetAnims().FindByName("MOVE"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetLayers().size(), 1u);
    // Both were read, but one is active. The earlier animation is out of reach for lookups, which
    // also ignore case, as "MOVE" finds "move".
    EXPECT_EQ(model->GetObjectBag().GetAnims().GetActive().size(), 1u);
}
}  // namespace
