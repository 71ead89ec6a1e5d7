// Material bindings and mesh group instances: the passes a binding makes and chooses, the
// skinning palette and its limit, bone-driven values, the value operations of a list, and the
// leaf indices of a group's sub-instances. Null device, shaders of the test's own manifest.
#include "shared/renderanim/materialbinding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/textureset.h"
#include "shared/renderanim/trianglemesh.h"
#include "shared/renderanim/viewdrawlist.h"
#include "support/contentcapture.h"
#include "texturetestsupport.h"

namespace
{
using Math::Matrix43f;
using RunTimeStruct::Ref;

// Texts go through the single Dictionary instance, so a key made here compares equal to the key a
// binding or layout holds for the same text. The tests rely on that wherever they compare names.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Material names carry a 15-character prefix that bindings leave out.
constexpr const char* kPrefix = "art/materials/_";
// MakeMaterial puts the prefix in front of the short name: "hull" becomes "art/materials/_hull",
// and the tests then address the binding as "hull". The assertion stops a changed prefix from
// quietly shifting that cut.
static_assert(std::char_traits<char>::length(kPrefix) == 15);

// Every shader but the shadow one gets the same variable list, so a value set in one pass can be
// looked up by the same name in another. The 4 that ends the "colours" entry is the element count
// the array test asks for.
pm::ShaderManifest TestManifest()
{
    using Variable = pm::ShaderManifest::Variable;
    const std::vector<Variable> full = {{"World", 8, 1, 1}, {"fade", 1, 1, 1}, {"flag", 10, 1, 1},
                                        {"count", 0, 1, 1}, {"tint", 5, 1, 1}, {"colours", 5, 1, 4},
                                        {"lift", 1, 1, 1},  {"mask", 9, 1, 1}, {"gloss", 1, 0, 1}};
    // The variables are taken by value and then moved into the entry, so "full" stays intact for
    // the next shader in the loop.
    auto shader = [](const char* name, std::vector<Variable> variables)
    {
        pm::ShaderManifest::Entry entry;
        entry.name = name;
        entry.script = name;
        entry.techniques.push_back({"default", "colour.vert", "colour.frag", {}});
        entry.variables = std::move(variables);
        return entry;
    };
    pm::ShaderManifest manifest;
    for (const char* name :
         {"afl2_unit", "afl2_wargear", "afl2_unit_alpha", "mb_other", "mb_special", "depthprepass"})
    {
        manifest.shaders.push_back(shader(name, full));
    }
    // The shadow pass has no "fade": value operations on it fail.
    manifest.shaders.push_back(shader("shadow", {{"World", 8, 1, 1}}));
    return manifest;
}

// A uniform scale on the diagonal and the translation in row 3, for row vectors: Transform(2, 0,
// 5, 0) takes the point (-1, 0, 0) to (-2, 5, 0).
Matrix43f Transform(float scale, float x, float y, float z)
{
    Matrix43f m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = scale;
    m.SetRow(3, {x, y, z});
    return m;
}

// The bone is given by its bare name, such as "hip", while the animation buffers of these tests
// hold its matrix as "bone:hip". MakeBoneKeys fills both keys of the record from the one name.
ra::TriangleMesh::BoneRecord Bone(const std::string& name, const Matrix43f& inverseBind)
{
    ra::TriangleMesh::BoneRecord bone;
    ra::MakeBoneKeys(Key(name.c_str()), bone.nameKey, bone.matrixKey);
    bone.inverseBind = inverseBind;
    return bone;
}

// Builds a mesh of one triangle. The vertex contents are never written, so it suits drawing and
// binding tests but not picking. The mesh is given a bare material pointer, so the material has to
// outlive it.
std::unique_ptr<ra::TriangleMesh> Mesh(ra::Material* material, uint32_t bones = 0)
{
    auto mesh = std::make_unique<ra::TriangleMesh>();
    mesh->SetName("hull");
    mesh->SetVertexSet(pm::VertexBuffer::Create({{pm::kElementPosition, pm::kDataFloat3, 0}}, 3));
    auto indices = pm::IndexBuffer::Create(3);
    pm::Texture::LockResult lock;
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    EXPECT_TRUE(indices->Lock(lock));
    const uint16_t values[3] = {0, 1, 2};
    std::memcpy(lock.data, values, sizeof values);
    indices->Unlock();
    mesh->SetIndexSet(std::move(indices));
    mesh->SetMaterial(0, material);
    for (uint32_t i = 0; i < bones; ++i)
    {
        // Bones are named b0, b1 and so on, each with an identity inverse bind. They are in place
        // before Prepare runs; a test that adds bones later calls Prepare again.
        mesh->GetBones().push_back(Bone("b" + std::to_string(i), Matrix43f::Identity()));
    }
    EXPECT_TRUE(mesh->Prepare());
    return mesh;
}

// Makes a buffer with one matrix member per bone. It takes two passes over the list: the members
// have to be known and the layout finished before the buffer can be set up, and only then is there
// memory to write the matrices to.
RunTimeStruct::Buffer AnimationBuffer(const std::vector<std::pair<const char*, Matrix43f>>& bones)
{
    RunTimeStruct::Layout layout;
    for (const auto& bone : bones)
    {
        EXPECT_TRUE(
            layout.AddMember(Key(bone.first), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), 1));
    }
    layout.Finish();
    RunTimeStruct::Buffer buffer;
    buffer.Setup(layout);
    for (const auto& bone : bones)
    {
        *static_cast<Matrix43f*>(buffer.GetVoidPtr(
            Ref(Key(bone.first), 1, RunTimeStruct::GetTypeInfo_Math_Matrix43f()))) = bone.second;
    }
    return buffer;
}

