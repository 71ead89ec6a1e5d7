// modelmake: the shapes' triangles face outward with their normals and UVs, the description
// reader and the builder refuse bad input naming the model and the field, and the sample
// models the build makes read back through the model reader with the contents their
// descriptions give (their triangle meshes written again byte for byte as the tool wrote them).
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/resource/warehouse.h"
#include "modelbuilder.h"
#include "modeldescription.h"
#include "shapebuilder.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/texturesetaliastable.h"
#include "shared/renderanim/trianglemesh.h"
#include "support/fuzzseeds.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace
{
using Math::Vector2f;
using Math::Vector3f;
using modelmake::ModelDescription;
using modelmake::ShapeDescription;
using modelmake::ShapeGeometry;

constexpr const char* kSampleSource = "modelmake-test-sample";
constexpr const char* kGeneratedSource = "modelmake-test-generated";

ShapeDescription Shape(ShapeDescription::Kind kind)
{
    ShapeDescription shape;
    shape.name = "s";
    shape.kind = kind;
    return shape;
}

// Every triangle's corner normals are unit vectors within the angle whose cosine is `alignment`
// of (p1 - p0) x (p2 - p0); every index names a vertex.
void ExpectOutwardTriangles(const ShapeGeometry& geometry, float alignment, const char* what)
{
    ASSERT_EQ(geometry.positions.size(), geometry.normals.size()) << what;
    ASSERT_EQ(geometry.positions.size(), geometry.uvs.size()) << what;
    ASSERT_EQ(geometry.indices.size() % 3, 0u) << what;
    for (size_t t = 0; t < geometry.indices.size(); t += 3)
    {
        const uint16_t a = geometry.indices[t];
        const uint16_t b = geometry.indices[t + 1];
        const uint16_t c = geometry.indices[t + 2];
        ASSERT_LT(std::max({a, b, c}), geometry.positions.size()) << what;
        const Vector3f face = Cross(geometry.positions[b] - geometry.positions[a],
                                    geometry.positions[c] - geometry.positions[a]);
        const float area = Length(face);
        ASSERT_GT(area, 0.0f) << what << " triangle " << t / 3;
        for (const uint16_t corner : {a, b, c})
        {
            const Vector3f& normal = geometry.normals[corner];
            EXPECT_NEAR(Length(normal), 1.0f, 1e-5f) << what;
            EXPECT_GE(Dot(face, normal) / area, alignment) << what << " triangle " << t / 3;
        }
    }
}

TEST(ModelmakeShapes, TrianglesFaceOutwardAndCountAsDescribed)
{
    struct Case
    {
        const char* what;
        ShapeDescription shape;
        size_t triangles;
        size_t vertices;
        // Flat faces: the corner normals are the face's; a cylinder's side normals lean from
        // the facet's by half a facet.
        float alignment = 0.9999f;
    };
    std::vector<Case> cases;
    auto box = Shape(ShapeDescription::Kind::Box);
    cases.push_back({"box", box, 12, 24});
    box.divisionsX = 3;
    cases.push_back({"box of 3 divisions", box, 108, 96});  // 6 faces x 9 quads x 2, 6 x 16
    box.divisionsX = 1;
    box.faces = ShapeDescription::kFacePlusX | ShapeDescription::kFaceMinusZ;
    cases.push_back({"box of two faces", box, 4, 8});
    auto grid = Shape(ShapeDescription::Kind::Grid);
    grid.divisionsX = 4;
    grid.divisionsZ = 2;
    cases.push_back({"grid 4 x 2", grid, 16, 15});
    auto cylinder = Shape(ShapeDescription::Kind::Cylinder);
    cylinder.sides = 12;
    cases.push_back({"cylinder of 12 sides", cylinder, 48, 26 + 2 * 13, 0.9659f});
    cylinder.caps = false;
    cylinder.sides = 5;
    cases.push_back({"cylinder of 5 sides, no caps", cylinder, 10, 12, 0.8090f});
    for (const Case& c : cases)
    {
        const ShapeGeometry geometry = modelmake::BuildShape(c.shape);
        EXPECT_EQ(geometry.GetTriangleCount(), c.triangles) << c.what;
        EXPECT_EQ(geometry.positions.size(), c.vertices) << c.what;
        ExpectOutwardTriangles(geometry, c.alignment, c.what);
    }
}

// A box's vertices lie on its faces, each normal the face's axis, u across and v down the face
// from 0 to the UV scale; the top edge of a wall has v = 0.
TEST(ModelmakeShapes, BoxNormalsAndUVsFollowTheFaces)
{
    ShapeDescription box = Shape(ShapeDescription::Kind::Box);
    box.size = {4.0f, 3.0f, 2.0f};
    box.centre = {1.0f, 1.5f, -1.0f};
    box.divisionsX = 2;
    box.uvScale = {2.0f, 3.0f};
    const ShapeGeometry geometry = modelmake::BuildShape(box);
    ASSERT_EQ(geometry.positions.size(), 6u * 9u);
    const float half[3] = {2.0f, 1.5f, 1.0f};
    const float centre[3] = {1.0f, 1.5f, -1.0f};
    std::vector<int> facesSeen(6, 0);
    for (size_t i = 0; i < geometry.positions.size(); ++i)
    {
        const Vector3f& n = geometry.normals[i];
        const Vector3f& p = geometry.positions[i];
        const float pn[3] = {p.x, p.y, p.z};
        const float nn[3] = {n.x, n.y, n.z};
        int axis = -1;
        for (int k = 0; k < 3; ++k)
        {
            axis = std::abs(nn[k]) == 1.0f ? k : axis;
        }
        ASSERT_GE(axis, 0) << "normal of vertex " << i << " is no axis";
        // On its face's plane and inside the box.
        EXPECT_FLOAT_EQ(pn[axis], centre[axis] + nn[axis] * half[axis]) << i;
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_LE(std::abs(pn[k] - centre[k]), half[k] + 1e-5f) << i;
        }
        const Vector2f& uv = geometry.uvs[i];
        EXPECT_GE(uv.x, 0.0f);
        EXPECT_LE(uv.x, 2.0f);
        EXPECT_GE(uv.y, 0.0f);
        EXPECT_LE(uv.y, 3.0f);
        if (axis != 1)
        {
            // Walls: v = 0 at the top edge, the scale at the bottom.
            const float top = centre[1] + half[1];
            EXPECT_NEAR(uv.y, 3.0f * (top - p.y) / (2.0f * half[1]), 1e-5f) << i;
        }
        ++facesSeen[static_cast<size_t>(axis) * 2 + (nn[axis] > 0.0f ? 0 : 1)];
    }
    EXPECT_EQ(facesSeen, std::vector<int>(6, 9));
    // The corners of the UV square are all used on every face.
    for (const Vector2f corner : {Vector2f{0, 0}, Vector2f{2, 0}, Vector2f{0, 3}, Vector2f{2, 3}})
    {
        EXPECT_EQ(std::count(geometry.uvs.begin(), geometry.uvs.end(), corner), 6)
            << corner.x << ", " << corner.y;
    }
}

