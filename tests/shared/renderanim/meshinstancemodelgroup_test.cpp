/*
 * Checks what an instance of a model group holds: a binding list per model, the lookup by detail
 * level, and values written through the instance into the pass buffers of its models. The fixture
 * fills the shader database from a manifest built in memory, Model makes one-part models for those
 * shaders, and InstanceOf takes the instance the group creates. The tests set values on that
 * instance and read them back with Value, straight from a pass's buffer. The warehouse and the
 * shader database are shared by the whole process, so the fixture empties them after each test.
 */
#include "shared/renderanim/meshinstancemodelgroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/materialbinding.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/textureset.h"
#include "shared/renderanim/trianglemesh.h"
#include "texturetestsupport.h"

namespace
{
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Every pass a binding starts with ("shadow", "depthprepass", its own) has the per-instance
// variables of "mi_glowing"; "mi_plain" has none.
pm::ShaderManifest TestManifest()
{
    // The last number agrees with the element count of the reference of the same name declared
    // below: 4 for mi_rows and kRows, 1 for the others.
    const std::vector<pm::ShaderManifest::Variable> variables = {
        {"mi_count", 0, 1, 1}, {"mi_glow", 1, 1, 1}, {"mi_tint", 5, 1, 1},
        {"mi_rows", 5, 1, 4},  {"mi_mask", 9, 1, 1}, {"mi_lit", 10, 1, 1}};
    // The name doubles as the script, which is why Value can look up a pass with the shader's name
    // as its key. The list comes by value because it is moved into the entry.
    auto shader = [](const char* name, std::vector<pm::ShaderManifest::Variable> list)
    {
        pm::ShaderManifest::Entry entry;
        entry.name = name;
        entry.script = name;
        entry.techniques.push_back({"default", "colour.vert", "colour.frag", {}});
        entry.variables = std::move(list);
        return entry;
    };
    pm::ShaderManifest manifest;
    for (const char* name : {"shadow", "depthprepass", "mi_glowing"})
    {
        manifest.shaders.push_back(shader(name, variables));
    }
    manifest.shaders.push_back(shader("mi_plain", {}));
    return manifest;
}

// These are built during static initialisation, before any fixture runs, so they may use the
// dictionary but nothing SetUp prepares. Each name must match one in TestManifest, or the setters
// find no such variable.
const RunTimeStruct::Ref kCount(Key("mi_count"), 1, RunTimeStruct::GetTypeInfo_int());
const RunTimeStruct::Ref kGlow(Key("mi_glow"), 1, RunTimeStruct::GetTypeInfo_float());
const RunTimeStruct::Ref kTint(Key("mi_tint"), 1, RunTimeStruct::GetTypeInfo_Math_Vector4f());
const RunTimeStruct::Ref kRows(Key("mi_rows"), 4, RunTimeStruct::GetTypeInfo_Math_Vector4f());
const RunTimeStruct::Ref kMask(Key("mi_mask"), 1, RunTimeStruct::GetTypeInfo_pm_Texture());
const RunTimeStruct::Ref kLit(Key("mi_lit"), 1, RunTimeStruct::GetTypeInfo_bool());

class MeshInstanceModelGroupTest : public texturetest::TextureFixture
{
protected:
    void SetUp() override
    {
        // Assign asks the device for its shader folder, so the base setup and UseConfig have to
        // run before it.
        TextureFixture::SetUp();
        UseConfig("");
        pm::ShaderDatabase::Instance().Assign(TestManifest(),
                                              pm::Device::Instance()->GetShaderFolder());
    }
    void TearDown() override
    {
        // The test body has ended by now, so its local groups and instances, whose parts point at
        // these materials, are already gone. The materials go while the shader database is still
        // loaded, and the base fixture is torn down last, in reverse of SetUp.
        m_materials.clear();
        Inv::Warehouse::Instance().Flush();
        pm::ShaderDatabase::Instance().Unload();
        TextureFixture::TearDown();
    }

    // A model of one part drawn with a material of that shader; the material is known by
    // `materialKey` (its name without the first 15 characters).
    std::unique_ptr<ra::MeshModel> Model(int32_t level, const char* shader,
                                         const std::string& materialKey)
    {
        // "material_prefix" is exactly 15 characters long, so "material_prefixhull" is known as
        // "hull". Changing the prefix to another length would break the lookups by key.
        m_materials.push_back(
            std::make_unique<ra::Material>(("material_prefix" + materialKey).c_str(), shader));
        auto part = std::make_unique<ra::TriangleMesh>();
        part->SetName(materialKey.c_str());
        // The part gets a raw pointer; m_materials keeps the ownership and so has to outlive the
        // model.
        part->SetMaterial(0, m_materials.back().get());
        auto model = std::make_unique<ra::MeshModel>();
        model->SetDetailLevel(level);
        model->AddSubMesh(std::move(part));
        return model;
    }