// Reads one float straight from a pass's block. If the variable is missing, the failure is
// recorded and -1 returned, a value no test here writes, so the caller's comparison fails as well.
float FloatIn(const ra::MaterialInstanceParams& pass, const char* name)
{
    const void* at =
        pass.block->buffer->GetVoidPtr(Ref(Key(name), 1, RunTimeStruct::GetTypeInfo_float()));
    EXPECT_NE(at, nullptr) << name;
    float value = -1.0f;
    if (at != nullptr)
    {
        std::memcpy(&value, at, sizeof value);
    }
    return value;
}

// Writes into the block of this pass alone, unlike the list's SetFloat, which visits the other
// passes too. A failed ASSERT leaves only this helper; the calling test goes on.
void PutFloat(ra::MaterialInstanceParams& pass, const char* name, float value)
{
    void* at =
        pass.block->buffer->GetVoidPtr(Ref(Key(name), 1, RunTimeStruct::GetTypeInfo_float()));
    ASSERT_NE(at, nullptr) << name;
    std::memcpy(at, &value, sizeof value);
}

// Built during static initialisation, before any SetUp has run, so making a key must not depend on
// the device or the shader database.
const Ref kFade(Key("fade"), 1, RunTimeStruct::GetTypeInfo_float());
const Ref kLift(Key("lift"), 1, RunTimeStruct::GetTypeInfo_float());

class MaterialBindingTest : public texturetest::TextureFixture
{
protected:
    // The base fixture goes first because the next statement already uses the device instance to
    // find the shader folder.
    void SetUp() override
    {
        texturetest::TextureFixture::SetUp();
        pm::ShaderDatabase::Instance().Assign(TestManifest(),
                                              pm::Device::Instance()->GetShaderFolder());
    }
    // Takes things down in the reverse order of their use. Meshes go before the materials they
    // point to, and the warehouse, which holds the texture set of one test, is flushed before the
    // base fixture ends. Bindings are locals of the test bodies, so they are already gone by now.
    void TearDown() override
    {
        m_meshes.clear();
        m_materials.clear();
        Inv::Warehouse::Instance().Flush();
        pm::ShaderDatabase::Instance().Unload();
        texturetest::TextureFixture::TearDown();
    }

    // The returned pointer stays good until TearDown even as the vector grows, since the vector
    // moves the owning pointers and not the materials. The same name may be used again, as the
    // override test does with "hull" for each case.
    ra::Material* MakeMaterial(const char* name, const char* shader)
    {
        m_materials.push_back(
            std::make_unique<ra::Material>((std::string(kPrefix) + name).c_str(), shader));
        return m_materials.back().get();
    }
    // Like the materials, the mesh stays at its address while more are added, so a binding may go
    // on using the reference for the whole test.
    const ra::TriangleMesh& MakeMesh(ra::Material* material, uint32_t bones = 0)
    {
        m_meshes.push_back(Mesh(material, bones));
        return *m_meshes.back();
    }

    std::vector<std::unique_ptr<ra::Material>> m_materials;
    std::vector<std::unique_ptr<ra::TriangleMesh>> m_meshes;
};

// The limit of 55 bones is reported, never enforced: the palette holds every bone.
TEST_F(MaterialBindingTest, PaletteHoldsEveryBoneAndReportsPastTheLimit)
{
    ra::Material* material = MakeMaterial("hull", "afl2_unit");
    struct Case
    {
        uint32_t bones;
        bool reported;
    };
    // The two cases sit on either side of the limit: 56 bones must give one report, 55 none.
    for (const Case& c : {Case{56, true}, Case{55, false}})
    {
        // A new capture for each case, opened before the binding because the constructor makes the
        // report. The mesh is built inside the capture too, so the empty list at 55 bones also
        // shows that building it reports nothing.
        testsupport::ContentCapture content;
        ra::MaterialBinding binding(MakeMesh(material, c.bones), nullptr);
        const RunTimeStruct::Layout& palette = *binding.GetPaletteBlock().buffer->GetLayout();
        // The palette is a single array member with one element per bone, not one member per bone.
        ASSERT_EQ(palette.GetMemberCount(), 1u);
        EXPECT_EQ(palette.GetMember(0).name, Key("blendMatrix"));
        EXPECT_EQ(palette.GetMember(0).count, c.bones);
        const std::vector<std::string> lines = content.Lines();
        ASSERT_EQ(lines.size(), c.reported ? 1u : 0u) << c.bones;
        if (c.reported)
        {
            EXPECT_NE(lines[0].find("[9] hull: Mesh has too many bones: 56 bones in mesh, max "
                                    "supported bones is 55!"),
                      std::string::npos)
                << lines[0];
        }
    }
}

