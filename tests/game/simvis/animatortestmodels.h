#pragma once

// Animator visuals over render models made in code: a temporary "DATA" folder for the ABP
// files, models registered in the warehouse under the names the blueprints ask for, and the
// blueprints fetched as the factory fetches them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "game/simvis/animatorblueprint.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcamodeldata.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/rendermodeltypeinfo.h"
#include "shared/renderanim/skeleton.h"
#include "support/tempfolder.h"

namespace animtest
{
struct VariableDesc
{
    const char* name;
    float minimum = -1.0e6f;
    float maximum = 1.0e6f;
    bool wraps = false;
    float defaultValue = 0.0f;
};

struct StateDesc
{
    const char* name;
    std::vector<const char*> values;
    const char* defaultValue = nullptr;  // null: the invalid key
};

struct ModelDesc
{
    std::string name;  // the warehouse name, e.g. "DATA:art\\units\\tank"
    std::vector<const char*> actions = {};
    std::vector<StateDesc> states = {};
    std::vector<VariableDesc> variables = {};
    bool skeleton = true;
    const char* bone = "root";    // the first bone's name
    const char* child = nullptr;  // a second bone below it, when named
};

// A model of the description, post-loaded: a one-bone skeleton (so a reference pose) unless asked
// otherwise, the unit box, empty actions of the names.
inline std::unique_ptr<ra::RenderModel> MakeModel(const ModelDesc& desc)
{
    auto model = std::make_unique<ra::RenderModel>();
    model->SetName(desc.name.c_str());
    if (desc.skeleton)
    {
        auto skeleton = std::make_unique<ra::Skeleton>();
        skeleton->AddBone(Dictionary::Instance().GetKey(desc.bone), -1);
        if (desc.child != nullptr)
        {
            skeleton->AddBone(Dictionary::Instance().GetKey(desc.child), 0);
        }
        skeleton->ComputeWorldTransforms();
        model->SetSkeleton(std::move(skeleton));
    }
    dca::ModelData& data = model->GetModelData();
    for (const char* action : desc.actions)
    {
        dca::Action entry;
        entry.name = dca::GetKey(action);
        data.actions.Add(entry);
    }
    for (const StateDesc& state : desc.states)
    {
        for (const char* value : state.values)
        {
            data.data.AddStateValue(dca::GetKey(state.name), dca::GetKey(value));
        }
        data.data.SetStateDefault(dca::GetKey(state.name), state.defaultValue != nullptr
                                                               ? dca::GetKey(state.defaultValue)
                                                               : dca::Key::INVALID);
    }
    for (const VariableDesc& variable : desc.variables)
    {
        const int32_t index = data.data.AddVariable(dca::GetKey(variable.name));
        dca::DataBP::Variable& entry = data.data.GetVariable(static_cast<size_t>(index));
        entry.minimum = variable.minimum;
        entry.maximum = variable.maximum;
        entry.wraps = variable.wraps;
        entry.defaultValue = variable.defaultValue;
    }
    ra::RenderModelPostLoad(*model);
    return model;
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSource, m_data.Path(), 100));
        ForgetFolderDefaults();
    }
    void TearDown() override
    {
        Inv::Warehouse::Instance().Flush();
        ForgetFolderDefaults();
        fs::FilePath::RemoveAlias("DATA", kSource);
    }

    // Registered under its name; the warehouse owns it.
    Inv::RefBase AddModel(const ModelDesc& desc)
    {
        ra::RenderModel* model = MakeModel(desc).release();
        Inv::Resource* resource =
            Inv::Warehouse::Instance().AddResource(model, ra::RenderModelTypeInfo::Instance());
        EXPECT_NE(nullptr, resource) << desc.name;
        return Inv::RefBase(resource);
    }
    void WriteAbp(const std::string& name, const std::string& text) { m_data.Write(name, text); }
    // As the factory fetches it ("art\\units\\tank").
    Inv::RefBase Blueprint(const char* name)
    {
        return Inv::RefBase(Inv::Warehouse::Instance().GetResource(name, GetAnimatorBlueprintType(),
                                                                   Inv::Warehouse::kGetImmediate));
    }

    static constexpr const char* kSource = "animator-test-models";
    testsupport::TempFolder m_data;
};
}  // namespace animtest
