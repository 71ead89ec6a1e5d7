// The model shaders of our shader folder on the GL back end ("afl2_unit", "shadow",
// "depthprepass"): skinning by a palette of more bones than a uniform block holds, the identity
// palette of a mesh without bones, the object lighting written by the light manager (ambient
// spherical harmonics, the sun, point lights), and the depth-only passes. Every test reads the
// frame back; without an EGL device they are skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/colourpacking.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/gl/glprogram.h"
#include "engine/prismel/shader.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/lightmanager.h"
#include "support/renderdevice.h"

namespace
{
using Grab = pm::Device::FrameGrab;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr int32_t kFrame = 64;
// The view shows the world square [0, 8) x [0, 8) (y down the frame), depth z in 0 .. 1.
constexpr float kWorldSide = 8.0f;
constexpr float kPixelsPerUnit = static_cast<float>(kFrame) / kWorldSide;

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

int32_t Red(uint32_t pixel)
{
    return static_cast<int32_t>((pixel >> 16) & 0xFF);
}
int32_t Green(uint32_t pixel)
{
    return static_cast<int32_t>((pixel >> 8) & 0xFF);
}
int32_t Blue(uint32_t pixel)
{
    return static_cast<int32_t>(pixel & 0xFF);
}

// One vertex of the model vertex format.
struct ModelVertex
{
    Math::Vector3f position;
    Math::Vector3f normal{0.0f, 0.0f, -1.0f};  // towards the viewer
    uint8_t bones[4] = {0, 0, 0, 0};
    Math::Colour weights = Math::PackWeights255(1.0f, 0.0f, 0.0f, 0.0f);  // all on bones[0]
};

class GLModelShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LightManager::Create());
        lights = LightManager::Instance();
    }

    void TearDown() override
    {
        if (lit != nullptr)
        {
            lights->DestroyLitObject(lit);
        }
        for (LightSource* light : added)
        {
            lights->RemoveLight(light);
        }
        LightManager::Destroy();
        if (pm::Device* device = pm::Device::Instance(); device != nullptr && device->IsGL())
        {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        testsupport::StopTestDevice();
    }

    static pm::Device& Device() { return *pm::Device::Instance(); }

    // The world square on the whole frame: x right, y down, z the depth.
    static pm::View WorldView()
    {
        pm::View view;
        float* p = view.projection;
        std::fill(p, p + 16, 0.0f);
        p[0] = 2.0f / kWorldSide;
        p[5] = -2.0f / kWorldSide;
        p[10] = 1.0f;
        p[12] = -1.0f;
        p[13] = 1.0f;
        p[15] = 1.0f;
        return view;
    }

    // A vertex set of the vertices (with blend elements when `skinned`) and an index set
    // drawing each triangle of `triangles` with both windings.
    struct Mesh
    {
        std::unique_ptr<pm::VertexBuffer> vertices;
        std::unique_ptr<pm::IndexBuffer> indices;
    };
    static Mesh MakeMesh(const std::vector<ModelVertex>& vertices,
                         const std::vector<uint16_t>& triangles, bool skinned)
    {
        std::vector<pm::VertexElement> elements = {{pm::kElementPosition, pm::kDataFloat3, 0},
                                                   {pm::kElementNormal, pm::kDataFloat3, 0},
                                                   {pm::kElementTexCoord0, pm::kDataFloat2, 0}};
        if (skinned)
        {
            elements.push_back({pm::kElementBlendIndices, pm::kDataBytes4, 0});
            elements.push_back({pm::kElementBlendWeights, pm::kDataBytes4, 0});
        }
        Mesh mesh;
        mesh.vertices =
            Device().CreateVertexBuffer(elements, static_cast<int32_t>(vertices.size()));
        mesh.indices = Device().CreateIndexBuffer(static_cast<int32_t>(triangles.size() * 2));
        EXPECT_TRUE(mesh.vertices && mesh.indices);
        pm::Texture::LockResult lock;
        EXPECT_TRUE(mesh.vertices->LockAll(lock));
        const auto at = [&](int32_t kind)
        { return static_cast<size_t>(mesh.vertices->GetElementOffset(kind, 0)); };
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            uint8_t* vertex = lock.data + i * static_cast<size_t>(mesh.vertices->GetStride());
            std::memcpy(vertex + at(pm::kElementPosition), &vertices[i].position, 12);
            std::memcpy(vertex + at(pm::kElementNormal), &vertices[i].normal, 12);
            std::memset(vertex + at(pm::kElementTexCoord0), 0, 8);
            if (skinned)
            {
                std::memcpy(vertex + at(pm::kElementBlendIndices), vertices[i].bones, 4);
                std::memcpy(vertex + at(pm::kElementBlendWeights), &vertices[i].weights, 4);
            }
        }
        mesh.vertices->Unlock();
        EXPECT_TRUE(mesh.indices->Lock(lock));
        std::vector<uint16_t> both = triangles;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            both.insert(both.end(), {triangles[t], triangles[t + 2], triangles[t + 1]});
        }
        std::memcpy(lock.data, both.data(), both.size() * sizeof(uint16_t));
        mesh.indices->Unlock();
        return mesh;
    }

    // A square of side `size` at (x, y), depth z, every vertex with the normal and bone.
    static std::vector<ModelVertex> Square(float x, float y, float size, float z,
                                           const Math::Vector3f& normal, uint8_t bone = 0)
    {
        std::vector<ModelVertex> square(4);
        const float corners[4][2] = {{x, y}, {x + size, y}, {x, y + size}, {x + size, y + size}};
        for (int i = 0; i < 4; ++i)
        {
            square[i].position = {corners[i][0], corners[i][1], z};
            square[i].normal = normal;
            square[i].bones[0] = bone;
        }
        return square;
    }
    static std::vector<uint16_t> SquareTriangles(uint16_t first = 0)
    {
        return {first,
                static_cast<uint16_t>(first + 1),
                static_cast<uint16_t>(first + 2),
                static_cast<uint16_t>(first + 2),
                static_cast<uint16_t>(first + 1),
                static_cast<uint16_t>(first + 3)};
    }

    // The shader's parameter buffers of both modes, at their defaults.
    struct Params
    {
        RunTimeStruct::Buffer material;
        RunTimeStruct::Buffer instance;
    };
    static Params DefaultParams(const pm::Shader& shader)
    {
        Params params;
        shader.GetVariables().SetupBuffer(pm::Shader::kPerMaterial, params.material);
        shader.GetVariables().SetupBuffer(pm::Shader::kPerInstance, params.instance);
        return params;
    }

    static void SetColour(Params& params, const Math::Vector4f& colour)
    {
        void* at = params.material.GetVoidPtr(RunTimeStruct::Ref(
            Key("diffuseColour"), 1, RunTimeStruct::GetTypeInfo_Math_Vector4f()));
        ASSERT_NE(at, nullptr);
        std::memcpy(at, &colour, sizeof colour);
    }

    // The light manager's lighting of an object whose box is the whole world square.
    RunTimeStruct::Buffer Lighting()
    {
        if (lit == nullptr)
        {
            lit = lights->CreateLitObject({{4, 4, 0.5f}, 6.0f});
        }
        const Math::AABBf box{{0, 0, 0}, {kWorldSide, kWorldSide, 1}};
        EXPECT_TRUE(UpdateObjectLighting(Math::Matrix43f{}, *lit, *lights, box));
        RunTimeStruct::Buffer buffer;
        buffer.Setup(lights->GetLayout());
        WriteObjectLighting(*lights, *lit, buffer);
        return buffer;
    }

    // An ambient light of `level` in every direction (the constant coefficient alone).
    void SetAmbient(float level)
    {
        LightGrid::Coefficients& sh = lights->AmbientSH();
        for (Math::Vector3f& coefficient : sh)
        {
            coefficient = {};
        }
        const float c0 = 0.2820948f;
        sh[0] = {level / c0, level / c0, level / c0};
    }

    static pm::DrawItem Item(const pm::Shader& shader, const Mesh& mesh, const Params& params,
                             const RunTimeStruct::Buffer* palette,
                             const RunTimeStruct::Buffer* lighting)
    {
        pm::DrawItem item;
        item.shader = &shader;
        item.technique = Key("default");
        item.vertices = mesh.vertices.get();
        item.indices = mesh.indices.get();
        item.count = mesh.indices->GetCount();
        item.materialBlock = &params.material;
        item.instanceBlock = &params.instance;
        item.paletteBlock = palette;
        item.lightingBlock = lighting;
        return item;
    }

    template <class Draw>
    static std::unique_ptr<Grab> Frame(Draw draw)
    {
        pm::Device& device = Device();
        EXPECT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth | pm::kClearStencil, kBlack, 1.0f, 0);
        draw(device);
        device.EndScene();
        EXPECT_TRUE(device.Present());
        return device.GrabScreen();
    }

    // The pixel of the world point (x, y).
    static uint32_t At(const Grab& grab, float x, float y)
    {
        const auto px = static_cast<int32_t>(x * kPixelsPerUnit);
        const auto py = static_cast<int32_t>(y * kPixelsPerUnit);
        return grab.pixels[static_cast<size_t>(grab.height - 1 - py) * grab.width + px];
    }

    // Lights the test adds, removed at its end.
    LightSource* Add(LightSource* light)
    {
        added.push_back(light);
        return light;
    }
    void Remove(LightSource* light)
    {
        added.erase(std::find(added.begin(), added.end(), light));
        lights->RemoveLight(light);
    }

    LightManager* lights = nullptr;
    LitObject* lit = nullptr;
    std::vector<LightSource*> added;
};

