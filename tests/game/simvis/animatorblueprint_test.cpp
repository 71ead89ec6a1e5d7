// Animator blueprints read from ABP files of a temporary data folder: their model entries,
// simvis attributes with folder defaults, the default blueprint, and the terrain material list
// that replaces the values of the terrain material state.
#include "game/simvis/animatorblueprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/util/dcakey.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "shared/dataconditionaction/dcadata.h"
#include "support/contentcapture.h"
#include "support/fatalmessage.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// Names the owner of the alias, so that TearDown removes the same entry that SetUp added.
constexpr const char* kSource = "animatorblueprint-test";

// Reduces the entries to their resource names, in order, so that a whole list can be compared with
// one expectation.
std::vector<std::string> ModelNames(const std::vector<AnimatorBlueprint::ModelEntry>& entries)
{
    std::vector<std::string> names;
    for (const AnimatorBlueprint::ModelEntry& entry : entries)
    {
        names.emplace_back(entry.model.GetName());
    }
    return names;
}

// Turns keys back into text, in order, so that a failed comparison prints names instead of key
// values.
std::vector<std::string> Texts(const std::vector<dca::Key>& keys)
{
    std::vector<std::string> texts;
    for (const dca::Key key : keys)
    {
        texts.emplace_back(dca::GetString(key));
    }
    return texts;
}

class AnimatorBlueprintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // From here on "DATA:" names resolve to the temporary folder. The folder defaults and the
        // terrain list are cached outside the fixture, so both are dropped before a test as well
        // as after it.
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kSource, m_data.Path(), 100));
        ForgetFolderDefaults();
        ForgetTerrainMaterialList();
    }
    void TearDown() override
    {
        Inv::Warehouse::Instance().Flush();
        ForgetFolderDefaults();
        ForgetTerrainMaterialList();
        fs::FilePath::RemoveAlias("DATA", kSource);
    }
    void Write(const std::string& name, const std::string& text) { m_data.Write(name, text); }

    testsupport::TempFolder m_data;
};

TEST_F(AnimatorBlueprintTest, ModelEntriesFromTheModelTable)
{
    // Covers two model names, too many names, a plain string instead of a table, and a table that
    // is never closed.
    Write("art/units/tank.abp", "model = { 'hull', 'wreck' }\nrandom = { 'art/props/crate' }\n");
    // Four backslashes in this source put two into the file, and the script reads those as one:
    // the name becomes extra\leg.
    Write("art/units/walker.abp", "model = { 'a', 'b', 'extra\\\\leg', 'other.abp' }\n");
    Write("art/units/jeep.abp", "model = 'jeep'\nrandom = { 'art/props/crate' }\n");
    Write("art/units/broken.abp", "model = { 'a'\n");
    struct Case
    {
        const char* name;
        std::vector<std::string> models;
        std::vector<std::string> randoms;
        std::vector<std::string> contentErrors;
    };
    const Case cases[] = {
        // The first two strings stand for the ABP's own name and its rubble.
        {"art\\units\\tank",
         {"DATA:art\\units\\tank", "DATA:art\\units\\tank_rubble"},
         {"DATA:art\\props\\crate"},
         {}},
        // A third string is a model name as it stands; an ABP is refused as a model.
        {"art/units/walker",
         {"DATA:art\\units\\walker", "DATA:art\\units\\walker_rubble",
          "DATA:art\\units\\extra\\leg"},
         {},
         {"ERROR [9] art\\units\\walker: More than two models in the ABP file, this is "
          "unsupported",
          "ERROR [9] art\\units\\walker: More than two models in the ABP file, this is "
          "unsupported",
          "ERROR [9] other.abp: Loading ABP files from ABP files is currently unsupported!"}},
        // "model" not a table: nothing read from the file, the name is the model.
        {"art\\units\\jeep", {"DATA:art\\units\\jeep"}, {}, {}},
        // No file, or one that does not parse: the name is the model.
        {"art\\units\\ghost", {"DATA:art\\units\\ghost"}, {}, {}},
        {"art\\units\\broken", {"DATA:art\\units\\broken"}, {}, {}},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the errors of one blueprint out of the next
        // comparison.
        testsupport::ContentCapture content;
        AnimatorBlueprint blueprint;
        ASSERT_TRUE(blueprint.Load(c.name)) << c.name;
        EXPECT_EQ(ModelNames(blueprint.GetModels()), c.models) << c.name;
        EXPECT_EQ(ModelNames(blueprint.GetRandomModels()), c.randoms) << c.name;
        // All random models together count as one, since one of them would be used: tank has 2
        // models plus 1, walker has 3 plus 0.
        EXPECT_EQ(blueprint.GetModelCount(), c.models.size() + (c.randoms.empty() ? 0 : 1));
        EXPECT_EQ(content.Lines(), c.contentErrors) << c.name;
        // No physics file beside a model is no error: the physics blueprint stays invalid.
        for (const AnimatorBlueprint::ModelEntry& entry : blueprint.GetModels())
        {
            EXPECT_TRUE(entry.model.IsValid()) << c.name;
            EXPECT_FALSE(entry.physics.IsValid()) << c.name;
        }
        // Falling back to the name as the model, as ghost and broken do, does not make a blueprint
        // the default one.
        EXPECT_FALSE(blueprint.IsDefault());
    }
    AnimatorBlueprint empty;
    // An empty name and a null name are both refused, unlike a name without a file, which loads.
    EXPECT_FALSE(empty.Load(""));
    EXPECT_FALSE(empty.Load(nullptr));
}

