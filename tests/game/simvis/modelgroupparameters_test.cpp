// The model-group forwarders over mesh-instance lists made in code: who is asked and how the
// answers combine.
#include "game/simvis/modelgroupparameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshgroupinstance.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/texturesetaliastable.h"

namespace
{
const RunTimeStruct::Ref kFlag(Dictionary::Instance().GetKey("mg_flag"), 1,
                               RunTimeStruct::GetTypeInfo_bool());

// Each setter once, with values every (model-less) group accepts, and the texture setter with
// an invalid texture, which every group refuses.
struct Setter
{
    const char* name;
    std::function<bool(ra::MeshInstance*)> call;
    bool groupsAccept;
};

std::vector<Setter> Setters()
{
    static const Math::Vector4f values[2] = {{1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 7.0f, 8.0f}};
    return {
        {"SetGroupsBool", [](ra::MeshInstance* m) { return SetGroupsBool(m, kFlag, true); }, true},
        {"SetGroupsInt", [](ra::MeshInstance* m) { return SetGroupsInt(m, kFlag, 3); }, true},
        {"SetGroupsVector4Array",
         [](ra::MeshInstance* m) { return SetGroupsVector4Array(m, kFlag, values, 2); }, true},
        {"SetGroupsFloat",
         [](ra::MeshInstance* m)
         { return SetGroupsFloat(m, kFlag, 0.5f, Dictionary::Instance().GetKey("all_materials")); },
         true},
        {"SetGroupsTexture",
         [](ra::MeshInstance* m) { return SetGroupsTexture(m, kFlag, Inv::RefBase()); }, false},
    };
}

class ModelGroupParametersTest : public ::testing::Test
{
protected:
    ra::MeshModelGroup m_turret;
    ra::MeshModelGroup m_hull;
};

TEST_F(ModelGroupParametersTest, WithoutModelGroupsEverySetterAnswersTrue)
{
    ra::MeshGroup empty;
    const std::unique_ptr<ra::MeshInstance> none = empty.CreateInstance(0, nullptr);
    // A list whose only entry is a nested mesh group (not a model group) asks nobody.
    ra::MeshGroup inner;
    ra::MeshGroup outer;
    outer.AddNode("inner", &inner);
    const std::unique_ptr<ra::MeshInstance> nested = outer.CreateInstance(0, nullptr);
    for (const Setter& setter : Setters())
    {
        EXPECT_TRUE(setter.call(nullptr)) << setter.name;
        EXPECT_TRUE(setter.call(none.get())) << setter.name;
        EXPECT_TRUE(setter.call(nested.get())) << setter.name;
    }
}

TEST_F(ModelGroupParametersTest, TheGroupsAnswersCombineWithAnd)
{
    ra::MeshGroup group;
    ra::MeshGroup inner;
    group.AddNode("turret", &m_turret);
    group.AddNode("inner", &inner);
    group.AddNode("hull", &m_hull);
    const std::unique_ptr<ra::MeshInstance> list = group.CreateInstance(0, nullptr);
    // One model group on its own is its own list.
    const std::unique_ptr<ra::MeshInstance> single = m_hull.CreateInstance(0, nullptr);
    for (const Setter& setter : Setters())
    {
        EXPECT_EQ(setter.call(list.get()), setter.groupsAccept) << setter.name;
        EXPECT_EQ(setter.call(single.get()), setter.groupsAccept) << setter.name;
    }
    // The binders answer nothing and must run over groups without bindings.
    BindGroupsParameterToBone(list.get(), "steel", "mg_flag", "root", "positionY", 1.0f);
    BindGroupsParameterToBone(nullptr, "steel", "mg_flag", "root", "positionY", 1.0f);
    ra::TextureSetAliasTable aliases;
    BindGroupsParameter(list.get(), kFlag, aliases);
    BindGroupsParameter(nullptr, kFlag, aliases);
}
}  // namespace