// A palette of 60 bones: the vertices on bone 59 and on bone 0 move where their matrices say.
// A mesh without bones (no blend elements, an empty or no palette) draws with the identity,
// not with the palette bound before.
TEST_F(GLModelShaderTest, SixtyBonePaletteAndTheIdentity)
{
    AFL2_REQUIRE_GL(kFrame, kFrame);
    Device().SetView(WorldView());
    const pm::Shader* shader = Device().GetShader("afl2_unit");
    ASSERT_NE(shader, nullptr);
    Params params = DefaultParams(*shader);
    SetAmbient(1.0f);
    const RunTimeStruct::Buffer lighting = Lighting();

    constexpr uint32_t kBones = 60;
    RunTimeStruct::Layout layout;
    ASSERT_TRUE(
        layout.AddMember(Key("blendMatrix"), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), kBones));
    layout.Finish();
    RunTimeStruct::Buffer palette;
    palette.Setup(layout);
    std::vector<Math::Matrix43f> bones(kBones);
    bones[kBones - 1].SetRow(3, {4.0f, 2.0f, 0.0f});  // four right, two down
    bones[0].SetRow(3, {0.0f, 1.0f, 0.0f});           // one down
    std::memcpy(palette.GetData(), bones.data(), bones.size() * sizeof(Math::Matrix43f));

    // Square a on bone 59 (its second influence) at (0, 0), square b on bone 0 at (0, 4).
    std::vector<ModelVertex> vertices = Square(0, 0, 2, 0.5f, {0, 0, -1});
    for (ModelVertex& vertex : vertices)
    {
        vertex.bones[1] = kBones - 1;
        vertex.weights = Math::PackWeights255(0.0f, 1.0f, 0.0f, 0.0f);
    }
    const std::vector<ModelVertex> b = Square(0, 4, 2, 0.5f, {0, 0, -1}, 0);
    vertices.insert(vertices.end(), b.begin(), b.end());
    std::vector<uint16_t> triangles = SquareTriangles(0);
    const std::vector<uint16_t> second = SquareTriangles(4);
    triangles.insert(triangles.end(), second.begin(), second.end());
    const Mesh skinned = MakeMesh(vertices, triangles, true);
    std::unique_ptr<Grab> grab = Frame(
        [&](pm::Device& device) {
            EXPECT_TRUE(device.SubmitDrawItem(Item(*shader, skinned, params, &palette, &lighting)));
        });
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(At(*grab, 5.0f, 3.0f), 0xFFFFFFFFu);  // bone 59: moved to (4, 2) .. (6, 4)
    EXPECT_EQ(At(*grab, 1.0f, 1.0f), kBlack);       // nothing left where it was
    EXPECT_EQ(At(*grab, 1.0f, 6.5f), 0xFFFFFFFFu);  // bone 0: moved to (0, 5) .. (2, 7)
    EXPECT_EQ(At(*grab, 1.0f, 4.5f), kBlack);

    // The mesh without bones: no blend elements, with no palette and with an empty one.
    RunTimeStruct::Layout noBones;
    noBones.Finish();
    RunTimeStruct::Buffer emptyPalette;
    emptyPalette.Setup(noBones);
    const Mesh rigid = MakeMesh(Square(3, 3, 2, 0.5f, {0, 0, -1}), SquareTriangles(), false);
    for (const RunTimeStruct::Buffer* without :
         {static_cast<RunTimeStruct::Buffer*>(nullptr), &emptyPalette})
    {
        SetColour(params, {1.0f, 0.0f, 1.0f, 1.0f});
        grab = Frame(
            [&](pm::Device& device)
            {
                // A skinned draw first, so that its palette is what was bound before.
                EXPECT_TRUE(
                    device.SubmitDrawItem(Item(*shader, skinned, params, &palette, &lighting)));
                EXPECT_TRUE(
                    device.SubmitDrawItem(Item(*shader, rigid, params, without, &lighting)));
            });
        ASSERT_NE(grab, nullptr);
        // In place at (3, 3) .. (5, 5): not one down as bone 0 of the palette would put it.
        const char* which = without == nullptr ? "no palette" : "an empty palette";
        EXPECT_EQ(At(*grab, 4.0f, 3.2f), 0xFFFF00FFu) << which;
        EXPECT_EQ(At(*grab, 4.0f, 5.5f), kBlack) << which;
    }
}

