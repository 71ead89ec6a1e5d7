// The UI bags of entities and squads: selection, minimap and texture folders of "ui_ext", and
// names, chapter overrides, build buttons and textures of "squad_ui_ext".
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::BlueprintFolder;
using testsupport::ContentCapture;

// Builds entity and squad blueprints from text, loads them, and compares the UI bags with the
// expected values. The fixture writes the type lists and one race that the tests share, and each
// test adds its own files before calling Load, which creates the family manager first. Groups are
// then fetched by lower-case path through Group. Several values depend on another bag: the texture
// folder comes from the race of an entity or of a squad's first unit, and ghosting from the
// entity's visibility flag.
constexpr const char* kEntityCore = "entity_blueprint_ext = { art_name = \"x\" }\n";
constexpr const char* kSquadCore = "squad_formation_ext = {}\n";

// The name must belong to a loaded group, since the pointer is dereferenced. EXPECT is used
// because ASSERT does not compile in a function that returns a value.
const PropertyBagGroup& Group(const char* name)
{
    const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
    EXPECT_NE(group, nullptr) << name;
    return *group;
}

class UIBags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.Write("attributes.attr",
                       "type_armour = { \"infantry\", \"heavy_infantry\", \"tp_organic\" }\n"
                       "type_unit_class = { \"line\", \"hero\" }\n");
        m_folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }");
    }
    // Pairs with the Create in Load, so each test starts without the families of the one before.
    void TearDown() override { FamilyManager::Destroy(); }

    // The order matters: the families have to exist while blueprints load, and if Create fails the
    // folder is not loaded at all.
    bool Load() { return FamilyManager::Create(GameBlueprints::kBasePath) && m_folder.Load(); }

    BlueprintFolder m_folder;
};

TEST_F(UIBags, EntityTypeAndUI)
{
    m_folder.Write("EBPs/heavy.attr", std::string(kEntityCore) + R"(type_ext = {
	armour_type = "heavy_infantry", race = "racebps\vendrake", unit_type_list = { "nothing", "hero" },
}
ui_ext = {
	selection_name = "Hero", selection_type = "TARGETTABLE", alt_selection = "obb",
	minimap_teamcolor = false, minimap_color = -30720, minimap_blip_override = "Vehicle",
	occlusion_state = "can_be_occluded", icon_name = "heavy", screen_name = "Heavy",
	speech = { speech_code_3 = { codes = { "atk" } } },
})");
    m_folder.Write("EBPs/plain.attr",
                   std::string(kEntityCore) + R"(type_ext = { armour_type = "tp_organic" }
ui_ext = { selection = { selection_type = "single_entity_select" }, selection_name = "prop" })");
    m_folder.Write("EBPs/hidden.attr", std::string(kEntityCore) + R"(ui_ext = {
	minimap_enable = false, minimap_teamcolor = true, minimap_blip_override = "hero",
	occlusion_state = "Occlude_Others",
})");
    ASSERT_TRUE(Load());

    const TypeExtInfo& heavyType = *QueryTypeExtInfo(Group("ebps\\heavy"));
    EXPECT_EQ(heavyType.armourClass, 20u);  // heavy_infantry
    // "nothing" is not among the unit classes of the fixture, and it does not keep the "hero"
    // after it from counting.
    EXPECT_TRUE(heavyType.IsHero());
    EXPECT_EQ(QueryTypeExtInfo(Group("ebps\\plain"))->armourClass, 31u);  // outside the table

    const UIExtInfo& heavy = *QueryUIExtInfo(Group("ebps\\heavy"));
    // Names of selections and blips match without regard to case: "Hero", "TARGETTABLE" and
    // "Vehicle" are all found.
    EXPECT_EQ(heavy.selectionName, 3);
    EXPECT_EQ(heavy.selectionType, 5);
    EXPECT_EQ(heavy.altSelection, 1);
    EXPECT_FALSE(heavy.minimapTeamColour);
    // -30720 is 0xFFFF8800 as 32 bits; the four initialisers are its bytes from the lowest up: 00,
    // 88, ff, ff.
    EXPECT_EQ(heavy.minimapColour, (Math::Colour{0x00, 0x88, 0xff, 0xff}));
    EXPECT_EQ(heavy.minimapBlipOverride, 8);
    EXPECT_EQ(heavy.occlusionState, 2);
    EXPECT_EQ(heavy.ui.iconName, "heavy");
    EXPECT_EQ(heavy.speechCode3.GetCount(), 1u);
    EXPECT_EQ(heavy.speechDirectory, "sound:STREAMED_SPEECH\\");
    // The folder is named after the last part of the race's path, "racebps\vendrake".
    EXPECT_EQ(heavy.textureFolder, "DATA:UI/textures/vendrake/");

    // The "selection" table wins over the root; absent keys take their defaults.
    const UIExtInfo& plain = *QueryUIExtInfo(Group("ebps\\plain"));
    EXPECT_EQ(plain.selectionType, 1);
    EXPECT_EQ(plain.selectionName, 0);  // "building", not the root's "prop"
    EXPECT_TRUE(plain.minimapTeamColour);
    EXPECT_EQ(plain.minimapColour, (Math::Colour{255, 0, 255, 255}));
    EXPECT_EQ(plain.textureFolder, "DATA:UI/textures/neutral/");  // no race

    const UIExtInfo& hidden = *QueryUIExtInfo(Group("ebps\\hidden"));
    EXPECT_EQ(hidden.selectionType, 4);  // read from the root: squad_select
    // The text says true, but with the minimap off the flag ends up false and the colour stays
    // empty instead of taking the default that "plain" gets.
    EXPECT_FALSE(hidden.minimapTeamColour);
    EXPECT_EQ(hidden.minimapColour, Math::Colour{});
    EXPECT_EQ(hidden.minimapBlipOverride, -1);  // not read while the minimap is off
    EXPECT_EQ(hidden.occlusionState, 0);        // occlusion names are exact
    EXPECT_EQ(hidden.textureFolder, "DATA:UI/textures/neutral/");  // no type_ext
}

