// A frame of models through the renderer beside a raw GL loop of the same draws, in one run:
// 200 instances of the two sample props (100 building blocks, each with a crate in front of
// it) on a 10 x 10 grid, lit by a sun, a red and a blue point light and an ambient light, seen
// from above at 1280 x 720 on the GL device (OpenGL through EGL on the software rasteriser).
// - The renderer: each instance's material bindings rendered into a view draw list
//   (MaterialBindingList::Render), the list sorted and submitted (SubmitViewDrawList).
// - The reference: the draw items of that list, taken once, drawn by a plain GL loop with the
//   same programs, vertex and index buffers, textures and block values: the per-instance
//   values of every draw written into one buffer a frame, then one glDrawElements per part.
// Every frame ends with glFinish, so the times hold the rasterising. Both frames are read back
// once and compared. Skipped, naming EGL's error, without an EGL device.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchscene.h"
#include "engine/math/basis.h"
#include "engine/math/camera.h"
#include "engine/math/transform.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/gl/glprogram.h"
#include "engine/prismel/shader.h"
#include "engine/util/resource/warehouse.h"
#include "ratioreporter.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/shaderparamblock.h"
#include "shared/renderanim/trianglemesh.h"
#include "shared/renderanim/viewdrawlist.h"

namespace
{
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kGridSide = 10;      // blocks each way; a crate in front of each
constexpr float kGridSpacing = 7.0f;   // between block centres
constexpr float kCrateOffset = -3.0f;  // from the block's centre towards the camera (z)
constexpr uint32_t kClearColour = 0xFF8CB4DCu;
constexpr const char* kBlockModel = "art\\props\\building_block";
constexpr const char* kCrateModel = "art\\props\\crate";
constexpr const char* kAliasSource = "bench-modelframe";
constexpr const char* kGeneratedAliasSource = "bench-modelframe-generated";

// One drawn instance: the binding lists of its nodes with their worlds, and its lighting.
struct PropInstance
{
    std::unique_ptr<ra::MeshInstance> instance;
    std::vector<std::unique_ptr<ra::MaterialBindingList>> ownLists;  // nodes without a group
    std::vector<std::pair<ra::MaterialBindingList*, Math::Matrix4f>> lists;
    const RunTimeStruct::Buffer* animation = nullptr;  // the model's parameter block
    LitObject* lit = nullptr;
};

// One draw of the raw loop, taken from a draw item of the renderer's list.
struct RawDraw
{
    GLuint program = 0;
    const pm::TechniqueState* state = nullptr;
    GLuint array = 0;
    GLsizei count = 0;
    uintptr_t indexOffset = 0;     // bytes
    std::vector<GLuint> textures;  // by unit
    GLintptr materialOffset = 0;
    GLsizeiptr materialSize = 0;
    GLintptr instanceOffset = 0;  // in frameValues
    GLsizeiptr instanceSize = 0;
    GLintptr worldOffset = -1;  // of "World" in frameValues; -1 without one
    const Math::Matrix4f* world = nullptr;
    GLintptr lightingOffset = 0;
    GLsizeiptr lightingSize = 0;
    // The palette storage block: in frameValues for a mesh with bones, else the identity.
    GLuint paletteBuffer = 0;
    GLintptr paletteOffset = 0;
    GLsizeiptr paletteSize = 0;
};

// The raw loop's own objects.
struct RawScene
{
    std::vector<RawDraw> draws;
    // The values sent every frame: each draw's instance and lighting blocks (and the palette of
    // a mesh with bones), each at an aligned place.
    std::vector<uint8_t> frameValues;
    std::vector<uint8_t> materialValues;
    GLuint frameBlocks = 0;  // holds frameValues
    GLuint materialBuffer = 0;
    GLuint transform = 0;
    GLuint white = 0;
    GLuint identityPalette = 0;                        // one bone
    std::map<const pm::VertexBuffer*, GLuint> arrays;  // one vertex array per vertex set
    int64_t triangles = 0;
};

struct Scene
{
    bool ready = false;
    std::string reason;
    Inv::Ref<ra::RenderModel> block;
    Inv::Ref<ra::RenderModel> crate;
    std::vector<PropInstance> props;
    std::unique_ptr<ViewDrawList> drawList;
    pm::View view;
    std::vector<LightSource*> lights;
    RawScene raw;
    std::string comparison;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Above the grid's near edge, looking down across it.
pm::View GridView()
{
    Math::Camera camera;
    const float middle = 0.5f * kGridSpacing * static_cast<float>(kGridSide - 1);
    camera.SetTransform(Math::Matrix4LookAt({middle, 0.0f, middle * 1.1f}, {middle, 40.0f, -30.0f},
                                            {0.0f, 1.0f, 0.0f}));
    camera.SetAspect(static_cast<float>(kHeight) / static_cast<float>(kWidth));
    camera.SetFOV(1.15f);
    camera.SetNearFarDistances(1.0f, 200.0f);
    pm::View view;
    std::memcpy(view.view, &camera.GetView().m[0][0], sizeof(view.view));
    std::memcpy(view.projection, &camera.GetProjection().m[0][0], sizeof(view.projection));
    view.viewport[2] = kWidth;
    view.viewport[3] = kHeight;
    return view;
}

Math::Matrix4f Translation(float x, float y, float z)
{
    Math::Matrix4f m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The sun from behind the camera, high; a red and a blue light among the blocks; a grey-blue
// ambient light.
void SetUpLights(Scene& scene)
{
    LightManager& lights = *LightManager::Instance();
    const float extent = kGridSpacing * static_cast<float>(kGridSide);
    lights.SetBounds(-extent, 2.0f * extent, -extent, 2.0f * extent);
    const float angle = 0.9f;  // about the x axis: down and away from the camera
    const Math::Quaternionf sun{std::sin(0.5f * angle), 0.0f, 0.0f, std::cos(0.5f * angle)};
    scene.lights.push_back(lights.AddDirectionalLight(Dictionary::Instance().GetKey("Sun"), sun,
                                                      {1.0f, 0.95f, 0.85f, 1.0f}));
    scene.lights.push_back(lights.AddPointLight({3.0f, 0.4f, 0.3f, 1.0f}, {17.5f, 4.0f, 14.0f}));
    scene.lights.push_back(lights.AddPointLight({0.3f, 0.5f, 3.0f, 1.0f}, {45.5f, 4.0f, 42.0f}));
    LightGrid::Coefficients& ambient = lights.AmbientSH();
    ambient = {};
    ambient[0] = {0.9f, 0.95f, 1.1f};
    ambient[2] = {0.3f, 0.3f, 0.35f};  // more from above
}

// The instance's binding lists: a node's mesh model group gives its level-0 list; a node of a
// single mesh model or triangle mesh gets a list of its own.
bool MakeInstance(PropInstance& prop, const ra::RenderModel& model, const Math::Matrix4f& world)
{
    ra::MeshGroup* group = model.GetMainMeshGroup();
    if (group == nullptr)
    {
        return false;
    }
    prop.animation = &model.GetParameterBlock();
    prop.instance = group->CreateInstance(0, nullptr);
    const auto* groupInstance = dynamic_cast<const ra::MeshGroupInstance*>(prop.instance.get());
    if (groupInstance == nullptr)
    {
        return false;
    }
    for (uint32_t node = 0; node < group->GetNodeCount(); ++node)
    {
        Math::Matrix4f nodeWorld = groupInstance->GetTransform(node);
        Math::Matrix4MultiplyInPlace(nodeWorld, world);
        ra::Mesh* mesh = group->GetNode(node).mesh;
        ra::MaterialBindingList* list = nullptr;
        if (auto* sub =
                dynamic_cast<ra::MeshInstanceModelGroup*>(groupInstance->GetSubInstance(node)))
        {
            list = sub->GetBindingsForLevel(0);
        }
        else if (auto* single = dynamic_cast<ra::MeshModel*>(mesh))
        {
            prop.ownLists.push_back(single->CreateRenderItems());
            list = prop.ownLists.back().get();
        }
        else if (auto* triangles = dynamic_cast<ra::TriangleMesh*>(mesh))
        {
            prop.ownLists.push_back(std::make_unique<ra::MaterialBindingList>());
            prop.ownLists.back()->AddMaterialBinding(nullptr, *triangles);
            list = prop.ownLists.back().get();
        }
        if (list != nullptr)
        {
            prop.lists.emplace_back(list, nodeWorld);
        }
    }
    return !prop.lists.empty();
}

bool MakeProps(Scene& scene)
{
    LightManager& lights = *LightManager::Instance();
    for (int32_t row = 0; row < kGridSide; ++row)
    {
        for (int32_t column = 0; column < kGridSide; ++column)
        {
            const float x = kGridSpacing * static_cast<float>(column);
            const float z = kGridSpacing * static_cast<float>(row);
            const struct
            {
                const ra::RenderModel* model;
                Math::Matrix4f world;
                float radius;
            } placed[2] = {{scene.block.Get(), Translation(x, 0.0f, z), 3.5f},
                           {scene.crate.Get(), Translation(x, 0.0f, z + kCrateOffset), 1.0f}};
            for (const auto& [model, world, radius] : placed)
            {
                PropInstance& prop = scene.props.emplace_back();
                if (!MakeInstance(prop, *model, world))
                {
                    return false;
                }
                const Math::Vector3f centre{world.m[3][0], radius * 0.5f, world.m[3][2]};
                prop.lit = lights.CreateLitObject({centre, radius});
                Math::Matrix43f transform;
                transform.SetRow(3, {world.m[3][0], world.m[3][1], world.m[3][2]});
                const Math::Vector3f half{radius, radius, radius};
                UpdateObjectLighting(transform, *prop.lit, lights,
                                     {{centre.x - half.x, centre.y - half.y, centre.z - half.z},
                                      {centre.x + half.x, centre.y + half.y, centre.z + half.z}});
            }
        }
    }
    return true;
}

void BeginFrame(const Scene& scene)
{
    pm::Device& device = *pm::Device::Instance();
    device.BeginScene();
    device.Clear(pm::kClearColour | pm::kClearDepth, kClearColour, 1.0f, 0);
    device.SetView(scene.view);
}

void EndFrame()
{
    pm::Device::Instance()->EndScene();
    glFinish();
}

// The renderer's frame: every binding list rendered into the view's list, then submitted.
void RenderFrame(Scene& scene)
{
    BeginFrame(scene);
    for (PropInstance& prop : scene.props)
    {
        for (auto& [list, world] : prop.lists)
        {
            list->Render(prop.lit, *prop.animation, world, scene.drawList.get(), nullptr);
        }
    }
    SubmitViewDrawList(*scene.drawList);
    EndFrame();
}

// Raw GL side

GLint Alignment(GLenum what)
{
    GLint alignment = 16;
    glGetIntegerv(what, &alignment);
    return alignment < 16 ? 16 : alignment;
}

// Appends the bytes at an aligned place of `out`; the place.
GLintptr AppendAligned(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes,
                       GLint alignment)
{
    const size_t at = (out.size() + static_cast<size_t>(alignment) - 1) /
                      static_cast<size_t>(alignment) * static_cast<size_t>(alignment);
    out.resize(at + bytes.size());
    if (!bytes.empty())
    {
        std::memcpy(out.data() + at, bytes.data(), bytes.size());
    }
    return static_cast<GLintptr>(at);
}

// The vertex array of a vertex set: its elements at the program interface's locations, with
// the set's index buffer.
GLuint MakeArray(const pm::VertexBuffer& vertices, GLuint indexName)
{
    GLuint array = 0;
    glCreateVertexArrays(1, &array);
    for (const pm::VertexElement& element : vertices.GetElements())
    {
        const int32_t location = pm::GetAttributeLocation(element);
        if (location < 0)
        {
            continue;
        }
        const auto at = static_cast<GLuint>(location);
        const auto offset =
            static_cast<GLuint>(vertices.GetElementOffset(element.kind, element.index));
        switch (element.dataType)
        {
            case pm::kDataFloat1:
            case pm::kDataFloat2:
            case pm::kDataFloat3:
            case pm::kDataFloat4:
                glVertexArrayAttribFormat(
                    array, at, element.dataType == pm::kDataFloat1 ? 1 : element.dataType - 1,
                    GL_FLOAT, GL_FALSE, offset);
                break;
            case pm::kDataBytes4:
                if (element.kind == pm::kElementBlendIndices)
                {
                    glVertexArrayAttribFormat(array, at, 4, GL_UNSIGNED_BYTE, GL_FALSE, offset);
                }
                else
                {
                    // A colour, and packed blend weights: weight k is component k.
                    glVertexArrayAttribFormat(array, at, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE,
                                              offset);
                }
                break;
            case pm::kDataUInt32Pair:
                glVertexArrayAttribIFormat(array, at, 2, GL_UNSIGNED_INT, offset);
                break;
            default:
                glVertexArrayAttribIFormat(array, at, 1, GL_UNSIGNED_INT, offset);
                break;
        }
        glVertexArrayAttribBinding(array, at, 0);
        glEnableVertexArrayAttrib(array, at);
    }
    glVertexArrayVertexBuffer(array, 0, vertices.GetGLName(), 0, vertices.GetStride());
    glVertexArrayElementBuffer(array, indexName);
    return array;
}

// The GL names of the shader's textures in unit order (declaration order), as the device binds
// them: the material's or the instance's value, white without one.
std::vector<GLuint> TexturesOf(const pm::Shader& shader, const pm::DrawItem& item, GLuint white)
{
    std::vector<GLuint> names;
    const pm::ShaderDatabase::VariableList& variables = shader.GetVariables();
    for (auto it = variables.BeginIterator(); it != variables.EndIterator(); ++it)
    {
        if (it->typeCode != 9)
        {
            continue;
        }
        const RunTimeStruct::Buffer* values =
            it->mode == pm::Shader::kPerInstance ? item.instanceBlock : item.materialBlock;
        const void* at = values != nullptr
                             ? values->GetVoidPtr(RunTimeStruct::Ref(
                                   it->name, 1, RunTimeStruct::GetTypeInfo_pm_Texture()))
                             : nullptr;
        pm::Texture* texture = nullptr;
        if (at != nullptr)
        {
            std::memcpy(&texture, at, sizeof(void*));  // the member holds one pointer
        }
        const GLuint name = texture != nullptr ? texture->GetGLName() : 0;
        names.push_back(name != 0 ? name : white);
    }
    return names;
}

// One bone that moves nothing: the x, y and z axis rows, then the translation.
constexpr float kIdentityBone[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The palette of a draw as the storage block reads it: the palette buffer's bytes as they lie in
// memory (its Math::Matrix43f, twelve floats a bone); false for a draw without one.
bool PaletteOf(const RunTimeStruct::Buffer* palette, std::vector<uint8_t>& out)
{
    if (palette == nullptr || !palette->IsSetUp() || palette->GetSize() == 0)
    {
        return false;
    }
    out.assign(palette->GetData(), palette->GetData() + palette->GetSize());
    return true;
}

// Takes the draws of one frame of the renderer's list (rendered, sorted, not submitted) and
// builds the raw loop's objects from them.
bool CaptureRawDraws(Scene& scene)
{
    RawScene& raw = scene.raw;
    glCreateBuffers(1, &raw.frameBlocks);
    glCreateBuffers(1, &raw.identityPalette);
    glNamedBufferData(raw.identityPalette, sizeof(kIdentityBone), kIdentityBone, GL_STATIC_DRAW);
    const uint32_t white = 0xFFFFFFFFu;
    glCreateTextures(GL_TEXTURE_2D, 1, &raw.white);
    glTextureStorage2D(raw.white, 1, GL_RGBA8, 1, 1);
    glTextureSubImage2D(raw.white, 0, 0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);

    // The worlds, in the order the items go into the list.
    std::map<const pm::DrawItem*, const Math::Matrix4f*> worldOf;
    for (PropInstance& prop : scene.props)
    {
        for (auto& [list, world] : prop.lists)
        {
            list->Render(prop.lit, *prop.animation, world, scene.drawList.get(), nullptr);
            for (const auto& binding : list->GetBindings())
            {
                worldOf[&binding->GetDrawItem()] = &world;
            }
        }
    }
    SortViewDrawList(*scene.drawList);
    const GLint uniformAlignment = Alignment(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT);
    std::map<const RunTimeStruct::Buffer*, std::pair<GLintptr, GLsizeiptr>> materials;
    std::vector<uint8_t> bytes;
    static const Dictionary::Key kWorld = Dictionary::Instance().GetKey("World");
    for (const pm::DrawItem* item : scene.drawList->items)
    {
        if (item->shader == nullptr || item->indices == nullptr || item->count <= 0)
        {
            continue;
        }
        const pm::Shader& shader = *item->shader;
        RawDraw draw;
        draw.program = pm::gl::GetProgram(shader, item->technique);
        const pm::Shader::Technique* technique = shader.FindTechnique(item->technique);
        if (draw.program == 0 || technique == nullptr)
        {
            return false;
        }
        draw.state = &technique->state;
        GLuint& array = raw.arrays[item->vertices];
        if (array == 0)
        {
            array = MakeArray(*item->vertices, item->indices->GetGLName());
        }
        draw.array = array;
        draw.count = item->count;
        draw.indexOffset = static_cast<uintptr_t>(item->first) * sizeof(uint16_t);
        draw.textures = TexturesOf(shader, *item, raw.white);

        const RunTimeStruct::Layout& materialLayout =
            shader.GetVariables().GetLayout(pm::Shader::kPerMaterial);
        if (materialLayout.GetStd140Size() > 0)
        {
            auto found = materials.find(item->materialBlock);
            if (found == materials.end())
            {
                bytes.assign(materialLayout.GetStd140Size(), 0);
                if (item->materialBlock != nullptr)
                {
                    item->materialBlock->WriteStd140(materialLayout, bytes);
                }
                found = materials
                            .emplace(item->materialBlock,
                                     std::make_pair(
                                         AppendAligned(raw.materialValues, bytes, uniformAlignment),
                                         static_cast<GLsizeiptr>(bytes.size())))
                            .first;
            }
            draw.materialOffset = found->second.first;
            draw.materialSize = found->second.second;
        }
        const RunTimeStruct::Layout& instanceLayout =
            shader.GetVariables().GetLayout(pm::Shader::kPerInstance);
        if (instanceLayout.GetStd140Size() > 0)
        {
            bytes.assign(instanceLayout.GetStd140Size(), 0);
            if (item->instanceBlock != nullptr)
            {
                item->instanceBlock->WriteStd140(instanceLayout, bytes);
            }
            draw.instanceOffset = AppendAligned(raw.frameValues, bytes, uniformAlignment);
            draw.instanceSize = static_cast<GLsizeiptr>(bytes.size());
            const int32_t member = instanceLayout.FindMember(kWorld);
            if (member >= 0)
            {
                draw.worldOffset =
                    draw.instanceOffset +
                    static_cast<GLintptr>(
                        instanceLayout.GetMember(static_cast<size_t>(member)).std140Offset);
                const auto found = worldOf.find(item);
                draw.world = found != worldOf.end() ? found->second : nullptr;
            }
        }
        if (item->lightingBlock != nullptr && item->lightingBlock->IsSetUp())
        {
            item->lightingBlock->WriteStd140(bytes);
            if (!bytes.empty())
            {
                draw.lightingOffset = AppendAligned(raw.frameValues, bytes, uniformAlignment);
                draw.lightingSize = static_cast<GLsizeiptr>(bytes.size());
            }
        }
        const GLint storageAlignment = Alignment(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT);
        if (!PaletteOf(item->paletteBlock, bytes))
        {
            draw.paletteBuffer = raw.identityPalette;
            draw.paletteSize = sizeof(kIdentityBone);
        }
        else
        {
            draw.paletteOffset = AppendAligned(raw.frameValues, bytes, storageAlignment);
            draw.paletteSize = static_cast<GLsizeiptr>(bytes.size());
        }
        raw.triangles += item->count / 3;
        raw.draws.push_back(std::move(draw));
    }
    scene.drawList->items.clear();

    for (RawDraw& draw : raw.draws)
    {
        if (draw.paletteBuffer == 0)
        {
            draw.paletteBuffer = raw.frameBlocks;
        }
    }
    glCreateBuffers(1, &raw.materialBuffer);
    glNamedBufferData(raw.materialBuffer, static_cast<GLsizeiptr>(raw.materialValues.size() + 16),
                      raw.materialValues.data(), GL_STATIC_DRAW);
    glNamedBufferData(raw.frameBlocks, static_cast<GLsizeiptr>(raw.frameValues.size() + 16),
                      nullptr, GL_STREAM_DRAW);
    // The transform block as the device fills it: no world transform of its own.
    float viewProjection[16];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += scene.view.view[r * 4 + k] * scene.view.projection[k * 4 + c];
            }
            viewProjection[r * 4 + c] = sum;
        }
    }
    float block[32];
    std::memcpy(block, viewProjection, sizeof(viewProjection));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(block + 16, identity, sizeof(identity));
    glCreateBuffers(1, &raw.transform);
    glNamedBufferData(raw.transform, sizeof(block), block, GL_STATIC_DRAW);
    return !raw.draws.empty();
}

void ApplyState(const pm::TechniqueState& state)
{
    if (state.depthTest)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    const GLboolean colour = state.colourWrite ? GL_TRUE : GL_FALSE;
    glColorMask(colour, colour, colour, colour);
    if (state.cull == pm::TechniqueState::Cull::kNone)
    {
        glDisable(GL_CULL_FACE);
    }
    else
    {
        glEnable(GL_CULL_FACE);
        glCullFace(state.cull == pm::TechniqueState::Cull::kBack ? GL_BACK : GL_FRONT);
    }
    if (state.blend == pm::TechniqueState::Blend::kOpaque)
    {
        glDisable(GL_BLEND);
    }
    else
    {
        glEnable(GL_BLEND);
        if (state.blend == pm::TechniqueState::Blend::kAlpha)
        {
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        }
        else
        {
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        }
    }
}

// The raw frame: the worlds written into the frame's values, those sent in one upload, then
// one draw per part with only what changed bound again.
void RawFrame(Scene& scene)
{
    RawScene& raw = scene.raw;
    BeginFrame(scene);
    for (const RawDraw& draw : raw.draws)
    {
        if (draw.world != nullptr && draw.worldOffset >= 0)
        {
            std::memcpy(raw.frameValues.data() + draw.worldOffset, &draw.world->m[0][0],
                        sizeof(Math::Matrix4f));
        }
    }
    glNamedBufferData(raw.frameBlocks, static_cast<GLsizeiptr>(raw.frameValues.size() + 16),
                      nullptr, GL_STREAM_DRAW);
    glNamedBufferSubData(raw.frameBlocks, 0, static_cast<GLsizeiptr>(raw.frameValues.size()),
                         raw.frameValues.data());
    glViewport(0, 0, kWidth, kHeight);
    glBindBufferBase(GL_UNIFORM_BUFFER, pm::gl::kTransformBinding, raw.transform);
    GLuint program = 0;
    GLuint array = 0;
    GLintptr material = -1;
    GLuint paletteBuffer = 0;
    GLintptr paletteOffset = -1;
    std::vector<GLuint> units;
    for (const RawDraw& draw : raw.draws)
    {
        if (draw.program != program)
        {
            glUseProgram(draw.program);
            ApplyState(*draw.state);
            program = draw.program;
        }
        if (units.size() < draw.textures.size())
        {
            units.resize(draw.textures.size(), 0);
        }
        for (size_t unit = 0; unit < draw.textures.size(); ++unit)
        {
            if (units[unit] != draw.textures[unit])
            {
                glBindTextureUnit(static_cast<GLuint>(unit), draw.textures[unit]);
                units[unit] = draw.textures[unit];
            }
        }
        if (draw.materialSize > 0 && draw.materialOffset != material)
        {
            glBindBufferRange(GL_UNIFORM_BUFFER, pm::gl::kMaterialBinding, raw.materialBuffer,
                              draw.materialOffset, draw.materialSize);
            material = draw.materialOffset;
        }
        if (draw.instanceSize > 0)
        {
            glBindBufferRange(GL_UNIFORM_BUFFER, pm::gl::kInstanceBinding, raw.frameBlocks,
                              draw.instanceOffset, draw.instanceSize);
        }
        if (draw.lightingSize > 0)
        {
            glBindBufferRange(GL_UNIFORM_BUFFER, pm::gl::kLightingBinding, raw.frameBlocks,
                              draw.lightingOffset, draw.lightingSize);
        }
        if (draw.paletteBuffer != paletteBuffer || draw.paletteOffset != paletteOffset)
        {
            glBindBufferRange(GL_SHADER_STORAGE_BUFFER, pm::gl::kPaletteBinding, draw.paletteBuffer,
                              draw.paletteOffset, draw.paletteSize);
            paletteBuffer = draw.paletteBuffer;
            paletteOffset = draw.paletteOffset;
        }
        if (draw.array != array)
        {
            glBindVertexArray(draw.array);
            array = draw.array;
        }
        // GL takes the offset into the index buffer as a pointer.
        glDrawElements(
            GL_TRIANGLES, draw.count, GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(draw.indexOffset));  // NOLINT(performance-no-int-to-ptr)
    }
    glBindVertexArray(0);
    pm::gl::ForgetBindings();  // the device binds everything again at its next draw
    EndFrame();
}

// Reads the frame back (0xAARRGGBB); empty when it cannot.
std::vector<uint32_t> GrabFrame()
{
    std::unique_ptr<pm::Device::FrameGrab> grab = pm::Device::Instance()->GrabScreen();
    return grab != nullptr ? grab->pixels : std::vector<uint32_t>();
}

// Both frames drawn and read back: how many pixels differ by more than 2 in a channel, and how
// many show a model (not the clear colour).
std::string CompareFrames(Scene& scene)
{
    RenderFrame(scene);
    const std::vector<uint32_t> ours = GrabFrame();
    RawFrame(scene);
    const std::vector<uint32_t> raw = GrabFrame();
    if (ours.empty() || ours.size() != raw.size())
    {
        return "the frames could not be read back";
    }
    size_t differing = 0;
    size_t covered = 0;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int a = static_cast<int>((ours[i] >> shift) & 0xFFu);
            const int b = static_cast<int>((raw[i] >> shift) & 0xFFu);
            if (a - b > 2 || b - a > 2)
            {
                ++differing;
                break;
            }
        }
        covered += (ours[i] | 0xFF000000u) != kClearColour ? 1 : 0;
    }
    char text[160];
    std::snprintf(text, sizeof(text),
                  "models cover %.0f%% of the frame; the raw frame differs in %zu of %zu pixels",
                  100.0 * static_cast<double>(covered) / static_cast<double>(ours.size()),
                  differing, ours.size());
    return text;
}

