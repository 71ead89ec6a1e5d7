// The game's blueprint bags: registration, families, speech codes, squad names, world, sound
// and cover tuning, selection and outline bags, tuning getters, wargear references, and the
// sample mod.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "engine/corvane/corvanefixture.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatalhandler.h"
#include "engine/debug/tracehandlers.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintkeys.h"
#include "game/gamemod/simulation/propertybags/camouflageextinfo.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"
#include "game/gamemod/simulation/propertybags/lineofsightextinfo.h"
#include "game/gamemod/simulation/propertybags/multiplayerinfo.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/speechblock.h"
#include "game/gamemod/simulation/propertybags/speechcodeconstants.h"
#include "game/gamemod/simulation/propertybags/speechcodenodepool.h"
#include "game/gamemod/simulation/propertybags/squadnamebag.h"
#include "game/gamemod/simulation/propertybags/stubbags.h"
#include "game/gamemod/simulation/propertybags/undulateextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/walkablesurfaceextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargeardropextinfo.h"
#include "game/gamemod/simulation/propertybags/wargearitemref.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
namespace stdfs = std::filesystem;

using testsupport::ContentCapture;

// Sixteen of the fixed families, with gaps the tests rely on. unit_wargear_drop_type is left out,
// type_ability_super lacks its default name, one cover name has 39 bytes, and "extra" appears
// twice to show that unknown families are kept one by one. The index of a name is its place in the
// list, so tp_light is 1 and tp_heavy 2.
constexpr const char* kFamilies = R"(attrib 1
type_cover = { "tp_open", "tp_light", "tp_heavy", "a_cover_type_named_longer_than_31_bytes" }
type_armour = { "infantry", "vehicle" }
type_modifier = { "tp_modifier" }
hold_type = { "hold_infantry" }
type_camouflage = { "tp_global" }
type_ability_super = { "nothing_called_unknown" }
type_construction_menu = { "core" }
type_unit_class = { "line" }
type_weapon_anim_state = { "ranged" }
type_collision_projectile = { "shell" }
shared_timers = { "t" }
type_attention_class = { "soldier" }
extremekill_ids = { "ek" }
squad_type = { "line" }
wargear_tag = { "blade" }
sim_variable = { "v" }
extra = { "one" }
extra = { "two" }
)";

// A blueprint folder of the game's layout in a temporary folder, loaded through the game's
// kinds and folders.
class Blueprints : public ::testing::Test
{
protected:
    // Kinds are registered before each test, which is harmless when they already are, and they
    // stay registered afterwards. The alias makes "BagTest:" the root of the temporary folder, so
    // no real mod is touched.
    void SetUp() override
    {
        ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
        fs::FilePath::AddAlias("BagTest", "folder", m_folder.Path(), 0);
    }
    // The database goes before the families its bags were read with. The calls are made whether or
    // not the test created either, and the alias must go so that the next test can bind the name
    // to its own folder.
    void TearDown() override
    {
        PropertyBagGroupManager::Destroy();
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("BagTest");
    }

    void Write(const std::string& name, const std::string& text) { m_folder.Write(name, text); }

    // Loads the families and every group; the database's result.
    bool Load()
    {
        // Families come first because the bags look their names up while loading. On failure no
        // database is created, so the global instance stays as it was. A test that loads twice
        // must destroy both managers in between.
        if (!FamilyManager::Create("BagTest:"))
        {
            return false;
        }
        PropertyBagGroupManager& manager = PropertyBagGroupManager::Create();
        GameBlueprints::SetUpDatabase(manager, "BagTest:");
        return manager.LoadAll();
    }

    // The check reports an unknown name and goes on to dereference it, so the name must be one the
    // test wrote, in lower case with backslashes.
    static const PropertyBagGroup& Group(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return *group;
    }

    // A tuning file with every required table, `extra` inside it first.
    static std::string Tuning(const std::string& extra)
    {
        std::string text = "attrib 1\n" + extra + "\n";
        for (const char* key : {"achievements",   "attention",   "bastion", "building_info",
                                "campaign",       "combat",      "cover",   "fog_of_war",
                                "hold",           "leveling",    "morale",  "multiplayer",
                                "out_of_control", "pathfinding", "player",  "sim_animator_info",
                                "sound",          "squad",       "ui",      "victory_point",
                                "wargear",        "world"})
        {
            // A key counts as supplied when it starts the text or a line. The first test covers
            // the start, where no line break comes before it; the second covers the rest. Indented
            // keys inside another table do not match. With world, sound and cover in extra, 19
            // empty tables are added. The key must be written with one space on each side of the
            // equals sign.
            if (extra.find(std::string(key) + " = ") != 0 &&
                extra.find("\n" + std::string(key) + " = ") == std::string::npos)
            {
                text += std::string(key) + " = {}\n";
            }
        }
        return text;
    }

    testsupport::TempFolder m_folder;
};
}  // namespace