TEST_F(UIBags, AnAlwaysRevealedEntityIsNeverAGhost)
{
    struct Case
    {
        const char* name;
        bool revealed;
        bool ghost;
        bool ghostAfter;
    };
    // Ghosting is removed only when both flags are set; either flag alone leaves it as written.
    const Case cases[] = {
        {"both", true, true, false},
        {"ghost_only", false, true, true},
        {"revealed_only", true, false, false},
    };
    ContentCapture capture;
    for (const Case& c : cases)
    {
        m_folder.Write(std::string("EBPs/") + c.name + ".attr",
                       std::string("entity_blueprint_ext = { art_name = \"x\", "
                                   "always_revealed_in_fow = ") +
                           (c.revealed ? "true" : "false") +
                           " }\nui_ext = { ghost_enable = " + (c.ghost ? "true" : "false") + " }");
    }
    ASSERT_TRUE(Load());
    for (const Case& c : cases)
    {
        const PropertyBagGroup& group = Group((std::string("ebps\\") + c.name).c_str());
        EXPECT_EQ(QueryUIExtInfo(group)->ghostEnable, c.ghostAfter) << c.name;
    }
    EXPECT_EQ(capture.Count("ebps\\both: Entity is set to be always revealed in FOW (entity_ext) "
                            "and it is also set to ghostable (ui_ext)!  Removing ghostable "
                            "attribute!"),
              1u);
    // Counts the end of the message without a blueprint name, so it also proves that the other two
    // cases raise nothing.
    EXPECT_EQ(capture.Count("Removing ghostable attribute!"), 1u);
}

TEST_F(UIBags, SquadUI)
{
    ContentCapture capture;
    m_folder.Write(
        "EBPs/first.attr",
        std::string(kEntityCore) + "type_ext = { race = \"racebps\\vendrake\" }\nui_ext = {}");
    // Has no type_ext and so no race, which makes the order of units in the two squads below
    // matter.
    m_folder.Write("EBPs/bare.attr", kEntityCore);
    m_folder.Write("squad_name_sets/names.attr", "squad_name_bag = {}");
    m_folder.Write("SBPs/hero.attr", std::string(kSquadCore) + R"(squad_loadout_ext = {
	unit_list = { { type = "ebps\first" }, { type = "ebps\bare" } } }
squad_ui_ext = {
	icon_name = "hero", decorator_name = "", squad_name_set = "squad_name_sets\names",
	build_button_index = 3,
	ui_unit_ratings = { vs_infantry = 20, vs_structures = -1 },
	speech = {
		speaker_specific = { codes = { "ven" } },
		speaker_specific_chapter_overrides = {
			{ codes = { "non" } },
			{ chapter_key_name = "Ember", speaker_specific = { codes = { "emb" } } },
		},
	},
	icon_name_chapter_overrides = {
		{ chapter_key_name = "ember", icon_name = "hero_ember" },
		{ chapter_key_name = "ash", icon_name = "" },
	},
	minimap_blip_override = "boss",
})");
    m_folder.Write("SBPs/later.attr", std::string(kSquadCore) + R"(squad_loadout_ext = {
	unit_list = { { type = "ebps\bare" }, { type = "ebps\first" } } }