bool LoadModel(Inv::Ref<ra::RenderModel>& out, const char* name, std::string& reason)
{
    out.SetResource(Inv::Warehouse::Instance().GetResource(
        name, ra::RenderModelTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
    if (out.Get() == nullptr || out.IsDefault())
    {
        reason = std::string(name) + " did not load";
        return false;
    }
    return true;
}

bool StartScene(Scene& scene)
{
    setenv("LP_NUM_THREADS", "2", 0);
    if (!StartModelScene(kAliasSource, kGeneratedAliasSource, true, kWidth, kHeight, scene.reason))
    {
        return false;
    }
    if (!LoadModel(scene.block, kBlockModel, scene.reason) ||
        !LoadModel(scene.crate, kCrateModel, scene.reason))
    {
        return false;
    }
    scene.view = GridView();
    scene.drawList = ShaderParamRegistry::Instance()->CreateViewDrawList();
    SetUpLights(scene);
    if (!MakeProps(scene))
    {
        scene.reason = "a model has no mesh group to draw";
        return false;
    }
    RenderFrame(scene);  // compiles the programs and uploads the sets and textures
    if (!CaptureRawDraws(scene))
    {
        scene.reason = "the renderer's frame gave no draw the raw loop can make";
        return false;
    }
    scene.comparison = CompareFrames(scene);
    return true;
}

Scene* GLScene(benchmark::State& state)
{
    return StartedScene(state, TheScene(), StartScene);
}

void StopScene()
{
    Scene& scene = TheScene();
    RawScene& raw = scene.raw;
    if (pm::Device::Instance() != nullptr && pm::Device::Instance()->IsGL())
    {
        for (const auto& [vertices, array] : raw.arrays)
        {
            glDeleteVertexArrays(1, &array);
        }
        glDeleteBuffers(1, &raw.frameBlocks);
        glDeleteBuffers(1, &raw.materialBuffer);
        glDeleteBuffers(1, &raw.transform);
        glDeleteBuffers(1, &raw.identityPalette);
        glDeleteTextures(1, &raw.white);
    }
    if (LightManager* lights = LightManager::Instance())
    {
        for (PropInstance& prop : scene.props)
        {
            if (prop.lit != nullptr)
            {
                lights->DestroyLitObject(prop.lit);
            }
        }
        for (LightSource* light : scene.lights)
        {
            if (light != nullptr)
            {
                lights->RemoveLight(light);
            }
        }
    }
    scene.props.clear();
    if (scene.drawList != nullptr && ShaderParamRegistry::Instance() != nullptr)
    {
        ShaderParamRegistry::Instance()->RemoveViewDrawList(scene.drawList.get());
    }
    scene.drawList.reset();
    scene.block.Release();
    scene.crate.Release();
    StopModelScene(kAliasSource, kGeneratedAliasSource);
}

void SetFrameCounters(benchmark::State& state, const Scene& scene)
{
    state.counters["draws"] = static_cast<double>(scene.raw.draws.size());
    state.counters["triangles"] = static_cast<double>(scene.raw.triangles);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.props.size()));
}