// Bad descriptions: each refused with a message naming where the fault is.
TEST(ModelmakeDescription, BadDescriptionsNameTheModelAndTheField)
{
    const std::string part =
        "groups = { { name = 'g', parts = { { shape = 's', material = 'm' } "
        "} } }, levels = { 'g' },";
    const std::string material = "materials = { { name = 'm', shader = 'afl2_unit' } },";
    const std::string box = "shapes = { { name = 's', kind = 'box', size = { 1, 1, 1 } } },";
    const auto model = [&](const std::string& fields)
    { return "models = { { name = 'art/x', " + fields + " } }"; };
    struct Case
    {
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"shapes = {}", "description: 'models' must be a list of 1 to 64 tables"},
        {"models = { { name = '../x' } }", "model 1: '../x' is not a relative name"},
        {"models = { { name = 'a/b', colour = 1 } }", "model 1: unknown field 'colour'"},
        {model(material + part), "model 1 (art/x): 'shapes' must be a list of 1 to 64 tables"},
        {model(material + "shapes = { { name = 's', kind = 'sphere' } }," + part),
         "model 1 (art/x) shape 1 (s): unknown kind 'sphere' (box, cylinder, grid)"},
        {model(material + "shapes = { { name = 's', kind = 'box', size = { 1, 1 } } }," + part),
         "model 1 (art/x) shape 1 (s): 'size' must be a list of 3 numbers"},
        {model(material +
               "shapes = { { name = 's', kind = 'box', size = { 1, 1, 1 }, divisions = 65 } }," +
               part),
         "shape 1 (s): 'divisions' must be a whole number from 1 to 64"},
        {model(material +
               "shapes = { { name = 's', kind = 'box', size = {1,1,1}, faces = { '+x', '+x' } "
               "} }," +
               part),
         "shape 1 (s): 'faces' must be a list of 1 to 6"},
        {model(material +
               "shapes = { { name = 's', kind = 'cylinder', radius = 1, height = 1, "
               "sides = 2 } }," +
               part),
         "shape 1 (s): 'sides' must be a whole number from 3 to 256"},
        {model(material + box +
               "groups = { { name = 'g', parts = { { shape = 'nope', material = 'm' } } } }, "
               "levels = { 'g' },"),
         "model 1 (art/x) group 1 (g) part 1: no shape named 'nope'"},
        {model(material + box +
               "groups = { { name = 'g', parts = { { shape = 's', material = 'n' } } } }, "
               "levels = { 'g' },"),
         "group 1 (g) part 1: no material named 'n'"},
        {model(material + box +
               "groups = { { name = 'g', parts = { { shape = 's', material = "
               "'m' } } } }, levels = { 'h' },"),
         "model 1 (art/x): 'levels' names no group 'h'"},
        {model(material + box + part +
               "attributes = { { name = 'a', type = 'colour', value = 1 } }"),
         "attribute 1 (a): unknown type 'colour'"},
        {model(material + box + part +
               "attributes = { { name = 'a', type = 'int', value = 1.5 } }"),
         "attribute 1 (a): 'value' must be a whole number"},
        {model("materials = { { name = 'm', shader = 'afl2_unit', variables = { v = 'x' } } }," +
               box + part),
         "material 1 (m) variables: 'v' must be a number, true or false, or a list"},
        {model("materials = { { name = 'm', shader = 'afl2_unit', textures = { t = '/abs' } } }," +
               box + part),
         "material 1 (m) textures: 't' must name a texture set under the data root"},
        {"models = { { name = 'x' ", "modelmake-test"},  // a Lua syntax error names the chunk
    };
    for (const Case& c : cases)
    {
        std::vector<ModelDescription> out;
        std::string error;
        EXPECT_FALSE(ModelDescription::Parse(c.text, "modelmake-test", out, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n  gave: " << error;
        EXPECT_TRUE(out.empty());
    }

    // A file's errors start with its path.
    testsupport::TempFolder folder;
    const std::string path = folder.Write("bad.lua", model(material + part));
    std::vector<ModelDescription> out;
    std::string error;
    EXPECT_FALSE(ModelDescription::ReadFile(path, out, error));
    EXPECT_EQ(error.rfind(path + ": model 1 (art/x): 'shapes'", 0), 0u) << error;
}

// The null device with the shader manifest and the sample textures and models under "DATA".
class ModelmakeBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSampleSource, AFL2_SAMPLE_DATA, 0));
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kGeneratedSource, AFL2_GENERATED_DATA, 1));
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(ra::Startup("Data:"));
    }
    void TearDown() override
    {
        Inv::Warehouse::Instance().Flush();
        ra::Shutdown();
        testsupport::StopTestDevice();
        fs::FilePath::RemoveAlias("DATA", kGeneratedSource);
        fs::FilePath::RemoveAlias("DATA", kSampleSource);
    }

    static ModelDescription ParseOne(const std::string& text)
    {
        std::vector<ModelDescription> out;
        std::string error;
        EXPECT_TRUE(ModelDescription::Parse(text, "test", out, error)) << error;
        return out.empty() ? ModelDescription() : out.front();
    }
};