    // Reads the model's first part, the only one Model makes. The result points into the live pass
    // buffer, so it shows later writes too. The model index must be below GetModelCount, because
    // the list is used unchecked, and T must match the variable's type, because the buffer hands
    // out an untyped pointer. The result is null when the part has no pass of that script.
    template <class T>
    static const T* Value(const ra::MeshInstanceModelGroup& instance, size_t model,
                          const RunTimeStruct::Ref& variable, const char* script = "mi_glowing")
    {
        ra::MaterialBinding& binding = instance.GetBindings(model)->Get(0);
        const ra::MaterialInstanceParams* pass = binding.FindPass(Key(script));
        return pass != nullptr ? static_cast<const T*>(pass->block->buffer->GetVoidPtr(variable))
                               : nullptr;
    }

    // The group's own instance, as its owner gets it.
    static std::unique_ptr<ra::MeshInstanceModelGroup> InstanceOf(ra::MeshModelGroup& group,
                                                                  int32_t leafIndex)
    {
        std::unique_ptr<ra::MeshInstance> made = group.CreateInstance(leafIndex, nullptr);
        auto* typed = dynamic_cast<ra::MeshInstanceModelGroup*>(made.get());
        EXPECT_NE(typed, nullptr);
        // Ownership moves to the typed pointer only when the cast worked. Otherwise `made` still
        // frees the object and the caller gets null, which is why callers assert on the result. A
        // fatal assertion cannot be used here, since the function returns a value.
        if (typed != nullptr)
        {
            made.release();
        }
        return std::unique_ptr<ra::MeshInstanceModelGroup>(typed);
    }