TEST(BagKinds, AllKindsRegisterOnceWithTheirFlags)
{
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());  // a second call does nothing
    // The core's EntityExtInfo and the program's 122.
    EXPECT_EQ(PBFRInternal::GetBagKinds().size(), GameBlueprints::kBagKindCount + 1);
    struct Case
    {
        const PropertyBagKey* key;
        int32_t type;
        bool required;
        bool readLater;
    };
    // The numbers are group types: 0 for entities, 1 for squads, 7 for tuning. A wrong type would
    // make the bag be looked for in the wrong folder's blueprints, and a wrong required flag would
    // change which files may leave it out.
    const Case cases[] = {
        {&ModTuning::WorldInfo::kKey, 7, true, false},
        // Kinds whose readers read their whole tables; the attention tuning still waits.
        {&ModTuning::WargearInfo::kKey, 7, true, false},
        {&Wargear::kKey, 21, true, false},
        {&PostureBag::kKey, 19, false, false},
        {&ModTuning::AttentionInfo::kKey, 7, true, true},
        {&AreaOutlineArrowBag::kKey, 23, false, false},
        {&SquadFormationExtInfo::kKey, 1, true, false},
        {&AbilityExtInfo::kKey, 0, false, false},
        {&LevelingExtInfo::kKey, 0, false, false},
        {&ModTuning::MoraleInfo::kKey, 7, true, false},
        {&EntityExtInfo::kKey, 0, true, false},
    };
    for (const Case& c : cases)
    {
        const PBFRInternal::BagKind* kind = PBFRInternal::FindBagKind(*c.key);
        ASSERT_NE(kind, nullptr) << c.key->text;
        EXPECT_EQ(kind->groupType, c.type) << c.key->text;
        EXPECT_EQ(kind->required, c.required) << c.key->text;
        // readLater is a property of the key itself, whereas group type and required flag belong
        // to the registered kind.
        EXPECT_EQ(c.key->readLater, c.readLater) << c.key->text;
    }
    EXPECT_EQ(GameBlueprints::GetTypeFolders().size(), 30u);
}

TEST(BagKinds, WeaponAndActionKindsHaveTheirGroupTypesAndFlags)
{
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    struct Case
    {
        const PropertyBagKey* key;
        int32_t type;
        bool required;
    };
    const Case cases[] = {
        {&WeaponBag::kKey, 9, true},
        {&Wargear::kKey, 21, true},
        {&UpgradeBag::kKey, 5, true},
        {&RaceBag::kKey, 4, true},
        {&ModTuning::MultiplayerInfo::kKey, 7, true},
        {&ModTuning::CampaignData::kKey, 7, true},
        {&WalkableSurfaceExtInfo::kKey, 0, false},
        {&CamouflageExtInfo::kKey, 0, false},
        {&LineOfSightExtInfo::kKey, 0, false},
        {&JumpExtInfo::kKey, 0, false},
        {&UndulateExtInfo::kKey, 0, false},
        {&CoverExtInfo::kKey, 0, false},
        {&SquadFormationExtInfo::kKey, 1, true},
        {&SquadReinforceExtInfo::kKey, 1, false},
        {&SquadNameBag::kKey, 18, true},
        {&CombatExtInfo::kKey, 0, false},
        {&WeaponDamageBag::kKey, 11, true},
        {&LevelingExtInfo::kKey, 0, false},
        {&WargearDropExtInfo::kKey, 0, false},
    };
    for (const Case& c : cases)
    {
        const PBFRInternal::BagKind* kind = PBFRInternal::FindBagKind(*c.key);
        ASSERT_NE(kind, nullptr) << c.key->text;
        EXPECT_EQ(kind->groupType, c.type) << c.key->text;
        EXPECT_EQ(kind->required, c.required) << c.key->text;
        EXPECT_FALSE(kind->templateFlag) << c.key->text;
        // Exactly one kind under the key in its group type.
        size_t same = 0;
        for (const PBFRInternal::BagKind& other : PBFRInternal::GetBagKinds())
        {
            same += other.groupType == c.type && std::strcmp(other.key->text, c.key->text) == 0
                        ? 1u
                        : 0u;
        }
        EXPECT_EQ(same, 1u) << c.key->text;
    }
    const BlueprintKeys& keys = GetBlueprintKeys();
    // The cached keys must equal what the same functions give for the plain names now; a mistyped
    // name in the cache would otherwise make lookups miss without an error.
    EXPECT_EQ(keys.flinchDirection, dca::GetKey("Flinch_Direction"));
    EXPECT_EQ(keys.meleeAttackValue, dca::FloatToKey(0.4f));
    EXPECT_EQ(keys.effectFx, Dictionary::Instance().GetKey("fx"));
    // The limit is a full turn less one degree in radians, about 6.26573. The comparison allows
    // for float rounding.
    EXPECT_FLOAT_EQ(kFullTurnLimit, 6.2831855f - 0.017453292f);
}

TEST(BagKinds, ASecondRegistrationOfAKindIsAFatalStop)
{
    // Starts from an empty registration, because RegisterGameBagKinds does nothing while it counts
    // as done and the clash would not be reached.
    GameBlueprints::UnregisterGameBagKinds();
    ASSERT_TRUE(PBFRInternal::RegisterBag<WeaponBag>());  // someone registered it already
    {
        // Turns the fatal stop into an exception for the length of this block. Outside it, a fatal
        // stop ends the program as usual, so the calls after the block must not fail.
        dbFatal::ScopedThrowingHandler fatal;
        try
        {
            GameBlueprints::RegisterGameBagKinds();
            ADD_FAILURE() << "no fatal stop";
        }
        catch (const dbFatal::FatalException& e)
        {
            EXPECT_NE(std::string(e.what()).find("Bag kind 'weapon_bag' of group type 9 is "
                                                 "registered twice"),
                      std::string::npos)
                << e.what();
        }
    }
    // The stopped registration leaves some kinds behind, so they are cleared and registered anew.
    // Without this, later tests in the same process would run with an incomplete set.
    GameBlueprints::UnregisterGameBagKinds();
    EXPECT_EQ(PBFRInternal::FindBagKind(WeaponBag::kKey), nullptr);
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
    EXPECT_EQ(PBFRInternal::GetBagKinds().size(), GameBlueprints::kBagKindCount + 1);
}

