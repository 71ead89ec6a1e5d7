// The sample visual content as the game loads it: every art name of the sample entity
// blueprints resolves to an animator blueprint of its own whose models exist, the default
// blueprint loads, the command blueprint file names every command of the sample actions, and
// the generated action files read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "actiondescription.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "game/gameengine/gameenginedcainterface.h"
#include "game/simvis/animatorblueprint.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/renderanim/rendermodel.h"
#include "support/samplemodels.h"
#include "support/tempfolder.h"

namespace
{
namespace stdfs = std::filesystem;

// The art names of every entity blueprint of the sample data, sorted.
std::set<std::string> SampleArtNames()
{
    std::set<std::string> names;
    const std::regex artName(R"re(art_name\s*=\s*"([^"]+)")re");
    const stdfs::path root = stdfs::path(AFL2_SAMPLE_DATA) / "Simulation";
    for (const auto& entry : stdfs::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
        {
            continue;
        }
        const std::string text = testsupport::ReadFile(entry.path().string());
        for (std::sregex_iterator it(text.begin(), text.end(), artName), end; it != end; ++it)
        {
            names.insert((*it)[1].str());
        }
    }
    return names;
}

using SampleContentTest = testsupport::SampleModelTest;

TEST_F(SampleContentTest, EveryArtNameHasABlueprintWithItsModels)
{
    const std::set<std::string> names = SampleArtNames();
    ASSERT_GE(names.size(), 20u);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const Inv::RefBase reference(Inv::Warehouse::Instance().GetResource(
            name.c_str(), GetAnimatorBlueprintType(), Inv::Warehouse::kGetImmediate));
        const auto* blueprint = dynamic_cast<const AnimatorBlueprint*>(reference.GetResourceData());
        ASSERT_NE(blueprint, nullptr);
        EXPECT_FALSE(blueprint->IsDefault());
        std::string file = name + ".abp";
        std::replace(file.begin(), file.end(), '\\', '/');
        EXPECT_TRUE(stdfs::exists(stdfs::path(AFL2_SAMPLE_DATA) / file));
        ASSERT_FALSE(blueprint->GetModels().empty());
        for (const AnimatorBlueprint::ModelEntry& entry : blueprint->GetModels())
        {
            EXPECT_TRUE(entry.model.IsValid()) << entry.model.GetName();
            EXPECT_FALSE(entry.model.IsDefault()) << entry.model.GetName();
        }
        EXPECT_GT(blueprint->GetAttributes().Retrieve("cull_area_scale"), 0.0f);
    }
    // The folder defaults reach the buildings.
    const Inv::RefBase bunker(Inv::Warehouse::Instance().GetResource(
        "art\\races\\vendrake\\structures\\ember_bunker", GetAnimatorBlueprintType(),
        Inv::Warehouse::kGetImmediate));
    const auto* building = dynamic_cast<const AnimatorBlueprint*>(bunker.GetResourceData());
    ASSERT_NE(building, nullptr);
    EXPECT_EQ(building->GetAttributes().Retrieve("cull_area_scale"), 2.0f);

    // The match's rifleman: an animated model whose bones give the variable layout, and the
    // variables of a unit.
    const Inv::RefBase rifleman(Inv::Warehouse::Instance().GetResource(
        "art\\races\\vendrake\\troops\\ember_rifleman", GetAnimatorBlueprintType(),
        Inv::Warehouse::kGetImmediate));
    const auto* unit = dynamic_cast<const AnimatorBlueprint*>(rifleman.GetResourceData());
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->GetVariableDefaults(), nullptr);
    EXPECT_EQ(unit->GetVariableLayout().GetMemberCount(), 10u);
    EXPECT_GT(unit->GetBounds().extents[1], 0.5f);
    const dca::DataBP* data = GetModelDataBP(unit->GetModels().front().model);
    ASSERT_NE(data, nullptr);
    for (const char* variable : {"Velocity", "Direction", "Turn_Rate", "Health"})
    {
        EXPECT_GE(data->FindVariable(dca::GetKey(variable)), 0) << variable;
    }
    for (const char* state : {"animation_template", "damage_state", "current_terrain_material"})
    {
        EXPECT_GE(data->FindState(dca::GetKey(state)), 0) << state;
    }
    EXPECT_GE(data->FindEvent(dca::GetKey("Death")), 0);
    // The terrain material state took the terrain material list when the blueprint loaded.
    const int32_t terrain = data->FindState(dca::GetKey("current_terrain_material"));
    ASSERT_GE(terrain, 0);
    const dca::DataBP::State& materials = data->GetStates()[static_cast<size_t>(terrain)];
    EXPECT_EQ(materials.values, GetTerrainMaterialList());
    EXPECT_EQ(materials.defaultValue, dca::GetKey("<unknown>"));

    // Walking and dying start the global actions.
    const auto* riflemanModel =
        dynamic_cast<const ra::RenderModel*>(unit->GetModels().front().model.GetResourceData());
    ASSERT_NE(riflemanModel, nullptr);
    const std::vector<dca::BehaviourBP>& behaviours =
        riflemanModel->GetModelData().behaviours.behaviours;
    ASSERT_EQ(behaviours.size(), 2u);
    EXPECT_EQ(behaviours[0].enterAction, dca::GetKey("walk"));
    EXPECT_EQ(behaviours[1].enterAction, dca::GetKey("death"));
    EXPECT_LT(riflemanModel->GetModelData().actions.Find(dca::GetKey("walk")), 0);

    // A building attaches its rubble when wrecked.
    const dca::DataBP* bunkerData = GetModelDataBP(building->GetModels().front().model);
    ASSERT_NE(bunkerData, nullptr);
    const int32_t damage = bunkerData->FindState(dca::GetKey("damage_state"));
    ASSERT_GE(damage, 0);
    EXPECT_TRUE(bunkerData->IsStateValueAllowed(damage, dca::GetKey("wreck")));

    // The default blueprint stands on the default model.
    std::unique_ptr<Inv::NamedResource> fallback(
        GetAnimatorBlueprintType().GetDefaultResource("art\\nowhere\\thing"));
    const auto* missing = dynamic_cast<const AnimatorBlueprint*>(fallback.get());
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->IsDefault());
    EXPECT_STREQ(missing->GetName(), "thing");
    ASSERT_EQ(missing->GetModels().size(), 1u);
    EXPECT_TRUE(missing->GetModels()[0].model.IsDefault());
    ForgetFolderDefaults();
}