    // Held by pointer so that a material keeps its address when the vector grows; the parts store
    // that address.
    std::vector<std::unique_ptr<ra::Material>> m_materials;
};

// Compares a plain mesh's instance with a group's through the same base calls. The group's
// instance reports sizeof(ra::MeshInstance) as well, so neither its larger type nor its binding
// lists are counted.
TEST_F(MeshInstanceModelGroupTest, InstancesReportThePlainSizeAndThemselves)
{
    ra::TriangleMesh mesh;
    const std::unique_ptr<ra::MeshInstance> plain = mesh.CreateInstance(7, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetMesh(), &mesh);
    EXPECT_EQ(plain->GetLeafIndex(), 7);

    ra::MeshModelGroup group;
    group.AddModel(Model(0, "mi_glowing", "hull"));
    const auto groupedOwned = InstanceOf(group, 3);
    ASSERT_NE(groupedOwned, nullptr);
    ra::MeshInstanceModelGroup& grouped = *groupedOwned;
    EXPECT_EQ(grouped.GetMesh(), &group);
    EXPECT_EQ(grouped.GetLeafIndex(), 3);

    const ra::MeshInstance* instances[] = {plain.get(), &grouped};
    for (const ra::MeshInstance* instance : instances)
    {
        ra::MeshInstanceMemoryReport report;
        EXPECT_EQ(&instance->GetMemoryUsage(report), &report);
        EXPECT_EQ(report.bytes, sizeof(ra::MeshInstance));
        EXPECT_EQ(report.object, instance);
    }
}

// Every model has its list, whatever its level; a level shows the model the group files
// under it, out-of-range levels the nearest one.
TEST_F(MeshInstanceModelGroupTest, EveryModelHasAListAndEachLevelShowsItsModel)
{
    ra::MeshModelGroup group;
    group.AddModel(Model(0, "mi_glowing", "hull"));
    group.AddModel(Model(2, "mi_glowing", "turret"));
    // Level 1 has no model of its own. After this call it shows the model of level 0, while the
    // model count stays at 2.
    group.FillLevelGaps();
    const auto instanceOwned = InstanceOf(group, 0);
    ASSERT_NE(instanceOwned, nullptr);
    ra::MeshInstanceModelGroup& instance = *instanceOwned;
    ASSERT_EQ(instance.GetModelCount(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(instance.GetModel(i), group.GetModel(static_cast<uint32_t>(i)));
        ASSERT_NE(instance.GetBindings(i), nullptr);
        ASSERT_EQ(instance.GetBindings(i)->GetCount(), 1u);
        // Compares addresses: the binding refers to the group's own part, not to a copy.
        EXPECT_EQ(&instance.GetBindings(i)->Get(0).GetMesh(),
                  group.GetModel(static_cast<uint32_t>(i))->GetPart(0));
    }
    EXPECT_EQ(instance.GetBindings(2), nullptr);

    const size_t shown[] = {0, 0, 0, 1, 1, 1, 1};  // levels -1 to 5
    for (int32_t level = -1; level <= 5; ++level)
    {
        // The table starts at level -1, hence the shift by one. Level 1 reads shown[2], model 0;
        // level 2 reads shown[3], model 1; level 5 is past the last model and stays with model 1.
        EXPECT_EQ(instance.GetBindingsForLevel(level), instance.GetBindings(shown[level + 1]))
            << level;
    }

    // A group without models still makes an instance, but no level has a list to show.
    ra::MeshModelGroup empty;
    const auto noneOwned = InstanceOf(empty, 0);
    ASSERT_NE(noneOwned, nullptr);
    ra::MeshInstanceModelGroup& none = *noneOwned;
    EXPECT_EQ(none.GetModelCount(), 0u);
    EXPECT_EQ(none.GetBindingsForLevel(0), nullptr);
}

// Each value reaches every model; a model without the variable makes the answer false, and the
// models after it are written all the same.
TEST_F(MeshInstanceModelGroupTest, ValuesReachEveryModelAndFailWhenOneLacksTheVariable)
{
    m_folder.Write("mi_skin.tga", "");
    ASSERT_TRUE(SaveTGAImage(*texturetest::SolidImage(2, 2, 0xFF102030),
                             m_folder.File("mi_skin.tga").c_str()));
    // Asked for by the file's name without its extension and loaded at once, so the next check can
    // rely on the result. The reference is local and is released before TearDown flushes the
    // warehouse.
    const Inv::Ref<ra::TextureSet> skin(Inv::Warehouse::Instance().GetResource(
        "mi_skin", ra::TextureSetTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
    ASSERT_NE(skin.Get(), nullptr);

    ra::MeshModelGroup full;
    full.AddModel(Model(0, "mi_glowing", "hull"));
    full.AddModel(Model(1, "mi_glowing", "turret"));
    ra::MeshModelGroup mixed;
    // The model without the variables comes first on purpose of order: a setter that stopped at
    // the first failure would leave the second model unwritten and fail the check below.
    mixed.AddModel(Model(0, "mi_plain", "hull"));
    mixed.AddModel(Model(1, "mi_glowing", "turret"));
    ra::MeshModelGroup empty;
    const auto fullInstanceOwned = InstanceOf(full, 0);
    ASSERT_NE(fullInstanceOwned, nullptr);
    ra::MeshInstanceModelGroup& fullInstance = *fullInstanceOwned;
    const auto mixedInstanceOwned = InstanceOf(mixed, 0);
    ASSERT_NE(mixedInstanceOwned, nullptr);
    ra::MeshInstanceModelGroup& mixedInstance = *mixedInstanceOwned;
    const auto emptyInstanceOwned = InstanceOf(empty, 0);
    ASSERT_NE(emptyInstanceOwned, nullptr);
    ra::MeshInstanceModelGroup& emptyInstance = *emptyInstanceOwned;

    // Both members are plain function pointers, so the lambdas cannot capture anything; the
    // texture set is passed as an argument for that reason, and the other cases ignore it.
    struct Case
    {
        const char* what;
        bool (*set)(ra::MeshInstanceModelGroup&, const Inv::RefBase&);
        bool (*written)(const ra::MeshInstanceModelGroup&, size_t model, const Inv::RefBase&);
    };
    const Case cases[] = {
        {"bool",
         [](ra::MeshInstanceModelGroup& g, const Inv::RefBase&) { return g.SetBool(kLit, true); },
         [](const ra::MeshInstanceModelGroup& g, size_t m, const Inv::RefBase&)
         { return *Value<bool>(g, m, kLit); }},
        {"int",
         [](ra::MeshInstanceModelGroup& g, const Inv::RefBase&) { return g.SetInt(kCount, 42); },
         [](const ra::MeshInstanceModelGroup& g, size_t m, const Inv::RefBase&)
         { return *Value<int32_t>(g, m, kCount) == 42; }},
        {"float",
         [](ra::MeshInstanceModelGroup& g, const Inv::RefBase&)
         { return g.SetFloat(kGlow, 0.5f, Key("all_materials")); },
         [](const ra::MeshInstanceModelGroup& g, size_t m, const Inv::RefBase&)
         { return *Value<float>(g, m, kGlow) == 0.5f; }},
        {"vector",
         [](ra::MeshInstanceModelGroup& g, const Inv::RefBase&) {
             return g.SetVector4(kTint, {1.0f, 2.0f, 3.0f, 4.0f});
         },
         [](const ra::MeshInstanceModelGroup& g, size_t m, const Inv::RefBase&)
         { return Value<Math::Vector4f>(g, m, kTint)->w == 4.0f; }},
        {"vectors",
         [](ra::MeshInstanceModelGroup& g, const Inv::RefBase&)
         {
             // Two rows go into a variable of four, so an array shorter than the variable is
             // accepted. The check reads the second row, which a setter writing just one vector
             // would miss.
             const Math::Vector4f values[2] = {{5.0f, 6.0f, 7.0f, 8.0f},
                                               {9.0f, 10.0f, 11.0f, 12.0f}};
             return g.SetVector4Array(kRows, values, 2);
         },
         [](const ra::MeshInstanceModelGroup& g, size_t m, const Inv::RefBase&)
         { return Value<Math::Vector4f>(g, m, kRows)[1].x == 9.0f; }},
        {"texture",
         [](ra::MeshInstanceModelGroup& g, const Inv::RefBase& set)
         { return g.SetTexture(kMask, set); },
         [](const ra::MeshInstanceModelGroup& g, size_t m, const Inv::RefBase& set)
         {
             // The buffer holds the pointer of the texture inside the set, not of the set handed
             // to SetTexture.
             return *Value<pm::Texture*>(g, m, kMask) ==
                    static_cast<ra::TextureSet*>(set.GetResourceData())->GetTexture();
         }},
    };
    // Each case uses a variable of its own, so the cases can share the three instances without
    // hiding one another's writes.
    for (const Case& c : cases)
    {
        EXPECT_TRUE(c.set(fullInstance, skin)) << c.what;
        EXPECT_TRUE(c.written(fullInstance, 0, skin)) << c.what;
        EXPECT_TRUE(c.written(fullInstance, 1, skin)) << c.what;
        // False comes from model 0 alone. Its list is not read back, since Value would find no
        // "mi_glowing" pass there and return null.
        EXPECT_FALSE(c.set(mixedInstance, skin)) << c.what;
        EXPECT_TRUE(c.written(mixedInstance, 1, skin)) << c.what;
        // With no models nothing lacks the variable, so the answer is true.
        EXPECT_TRUE(c.set(emptyInstance, skin)) << c.what;
    }
    // Both models have the variable, so here it is the empty reference that makes the call fail.
    EXPECT_FALSE(fullInstance.SetTexture(kMask, Inv::RefBase()));
}

TEST_F(MeshInstanceModelGroupTest, MaterialKeysAndBoneBindingsReachOnlyTheirMaterial)
{
    ra::MeshModelGroup group;
    group.AddModel(Model(0, "mi_glowing", "hull"));
    group.AddModel(Model(1, "mi_glowing", "turret"));
    const auto instanceOwned = InstanceOf(group, 0);
    ASSERT_NE(instanceOwned, nullptr);
    ra::MeshInstanceModelGroup& instance = *instanceOwned;
    // Gives both models a known 1.0 first, so that the keyed write below can be seen to change one
    // and spare the other.
    ASSERT_TRUE(instance.SetFloat(kGlow, 1.0f, Key("all_materials")));

    instance.SetFloat(kGlow, 2.0f, Key("turret"));
    EXPECT_EQ(*Value<float>(instance, 0, kGlow), 1.0f);
    EXPECT_EQ(*Value<float>(instance, 1, kGlow), 2.0f);

    // The material is named "hull", so the match ignores case. The binding shows up in the list of
    // model 0 and leaves that of model 1 empty.
    instance.BindBone("HULL", "mi_glow", "spine", "positionY", 2.0f);
    EXPECT_EQ(instance.GetBindings(0)->Get(0).GetBonePositionBindings().size(), 1u);
    EXPECT_TRUE(instance.GetBindings(1)->Get(0).GetBonePositionBindings().empty());
}
}  // namespace