TEST_F(Blueprints, FamiliesKeepTheirDefaultsAndAnswerMinusOneForNothing)
{
    ContentCapture capture;
    Write("attributes.attr", kFamilies);
    // Creates the families alone, without a database, since nothing here reads a blueprint.
    ASSERT_TRUE(FamilyManager::Create("BagTest:"));
    const FamilyManager& families = *FamilyManager::Instance();
    // The fixed families take the indices 0 to 16 even when the file lacks one; unknown families
    // follow in file order, and a repeated name makes a second family instead of adding to the
    // first.
    ASSERT_EQ(families.GetFamilyCount(), 19u);  // 17, and "extra" twice
    EXPECT_EQ(families.GetFamily(17).familyName, "extra");
    EXPECT_EQ(families.GetFamily(18).typeNames[0], "two");
    EXPECT_EQ(families.FindFamily("extra"), -1);
    EXPECT_EQ(families.FindFamilyIndex("TYPE_COVER"), 1);
    // The two lookups answer a miss differently: FindFamilyIndex gives 17, the number of fixed
    // families, and FindFamily gives -1. As 17 is also the index of the first "extra" family, the
    // result must be checked before it is used as an index.
    EXPECT_EQ(families.FindFamilyIndex("no_such_family"), 17);
    EXPECT_EQ(families.FindFamily("no_such_family"), -1);
    const FamilyTable& cover = families.GetFamily(FamilyManager::kTypeCover);
    EXPECT_EQ(cover.defaultIndex, 0);
    // Type names match whatever their case, and a miss is -1, so a caller can tell it from the
    // valid index 0.
    EXPECT_EQ(FindFamilyTypeIndex(cover, "TP_Heavy"), 2);
    EXPECT_EQ(FindFamilyTypeIndex(cover, ""), -1);
    // A default name that is not among the names: reported once, index 0.
    EXPECT_EQ(families.GetFamily(FamilyManager::kTypeAbilitySuper).defaultIndex, 0);
    EXPECT_EQ(capture.Count("Invalid default name tp_unknown for family type_ability_super"), 1u);
    // A family the file leaves without names: -1 with a message, never 0.
    const FamilyTable& drops = families.GetFamily(FamilyManager::kUnitWargearDropType);
    EXPECT_EQ(drops.defaultIndex, -1);
    EXPECT_EQ(FindFamilyTypeIndex(drops, "anything"), -1);
    EXPECT_EQ(capture.Count("Family unit_wargear_drop_type has no type names"), 1u);
    EXPECT_EQ(families.GetTypeCount(99), 0u);

    // The old instance is destroyed first, so that the null below shows that a failed Create
    // leaves no half-built manager behind.
    FamilyManager::Destroy();
    stdfs::remove(m_folder.File("attributes.attr"));
    EXPECT_FALSE(FamilyManager::Create("BagTest:"));
    EXPECT_EQ(FamilyManager::Instance(), nullptr);
    EXPECT_EQ(capture.Count("the family file 'BagTest:attributes.attr' is missing"), 1u);
}

TEST_F(Blueprints, SpeechCodesAndSquadNames)
{
    ContentCapture capture;
    // The first list holds a code over its limit. The second mixes an entry that is no text, a
    // code one letter too long, an empty one and one with a suffix, so that each rule of the
    // reader is met once.
    const std::string text = R"(attrib 1
bag = {
	speech = {
		speech_code_2 = { codes = { "abc" } },
		speech_code_3 = { codes = { { "not text" }, "ATKX", "", "mov_long" } },
		btn_click_speech = "click",
	},
	names = { name_01 = "One", name_02 = "", name_03 = "Three", name_05 = "Five" },
	later = { name_02 = "Two" },
})";
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(text, tree, error));
    // The tree is read directly, without a file or database. EnterTable moves the reader into
    // "bag", and the lookups that follow are relative to it.
    AttributesInterface attributes(tree, "sbps\\test");
    attributes.EnterTable("bag");
    SpeechBlock block;
    ReadSpeechBlock(block, attributes, "speech");
    // Too long a code is cut to the limit of its list and kept: "abc" becomes "ab" with a message
    // that quotes the original text.
    EXPECT_EQ(block.speechCode2.GetFirst(), ParseSpeechCode("ab"));
    EXPECT_EQ(capture.Count("Speech code 'abc' is longer than the 2 character maximum"), 1u);
    // Unusable entries become -1 and keep their place. Dropping them would shift the codes behind
    // them, and callers ask for codes by index.
    ASSERT_EQ(block.speechCode3.GetCount(), 4u);
    EXPECT_EQ(block.speechCode3.GetFirst(), -1);  // the first entry is no text
    EXPECT_EQ(block.speechCode3.GetCode(1), ParseSpeechCode("atk"));
    EXPECT_EQ(capture.Count("Speech code 'ATKX' is longer than the 3 character maximum"), 1u);
    EXPECT_EQ(block.speechCode3.GetCode(2), -1);
    EXPECT_EQ(block.speechCode3.GetCode(3), ParseSpeechCode("mov"));
    EXPECT_EQ(capture.Count("mov_long"), 0u);  // cut at '_' without a message
    // A code is packed with its first letter, in lower case, in the lowest byte: 'y' is 0x79 and
    // 'l' is 0x6C, which gives 0x6C79.
    EXPECT_EQ(ParseSpeechCode("YL"), 'y' | ('l' << 8));
    EXPECT_EQ(block.btnClickSpeech, "click");

    // Copies take their own nodes, which go back to the pool.
    const size_t free = GetSpeechCodeNodePool().GetFreeCount();
    {
        SpeechCodeList copy = block.speechCode3;
        EXPECT_EQ(copy.GetCode(3), block.speechCode3.GetCode(3));
        // Four codes take three nodes, because the first code sits in the list object itself. A
        // list with a single code therefore takes nothing from the pool.
        EXPECT_EQ(GetSpeechCodeNodePool().GetFreeCount(), free - 3);
        // Assigning a shorter list over a longer one must give the three nodes back; a leak would
        // show in the free count after the block.
        copy = block.speechCode2;
        EXPECT_EQ(copy.GetCount(), 1u);
    }
    EXPECT_EQ(GetSpeechCodeNodePool().GetFreeCount(), free);
    EXPECT_EQ(GetSpeechCodeConstants().responseLevels[8].GetFirst(), ParseSpeechCode("nr"));
    EXPECT_EQ(GetSpeechCodeConstants().a.GetFirst(), ParseSpeechCode("a"));

    SquadNameBag names;
    // Each EnterTable is paired with a LeaveTable, so the reader is back in "bag" and finds
    // "later" from there.
    attributes.EnterTable("names");
    names.Load(attributes, PropertyBagGroup("x", "x", 18, 0));
    attributes.LeaveTable();
    ASSERT_EQ(names.names.size(), 2u);  // 1 and 3; the empty 2 is left out, 5 is past the gap
    EXPECT_EQ(names.names[1].GetText(), u"Three");
    // Numbering must begin at name_01: this table starts with name_02, so the reader stops before
    // it has read a name.
    SquadNameBag none;
    attributes.EnterTable("later");
    none.Load(attributes, PropertyBagGroup("x", "x", 18, 0));
    attributes.LeaveTable();
    EXPECT_TRUE(none.names.empty());
}