// The sun lights the faces turned to it; the ambient light reaches every face; the ambient
// spherical harmonics as the light manager packs them light each direction as their sum says.
TEST_F(GLModelShaderTest, SunAndAmbientLight)
{
    AFL2_REQUIRE_GL(kFrame, kFrame);
    Device().SetView(WorldView());
    const pm::Shader* shader = Device().GetShader("afl2_unit");
    ASSERT_NE(shader, nullptr);
    Params params = DefaultParams(*shader);
    SetColour(params, {0.5f, 0.5f, 0.5f, 1.0f});
    // Facing the viewer (-z) and facing away (+z), side by side.
    std::vector<ModelVertex> vertices = Square(0, 0, 3, 0.5f, {0, 0, -1});
    const std::vector<ModelVertex> away = Square(4, 0, 3, 0.5f, {0, 0, 1});
    vertices.insert(vertices.end(), away.begin(), away.end());
    std::vector<uint16_t> triangles = SquareTriangles(0);
    const std::vector<uint16_t> second = SquareTriangles(4);
    triangles.insert(triangles.end(), second.begin(), second.end());
    const Mesh mesh = MakeMesh(vertices, triangles, false);

    // The sun shines along +z (the identity orientation): onto the faces turned to -z.
    SetAmbient(0.2f);
    LightSource* sun = Add(lights->AddDirectionalLight(Key("sun"), {}, {1, 1, 1, 1}));
    RunTimeStruct::Buffer lighting = Lighting();
    std::unique_ptr<Grab> grab = Frame(
        [&](pm::Device& device)
        { EXPECT_TRUE(device.SubmitDrawItem(Item(*shader, mesh, params, nullptr, &lighting))); });
    ASSERT_NE(grab, nullptr);
    const uint32_t lit = At(*grab, 1.5f, 1.5f);
    const uint32_t unlit = At(*grab, 5.5f, 1.5f);
    EXPECT_NEAR(Red(lit), 153, 2);   // 0.5 x (0.2 + 1)
    EXPECT_NEAR(Red(unlit), 26, 2);  // 0.5 x 0.2
    EXPECT_GT(Red(lit) - Red(unlit), 100);

    // Without the sun: constant, z-linear and zz terms. For n = (0, 0, +-1) the sum is
    // C0 L0 +- C1 L2 + C3 L6 (3 z^2 - 1).
    Remove(sun);
    LightGrid::Coefficients& sh = lights->AmbientSH();
    SetAmbient(0.0f);
    const float c0 = 0.2820948f;
    const float c1 = 0.325735f;
    const float c3 = 0.07884789f;
    const Math::Vector3f l0{1.0f, 1.2f, 0.6f};
    const Math::Vector3f l2{0.5f, -0.3f, 0.2f};
    const Math::Vector3f l6{0.8f, 0.4f, -0.5f};
    sh[0] = l0;
    sh[2] = l2;
    sh[6] = l6;
    SetColour(params, {1.0f, 1.0f, 1.0f, 1.0f});
    lighting = Lighting();
    grab = Frame(
        [&](pm::Device& device)
        { EXPECT_TRUE(device.SubmitDrawItem(Item(*shader, mesh, params, nullptr, &lighting))); });
    ASSERT_NE(grab, nullptr);
    const auto expected = [&](float l0c, float l2c, float l6c, float z)
    {
        const float value = c0 * l0c + c1 * l2c * z + c3 * l6c * 2.0f;
        return static_cast<int32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    const uint32_t front = At(*grab, 1.5f, 1.5f);  // n = (0, 0, -1)
    const uint32_t back = At(*grab, 5.5f, 1.5f);   // n = (0, 0, 1)
    EXPECT_NEAR(Red(front), expected(l0.x, l2.x, l6.x, -1.0f), 2);
    EXPECT_NEAR(Green(front), expected(l0.y, l2.y, l6.y, -1.0f), 2);
    EXPECT_NEAR(Blue(front), expected(l0.z, l2.z, l6.z, -1.0f), 2);
    EXPECT_NEAR(Red(back), expected(l0.x, l2.x, l6.x, 1.0f), 2);
    EXPECT_NEAR(Green(back), expected(l0.y, l2.y, l6.y, 1.0f), 2);
    EXPECT_NEAR(Blue(back), expected(l0.z, l2.z, l6.z, 1.0f), 2);
}

// A point light tints the surface near it and hardly the far side: a red light by one corner
// and a blue one by the opposite corner of a square, no other light.
TEST_F(GLModelShaderTest, PointLightsTintTheNearPixels)
{
    AFL2_REQUIRE_GL(kFrame, kFrame);
    Device().SetView(WorldView());
    const pm::Shader* shader = Device().GetShader("afl2_unit");
    ASSERT_NE(shader, nullptr);
    const Params params = DefaultParams(*shader);
    const Mesh mesh = MakeMesh(Square(0, 0, 8, 0.5f, {0, 0, -1}), SquareTriangles(), false);
    SetAmbient(0.0f);
    Add(lights->AddPointLight({1, 0, 0, 1}, {1, 1, 0}));
    Add(lights->AddPointLight({0, 0, 1, 1}, {7, 7, 0}));
    const RunTimeStruct::Buffer lighting = Lighting();
    std::unique_ptr<Grab> grab = Frame(
        [&](pm::Device& device)
        { EXPECT_TRUE(device.SubmitDrawItem(Item(*shader, mesh, params, nullptr, &lighting))); });
    ASSERT_NE(grab, nullptr);
    const uint32_t nearRed = At(*grab, 1.0f, 1.0f);
    const uint32_t nearBlue = At(*grab, 7.0f, 7.0f);
    // About 0.5 away, nearly straight in front: close to 1 / (1 + 0.25) of the colour.
    EXPECT_NEAR(Red(nearRed), 200, 6);
    EXPECT_LT(Blue(nearRed), 8);
    EXPECT_EQ(Green(nearRed), 0);
    EXPECT_NEAR(Blue(nearBlue), 200, 6);
    EXPECT_LT(Red(nearBlue), 8);
    const uint32_t middle = At(*grab, 4.0f, 4.0f);
    EXPECT_LT(Red(middle), 40);
    EXPECT_LT(Blue(middle), 40);
}

// The depth-only passes write depth and no colour: a square drawn behind the pass's square
// is hidden where the pass drew and shows beside it, and the pass leaves the clear colour.
TEST_F(GLModelShaderTest, DepthPassesWriteDepthOnly)
{
    AFL2_REQUIRE_GL(kFrame, kFrame);
    Device().SetView(WorldView());
    const pm::Shader* unit = Device().GetShader("afl2_unit");
    ASSERT_NE(unit, nullptr);
    const Params unitParams = DefaultParams(*unit);
    SetAmbient(1.0f);
    const RunTimeStruct::Buffer lighting = Lighting();
    const Mesh front = MakeMesh(Square(0, 0, 4, 0.3f, {0, 0, -1}), SquareTriangles(), false);
    const Mesh back = MakeMesh(Square(2, 2, 4, 0.6f, {0, 0, -1}), SquareTriangles(), false);
    for (const char* name : {"depthprepass", "shadow"})
    {
        SCOPED_TRACE(name);
        const pm::Shader* pass = Device().GetShader(name);
        ASSERT_NE(pass, nullptr);
        const Params passParams = DefaultParams(*pass);
        std::unique_ptr<Grab> grab = Frame(
            [&](pm::Device& device)
            {
                EXPECT_TRUE(
                    device.SubmitDrawItem(Item(*pass, front, passParams, nullptr, nullptr)));
                EXPECT_TRUE(
                    device.SubmitDrawItem(Item(*unit, back, unitParams, nullptr, &lighting)));
            });
        ASSERT_NE(grab, nullptr);
        EXPECT_EQ(At(*grab, 1.0f, 1.0f), kBlack);       // the pass: no colour
        EXPECT_EQ(At(*grab, 3.0f, 3.0f), kBlack);       // behind the pass's depth
        EXPECT_EQ(At(*grab, 5.0f, 5.0f), 0xFFFFFFFFu);  // beside it
    }
}

// The program's "Lighting" block places every member where the light manager's layout puts
// it in a uniform block (std140), so the block the manager's buffer makes reads right.
TEST_F(GLModelShaderTest, LightingBlockMatchesTheLightManagerLayout)
{
    AFL2_REQUIRE_GL(8, 8);
    const pm::Shader* shader = Device().GetShader("afl2_unit");
    ASSERT_NE(shader, nullptr);
    const GLuint program = pm::gl::GetProgram(*shader, Key("default"));
    ASSERT_NE(program, 0u) << pm::gl::GetLastProgramError();
    const RunTimeStruct::Layout& layout = lights->GetLayout();
    const GLuint block = glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, "Lighting");
    ASSERT_NE(block, GL_INVALID_INDEX);
    const GLenum sizeProperty = GL_BUFFER_DATA_SIZE;
    GLint size = 0;
    glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, block, 1, &sizeProperty, 1, nullptr, &size);
    EXPECT_EQ(static_cast<uint32_t>(size), layout.GetStd140Size());
    int32_t checked = 0;
    for (const RunTimeStruct::Layout::Member& member : layout.GetMembers())
    {
        if (member.type->std140Kind == RunTimeStruct::Std140Kind::kNone)
        {
            continue;  // textures are not in the block
        }
        std::string name = Dictionary::Instance().GetString(member.name);
        if (member.count > 1)
        {
            name += "[0]";
        }
        const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, name.c_str());
        ASSERT_NE(index, GL_INVALID_INDEX) << name;
        const GLenum properties[] = {GL_BLOCK_INDEX, GL_OFFSET, GL_ARRAY_SIZE, GL_ARRAY_STRIDE};
        GLint values[4] = {};
        glGetProgramResourceiv(program, GL_UNIFORM, index, 4, properties, 4, nullptr, values);
        EXPECT_EQ(values[0], static_cast<GLint>(block)) << name;
        EXPECT_EQ(static_cast<uint32_t>(values[1]), member.std140Offset) << name;
        EXPECT_EQ(static_cast<uint32_t>(values[2]), member.count) << name;
        if (member.count > 1)
        {
            EXPECT_EQ(static_cast<uint32_t>(values[3]), member.std140Stride) << name;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 5);  // the sun's two, SHLight, the point-light count and lights
}
}  // namespace