TEST_F(ModelmakeBuild, MaterialsTheShadersRefuseNameTheField)
{
    const auto model = [](const std::string& material)
    {
        return "models = { { name = 'art/x', materials = { " + material +
               " }, shapes = { { name = 's', kind = 'box', size = { 1, 1, 1 } } }, groups = { { "
               "name = 'g', parts = { { shape = 's', material = 'm' } } } }, levels = { 'g' } } }";
    };
    struct Case
    {
        std::string material;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"{ name = 'm', shader = 'nope' }", "model 'art/x': material 'm': no shader named 'nope'"},
        {"{ name = 'm', shader = 'afl2_unit', variables = { shine = 1 } }",
         "material 'm': shader 'afl2_unit' has no value variable 'shine'"},
        {"{ name = 'm', shader = 'afl2_unit', variables = { diffuseColour = { 1, 0, 1 } } }",
         "material 'm': variable 'diffuseColour' must be a list of 4 numbers"},
        {"{ name = 'm', shader = 'afl2_unit', variables = { diffuseTex = 1 } }",
         "has no value variable 'diffuseTex'"},
        {"{ name = 'm', shader = 'afl2_unit', textures = { diffuseColour = 'art/props/crate_tem' "
         "} }",
         "shader 'afl2_unit' has no texture variable 'diffuseColour'"},
        {"{ name = 'm', shader = 'afl2_unit', textures = { diffuseTex = 'art/props/none' } }",
         "texture 'diffuseTex': the texture set 'art/props/none' does not load"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(modelmake::BuildModelFile(ParseOne(model(c.material)), bytes, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << c.material << "\n  gave: " << error;
    }
}

// The TRIM chunk bytes of the mesh as its writer writes them (the container header left out).
std::vector<uint8_t> TrimBytes(const ra::TriangleMesh& mesh)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        fs::Chunky writer(stream);
        ra::TriangleMeshLoad::Save(writer, mesh);
    }
    constexpr size_t kContainerHeader = 16;
    return {stream.GetBuffer() + kContainerHeader, stream.GetBuffer() + stream.GetBufferLength()};
}

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