TEST_F(Blueprints, WorldSoundAndCoverTuning)
{
    ContentCapture capture;
    Write("attributes.attr", kFamilies);
    // The tables repeat keys, differ from one another in case, exceed limits and name cover types
    // that do not exist, so one load meets all these rules. The helper adds the other required
    // tables empty.
    Write("Tuning/tuning.attr", Tuning(R"(world = {
	armour_type_names = { "Infantry", "Vehicle" },
	campaign_difficulty = {
		march = { enemy_health_multipliers = { easy = 0.5, medium = 1, legendary = 2 } },
		March = { friend_health_multipliers = { hard = 3 } },
		march = { enemy_health_multipliers = { easy = 0.25 } },
	},
	data_version = 20000,
}
sound = { light_rain_density_threshold = 99 }
cover = {
	cover_type_for_water = "tp_light",
	cover_information = {
		tp_light = { cursor = "light" },
		tp_heavy = { cursor = "Heavy", priority = -1, show_preview_icon = false },
		tp_nothing = { priority = 5 },
		a_cover_type_named_longer_than_31_bytes = { priority = 9 },
	},
})"));
    ASSERT_TRUE(Load());
    const ModTuning::WorldInfo& world = *GetWorldTuningInfo();
    EXPECT_EQ(world.knockbackGroundFriction, 16.0f);  // no "physics": the defaults
    EXPECT_EQ(world.knockbackGravity, 9.8f);
    EXPECT_EQ(world.knockbackDurationFudgeFactor, 3.0f);
    EXPECT_EQ(world.defaultMultiplayerGameMode, "VPTickerWin-Annihilate");
    // The 20000 in the file is cut to the upper limit.
    EXPECT_EQ(world.dataVersion, 10000);
    EXPECT_EQ(world.GetArmourTypeName(1).GetText(), u"Vehicle");
    // An id past the end gives an empty text and one message instead of a read outside the list;
    // the last valid id here is 1.
    EXPECT_TRUE(world.GetArmourTypeName(2).IsEmpty());
    EXPECT_EQ(capture.Count("Armor type with id 2 not found. max id is 2"), 1u);
    const CampaignDifficultyMultipliers* march = world.GetCampaignDifficulty("march");
    ASSERT_NE(march, nullptr);
    // The record is replaced whole, not merged. Easy is 0.25 from the last entry, and the medium
    // and legendary values of the first entry are gone, so those levels answer the neutral 1.
    EXPECT_EQ(march->GetEnemyHealth(0), 0.25f);  // the later entry overwrote the record
    EXPECT_EQ(march->GetEnemyHealth(2), 1.0f);   // "hard" missing
    EXPECT_EQ(march->GetEnemyHealth(7), 1.0f);   // clamped to legendary, which the later lacks
    // Levels outside easy to legendary are clamped, -3 to easy here, so a wrong difficulty still
    // gives a usable factor.
    EXPECT_EQ(march->GetEnemyHealth(-3), 0.25f);
    ASSERT_NE(world.GetCampaignDifficulty("March"), nullptr);  // another case, another entry
    EXPECT_EQ(world.GetCampaignDifficulty("March")->GetFriendHealth(2), 3.0f);
    EXPECT_EQ(world.GetCampaignDifficulty("other"), nullptr);

    EXPECT_EQ(GetSoundTuningBag()->lightRainDensityThreshold, 50.0f);

    const ModTuning::CoverInfo& cover = *GetCoverTuningBag();
    ASSERT_EQ(cover.coverTypes.size(), 4u);
    EXPECT_EQ(cover.waterCoverType, 1);
    // A cover type that is listed without a priority gets 0, one that is not listed gets the
    // largest int, and so does an index out of range. The value thus also tells whether the tuning
    // file mentioned the type.
    EXPECT_EQ(cover.GetCoverPriority(1), 0);  // listed without priority
    EXPECT_EQ(cover.GetCoverPriority(0), 2147483647);
    EXPECT_EQ(cover.GetCoverPriority(99), 2147483647);
    EXPECT_EQ(cover.coverTypes[1].cursor, kCoverCursorLight);
    EXPECT_EQ(cover.coverTypes[2].cursor, kCoverCursorNone);  // "Heavy" is not "heavy"
    // The icon flag follows the same split: true for a listed type unless the file says otherwise,
    // false for tp_open, which the file does not list.
    EXPECT_TRUE(cover.coverTypes[1].showPreviewIcon);
    EXPECT_FALSE(cover.coverTypes[0].showPreviewIcon);
    // Its entry asks for priority 9, but the name is over 31 bytes and is not matched, so the
    // cover type keeps the value of an unlisted one.
    EXPECT_EQ(cover.coverTypes[3].priority, 2147483647);
    EXPECT_EQ(capture.Count("is longer than 31 bytes and names no cover type"), 1u);
    EXPECT_EQ(cover.GetPreviewIcon(99, true), "");
}