TEST_F(AnimatorBlueprintTest, AttributesFromFolderDefaults)
{
    // The outer folder sets two numbers and one text. The inner folder below overrides just one of
    // the numbers, so the other has to be inherited.
    Write("art/defaultsimvisattributes.lua",
          "simvis_attributes = { cull_area_scale = 2, post_water = 1, label = 'x' }\n");
    Write("art/units/defaultsimvisattributes.lua", "simvis_attributes = { cull_area_scale = 3 }\n");
    Write("art/units/tank.abp", "model = { 'x' }\nsimvis_attributes = { skip_shadow = 1 }\n");
    Write("art/units/own.abp", "simvis_attributes = { cull_area_scale = 5 }\n");
    Write("art/units/bad.abp", "simvis_attributes = {\n");
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, float>> values;
    };
    // The nearest value wins: tank gets cull_area_scale 3 from its own folder instead of 2 from
    // art, inherits post_water and adds skip_shadow, while own.abp replaces the scale with 5. A
    // file that does not parse still gets the folder defaults, and its mixed-case name finds them
    // too. A folder without defaults gives an empty list. The pairs are compared in order, with
    // names ascending.
    const Case cases[] = {
        {"art\\units\\tank", {{"cull_area_scale", 3}, {"post_water", 1}, {"skip_shadow", 1}}},
        {"art\\props\\crate", {{"cull_area_scale", 2}, {"post_water", 1}}},
        {"art\\units\\own", {{"cull_area_scale", 5}, {"post_water", 1}}},
        {"Art\\Units\\Bad", {{"cull_area_scale", 3}, {"post_water", 1}}},
        {"other\\thing", {}},
    };
    for (const Case& c : cases)
    {
        AnimatorBlueprint blueprint;
        ASSERT_TRUE(blueprint.Load(c.name));
        EXPECT_EQ(blueprint.GetAttributes().GetValues(), c.values) << c.name;
    }
    AnimatorBlueprint tank;
    ASSERT_TRUE(tank.Load("art\\units\\tank"));
    EXPECT_TRUE(tank.GetAttributes().Check("cull_area_scale"));
    // The text value of label is not kept as an attribute, so the name counts as absent.
    // Retrieving an absent attribute, as below, gives 0.
    EXPECT_FALSE(tank.GetAttributes().Check("label"));
    EXPECT_EQ(tank.GetAttributes().Retrieve("vehicle_width"), 0.0f);

    // The defaults are cached: a changed file is not read again until they are forgotten.
    Write("art/units/defaultsimvisattributes.lua", "simvis_attributes = { cull_area_scale = 9 }\n");
    // The loads above have already cached the value 3 for this folder, so the 9 just written stays
    // unseen until the cache is dropped.
    EXPECT_EQ(GetFolderDefaults("data:art\\units\\tank").Retrieve("cull_area_scale"), 3.0f);
    ForgetFolderDefaults();
    EXPECT_EQ(GetFolderDefaults("data:art\\units\\tank").Retrieve("cull_area_scale"), 9.0f);
}