struct SampleModel
{
    const char* name;
    const char* file;
    std::vector<const char*> materials;
    std::vector<size_t> levelTriangles;  // per mesh model, in level order
    float halfExtents[3];
    float centreY;
};

TEST_F(ModelmakeBuild, SampleModelsReadBackAsDescribed)
{
    const std::vector<SampleModel> samples = {
        {"art\\defaults\\missingrgm",
         "art/defaults/missingrgm.model",
         {"art/materials/_missingrgm"},
         {12},
         {0.5f, 0.5f, 0.5f},
         0.0f},
        {"art\\props\\building_block",
         "art/props/building_block.model",
         {"art/materials/_block_wall", "art/materials/_block_roof"},
         {32 + 32},
         {2.0f, 1.5f, 2.0f},
         1.5f},
        {"art\\props\\crate",
         "art/props/crate.model",
         {"art/materials/_crate"},
         {48, 12},
         {0.5f, 0.5f, 0.5f},
         0.5f},
    };
    for (const SampleModel& sample : samples)
    {
        SCOPED_TRACE(sample.name);
        const std::string file =
            testsupport::ReadFile(std::string(AFL2_GENERATED_DATA) + "/" + sample.file);
        const std::vector<uint8_t> bytes(file.begin(), file.end());
        ASSERT_FALSE(bytes.empty());
        std::unique_ptr<ra::RenderModel> model = ra::LoadRenderModel(sample.name);
        ASSERT_NE(model, nullptr);
        EXPECT_STREQ(model->GetName(), sample.name);
        ra::RenderModelPostLoad(*model);

        const auto& materials = model->GetObjectBag().GetMaterials();
        ASSERT_EQ(materials.GetCount(), sample.materials.size());
        for (size_t i = 0; i < sample.materials.size(); ++i)
        {
            EXPECT_STREQ(materials.GetActive()[i].object->GetName(), sample.materials[i]);
            EXPECT_STREQ(materials.GetActive()[i].object->GetShaderName(), "afl2_unit");
        }

        // One node: the detail levels, each level's parts written again byte for byte.
        const ra::MeshGroup* group = model->GetMainMeshGroup();
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetNodeCount(), 1u);
        const auto* levels = dynamic_cast<const ra::MeshModelGroup*>(group->GetNode(0).mesh);
        ASSERT_NE(levels, nullptr);
        ASSERT_EQ(levels->GetModelCount(), sample.levelTriangles.size());
        for (uint32_t m = 0; m < levels->GetModelCount(); ++m)
        {
            const ra::MeshModel& level = *levels->GetModel(m);
            EXPECT_EQ(level.GetDetailLevel(), static_cast<int32_t>(m));
            EXPECT_EQ(levels->GetModelIndexForLevel(static_cast<int32_t>(m)),
                      static_cast<int32_t>(m));
            size_t triangles = 0;
            for (uint32_t p = 0; p < level.GetPartCount(); ++p)
            {
                const ra::TriangleMesh& part = *level.GetPart(p);
                triangles += static_cast<size_t>(part.GetIndexSet()->GetCount()) / 3;
                EXPECT_TRUE(Contains(bytes, TrimBytes(part))) << part.GetName();
                ASSERT_NE(part.GetMaterial(0), nullptr);
            }
            EXPECT_EQ(triangles, sample.levelTriangles[m]) << "level " << m;
        }

        // The model's box: its size, standing where the description puts it.
        const Math::OBBf& box = model->GetBoundVolume().GetOBB();
        EXPECT_NEAR(box.centre.y, sample.centreY, 1e-4f);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(box.extents[k], sample.halfExtents[k], 1e-4f) << k;
        }
    }
}