TEST_F(Blueprints, SelectionAndOutlineBags)
{
    ContentCapture capture;
    Write("attributes.attr", kFamilies);
    Write("Tuning/tuning.attr", Tuning(""));
    Write("ui/selection_bag/rect.attr",
          "attrib 1\nui_selection_bag = { type = \"RECTANGLE\", colour = { r = 10, g = 20, b = 30, "
          "a = 40 }, texture_offset_rate = { x = 0.25, y = -1 } }");
    // The texture name of 300 characters is meant to overflow the stored path, and the missing
    // type is meant to raise the shape message.
    Write("ui/selection_bag/plain.attr",
          "attrib 1\nui_selection_bag = { texture = \"" + std::string(300, 't') + "\" }");
    // Two textures make 0 and 1 the valid indices, so the 2 and the -1 in the element list miss on
    // either side.
    Write("ui/area_outlines/shapes/circle/ring.attr", R"(attrib 1
area_outline_circle_bag = {
	element_alignment = "Center", rotation_rate = 90,
	element_list = { { count = 0, texture_index = 2 }, { texture_index = -1 } },
	texture_list = { "a", "b" },
})");
    Write("ui/area_outlines/shapes/circle/odd.attr",
          "attrib 1\narea_outline_circle_bag = { element_alignment = \"sideways\", "
          "texture_list = { \"" +
              std::string(120, 'n') + "\" } }");
    Write("ui/area_outlines/shapes/arrow/arrow.attr", R"(attrib 1
area_outline_arrow_bag = {
	shaft_element_list = { { size_width = 0 } },
	texture_list = { "a" },
})");
    // The outlines' validation errors are content errors; they do not fail the load.
    ASSERT_TRUE(Load());
    const UISelectionBag& rect = *RequireUISelectionBag(Group("ui\\selection_bag\\rect"));
    EXPECT_EQ(rect.shape, UISelectionBag::kShapeRectangle);
    EXPECT_EQ(rect.visual.colour, (Math::Colour{30, 20, 10, 40}));  // blue, green, red, alpha
    // A negative rate is kept, so the texture may scroll either way.
    EXPECT_EQ(rect.visual.textureOffsetRate, (Math::Vector2f{0.25f, -1.0f}));
    const UISelectionBag& plain = *RequireUISelectionBag(Group("ui\\selection_bag\\plain"));
    // Without a valid type the bag still loads, as an arc array, and the message quotes the empty
    // text it found.
    EXPECT_EQ(plain.shape, UISelectionBag::kShapeArcArray);
    // The path is cut to 254 characters, not rejected.
    EXPECT_EQ(plain.visual.texturePath.size(), 254u);
    EXPECT_EQ(plain.visual.colour.Packed(), 0xFF000000u);
    EXPECT_EQ(plain.visual.textureOffsetRate, Math::Vector2f{});
    EXPECT_EQ(capture.Count("ui\\selection_bag ui\\selection_bag\\plain has invalid type ''"), 1u);
    // The total is still one, which shows that "RECTANGLE" was accepted in capitals.
    EXPECT_EQ(capture.Count("has invalid type"), 1u);

    const AreaOutlineCircleBag& ring =
        *QueryAreaOutlineCircleBag(Group("ui\\area_outlines\\shapes\\circle\\ring"));
    EXPECT_EQ(ring.elementAlignment, AreaOutlineCircleBag::kAlignCenter);
    // The file gives degrees and the bag keeps radians: 90 becomes half of pi.
    EXPECT_NEAR(ring.rotationRate, 1.5707963f, 1e-6f);
    EXPECT_EQ(ring.textureList[1], "DATA:ui/textures/b");
    EXPECT_EQ(capture.Count("Count '0' in element 0 is too small."), 1u);
    EXPECT_EQ(capture.Count("Texture index '2' in element 0 is out of range."), 1u);
    EXPECT_EQ(capture.Count("Texture index '-1' in element 1 is out of range."), 1u);
    EXPECT_EQ(capture.Count("Unknown element alignment enum 'sideways'."), 1u);
    const AreaOutlineCircleBag& odd =
        *QueryAreaOutlineCircleBag(Group("ui\\area_outlines\\shapes\\circle\\odd"));
    // The prefix "DATA:ui/textures/" has 17 characters, so with 120 more the path would have 137.
    // It is cut to 127, prefix included, which leaves room for 110 characters of the name.
    EXPECT_EQ(odd.textureList[0].size(), 127u);
    const AreaOutlineArrowBag& arrow =
        *QueryAreaOutlineArrowBag(Group("ui\\area_outlines\\shapes\\arrow\\arrow"));
    EXPECT_TRUE(arrow.baseElementList.empty());
    EXPECT_EQ(capture.Count("Width '0.000000' in element 0 of element list shaft_element_list is "
                            "too small."),
              1u);
    // An empty element list is valid: the missing base list brings no complaint, while the shaft
    // list is checked element by element.
    EXPECT_EQ(capture.Count("of element list base_element_list"), 0u);
}