// Palette entry i = inverse bind of bone i x the bone's animated matrix, written by Render.
TEST_F(MaterialBindingTest, RenderWritesTheSkinningPaletteOfTwoBones)
{
    // Kept in a local rather than made by MakeMesh, since bones with their own inverse binds are
    // still to be added. It is declared before the binding and so outlives it.
    auto mesh = Mesh(MakeMaterial("hull", "afl2_unit"));
    mesh->GetBones().push_back(Bone("hip", Transform(1.0f, -1.0f, 0.0f, 0.0f)));
    mesh->GetBones().push_back(Bone("knee", Transform(0.5f, 0.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(mesh->Prepare());
    ra::MaterialBinding binding(*mesh, nullptr);
    // These numbers tell the two multiplication orders apart. Inverse bind first puts the hip's
    // translation at (-1 x 2, 5, 0) = (-2, 5, 0); the other order would give (-1, 5, 0). For the
    // knee the right order keeps x at 3, the other would halve it to 1.5.
    const RunTimeStruct::Buffer animation =
        AnimationBuffer({{"bone:hip", Transform(2.0f, 0.0f, 5.0f, 0.0f)},
                         {"bone:knee", Transform(1.0f, 3.0f, 0.0f, 0.0f)}});
    ViewDrawList list;
    binding.Render(nullptr, animation, Math::Matrix4f{}, &list, nullptr);

    // By hand: hip (-1, 0, 0) scaled by 2 then moved by (0, 5, 0); knee scaled 0.5, moved (3, 0,
    // 0).
    const Matrix43f expected[2] = {Transform(2.0f, -2.0f, 5.0f, 0.0f),
                                   Transform(0.5f, 3.0f, 0.0f, 0.0f)};
    // The Ref asks for two elements, the number of bones in the mesh, and the result points at the
    // first of the two matrices.
    const auto* palette =
        static_cast<const Matrix43f*>(binding.GetPaletteBlock().buffer->GetVoidPtr(
            Ref(Key("blendMatrix"), 2, RunTimeStruct::GetTypeInfo_Math_Matrix43f())));
    ASSERT_NE(palette, nullptr);
    for (int bone = 0; bone < 2; ++bone)
    {
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_FLOAT_EQ(palette[bone].m[r][c], expected[bone].m[r][c])
                    << "bone " << bone << " row " << r << " column " << c;
            }
        }
    }
    ASSERT_EQ(list.items.size(), 1u);
    // The queued item refers to the binding's own palette buffer, not to a copy, and the block's
    // identifier is the last sort key checked here.
    EXPECT_EQ(list.items[0]->paletteBlock, binding.GetPaletteBlock().buffer);
    EXPECT_EQ(list.items[0]->sortKey[3], binding.GetPaletteBlock().identifier);
}

// Without bones the palette block has no member and Render leaves it alone; the part is
// still drawn (here straight to the device, whole index set).
TEST_F(MaterialBindingTest, MeshWithoutBonesHasAnEmptyPalette)
{
    ra::MaterialBinding binding(MakeMesh(MakeMaterial("hull", "afl2_unit")), nullptr);
    const RunTimeStruct::Buffer& palette = *binding.GetPaletteBlock().buffer;
    EXPECT_EQ(palette.GetLayout()->GetMemberCount(), 0u);
    EXPECT_EQ(palette.GetSize(), 0u);

    pm::Device& device = *pm::Device::Instance();
    // With no draw list given, Render draws at once, so the call has to lie between BeginScene and
    // EndScene.
    ASSERT_TRUE(device.BeginScene());
    // The count is taken just before Render and compared as a difference, so draws made earlier do
    // not matter.
    const int32_t before = device.GetCallCounts().drawItems;
    // The animation offers a matrix for "bone:b0", a bone this mesh does not have. It must be
    // ignored, which the palette size of 0 confirms afterwards.
    binding.Render(nullptr, AnimationBuffer({{"bone:b0", Transform(2.0f, 1.0f, 1.0f, 1.0f)}}),
                   Math::Matrix4f{}, nullptr, nullptr);
    device.EndScene();
    EXPECT_EQ(device.GetCallCounts().drawItems, before + 1);
    EXPECT_EQ(palette.GetSize(), 0u);
    EXPECT_EQ(binding.GetDrawItem().count, 3);
    EXPECT_EQ(binding.GetDrawItem().lightingBlock, binding.GetLightingBlock().buffer);
    EXPECT_EQ(*binding.GetLightingBlock().buffer->GetLayout(),
              LightManager::Instance()->GetLayout());
}

// Render writes the lit object's lighting into the binding's lighting block, the block the item
// draws with; without a lit object the block keeps what it holds.
TEST_F(MaterialBindingTest, RenderWritesTheObjectLighting)
{
    LightManager& lights = *LightManager::Instance();
    lights.SetEnabled(true);
    lights.AmbientSH()[0] = {0.5f, 0.25f, 0.125f};
    // The manager creates the lit object and takes it back through DestroyLitObject at the end of
    // the test; the pointer must not be used after that.
    LitObject* lit = lights.CreateLitObject(Math::Spheref{{0, 0, 0}, 1.0f});
    ASSERT_NE(lit, nullptr);
    lit->coefficients[0] = {0.5f, 0.25f, 0.125f};
    // The expected bytes come from WriteObjectLighting itself, run on a separate buffer. The test
    // therefore checks that Render passes on the right object and fills the right block, not the
    // lighting arithmetic.
    RunTimeStruct::Buffer expected;
    expected.Setup(lights.GetLayout());
    WriteObjectLighting(lights, *lit, expected);
    ASSERT_GT(expected.GetSize(), 0u);
    const std::vector<uint8_t> zero(expected.GetSize(), 0);
    // Guards the comparisons below: were the expected lighting all zero, a block that Render never
    // wrote would match it too.
    ASSERT_NE(std::memcmp(expected.GetData(), zero.data(), zero.size()), 0);

    ra::MaterialBinding binding(MakeMesh(MakeMaterial("hull", "afl2_unit")), nullptr);
    const RunTimeStruct::Buffer& block = *binding.GetLightingBlock().buffer;
    ViewDrawList list;
    // A null lit object leaves the new block at its initial zeros. The next call uses the same
    // binding with the object, so the change can only come from that argument.
    binding.Render(nullptr, RunTimeStruct::Buffer(), Math::Matrix4f{}, &list, nullptr);
    EXPECT_EQ(std::memcmp(block.GetData(), zero.data(), zero.size()), 0);
    binding.Render(lit, RunTimeStruct::Buffer(), Math::Matrix4f{}, &list, nullptr);
    ASSERT_EQ(block.GetSize(), expected.GetSize());
    EXPECT_EQ(std::memcmp(block.GetData(), expected.GetData(), expected.GetSize()), 0);
    lights.DestroyLitObject(lit);
}

// The unit alpha override reaches unit and wargear materials only; any other override always
// replaces the material's shader.
TEST_F(MaterialBindingTest, OverrideChoosesTheShaderDrawn)
{
    struct Case
    {
        const char* own;
        const char* override;
        const char* drawn;
    };
    // The third row is the exception: the unit alpha override is turned down for a material that
    // is neither unit nor wargear, and its own shader is drawn. The last row has no override at
    // all.
    const Case cases[] = {
        {"afl2_unit", "afl2_unit_alpha", "afl2_unit_alpha"},
        {"afl2_wargear", "afl2_unit_alpha", "afl2_unit_alpha"},
        {"mb_other", "afl2_unit_alpha", "mb_other"},
        {"mb_other", "mb_special", "mb_special"},
        {"afl2_unit", "mb_special", "mb_special"},
        {"afl2_unit", nullptr, "afl2_unit"},
    };
    for (const Case& c : cases)
    {
        ra::MaterialBinding binding(MakeMesh(MakeMaterial("hull", c.own)), nullptr);
        // Held in a named variable because Render takes a pointer to the key. Without an override
        // the pointer is null; an empty key is never passed.
        const Dictionary::Key override =
            c.override != nullptr ? Key(c.override) : Dictionary::Key();
        ViewDrawList list;
        binding.Render(nullptr, RunTimeStruct::Buffer(), Math::Matrix4f{}, &list,
                       c.override != nullptr ? &override : nullptr);
        ASSERT_EQ(list.items.size(), 1u);
        ASSERT_NE(list.items[0]->shader, nullptr);
        EXPECT_EQ(list.items[0]->shader->GetName(), c.drawn) << c.own << " / " << c.override;
        EXPECT_EQ(list.items[0]->sortKey[0], Key(c.drawn).GetValue());
        // FindPass finds the override's pass here only because Render has just made it; a new
        // binding has no pass for "mb_special".
        EXPECT_EQ(list.items[0]->instanceBlock, binding.FindPass(Key(c.drawn))->block->buffer);
    }
}

// A pass first drawn with starts from the own pass's current values and is kept: the next
// Render finds it (later own values stay out of it).
TEST_F(MaterialBindingTest, NewPassCopiesTheOwnPassOnceAndIsReused)
{
    ra::MaterialBinding binding(MakeMesh(MakeMaterial("hull", "afl2_unit")), nullptr);
    EXPECT_EQ(binding.GetPassCount(), 3u);  // shadow, depthprepass, own
    // This pointer is used again after Render has added a fourth pass, so the test also needs
    // existing passes to stay where they are when the binding gains one.
    ra::MaterialInstanceParams* own = binding.FindPass(Key("afl2_unit"));
    ASSERT_NE(own, nullptr);
    // Set before the override is first drawn, so that the new pass has a recognisable value to
    // copy.
    PutFloat(*own, "fade", 0.25f);

    const Dictionary::Key special = Key("mb_special");
    // FindPass only looks; it does not make the missing pass. That is left to Render.
    EXPECT_EQ(binding.FindPass(special), nullptr);
    ViewDrawList list;
    binding.Render(nullptr, RunTimeStruct::Buffer(), Math::Matrix4f{}, &list, &special);
    ra::MaterialInstanceParams* made = binding.FindPass(special);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(binding.GetPassCount(), 4u);
    EXPECT_FLOAT_EQ(FloatIn(*made, "fade"), 0.25f);

    // The own pass moves on to 0.75 while the kept pass must still read 0.25. A second copy on the
    // next Render would show up as 0.75.
    PutFloat(*own, "fade", 0.75f);
    binding.Render(nullptr, RunTimeStruct::Buffer(), Math::Matrix4f{}, &list, &special);
    EXPECT_EQ(binding.GetPassCount(), 4u);
    EXPECT_EQ(binding.FindPass(special), made);
    EXPECT_FLOAT_EQ(FloatIn(*made, "fade"), 0.25f);
}

// The world matrix goes into the drawn pass's "World".
TEST_F(MaterialBindingTest, RenderWritesTheWorldMatrix)
{
    ra::MaterialBinding binding(MakeMesh(MakeMaterial("hull", "afl2_unit")), nullptr);
    Math::Matrix4f world;
    // Only the translation row is changed, to (7, 0, -2), which makes the matrix differ from a
    // default one. The comparison below is byte for byte, so a transposed matrix would fail.
    world.m[3][0] = 7.0f;
    world.m[3][2] = -2.0f;
    ViewDrawList list;
    binding.Render(nullptr, RunTimeStruct::Buffer(), world, &list, nullptr);
    const void* at = binding.FindPass(Key("afl2_unit"))
                         ->block->buffer->GetVoidPtr(
                             Ref(Key("World"), 1, RunTimeStruct::GetTypeInfo_Math_Matrix4f()));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::memcmp(at, &world, sizeof world), 0);
}