void BM_ModelFrame(benchmark::State& state)
{
    Scene* scene = GLScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        RenderFrame(*scene);
    }
    SetFrameCounters(state, *scene);
}
BENCHMARK(BM_ModelFrame)->Unit(benchmark::kMillisecond);

void BM_RawGLModelFrame(benchmark::State& state)
{
    Scene* scene = GLScene(state);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        RawFrame(*scene);
    }
    SetFrameCounters(state, *scene);
}
BENCHMARK(BM_RawGLModelFrame)->Unit(benchmark::kMillisecond);

void PrintResults(const RatioReporter& reporter)
{
    const Scene& scene = TheScene();
    if (!scene.ready)
    {
        std::printf("modelframe: skipped (%s)\n", scene.reason.c_str());
        return;
    }
    std::printf("modelframe: %zu instances, %zu draws, %lld triangles a frame at %d x %d; %s\n",
                scene.props.size(), scene.raw.draws.size(),
                static_cast<long long>(scene.raw.triangles), kWidth, kHeight,
                scene.comparison.c_str());
    std::printf("modelframe: a frame takes %.2f ms through the renderer, %.2f ms in raw GL\n",
                reporter.Time("BM_ModelFrame"), reporter.Time("BM_RawGLModelFrame"));
    reporter.PrintRatio("modelframe", "a frame of 200 props through the renderer", "BM_ModelFrame",
                        "the raw GL loop", "BM_RawGLModelFrame", 1.5);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintResults(reporter);
    StopScene();
    benchmark::Shutdown();
    return 0;
}
