// A camouflage stance blueprint: its button flag and texts, and the empty block and text of a
// blueprint without them.
#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
// Writes two small blueprint files, loads them into the group database and reads their bags back:
// one sets a button, an icon name and two localised texts, the other has an empty table. The
// groups belong to the manager's single instance, so they are looked up after the load, by
// lower-case paths with backslashes and no extension, although the files are written under a
// mixed-case folder.
TEST(CamouflageStanceBag, ReadsTheButtonAndItsTextsOrLeavesThemEmpty)
{
    testsupport::BlueprintFolder folder;
    folder.Write("Camouflage_stance_type/hidden.attr",
                 "camouflage_stance_bag = { has_ui_button = true, ui_info = { icon_name = "
                 "\"veil\", screen_name = loc(3201) }, ui_usage_txt = loc(3202) }");
    folder.Write("Camouflage_stance_type/plain.attr", "camouflage_stance_bag = {}");
    folder.Load();
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    const PropertyBagGroup* hidden = groups.GetGroup("camouflage_stance_type\\hidden");
    const PropertyBagGroup* plain = groups.GetGroup("camouflage_stance_type\\plain");
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(plain, nullptr);

    const CamouflageStanceBag* bag = RequireCamouflageStanceBag(*hidden);
    ASSERT_NE(bag, nullptr);
    EXPECT_TRUE(bag->hasUIButton);
    EXPECT_EQ(bag->uiInfo.iconName, "veil");
    EXPECT_EQ(bag->uiInfo.screenName.GetID(), 3201u);
    EXPECT_EQ(bag->usageText.GetID(), 3202u);

    const CamouflageStanceBag* empty = RequireCamouflageStanceBag(*plain);
    ASSERT_NE(empty, nullptr);
    // The second blueprint has the bag but no keys in it, so these are the defaults that a reader
    // of the bag has to expect. A text that was not given has id 0.
    EXPECT_FALSE(empty->hasUIButton);
    EXPECT_TRUE(empty->uiInfo.iconName.empty());
    EXPECT_EQ(empty->uiInfo.screenName.GetID(), 0u);
    EXPECT_EQ(empty->usageText.GetID(), 0u);
}
}  // namespace