// A bone-driven value: the component name is matched without regard to case; another name
// binds but never writes.
TEST_F(MaterialBindingTest, BindBoneDrivesAFloatFromATranslation)
{
    ra::MaterialBindingList list;
    list.AddMaterialBinding(nullptr, MakeMesh(MakeMaterial("hull", "afl2_unit")));
    // The material is matched in any case too: "HULL" reaches "hull". The bone is named bare, and
    // the binding looks it up as "bone:turret".
    list.BindBone("HULL", "lift", "turret", "POSITIONY", 2.0f);
    list.BindBone("hull", "fade", "turret", "rotationX", 2.0f);
    // No binding has the material "track", so this call adds nothing and the count below stays at
    // 2.
    list.BindBone("track", "gloss", "turret", "positionX", 2.0f);  // another material
    ra::MaterialBinding& binding = list.Get(0);
    ASSERT_EQ(binding.GetBonePositionBindings().size(), 2u);
    EXPECT_EQ(binding.GetBonePositionBindings()[0].component, ra::BonePositionBinding::kY);
    EXPECT_EQ(binding.GetBonePositionBindings()[0].source.GetName(), Key("bone:turret"));
    EXPECT_EQ(binding.GetBonePositionBindings()[1].component, ra::BonePositionBinding::kNone);

    ra::MaterialInstanceParams& own = *binding.FindPass(Key("afl2_unit"));
    // A marker value: the "rotationX" binding has the component kNone, so Render must leave 0.5 in
    // place.
    PutFloat(own, "fade", 0.5f);
    ViewDrawList drawList;
    // The three translation values differ, so a wrong axis shows. Y gives 1.5 x 2 = 3, while X
    // would give 8 and Z 18.
    list.Render(nullptr, AnimationBuffer({{"bone:turret", Transform(1.0f, 4.0f, 1.5f, 9.0f)}}),
                Math::Matrix4f{}, &drawList, nullptr);
    EXPECT_FLOAT_EQ(FloatIn(own, "lift"), 3.0f);
    EXPECT_FLOAT_EQ(FloatIn(own, "fade"), 0.5f);
}