squad_ui_ext = { build_button_index = 0, squad_name_set = "ebps\first" })");
    m_folder.Write("SBPs/plain.attr",
                   std::string(kSquadCore) + "squad_loadout_ext = {}\nsquad_ui_ext = {}");
    ASSERT_TRUE(Load());

    const SquadUIExtInfo& hero = *RequireSquadUIExtInfo(Group("sbps\\hero"));
    // The text counts buttons from 1 and the bag from 0, so 3 becomes 2.
    EXPECT_EQ(hero.buildButtonIndex, 2);
    // Ratings are held to 9.9 at the top, so 20 is cut, while the -1 below passes unchanged.
    EXPECT_EQ(hero.unitRatings[0], 9.9f);
    EXPECT_EQ(hero.unitRatings[3], -1.0f);
    EXPECT_EQ(hero.minimapBlipOverride, 4);
    ASSERT_NE(hero.squadNameBag, nullptr);
    EXPECT_EQ(hero.textureFolder, "DATA:UI/textures/vendrake/");
    // Speech: the unnamed override stays in the list but matches no chapter.
    ASSERT_EQ(hero.speakerSpecificOverrides.size(), 2u);
    // Chapter keys ignore case: "Ember" in the text answers to "EMBER".
    EXPECT_EQ(hero.GetSpeakerSpecific(u"EMBER").GetFirst(), ParseSpeechCode("emb"));
    EXPECT_EQ(hero.GetSpeakerSpecific(u"").GetFirst(), ParseSpeechCode("ven"));
    // A chapter with no override gets the squad's own speech code.
    EXPECT_EQ(hero.GetSpeakerSpecific(u"march").GetFirst(), ParseSpeechCode("ven"));
    // Icons: the override without an icon is dropped.
    ASSERT_EQ(hero.iconOverrides.size(), 1u);
    // The override replaces just the last part of the path; the race folder stays the same.
    EXPECT_EQ(hero.GetPortraitPath(u"Ember"), "DATA:UI/textures/vendrake/portraits/hero_ember");
    EXPECT_EQ(hero.GetPortraitPath(u"march"), "DATA:UI/textures/vendrake/portraits/hero");
    // Precaching leaves out the textures of the empty decorator name.
    const std::vector<std::string> paths = hero.GetPrecacheTexturePaths();
    EXPECT_EQ(paths.size(), 6u);
    for (const std::string& path : paths)
    {
        EXPECT_EQ(path.find("decorators/_"), std::string::npos) << path;
        // A path ending in a slash would mean an empty icon name had been joined to its folder.
        EXPECT_NE(path.back(), '/') << path;
    }

    // Only the first unit sets the folder; index 0 has no button; a name set of another type
    // is reported and gives none.
    const SquadUIExtInfo& later = *RequireSquadUIExtInfo(Group("sbps\\later"));
    // The first unit has no race, so the folder is neutral even though the second unit has one.
    EXPECT_EQ(later.textureFolder, SquadUIExtInfo::kNeutralFolder);
    // Converting 0 like the other indices gives -1, which stands for no button, and the warning is
    // raised once.
    EXPECT_EQ(later.buildButtonIndex, -1);
    EXPECT_EQ(capture.Count("build_button_index 0 is below 1"), 1u);
    EXPECT_EQ(later.squadNameSet, nullptr);
    EXPECT_EQ(later.squadNameBag, nullptr);
    EXPECT_EQ(capture.Count("squad_name_set: 'ebps\\first' is a blueprint of group type 0"), 1u);

    const SquadUIExtInfo& plain = *RequireSquadUIExtInfo(Group("sbps\\plain"));
    EXPECT_EQ(plain.buildButtonIndex, 0);  // absent: the first button
    EXPECT_EQ(plain.minimapBlipOverride, -1);
    // Without an icon name the result is empty rather than a bare folder, so there is nothing to
    // precache either.
    EXPECT_TRUE(plain.GetPortraitPath(u"ember").empty());
    EXPECT_TRUE(plain.GetPrecacheTexturePaths().empty());
}
}  // namespace
