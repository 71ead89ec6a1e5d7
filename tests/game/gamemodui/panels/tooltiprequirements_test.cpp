// The wargear tooltip's requirement text while a campaign is loaded: each requirement that
// has a text for the campaign's squad types goes through string 9044936, the last one remains,
// and an expression is built with the campaign's predicate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/prerequisites/createprerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/squadinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "support/contentcapture.h"

namespace
{
// Wraps the entries in a minimal attribute document, a "bag" table holding a "requirements" list,
// and loads that through LoadPrerequisites, so a test writes only the entries themselves.
PrerequisiteList LoadList(const std::string& entries)
{
    AttributeTree tree;
    AttrReadError error;
    // EXPECT rather than ASSERT, since gtest's fatal checks need a function returning void and
    // this one returns the list.
    EXPECT_TRUE(AttrText::Parse("attrib 1\nbag = {\nrequirements = {\n" + entries + "\n}\n}\n",
                                tree, error))
        << error.message;
    AttributesInterface attributes(tree, "wargear\\test");
    // The list sits inside "bag", so that table has to be entered before "requirements" is looked
    // up; LeaveTable pairs with this.
    attributes.EnterTable("bag");
    PrerequisiteList list;
    LoadPrerequisites(attributes, "requirements", list);
    attributes.LeaveTable();
    return list;
}

TEST(TooltipRequirementText, TheCampaignsSquadTypesNameTheRequirements)
{
    testsupport::ContentCapture capture;
    testsupport::BlueprintFolder folder;
    // The order matters: line is type 0, elite 1 and hero 2, and the names set below and the
    // squads in the cases follow it.
    folder.Write("attributes.attr", "squad_type = { \"line\", \"elite\", \"hero\" }\n");
    folder.Write("Tuning/tuning.attr", "squad = {}\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    const PropertyBagGroup* tuning = GetTuningGroup();
    ASSERT_NE(tuning, nullptr);
    // The query gives read-only access, so the const is cast away to put names into the loaded
    // tuning bag, whose file leaves the squad table empty.
    auto* names = const_cast<ModTuning::SquadInfo*>(Query<ModTuning::SquadInfo>(*tuning));
    ASSERT_NE(names, nullptr);
    names->squadTypeNames = {Localizer::GetString(12001), Localizer::GetString(12002),
                             Localizer::GetString(12003)};
    const auto name = [](uint32_t id) { return LocString(Localizer::GetString(id).GetText()); };
    // Builds the expected text with the same format string, so the cases hold whatever its wording
    // is.
    const auto formatted = [](const LocString& text)
    {
        LocString out;
        Localizer::FormatText(out, 9044936u, text.GetText());
        return std::u16string(out.GetText());
    };

    Wargear wargear;
    // A raw string keeps the backslashes in the type names from being read as escapes.
    wargear.requirements = LoadList(R"(
        <requirements\required_squad_type> { type_list = { "line" } },
        <requirements\required_random> { chance = 1.0 },
        <requirements\required_binary_expr> { operation = "or",
            requirements_lhs = { <requirements\required_squad_type> { type_list = { "elite" } } },
            requirements_rhs = { <requirements\required_squad_type> { type_list = { "hero" } } } },
    )");
    // The two squad requirements nested in the expression belong to it, so the count is 3 and not
    // 5.
    ASSERT_EQ(wargear.requirements.size(), 3u);
    const struct
    {
        const char* what;
        // Squad type indices, one per squad; repeats are allowed, as in {2, 2}, which yields the
        // hero name once.
        std::vector<int32_t> squads;
        std::u16string text;
    } cases[] = {
        {"only line squads: the expression names nothing, the line requirement remains",
         {0},
         formatted(name(12001))},
        {"heroes: the expression's right side alone", {2, 2}, formatted(name(12003))},
        {"elite squads: the expression's left side", {1}, formatted(name(12002))},
        {"no squads: nothing", {}, u""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(
            std::u16string(TooltipPanel::BuildCampaignRequirementText(wargear, c.squads).GetText()),
            c.text)
            << c.what;
    }
    // The wargear is a local that outlives the Destroy call, so its requirements are released here
    // while the family manager still exists.
    wargear.requirements.clear();
    FamilyManager::Destroy();
}
}  // namespace