TEST_F(AnimatorBlueprintTest, DefaultBlueprintAndWarehouseType)
{
    Inv::ResourceTypeInfo& type = GetAnimatorBlueprintType();
    // This has to run before the fallback file is written below: without that file there is no
    // default to hand out, and the call ends in a fatal error whose text is compared.
    EXPECT_EQ(testsupport::FatalMessageOf([&] { delete type.GetDefaultResource("art\\x.abp"); }),
              "Unable to load default ABP 'Data:Art/MissingABP.ABP'!");

    Write("Art/MissingABP.ABP", "simvis_attributes = { cull_area_scale = 7 }\n");
    // The count is shared by all blueprints, so it is read first and compared as a difference.
    const size_t defaults = AnimatorBlueprint::GetDefaultCount();
    // The caller owns the returned resource, hence the unique_ptr here and the delete above.
    std::unique_ptr<Inv::NamedResource> fallback(type.GetDefaultResource("art\\units\\tank.abp"));
    const auto* blueprint = dynamic_cast<const AnimatorBlueprint*>(fallback.get());
    ASSERT_NE(blueprint, nullptr);
    EXPECT_TRUE(blueprint->IsDefault());
    // The fallback carries the name that was asked for, without folder and extension, while its
    // attributes come from the missing-ABP file: the scale is 7.
    EXPECT_STREQ(blueprint->GetName(), "tank");
    EXPECT_EQ(blueprint->GetAttributes().Retrieve("cull_area_scale"), 7.0f);
    EXPECT_EQ(AnimatorBlueprint::GetDefaultCount(), defaults + 1);

    // Through the source: a name loads (its model the name itself), no name holds nothing.
    ASSERT_TRUE(AnimatorBlueprintSource::Create());
    EXPECT_EQ(&AnimatorBlueprintSource::GetResourceType(), &type);
    Inv::RefBase reference;
    AnimatorBlueprintSource::Instance()->MakeAnimatorBlueprintRef("art\\units\\ghost", reference);
    ASSERT_TRUE(reference.IsValid());
    // A name without a file still counts as loaded, not as a default, because its model is the
    // name itself.
    EXPECT_FALSE(reference.IsDefault());
    const auto* ghost = dynamic_cast<const AnimatorBlueprint*>(reference.GetResourceData());
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ModelNames(ghost->GetModels()), std::vector<std::string>{"DATA:art\\units\\ghost"});
    // The reference still holds ghost at this point, so the empty name must clear it and not
    // merely leave it alone.
    AnimatorBlueprintSource::Instance()->MakeAnimatorBlueprintRef("", reference);
    EXPECT_EQ(reference.GetResource(), nullptr);
    AnimatorBlueprintSource::Destroy();
}

TEST_F(AnimatorBlueprintTest, TerrainMaterialList)
{
    // Without textures: the unknown material and water.
    EXPECT_EQ(Texts(GetTerrainMaterialList()), (std::vector<std::string>{"<unknown>", "water"}));
    // The list is kept after the first call; without this the textures written below would not
    // show up.
    ForgetTerrainMaterialList();

    // These five files yield only gravel, mud and water: case and extension are dropped, so
    // Mud.dds and mud.tga become one entry, nm_mud is left out, and Water.dds merges with the
    // built-in water.
    for (const char* file :
         {"Art/Terrain_Textures/Splats/Mud.dds", "Art/Terrain_Textures/Splats/nm_mud.dds",
          "Art/Terrain_Textures/Splats/Water.dds", "Art/Terrain_Textures/Tiles/gravel.tga",
          "Art/Terrain_Textures/Tiles/mud.tga"})
    {
        // The content is no real image, as the list is made from file names alone.
        Write(file, "x");
    }
    EXPECT_EQ(Texts(GetTerrainMaterialList()),
              (std::vector<std::string>{"<unknown>", "gravel", "mud", "water"}));

    dca::DataBP data;
    const dca::Key state = dca::GetKey("current_terrain_material");
    data.AddStateValue(state, dca::GetKey("mud"));
    // No texture is called sand, so this value has to disappear when the list replaces the state's
    // values.
    data.AddStateValue(state, dca::GetKey("sand"));
    data.AddStateValue(dca::GetKey("damage_state"), dca::GetKey("none"));
    data.BuildRuntimeTables();
    ASSERT_TRUE(ReplaceTerrainMaterialState(data));
    const dca::DataBP::State& replaced = data.GetStates()[0];
    EXPECT_EQ(Texts(replaced.values),
              (std::vector<std::string>{"<unknown>", "gravel", "mud", "water"}));
    // The default is still mud, although mud has moved from first to third place in the values.
    EXPECT_EQ(replaced.defaultValue, dca::GetKey("mud"));
    EXPECT_EQ(Texts(data.GetStates()[1].values), std::vector<std::string>{"none"});
    // Instances made afterwards take the new values.
    dca::Data instance(data);
    // The state did not have gravel before the replacement, so reading it back shows that new
    // instances work with the replaced values.
    instance.SetState(nullptr, state, dca::GetKey("gravel"));
    EXPECT_EQ(instance.GetState(state), dca::GetKey("gravel"));

    dca::DataBP without;
    without.AddStateValue(dca::GetKey("damage_state"), dca::GetKey("none"));
    // A copy taken beforehand lets the whole blueprint be compared: without the terrain state the
    // call returns false and changes nothing.
    const dca::DataBP before = without;
    EXPECT_FALSE(ReplaceTerrainMaterialState(without));
    EXPECT_EQ(without, before);
}
}  // namespace