// SetFloat reaches the bindings of one material, or all of them with "all_materials"; a pass
// without the variable makes the answer false, yet the others are written.
TEST_F(MaterialBindingTest, SetFloatByMaterialKey)
{
    ra::MaterialBindingList list;
    list.AddMaterialBinding(nullptr, MakeMesh(MakeMaterial("hull", "afl2_unit")));
    list.AddMaterialBinding(nullptr, MakeMesh(MakeMaterial("track", "afl2_unit")));
    // Reads "fade" from the own pass of the binding at this index, so each check below sees one
    // material's value.
    auto fadeOf = [&](size_t index)
    { return FloatIn(*list.Get(index).FindPass(Key("afl2_unit")), "fade"); };
    EXPECT_EQ(list.Get(0).GetMaterialKey(), Key("hull"));

    EXPECT_FALSE(list.SetFloat(kFade, 0.5f, Key("all_materials")));  // the shadow pass has none
    EXPECT_FLOAT_EQ(fadeOf(0), 0.5f);
    EXPECT_FLOAT_EQ(fadeOf(1), 0.5f);
    EXPECT_FALSE(list.SetFloat(kFade, 0.75f, Key("track")));
    EXPECT_FLOAT_EQ(fadeOf(0), 0.5f);
    EXPECT_FLOAT_EQ(fadeOf(1), 0.75f);
    // With no binding matched no write can fail, so the answer is true. A true result therefore
    // does not prove that something was written.
    EXPECT_TRUE(list.SetFloat(kFade, 0.1f, Key("turret")));  // no binding of that material
    EXPECT_FLOAT_EQ(fadeOf(1), 0.75f);
}