// The default cube is magenta and untextured; the crate's team-colour texture has the red
// variant the alias rule finds; the block's attributes are read back.
TEST_F(ModelmakeBuild, SampleMaterialsAndAttributes)
{
    const Dictionary::Key colourKey = Dictionary::Instance().GetKey("diffuseColour");
    const Dictionary::Key textureKey = Dictionary::Instance().GetKey("diffuseTex");
    const RunTimeStruct::Ref colour(colourKey, 1, RunTimeStruct::GetTypeInfo_Math_Vector4f());

    std::unique_ptr<ra::RenderModel> cube = ra::LoadRenderModel("art\\defaults\\missingrgm");
    ASSERT_NE(cube, nullptr);
    const ra::Material& magenta = *cube->GetObjectBag().GetMaterials().GetActive()[0].object;
    const auto* value =
        static_cast<const Math::Vector4f*>(magenta.GetMaterialValues().GetVoidPtr(colour));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, (Math::Vector4f{1.0f, 0.0f, 1.0f, 1.0f}));
    Inv::RefBase none;
    magenta.GetTexture(textureKey, none);
    EXPECT_FALSE(none.IsValid());

    std::unique_ptr<ra::RenderModel> crate = ra::LoadRenderModel("art\\props\\crate");
    ASSERT_NE(crate, nullptr);
    Inv::RefBase mask;
    ASSERT_TRUE(
        crate->GetObjectBag().GetMaterials().GetActive()[0].object->GetTexture(textureKey, mask));
    ASSERT_TRUE(mask.IsValid());
    EXPECT_FALSE(mask.IsDefault());
    EXPECT_STREQ(mask.GetName(), "art/props/crate_tem");
    ra::TextureSetAliasTable aliases;
    aliases.AddSuffixRule("_tem_red");
    const Inv::RefBase red = aliases.Resolve(mask);
    ASSERT_TRUE(red.IsValid());
    EXPECT_FALSE(red.IsDefault());
    EXPECT_STREQ(red.GetName(), "art/props/crate_tem_red");

    std::unique_ptr<ra::RenderModel> block = ra::LoadRenderModel("art\\props\\building_block");
    ASSERT_NE(block, nullptr);
    const ra::CustomAttributeList& attributes = block->GetAttributes().GetCustomAttributes();
    const auto footprint =
        ra::FindCustomAttribute(attributes, Dictionary::Instance().GetKey("footprint"));
    ASSERT_NE(footprint, attributes.end());
    EXPECT_EQ(footprint->type, ra::CustomAttribute::kTypeVector2);
    EXPECT_EQ(footprint->GetVector2(), (Vector2f{4.0f, 4.0f}));
    const auto kind = ra::FindCustomAttribute(attributes, Dictionary::Instance().GetKey("kind"));
    ASSERT_NE(kind, attributes.end());
    EXPECT_EQ(kind->GetKey(), Dictionary::Instance().GetKey("building"));
}