TEST_F(Blueprints, PostureDataFindsItsPostureGroupOrFallsBackToTheDefault)
{
    ContentCapture capture;
    // One entity for each way the lookup can go: a good name in other case, no name, a name that
    // does not exist, a group without a posture bag, and a group of another type.
    Write("attributes.attr", kFamilies);
    Write("Tuning/tuning.attr", Tuning(""));
    Write("Posture/default_posture.attr", "attrib 1\nposture_bag = {}");
    Write("Posture/heavy_posture.attr", "attrib 1\nposture_bag = {}");
    // The posture bag is not a required kind, so this file loads and gives a group that exists but
    // has nothing to offer.
    Write("Posture/empty_posture.attr", "attrib 1\n");
    Write("EBPs/grenadier.attr",
          "attrib 1\nentity_blueprint_ext = {}\nposture_ext = { posture = "
          "\"Posture\\Heavy_Posture\", can_fidget = true }");
    Write("EBPs/rifleman.attr",
          "attrib 1\nentity_blueprint_ext = {}\nposture_ext = { can_cheer = true }");
    Write("EBPs/lost.attr",
          "attrib 1\nentity_blueprint_ext = {}\nposture_ext = { posture = \"posture\\nowhere\" }");
    Write("EBPs/bagless.attr",
          "attrib 1\nentity_blueprint_ext = {}\nposture_ext = { posture = "
          "\"posture\\empty_posture\" }");
    // A group of another type is refused like a missing one, not queried.
    Write("EBPs/confused.attr",
          "attrib 1\nentity_blueprint_ext = {}\nposture_ext = { posture = \"tuning\\tuning\" }");
    ASSERT_TRUE(Load());
    struct Case
    {
        const char* blueprint;
        const char* group;
        bool canFidget;
        bool canCheer;
        const char* warning;
    };
    // The warning is null where the lookup should succeed in silence. Naming no posture is such a
    // case: it takes the default without being an error.
    const Case cases[] = {
        {"ebps\\grenadier", "posture\\heavy_posture", true, false, nullptr},
        {"ebps\\rifleman", "posture\\default_posture", false, true, nullptr},
        {"ebps\\lost", "posture\\default_posture", false, false,
         "ebps\\lost: Error loading postureGroup(posture\\nowhere)"},
        {"ebps\\bagless", "posture\\default_posture", false, false,
         "ebps\\bagless: Error loading postureGroup(posture\\empty_posture)"},
        {"ebps\\confused", "posture\\default_posture", false, false,
         "ebps\\confused: Error loading postureGroup(tuning\\tuning)"},
    };
    for (const Case& c : cases)
    {
        const PostureExtInfo* info = QueryPostureExtInfo(Group(c.blueprint));
        ASSERT_NE(info, nullptr) << c.blueprint;
        ASSERT_NE(info->postureGroup, nullptr) << c.blueprint;
        EXPECT_EQ(info->postureGroup->GetFilename(), c.group) << c.blueprint;
        // The bag is resolved together with the group, so a fallback has to replace both. A group
        // without its bag would leave the pair inconsistent.
        EXPECT_NE(info->postureBag, nullptr) << c.blueprint;
        EXPECT_EQ(info->canFidget, c.canFidget) << c.blueprint;
        EXPECT_EQ(info->canCheer, c.canCheer) << c.blueprint;
        if (c.warning != nullptr)
        {
            EXPECT_EQ(capture.Count(c.warning), 1u) << c.blueprint;
        }
    }
    // Three in total, one for each refused name, so the two entries without a warning brought
    // none.
    EXPECT_EQ(capture.Count("Error loading postureGroup"), 3u);
}

TEST_F(Blueprints, PostureDataWithoutADefaultPostureGroupHasNoPostureBag)
{
    ContentCapture capture;
    Write("attributes.attr", kFamilies);
    Write("Tuning/tuning.attr", Tuning(""));
    Write("EBPs/lost.attr",
          "attrib 1\nentity_blueprint_ext = {}\nposture_ext = { posture = \"posture\\nowhere\" }");
    ASSERT_TRUE(Load());
    const PostureExtInfo* info = QueryPostureExtInfo(Group("ebps\\lost"));
    ASSERT_NE(info, nullptr);
    // With no default to fall back on, both pointers are null although the load succeeded, so code
    // that uses posture data must check them. The failed name and the failed default are each
    // reported once.
    EXPECT_EQ(info->postureGroup, nullptr);
    EXPECT_EQ(info->postureBag, nullptr);
    EXPECT_EQ(capture.Count("Error loading postureGroup(posture\\nowhere)"), 1u);
    EXPECT_EQ(capture.Count("Error loading postureGroup(posture\\default_posture)"), 1u);
}

TEST_F(Blueprints, TuningGettersAndKindsOfTheSameKeyText)
{
    // Has to come before the first Load, as it checks the answer while no database exists.
    EXPECT_EQ(GetCoverTuningBag(), nullptr);  // no database
    Write("attributes.attr", kFamilies);
    ASSERT_TRUE(Load());  // no tuning group (the mod start-up refuses that): getters answer null
    EXPECT_EQ(PropertyBagGroupManager::Instance()->GetGroupCount(BGT_Tuning), 0u);
    EXPECT_EQ(GetWargearTuningBag(), nullptr);
    EXPECT_EQ(GetTuningGroup(), nullptr);

    // A second load needs a clean start: the database and then its families are removed before the
    // new files are written.
    PropertyBagGroupManager::Destroy();
    FamilyManager::Destroy();
    Write("Tuning/tuning.attr", Tuning(""));
    Write("wargear/wargear/charm.attr", "attrib 1\nwargear = {}\n");
    ASSERT_TRUE(Load());
    EXPECT_EQ(GetTuningGroup(), &Group("tuning\\tuning"));
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    const Wargear* charm = QueryWargearBag(&Group("wargear\\wargear\\charm"));
    ASSERT_NE(tuning, nullptr);
    ASSERT_NE(charm, nullptr);
    // Both bags use the key text "wargear" but belong to different group types, and a lookup that
    // went by text alone would return the same bag twice. The casts to the common base make the
    // two pointers comparable.
    EXPECT_NE(static_cast<const PropertyBag*>(tuning), static_cast<const PropertyBag*>(charm));
    EXPECT_EQ(QueryWargearBag(nullptr), nullptr);
    // The number is taken from the digits at the end of the name, so "07" gives 7.
    EXPECT_EQ(GetSyncKillIndex("sk_id_07", "test"), 7);
}