// The other value operations write every pass that has the variable of that type and count.
TEST_F(MaterialBindingTest, ValueOperationsCheckTypeAndCount)
{
    ra::MaterialBindingList list;
    list.AddMaterialBinding(nullptr, MakeMesh(MakeMaterial("hull", "afl2_unit")));
    // Even the successful calls below answer false, because the shadow pass lacks these variables.
    // Success has to be judged from the memory of the own pass.
    ra::MaterialInstanceParams& own = *list.Get(0).FindPass(Key("afl2_unit"));
    // All sixteen numbers differ, so a write from the wrong element or to the wrong place cannot
    // pass the byte comparisons.
    const Math::Vector4f colours[4] = {
        {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const Ref tint(Key("tint"), 1, RunTimeStruct::GetTypeInfo_Math_Vector4f());
    const Ref array(Key("colours"), 4, RunTimeStruct::GetTypeInfo_Math_Vector4f());
    const Ref flag(Key("flag"), 1, RunTimeStruct::GetTypeInfo_bool());
    const Ref count(Key("count"), 1, RunTimeStruct::GetTypeInfo_int());

    EXPECT_FALSE(list.SetVector4(tint, colours[1]));
    EXPECT_EQ(std::memcmp(own.block->buffer->GetVoidPtr(tint), &colours[1], sizeof colours[1]), 0);
    EXPECT_FALSE(list.SetVector4Array(array, colours, 4));
    EXPECT_EQ(std::memcmp(own.block->buffer->GetVoidPtr(array), colours, sizeof colours), 0);
    EXPECT_FALSE(list.SetBool(flag, true));
    EXPECT_TRUE(*static_cast<const bool*>(own.block->buffer->GetVoidPtr(flag)));
    EXPECT_FALSE(list.SetInt(count, 7));
    EXPECT_EQ(*static_cast<const int32_t*>(own.block->buffer->GetVoidPtr(count)), 7);

    // Wrong type or count: nothing written anywhere.
    EXPECT_FALSE(list.SetVector4(array, colours[2]));      // an array, not one value
    // The buffers are checked after the refused calls: "tint" must still hold colours[1] and the
    // array all four colours. The refused calls offer other values for the start of each, so even
    // a partial write would be seen.
    EXPECT_FALSE(list.SetVector4Array(tint, colours, 4));  // one element, four asked
    EXPECT_FALSE(list.SetInt(tint, 3));
    EXPECT_EQ(std::memcmp(own.block->buffer->GetVoidPtr(array), colours, sizeof colours), 0);
    EXPECT_EQ(std::memcmp(own.block->buffer->GetVoidPtr(tint), &colours[1], sizeof colours[1]), 0);
    EXPECT_FALSE(list.SetTexture(Ref(Key("mask"), 1, RunTimeStruct::GetTypeInfo_pm_Texture()),
                                 Inv::RefBase()));
}

// A texture set bound to a variable is kept by every binding and its texture written into each
// pass's texture variable; an invalid reference writes nothing.
TEST_F(MaterialBindingTest, SetTextureKeepsTheSetAndWritesItsTexture)
{
    ra::MaterialBindingList list;
    list.AddMaterialBinding(nullptr, MakeMesh(MakeMaterial("hull", "afl2_unit")));
    list.AddMaterialBinding(nullptr, MakeMesh(MakeMaterial("track", "afl2_unit")));
    pm::Texture::Format format;
    format.width = 4;
    format.height = 4;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    std::unique_ptr<ra::TextureSet> made = ra::MakeTextureSet(
        pm::Device::Instance()->CreateTexture(format, "mask", pm::Texture::kUsageManaged));
    ASSERT_NE(made->GetTexture(), nullptr);
    // The plain pointer is taken now because made gives up the set below. It serves only for
    // comparison with what the passes hold.
    const pm::Texture* texture = made->GetTexture();
    made->SetName("mb_mask");
    // Ownership passes from the unique_ptr to the warehouse here, and the tests work through the
    // reference from then on. The fixture flushes the warehouse in TearDown.
    const Inv::RefBase set(Inv::Warehouse::Instance().AddHiddenResource(
        made.release(), ra::TextureSetTypeInfo::Instance()));
    const Ref mask(Key("mask"), 1, RunTimeStruct::GetTypeInfo_pm_Texture());
    // The variable's memory holds a pointer to the texture, so the pointer itself is copied out.
    // Null means either that the variable is missing or that no texture was written.
    auto textureIn = [&](size_t binding)
    {
        const void* at =
            list.Get(binding).FindPass(Key("afl2_unit"))->block->buffer->GetVoidPtr(mask);
        const pm::Texture* held = nullptr;
        if (at != nullptr)
        {
            std::memcpy(&held, at, sizeof held);
        }
        return held;
    };

    EXPECT_FALSE(list.SetTexture(mask, Inv::RefBase()));
    EXPECT_EQ(textureIn(0), nullptr);
    EXPECT_FALSE(list.SetTexture(mask, set));  // the shadow pass has no texture variable
    // SetTexture was called without a material, so both "hull" and "track" must have received the
    // texture.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(textureIn(i), texture);
        EXPECT_EQ(list.Get(i).GetBoundTexture(Key("mask")).GetResource(), set.GetResource());
    }
    // Sets are kept by variable name; a variable that never had one gives an invalid reference.
    EXPECT_FALSE(list.Get(0).GetBoundTexture(Key("tint")).IsValid());
}

// The list's picking asks each part's mesh in order.
TEST_F(MaterialBindingTest, PickingAsksThePartsInOrder)
{
    // Built by hand because Mesh() writes no vertex positions and sets no bounds, and picking
    // needs real geometry.
    auto mesh = std::make_unique<ra::TriangleMesh>();
    mesh->SetName("plate");
    auto vertices = pm::VertexBuffer::Create({{pm::kElementPosition, pm::kDataFloat3, 0}}, 3);
    pm::Texture::LockResult lock;
    ASSERT_TRUE(vertices->LockAll(lock));
    const float corners[3][3] = {{0, 0, 0}, {0, 4, 0}, {4, 0, 0}};
    std::memcpy(lock.data, corners, sizeof corners);
    vertices->Unlock();
    mesh->SetVertexSet(std::move(vertices));
    auto indices = pm::IndexBuffer::Create(3);
    ASSERT_TRUE(indices->Lock(lock));
    const uint16_t order[3] = {0, 1, 2};
    std::memcpy(lock.data, order, sizeof order);
    indices->Unlock();
    mesh->SetIndexSet(std::move(indices));
    // The box spans 0 to 4 in x and y, just enclosing the triangle. Its extents are half lengths,
    // and the small z extent gives the flat shape some thickness.
    mesh->GetMeshBounds().Set(
        []
        {
            Math::OBBf box;
            box.centre = {2.0f, 2.0f, 0.0f};
            box.extents[0] = box.extents[1] = 2.0f;
            box.extents[2] = 0.1f;
            return box;
        }());
    ASSERT_TRUE(mesh->Prepare());
    ra::MaterialBindingList list;
    Math::Vector3f hit;
    // An empty list hits nothing and answers false; the same sphere hits once the part is added.
    EXPECT_FALSE(
        list.IntersectSphere(RunTimeStruct::Buffer(), Math::Spheref{{1, 1, 0}, 1.0f}, hit));
    list.AddMaterialBinding(nullptr, *mesh);
    EXPECT_TRUE(list.IntersectSphere(RunTimeStruct::Buffer(), Math::Spheref{{1, 1, 0}, 1.0f}, hit));
    EXPECT_FALSE(
        list.IntersectSphere(RunTimeStruct::Buffer(), Math::Spheref{{20, 20, 20}, 1.0f}, hit));
    // Starts at z = -5 and runs along +z, meeting the plane at (1, 1, 0), which is inside the
    // triangle because 1 + 1 is less than 4. The second ray crosses the plane at (10, 10, 0),
    // outside the box.
    const Math::Rayf toward{{1.0f, 1.0f, -5.0f}, {0.0f, 0.0f, 1.0f}};
    EXPECT_TRUE(list.IntersectRay(RunTimeStruct::Buffer(), toward, hit, false));
    const Math::Rayf away{{10.0f, 10.0f, -5.0f}, {0.0f, 0.0f, 1.0f}};
    EXPECT_FALSE(list.IntersectRay(RunTimeStruct::Buffer(), away, hit, false));
}

// A mesh model's record picks the range the part's draw item draws.
TEST_F(MaterialBindingTest, DrawRecordGivesTheRange)
{
    // The record counts triangles but the draw item counts indices, so 1 triangle becomes a count
    // of 3. The binding keeps the address of the record, so the record must live as long as the
    // binding.
    ra::MeshDrawRecord record;
    record.firstIndex = 0;
    record.triangleCount = 1;
    const ra::TriangleMesh& mesh = MakeMesh(MakeMaterial("hull", "afl2_unit"));
    ra::MaterialBinding binding(mesh, &record);
    EXPECT_EQ(binding.GetDrawRecord(), &record);
    EXPECT_EQ(binding.GetDrawItem().first, 0);
    EXPECT_EQ(binding.GetDrawItem().count, 3);
    EXPECT_EQ(binding.GetDrawItem().vertices, mesh.GetVertexSet());
    EXPECT_EQ(binding.GetDrawItem().indices, mesh.GetIndexSet());
}

// A mesh standing for a part of a group, with as many sub-meshes as asked.
class PartMesh : public ra::Mesh
{
public:
    explicit PartMesh(uint32_t subMeshes) : m_subMeshes(subMeshes) {}
    // The group uses this to decide how many leaf indices the part takes up.
    uint32_t GetSubMeshCount() const override { return m_subMeshes; }
    // Notes the source the group passes in and returns a plain instance with the given leaf index.
    // The source is not used otherwise.
    std::unique_ptr<ra::MeshInstance> CreateInstance(int32_t leafIndex,
                                                     const ra::MeshInstance* source) override
    {
        sources.push_back(source);
        return std::make_unique<ra::MeshInstance>(this, leafIndex);
    }
    // One entry per CreateInstance call, in order, so the last entry belongs to the group instance
    // built most recently.
    std::vector<const ra::MeshInstance*> sources;

private:
    uint32_t m_subMeshes;
};

// A plain TEST, since groups and instances need neither the device nor the shader manifest.
TEST(MeshGroupInstance, SubInstancesTakeRunningLeafIndices)
{
    PartMesh a(1), b(2), c(1);
    ra::MeshGroup group;
    ASSERT_TRUE(group.AddNode("a", &a));
    ASSERT_TRUE(group.AddNode("b", &b));
    ASSERT_TRUE(group.AddNode("c", &c));
    ra::MeshGroupInstance instance(&group, 10, nullptr);
    ASSERT_EQ(instance.GetNodeCount(), 3u);
    // Each part starts where the one before it ended: a takes 10, b with two sub-meshes takes 11
    // and 12, and c follows at 13.
    const int32_t expected[3] = {10, 11, 13};
    for (uint32_t i = 0; i < 3; ++i)
    {
        ASSERT_NE(instance.GetSubInstance(i), nullptr);
        EXPECT_EQ(instance.GetSubInstance(i)->GetLeafIndex(), expected[i]);
        EXPECT_TRUE(instance.IsNodeVisible(i));
        const Math::Matrix4f identity;
        EXPECT_EQ(std::memcmp(&instance.GetTransform(i), &identity, sizeof identity), 0);
    }
    // Index 3 is one past the last node; it is answered with null and false rather than being an
    // error.
    EXPECT_EQ(instance.GetSubInstance(3), nullptr);
    EXPECT_FALSE(instance.IsNodeVisible(3));
    ra::MeshInstanceMemoryReport report;
    // The bytes cover the instance and its three node records; the parts' own instances are not
    // included.
    EXPECT_EQ(instance.GetMemoryUsage(report).object, &instance);
    EXPECT_EQ(report.bytes,
              sizeof(ra::MeshInstance) + 3 * sizeof(ra::MeshGroupInstance::NodeRecord));

    // Following an instance of the same group hands each part its sub-instance; one of another
    // group gives an empty instance.
    ra::MeshGroupInstance follower(&group, 0, &instance);
    EXPECT_EQ(follower.GetNodeCount(), 3u);
    // The follower was built last, so b's latest source must be the sub-instance at the same
    // position in the followed instance.
    EXPECT_EQ(b.sources.back(), instance.GetSubInstance(1));
    ra::MeshGroup other;
    ASSERT_TRUE(other.AddNode("a", &a));
    ra::MeshGroupInstance stranger(&other, 0, &instance);
    // The other group does have a part, yet the count is 0 and not 1, because the source instance
    // belongs to a different group.
    EXPECT_EQ(stranger.GetNodeCount(), 0u);
    EXPECT_EQ(stranger.GetVisibility().Size(), 0u);
    // The same report is used again and holds only the base size, so GetMemoryUsage replaces the
    // earlier figure instead of adding to it.
    EXPECT_EQ(stranger.GetMemoryUsage(report).bytes, sizeof(ra::MeshInstance));
}
}  // namespace