// The editor's queries answer from the primary model of the blueprint.
TEST_F(SampleContentTest, EditorQueriesReadTheRiflemansModel)
{
    ASSERT_TRUE(AnimatorBlueprintSource::Create());
    GameEngineDCAInterface dca;
    const char* rifleman = "art\\races\\vendrake\\troops\\ember_rifleman";
    std::vector<AnimatorStateDefinition> states;
    ASSERT_TRUE(dca.GetAnimatorStates(rifleman, states));
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0],
              (AnimatorStateDefinition{"animation_template", "idle", {"idle", "walk", "death"}}));
    std::vector<AnimatorVariableDefinition> variables;
    ASSERT_TRUE(dca.GetAnimatorVariables(rifleman, variables));
    ASSERT_GE(variables.size(), 6u);
    EXPECT_EQ(variables.back(), (AnimatorVariableDefinition{"Health", 1.0f, 0.0f, 1.0f}));
    AnimatorBlueprintSource::Destroy();
}

TEST_F(SampleContentTest, ActionsAndTheirCommandBlueprints)
{
    ASSERT_TRUE(CommandBPDatabase::Create("DATA:"));
    const CommandBPDatabase& database = *CommandBPDatabase::Instance();
    for (const char* command : {"splat_attach_fixed_pos", "splat_orphan", "setvariable", "setstate",
                                "triggerevent", "setrandomvariable", "animator_attachment"})
    {
        EXPECT_NE(database.FindCommandBP(command), nullptr) << command;
    }

    // Every description beside the actions names only commands of the file, and its action
    // file was made and reads back.
    const stdfs::path sources = stdfs::path(AFL2_SAMPLE_DATA) / "art" / "actions";
    const stdfs::path made = stdfs::path(AFL2_GENERATED_DATA) / "art" / "actions";
    size_t descriptions = 0;
    for (const auto& entry : stdfs::recursive_directory_iterator(sources))
    {
        if (entry.path().extension() != ".lua")
        {
            continue;
        }
        ++descriptions;
        SCOPED_TRACE(entry.path().string());
        dca::Action action;
        std::string error;
        ASSERT_TRUE(actionmake::ReadDescription(testsupport::ReadFile(entry.path().string()),
                                                "description", action, error))
            << error;
        for (const dca::ActionCommand& command : action.commands)
        {
            const std::shared_ptr<const CommandBP> bp = database.FindCommandBP(command.GetName());
            ASSERT_NE(bp, nullptr) << command.GetName();
            for (const CommandParameterBP& parameter : command.bp->parameters)
            {
                EXPECT_TRUE(std::any_of(bp->parameters.begin(), bp->parameters.end(),
                                        [&](const CommandParameterBP& known)
                                        { return known.name == parameter.name; }))
                    << command.GetName() << " " << parameter.name;
            }
        }
        stdfs::path file = made / stdfs::relative(entry.path(), sources);
        file.replace_extension(".action");
        EXPECT_TRUE(stdfs::exists(file)) << file;
    }
    // The seven actions of the soldier and the system, the mortar shell's impact, and the
    // infantry's foot falls and body falls on every terrain material and on the default one.
    EXPECT_EQ(descriptions, 22u);
    EXPECT_TRUE(stdfs::exists(made / "shell_impact.action"));
    EXPECT_TRUE(stdfs::exists(made / "system" / "trigger_weapon_hit.action"));
    for (const char* material :
         {"default", "water", "dirt", "ash", "road_ash", "ridge_rock", "pond_mud"})
    {
        for (const char* fall : {"footfall", "bodyfall"})
        {
            EXPECT_TRUE(stdfs::exists(made / "terrain" / material / fall / "infantry.action"))
                << material << " " << fall;
        }
    }
    std::vector<std::string> failures;
    EXPECT_EQ(actionmake::CheckFolder(made.string(), failures), descriptions);
    EXPECT_TRUE(failures.empty());
    CommandBPDatabase::Release();
}
}  // namespace