TEST_F(Blueprints, WargearReferencesLoadSaveAndSync)
{
    Write("attributes.attr", kFamilies);
    Write("Tuning/tuning.attr", Tuning(""));
    Write("wargear/wargear/charm.attr", "attrib 1\nwargear = {}\n");
    Write("wargear/wargear/potion.attr", "attrib 1\nwargear = {}\n");
    ASSERT_TRUE(Load());
    // The wargear reader comes later: mark the potion consumable as it would.
    const_cast<Wargear*>(RequireWargear(Group("wargear\\wargear\\potion")))->kind =
        kWargearConsumable;

    // Saves a reference into memory and loads it into a new one. With rename set, the saved bytes
    // are overwritten from the start with the same layout, version, name and flag, which lets a
    // test present a name that a reference could not hold itself. A change to the saved layout
    // must be repeated here.
    const auto roundTrip = [](const WargearItemRef& saved, const std::string& rename = {})
    {
        fs::RamStream stream;
        stream.Open(64);
        fs::ByteStreamAdapter adapter(stream);
        saved.Save(adapter);
        if (!rename.empty())
        {
            stream.Seek(0);
            adapter.WriteUInt32(WargearItemRef::kVersion);
            adapter.WriteString(rename);
            adapter.WriteUInt8(1);
        }
        stream.Seek(0);
        WargearItemRef loaded;
        // Set beforehand, so a load that finds no item has to clear the flag and cannot pass by
        // leaving it alone.
        loaded.m_New = true;
        loaded.Load(adapter);
        return loaded;
    };
    struct Case
    {
        const char* group;  // null: no item
        bool isNew;
        bool isDefault;
        const char* savedName;  // overrides the saved name when set
        bool holdsGroup;
        bool loadsNew;
    };
    // A reference survives the round trip when it names an existing wargear item that is neither a
    // default nor consumable. In the other cases the loaded reference is empty and not new, even
    // though the renamed streams carry a set flag.
    const Case cases[] = {
        {"wargear\\wargear\\charm", true, false, nullptr, true, true},
        {"wargear\\wargear\\charm", true, true, nullptr, false, false},  // a default
        {nullptr, true, false, nullptr, false, false},
        {nullptr, false, false, "wargear\\wargear\\potion", false, false},  // consumable
        {nullptr, false, false, "tuning\\tuning", false, false},            // another type
        {nullptr, false, false, "wargear\\wargear\\gone", false, false},    // missing
    };
    for (const Case& c : cases)
    {
        WargearItemRef ref;
        ref.m_PBG = c.group != nullptr ? &Group(c.group) : nullptr;
        ref.m_New = c.isNew;
        ref.m_Default = c.isDefault;
        const WargearItemRef loaded =
            roundTrip(ref, c.savedName != nullptr ? c.savedName : std::string());
        EXPECT_EQ(loaded.m_PBG != nullptr, c.holdsGroup) << (c.group ? c.group : c.savedName);
        EXPECT_EQ(loaded.m_New, c.loadsNew);
        EXPECT_FALSE(loaded.m_Default);
    }

    WargearItemRef none;
    CRCBlock empty;
    none.AddToSyncToken(empty);
    size_t entries = 0;
    // Counts by walking the linked list to its null end.
    for (const CRCEntry* e = empty.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        ++entries;
    }
    EXPECT_EQ(entries, 4u);  // the comment, "m_PBG", "m_New", "m_Default"
    const CRCEntry* first = empty.GetEntryList().GetFirst();
    // The cast is unchecked, so it relies on the comment being the first entry. That comment names
    // the item, or says "NULL" for none.
    EXPECT_EQ(static_cast<const commentCRCEntry*>(first)->GetText(), "NULL");
    WargearItemRef potion;
    // An item with id 0 would give the same checksum as no item, so the test has to use one with
    // another id to see a difference.
    potion.m_PBG = &Group("wargear\\wargear\\potion");  // id 1: charm's id 0 folds as none does
    CRCBlock held;
    potion.AddToSyncToken(held);
    EXPECT_NE(held.GetCRCValue(), empty.GetCRCValue());
    EXPECT_EQ(static_cast<const commentCRCEntry*>(held.GetEntryList().GetFirst())->GetText(),
              "wargear\\wargear\\potion");
}

TEST_F(Blueprints, TheSampleModLoadsCleanFromTextAndBinaryAlike)
{
    // The sample lies in the source tree, whose root comes from the environment; without it the
    // test stops here.
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const stdfs::path sample = stdfs::path(source) / "data/GameAssets/Data/Simulation/Attrib";
    // The binary copy: every ".attr" compiled, every other file left out.
    size_t files = 0;
    for (const auto& entry : stdfs::recursive_directory_iterator(sample))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".attr")
        {
            continue;
        }
        const std::string text = testsupport::ReadFile(entry.path().string());
        AttributeTree tree;
        AttrReadError error;
        ASSERT_TRUE(AttrText::Parse(text, tree, error)) << error.Describe(entry.path());
        const std::vector<uint8_t> bytes = AttrBinary::Write(tree, entry.path().stem().string());
        AttributeTree back;
        ASSERT_TRUE(AttrBinary::Read(bytes, back, error));
        // Writing both trees back to text and comparing them shows that the binary form loses
        // nothing, and a difference is reported with the file that caused it.
        EXPECT_EQ(AttrText::Write(back), AttrText::Write(tree)) << entry.path();
        // The relative path is kept and just the extension changes, so the copy has the same
        // folder layout and its blueprints get the same names as the originals.
        stdfs::path relative = stdfs::relative(entry.path(), sample);
        relative.replace_extension(".attrb");
        Write(relative.string(), std::string(bytes.begin(), bytes.end()));
        ++files;
    }
    // Guards against an empty or wrong folder, where the loop would do nothing and the comparison
    // below would be of two empty databases.
    EXPECT_GE(files, 7u);

    // Both read the sample's art (marker files) through "DATA:"; each loads as the game's
    // database, so that blueprints resolve the others they name.
    ContentCapture capture;
    GameActions::RegisterEffectActionCreators();  // the sample's abilities use effect actions
    // Two levels up from the blueprints is the Data folder, the root for the art paths. The alias
    // serves both loads, because the binary copy contains blueprints but no art.
    fs::FilePath::AddAlias("DATA", "sample", (sample / ".." / "..").string(), 0);
    fs::FilePath::AddAlias("BagSample", "folder", sample.string(), 0);
    ASSERT_TRUE(ModifierManager::Create());
    ASSERT_TRUE(FamilyManager::Create("BagSample:"));
    PropertyBagGroupManager& fromText = PropertyBagGroupManager::Create();
    GameBlueprints::SetUpDatabase(fromText, "BagSample:");
    EXPECT_TRUE(fromText.LoadAll());
    // Count and checksum are copied out now, because the Destroy that follows ends the life of
    // fromText. The second load then takes its place as the one global database.
    const size_t textGroups = fromText.GetGroupCount();
    const uint32_t textChecksum = fromText.ComputeSyncChecksum();
    PropertyBagGroupManager::Destroy();
    FamilyManager::Destroy();
    fs::FilePath::RemoveAlias("BagSample");
    // The fixture's Load reads the temporary folder, where the binary copies were written.
    EXPECT_TRUE(Load());
    ModifierManager::Destroy();
    fs::FilePath::RemoveAlias("DATA", "sample");
    // A single message from either load fails the test, and the first one is shown.
    EXPECT_EQ(capture.Size(), 0u) << (capture.Size() > 0 ? capture.Lines()[0] : "");
    const PropertyBagGroupManager& fromBinary = *PropertyBagGroupManager::Instance();
    EXPECT_EQ(fromBinary.GetGroupCount(), textGroups);
    // Equal checksums mean that a game with text files and one with binary files agree on the
    // synchronised data. The group count is compared first, since it explains a mismatch more
    // directly.
    EXPECT_EQ(fromBinary.ComputeSyncChecksum(), textChecksum);
    EXPECT_EQ(GetCoverTuningBag()->waterCoverType, 3);
}

