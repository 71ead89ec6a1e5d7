// The listening-post button: shown on a strategic point our team holds with nothing built on
// it, and the construction order of its press.
#include "game/gamemodui/bindings/bindinglisteningpostbutton.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../gamemod/mod/blueprintfolder.h"
#include "commandcardfixture.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/scaleform/sfbutton.h"

namespace
{
using commandcardtest::CommandCardFixture;
using commandcardtest::kLocal;

// The fixture writes a small set of attribute files, loads them as blueprints and gives the local
// player the one race. Point() then makes strategic points for the test to select, and the button
// is asked through the command card's context whether it shows. The race, the point's blueprint
// and the post's blueprint refer to each other by name, so a renamed file has to be renamed in
// each of them.
class ListeningPostButtonTest : public CommandCardFixture
{
protected:
    void SetUp() override
    {
        CommandCardFixture::SetUp();
        // The point's engineers build the listening post of the core menu.
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        // The same entry goes into the post's construction_ext and the point's engineer_ext, so
        // the point's menu and the post's menu agree on "core".
        const std::string core = "construction_menus = { { construction_type = \"core\" } }";
        folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }\n");
        folder.Write("EBPs/lp.attr",
                     "entity_blueprint_ext = { art_name = \"x\" }\n"
                     "construction_ext = { " +
                         core +
                         " }\n"
                         "ui_ext = { icon_name = \"post\", hotkey_name = \"build_post\" }\n");
        // The point names its post per race: for racebps\vendrake it is ebps\lp, the group looked
        // up at the end of SetUp.
        folder.Write("EBPs/point.attr",
                     "entity_blueprint_ext = { art_name = \"x\" }\nengineer_ext = { " + core +
                         " }\n"
                         "strategic_point_ext = { listening_points = { { race = "
                         "\"racebps\\vendrake\", listening_point = \"ebps\\lp\" } } }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        folder.Load();  // the family file does not read as a blueprint
        // Id 0 has to agree with race_id in vendrake.attr and with the SetRace call below.
        setup.AddRace(RaceBlueprint{0, "vendrake", "", {}});
        // The instance is a plain pointer to a member of this fixture, so TearDown clears it while
        // the member still exists.
        ModSetup::SetInstance(&setup);
        me->SetRace(0, false);
        post = PropertyBagGroupManager::Instance()->GetGroup("ebps\\lp");
        ASSERT_NE(post, nullptr);
    }
    void TearDown() override
    {
        ModSetup::SetInstance(nullptr);
        FamilyManager::Destroy();
        CommandCardFixture::TearDown();
    }
    // A captured point of the owner in the capture state.
    Entity* Point(uint32_t owner, int32_t state)
    {
        // The counter spaces the points out: the first stands at 10, the second at 20, the fourth
        // at 40. The structure at 90 is clear of them all.
        Entity* entity = MakeEntity(PropertyBagGroupManager::Instance()->GetGroup("ebps\\point"),
                                    10.0f * static_cast<float>(++made), owner);
        StrategicPointExt& point = simtest::Install<StrategicPointExt>(*entity->GetController());
        point.SetCaptureState(state);
        return entity;
    }

    testsupport::BlueprintFolder folder;
    ModSetup setup;
    const PropertyBagGroup* post = nullptr;
    BindingListeningPostButton button{0, &host, BindingCommandButton::kAbilityRowFormat};
    int made = 0;
};

TEST_F(ListeningPostButtonTest, ShownOnAHeldPointWithNothingBuilt)
{
    // The other three points each differ from this one in a single respect, so a wrong result
    // names the condition that failed.
    Entity* held = Point(kLocal, BindingListeningPostButton::kCapturedState);
    Entity* capturing = Point(kLocal, 1);
    Entity* theirs = Point(simtest::kEnemy, BindingListeningPostButton::kCapturedState);
    Entity* built = Point(kLocal, BindingListeningPostButton::kCapturedState);
    Entity* structure = MakeEntity(post, 90.0f);
    // Owner and capture state are those of the held point; the attached structure alone hides the
    // button.
    GetEntityStrategicPointExt(built)->AddStructure(*structure);
    struct Case
    {
        const char* what;
        const Entity* selected;
        bool active;
    };
    const Case cases[] = {
        {"held, nothing attached", held, true},
        {"in another state", capturing, false},
        {"another team's", theirs, false},
        {"a structure attached", built, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Select({test.selected->GetID()});
        EXPECT_EQ(button.IsActive(*context), test.active);
    }

    // The loop ended with the built point selected, so the held one is selected again.
    Select({held->GetID()});
    EXPECT_EQ(FindListeningPostStructure(held, me), post);
    ASSERT_TRUE(button.IsActive(*context));
    EXPECT_EQ(button.GetStructure(), post);
    EXPECT_EQ(button.GetIconPath(), "DATA:UI/textures/neutral/icon_abilities/build/post");
    EXPECT_STREQ(button.GetHotkeyName(), "build_post");
    // The slot is set before Bind, which needs it to find the panel holding the button.
    button.SetPanelSlot(SelectionPanel::kPanelSlot);
    ASSERT_TRUE(button.Bind());
    button.Update(*context);
    ASSERT_NE(button.GetButton(), nullptr);
    EXPECT_TRUE(button.GetButton()->IsEnabled());  // the point may build its post
    button.Unbind();
    // The press runs after Unbind, so giving the order does not depend on a bound movie button.
    button.Execute(*context);
    EXPECT_EQ(recorded.Codes(), (std::vector<uint32_t>{78}));
}
}  // namespace