// The triangles face the way the one-sided ray test (and the renderer's culling) expects: a
// precise ray from outside meets the crate's near face, one from inside meets none.
TEST_F(ModelmakeBuild, RaysFromOutsideMeetTheCrate)
{
    std::unique_ptr<ra::RenderModel> crate = ra::LoadRenderModel("art\\props\\crate");
    ASSERT_NE(crate, nullptr);
    ra::RenderModelPostLoad(*crate);
    const auto* levels =
        dynamic_cast<const ra::MeshModelGroup*>(crate->GetMainMeshGroup()->GetNode(0).mesh);
    ASSERT_NE(levels, nullptr);
    const RunTimeStruct::Buffer animation;
    struct Case
    {
        Math::Rayf ray;
        bool hits;
        Vector3f at;
    };
    const Case cases[] = {
        {{{0.2f, 0.3f, -5.0f}, {0, 0, 1}}, true, {0.2f, 0.3f, -0.5f}},
        {{{5.0f, 0.7f, 0.1f}, {-1, 0, 0}}, true, {0.5f, 0.7f, 0.1f}},
        {{{0.1f, 4.0f, -0.2f}, {0, -1, 0}}, true, {0.1f, 1.0f, -0.2f}},
        {{{0.0f, 0.5f, 0.0f}, {0, 0, 1}}, false, {}},
    };
    for (uint32_t m = 0; m < levels->GetModelCount(); ++m)
    {
        const ra::TriangleMesh& part = *levels->GetModel(m)->GetPart(0);
        for (const Case& c : cases)
        {
            Vector3f hit{};
            EXPECT_EQ(part.IntersectRay(animation, nullptr, c.ray, hit, true), c.hits)
                << "level " << m << " from " << c.ray.origin.x << ", " << c.ray.origin.y << ", "
                << c.ray.origin.z;
            if (c.hits)
            {
                EXPECT_NEAR(hit.x, c.at.x, 1e-4f);
                EXPECT_NEAR(hit.y, c.at.y, 1e-4f);
                EXPECT_NEAR(hit.z, c.at.z, 1e-4f);
            }
        }
    }
}