namespace
{
// A squad extension with nothing but its id.
class IdOnlySquadExt : public SquadExtension
{
public:
    // The id comes from the caller, so this one class can stand in for an extension of any id the
    // lookups ask for.
    IdOnlySquadExt(SquadController& controller, int32_t id)
        : SquadExtension(controller, EXTF_None), m_id(id)
    {
    }
    int32_t GetExtensionID() const override { return m_id; }
    const char* GetName() const override { return "IdOnlySquadExt"; }

private:
    int32_t m_id;
};
}  // namespace

// The wrappers that start from an object answer null for no object, no blueprint or no
// extension, and otherwise the object's own blueprint bag or extension of the fixed id.
TEST(ObjectWrappers, StartFromTheEntityOrSquadAndAnswerNullForNothing)
{
    std::vector<std::string> log;  // before the world: its extensions log as they go
    World world;
    // Two entities for the two kinds of missing data: one has no blueprint, the other has a
    // blueprint that contains no bags.
    Entity* bare = corvanetest::MakeEntity(world);
    PropertyBagGroup blueprint("ebps\\test", "ebps\\test", 0, 0);
    // The group is built by hand and not by a database, so the test itself has to mark it as
    // loaded before an entity is created from it.
    blueprint.SetLoadComplete();
    Entity* built = world.CreateEntity(&blueprint, Player::Base_PlayerID, {});
    EXPECT_EQ(PropertyBagGroupManager::GetPropertyBagGroup(static_cast<const Entity*>(nullptr)),
              nullptr);
    EXPECT_EQ(PropertyBagGroupManager::GetPropertyBagGroup(bare), nullptr);
    EXPECT_EQ(PropertyBagGroupManager::GetPropertyBagGroup(built), &blueprint);
    EXPECT_EQ(GetStrategicPointExtInfo(nullptr), nullptr);
    EXPECT_EQ(GetStrategicPointExtInfo(bare), nullptr);
    EXPECT_EQ(GetStrategicPointExtInfo(built), nullptr);  // the blueprint has no such bag
    EXPECT_EQ(GetEntityObjCoverExtInfo(nullptr), nullptr);
    EXPECT_EQ(GetEntityObjCoverExtInfo(bare), nullptr);
    EXPECT_EQ(GetEntityObjCoverExtInfo(built), nullptr);

    EntityController& controller = *bare->GetController();
    // The raw pointers are kept for the comparisons below, while ownership passes to the
    // controller in AddExtension, so they must not be deleted here.
    auto* moving = new corvanetest::RecordingExt(controller, 3, log);
    auto* upgrade = new corvanetest::RecordingExt(controller, 12, log);
    ASSERT_TRUE(controller.AddExtension(std::unique_ptr<Extension>(moving)));
    ASSERT_TRUE(controller.AddExtension(std::unique_ptr<Extension>(upgrade)));
    EXPECT_EQ(QueryEntityExt3(bare), moving);
    EXPECT_EQ(QueryEntityExt12(bare), upgrade);
    // This entity has a controller of its own without extension 3, so the extensions added to the
    // other one must not show up.
    EXPECT_EQ(QueryEntityExt3(built), nullptr);
    EXPECT_EQ(QueryEntityExt12(nullptr), nullptr);

    Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
    SquadController& squadController = *squad->GetController();
    auto* ability = new IdOnlySquadExt(squadController, 3);
    auto* energy = new IdOnlySquadExt(squadController, 16);
    ASSERT_TRUE(squadController.AddExtension(std::unique_ptr<Extension>(ability)));
    ASSERT_TRUE(squadController.AddExtension(std::unique_ptr<Extension>(energy)));
    EXPECT_EQ(QuerySquadExt3(squad), ability);
    // Id 4 lies between the two that were added and must give null, not a neighbouring extension.
    EXPECT_EQ(QuerySquadExt4(squad), nullptr);
    EXPECT_EQ(QuerySquadExt16(squad), energy);
    EXPECT_EQ(QuerySquadExt3(nullptr), nullptr);
}