// The file written is the bytes built, replacing what was there.
TEST_F(ModelmakeBuild, WriteModelReplacesTheFile)
{
    const ModelDescription model = ParseOne(
        "models = { { name = 'art/t/cyl', materials = { { name = 'art/materials/_c', shader = "
        "'afl2_unit', variables = { diffuseColour = { 0.5, 0.5, 0.5, 1 } } } }, shapes = { { "
        "name = 'c', kind = 'cylinder', radius = 0.5, height = 2, sides = 8 } }, groups = { { "
        "name = 'g', parts = { { shape = 'c', material = 'art/materials/_c' } } } }, levels = { "
        "'g' } } }");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(modelmake::BuildModelFile(model, bytes, error)) << error;
    testsupport::TempFolder folder;
    folder.Write("art/t/cyl.model", std::string(100000, 'x'));
    ASSERT_TRUE(modelmake::WriteModel(folder.Path(), model, error)) << error;
    const std::string written = testsupport::ReadFile(folder.Path() + "/art/t/cyl.model");
    EXPECT_EQ(written, std::string(bytes.begin(), bytes.end()));
}
// The seeds the tool's output gives the mesh and model fuzz targets: the sample model files
// whole, and the crate's low detail level as a triangle mesh (its material renamed to the one
// the target's model has) and as the records of its vertex and index sets.
TEST_F(ModelmakeBuild, FuzzSeedsAreTheToolsOutput)
{
    testsupport::FuzzSeeds models;
    for (const char* file : {"art/defaults/missingrgm.model", "art/props/building_block.model",
                             "art/props/crate.model"})
    {
        const std::string bytes =
            testsupport::ReadFile(std::string(AFL2_GENERATED_DATA) + "/" + file);
        ASSERT_FALSE(bytes.empty()) << file;
        const std::string name = std::filesystem::path(file).filename().string();
        models.push_back({"modelmake_" + name, {bytes.begin(), bytes.end()}});
    }
    testsupport::CheckFuzzSeeds("fuzz_rendermodel", models);

    std::unique_ptr<ra::RenderModel> crate = ra::LoadRenderModel("art\\props\\crate");
    ASSERT_NE(crate, nullptr);
    const auto* levels =
        dynamic_cast<const ra::MeshModelGroup*>(crate->GetMainMeshGroup()->GetNode(0).mesh);
    ASSERT_NE(levels, nullptr);
    ra::TriangleMesh& low = *levels->GetModel(1)->GetPart(0);
    ra::Material skin("Skin", "rendersimple");
    ra::Material* own = low.GetMaterial(0);
    low.SetMaterial(0, &skin);
    const std::vector<uint8_t> trim = [&]
    {
        fs::RamStream stream;
        EXPECT_TRUE(stream.Open(0));
        {
            fs::Chunky writer(stream);
            ra::TriangleMeshLoad::Save(writer, low);
        }
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    }();
    low.SetMaterial(0, own);
    testsupport::CheckFuzzSeeds("fuzz_trianglemesh", {{"modelmake_crate_low.chunk", trim}});

    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    {
        fs::Chunky writer(stream);
        writer.WriteDataChunk("DATA", 3);
        ra::WriteVertexSet(writer, *low.GetVertexSet());
        ra::WriteIndexSet(*low.GetIndexSet(), writer);
        ra::WriteCustomAttributes(crate->GetAttributes().GetCustomAttributes(), writer);
        writer.PopChunk();
    }
    testsupport::CheckFuzzSeeds(
        "fuzz_meshchunk", {{"modelmake_crate_low.chunk",
                            {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()}}});
}
// The tool: a description it refuses is named with the field on its error output and fails
// the run (no stamp), the good one beside it is still made; a clean run writes the stamp.
TEST(ModelmakeTool, ExitsWithTheFaultAndWritesTheStampOnlyWhenAllWasMade)
{
    testsupport::TempFolder folder;
    const std::string good = folder.Write(
        "good.lua",
        "models = { { name = 'art/t/box', materials = { { name = 'm', shader = 'afl2_unit' } }, "
        "shapes = { { name = 's', kind = 'box', size = { 1, 2, 3 } } }, groups = { { name = 'g', "
        "parts = { { shape = 's', material = 'm' } } } }, levels = { 'g' } } }");
    const std::string bad =
        folder.Write("bad.lua",
                     "models = { { name = 'art/t/x', materials = { { name = 'm', "
                     "shader = 'afl2_unit' } }, shapes = { { name = 's', kind = "
                     "'cone' } } } }");
    const auto run = [&](const std::vector<std::string>& descriptions, int& status)
    {
        std::string command = std::string(AFL2_MODELMAKE) + " --stamp '" + folder.File("s") +
                              "' --data '" + AFL2_SAMPLE_DATA + "' --data '" + AFL2_GENERATED_DATA +
                              "' '" + folder.File("out") + "'";
        for (const std::string& description : descriptions)
        {
            command += " '" + description + "'";
        }
        command += " 2>&1";
        std::string printed;
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::array<char, 512> buffer{};
        while (pipe != nullptr && fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        {
            printed += buffer.data();
        }
        const int wait = pipe != nullptr ? pclose(pipe) : -1;
        status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        return printed;
    };
    int status = 0;
    const std::string refused = run({bad, good}, status);
    EXPECT_EQ(status, 2) << refused;
    EXPECT_NE(refused.find(bad + ": model 1 (art/t/x) shape 1 (s): unknown kind 'cone'"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("modelmake: art/t/box.model, 1 materials, 1 detail levels"),
              std::string::npos)
        << refused;
    EXPECT_TRUE(std::filesystem::exists(folder.File("out/art/t/box.model")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("s")));

    const std::string made = run({good}, status);
    EXPECT_EQ(status, 0) << made;
    EXPECT_TRUE(std::filesystem::exists(folder.File("s")));
}
}  // namespace
