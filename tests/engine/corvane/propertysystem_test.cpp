// The blueprint database: type folders, ids, loading and its errors, the queries and their
// fatal stops, typed references and the sync token.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/pbfrinternal.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attrbinary.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/attrib/propreaders.h"
#include "support/tempfolder.h"
#include "tracecapture.h"

namespace
{
// The true argument makes this bag required for entity blueprints: an entity file without unit_bag
// is a load error.
class UnitBag final : public PropertyBagTemplate<UnitBag, BGT_Entity, true>
{
public:
    // The address of this object identifies the kind; a bag's GetTypeKey returns this very object,
    // so equal text in another key does not make the two kinds equal.
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup&) override
    {
        prop::GetIntWithDefault(attributes, "hp", 0, hp);
    }
    int32_t hp = 0;
};
const PropertyBagKey UnitBag::kKey{"unit_bag"};

// An optional bag, by the false argument: a squad file without squad_bag still loads, and Query
// then answers null.
class SquadRefBag final : public PropertyBagTemplate<SquadRefBag, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup&) override
    {
        // The last argument is the group type the reference must have. A blueprint of another
        // type, or an unknown name, leaves the pointer null.
        unit = prop::GetPropertyBagGroup(attributes, "unit", 0);
    }
    const PropertyBagGroup* unit = nullptr;
};
const PropertyBagKey SquadRefBag::kKey{"squad_bag"};

// Two kinds with the key text "wargear", of two group types.
class TuningWargear final : public PropertyBagTemplate<TuningWargear, BGT_Tuning, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface&, const PropertyBagGroup&) override {}
};
const PropertyBagKey TuningWargear::kKey{"wargear"};

class WargearItem final : public PropertyBagTemplate<WargearItem, BGT_Wargear, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface&, const PropertyBagGroup&) override {}
};
const PropertyBagKey WargearItem::kKey{"wargear"};

// A second kind under a key its group type has already.
class ClashingUnitBag final : public PropertyBagTemplate<ClashingUnitBag, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface&, const PropertyBagGroup&) override {}
};
const PropertyBagKey ClashingUnitBag::kKey{"unit_bag"};

// Each test starts with the four kinds registered, an empty folder behind the BPTest alias and a
// new shared manager with its type folders mapped. Nothing is loaded yet: a test writes its files
// first and then calls LoadAll.
class Database : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PBFRInternal::RegisterBag<UnitBag>());
        ASSERT_TRUE(PBFRInternal::RegisterBag<SquadRefBag>());
        ASSERT_TRUE(PBFRInternal::RegisterBag<TuningWargear>());
        ASSERT_TRUE(PBFRInternal::RegisterBag<WargearItem>());
        fs::FilePath::AddAlias("BPTest", "folder", m_folder.Path(), 0);
        m_manager = &PropertyBagGroupManager::Create();
        SetUp(*m_manager, "BPTest:Attrib\\");
    }
    void TearDown() override
    {
        // The manager goes first, so its loaded groups are gone before the alias and the bag kinds
        // they were built from are taken away.
        PropertyBagGroupManager::Destroy();
        fs::FilePath::RemoveAlias("BPTest");
        PBFRInternal::UnregisterBag<UnitBag>();
        PBFRInternal::UnregisterBag<SquadRefBag>();
        PBFRInternal::UnregisterBag<TuningWargear>();
        PBFRInternal::UnregisterBag<WargearItem>();
    }

    // Takes the manager as a parameter so that a test can give a second one the same mappings over
    // another folder.
    static void SetUp(PropertyBagGroupManager& manager, const std::string& base)
    {
        manager.SetBasePath(base);
        // The folders are spelled with either slash, in mixed case, and once without a closing
        // separator; the lookups must treat these spellings alike.
        manager.AddTypeMapping("EBPs\\", 0);
        manager.AddTypeMapping("SBPs", 1);
        manager.AddTypeMapping("Tuning\\", 7);
        manager.AddTypeMapping("weapons\\Weapon\\", 9);
        manager.AddTypeMapping("weapons/Weapon_Damage/", 11);
        manager.AddTypeMapping("wargear\\wargear\\", 21);
    }

    // Writing a name again replaces the earlier file, which the sync token and reload tests use to
    // change a blueprint in place.
    void Write(const std::string& name, const std::string& text)
    {
        m_folder.Write("Attrib/" + name, text);
    }

    testsupport::TempFolder m_folder;
    PropertyBagGroupManager* m_manager = nullptr;
};
}  // namespace

// A prefix has to match whole folder names. The flame file gets 11 from Weapon_Damage, not 9 from
// Weapon, while weapon_family begins with the same letters as Weapon but lies in neither folder
// and gets no type. In the same way sbpsx is not sbps, although that mapping was added without a
// separator.
TEST_F(Database, TypeFoldersLongestPrefixWithoutCaseEitherSeparator)
{
    struct Case
    {
        const char* path;
        int32_t type;
    };
    const Case cases[] = {
        {"weapons\\weapon_damage\\flame.attr", 11},
        {"WEAPONS/Weapon/rifle.attr", 9},
        {"weapons/weapon_family/x.attr", PropertyBagGroupManager::kNoType},
        {"ebps/vendrake/rifleman.attrb", 0},
        {"sbps\\x.attr", 1},
        {"sbpsx\\x.attr", PropertyBagGroupManager::kNoType},
        {"attributes.attr", PropertyBagGroupManager::kNoType},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_manager->GetTypeForPath(c.path), c.type) << c.path;
    }
    // The canonical name is lower case, has backslashes and loses its extension, so the text and
    // binary forms of a blueprint share one name.
    EXPECT_EQ(PropertyBagGroupManager::CanonicalName("Weapons/Weapon_Damage/Flame.attrb"),
              "weapons\\weapon_damage\\flame");
}

// Two folders receive the same three files in different orders. If ids followed the order in which
// the disk lists files, two machines could number the same blueprints differently.
TEST_F(Database, IdsFollowCanonicalNamesWhateverTheOrderFilesAreMade)
{
    const char* names[] = {"EBPs/zeta.attr", "EBPs/Alpha.attr", "EBPs/sub/beta.attr"};
    for (const char* name : {names[0], names[2], names[1]})
    {
        Write(name, "attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = 1 }\n");
    }
    testsupport::TempFolder other;
    for (const char* name : {names[1], names[0], names[2]})
    {
        other.Write(std::string("Attrib/") + name,
                    "attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = 1 }\n");
    }
    fs::FilePath::AddAlias("BPOther", "folder", other.Path(), 0);
    // A manager of its own beside the shared one, so both databases can be loaded and compared at
    // the same time.
    PropertyBagGroupManager second;
    SetUp(second, "BPOther:Attrib\\");
    ASSERT_TRUE(m_manager->LoadAll());
    ASSERT_TRUE(second.LoadAll());
    // Sorted by canonical name, the subfolder counts as plain text: alpha is 0, sub\beta is 1 and
    // zeta is 2.
    const char* expected[] = {"ebps\\alpha", "ebps\\sub\\beta", "ebps\\zeta"};
    for (uint32_t id = 0; id < 3; ++id)
    {
        EXPECT_EQ(m_manager->GetGroup(BGT_Entity, id)->GetFilename(), expected[id]);
        EXPECT_EQ(second.GetGroup(BGT_Entity, id)->GetFilename(), expected[id]);
    }
    EXPECT_EQ(m_manager->ComputeSyncChecksum(), second.ComputeSyncChecksum());
    EXPECT_EQ(m_manager->GetGroup("EBPs/Sub/Beta")->GetID(), 1u);
    // The first id of the empty range belongs to no loaded group, so the lookup answers null just
    // as an empty name does.
    EXPECT_EQ(m_manager->GetGroup(BGT_Entity, PropertyBagGroupManager::GetEmptyGroupStartingID()),
              nullptr);
    EXPECT_EQ(m_manager->GetGroup(""), nullptr);
    fs::FilePath::RemoveAlias("BPOther");
}

TEST_F(Database, TheThreeFatalStops)
{
    Write("EBPs/unit.attr", "attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = 5 }\n");
    // The squad file has a bag name no kind claims and lacks squad_bag. It still loads cleanly,
    // which gives a group where Query answers null and Require stops.
    Write("SBPs/squad.attr", "attrib 1\nother = {}\n");
    ASSERT_TRUE(m_manager->LoadAll());
    const PropertyBagGroup& unit = *m_manager->GetGroup("ebps\\unit");
    const PropertyBagGroup& squad = *m_manager->GetGroup("sbps\\squad");
    EXPECT_EQ(Require<UnitBag>(unit)->hp, 5);
    EXPECT_EQ(Query<SquadRefBag>(squad), nullptr);

    // While this object lives, a fatal stop is thrown as an exception, so the test can read the
    // message and go on.
    dbFatal::ScopedThrowingHandler throwing;
    // Runs a query and returns its fatal message. A query that does not stop gives "no stop", in
    // which the expected text is not found, so the check fails instead of passing unnoticed.
    const auto message = [](auto&& query)
    {
        try
        {
            query();
        }
        catch (const dbFatal::FatalException& stop)
        {
            return std::string(stop.what());
        }
        return std::string("no stop");
    };
    // A bag of the wrong group type is a programming error and stops, unlike the null for an
    // optional bag that is merely absent from a group of the right type.
    EXPECT_NE(message([&] { Query<SquadRefBag>(unit); })
                  .find("SIM -- Attempting to query bag not associated with this group type.\n"
                        "Group is of type 0.  Query is for type 1.  Group name: 'ebps\\unit'"),
              std::string::npos);
    EXPECT_NE(message([&] { Require<SquadRefBag>(squad); })
                  .find("SIM -- Required PropertyBag is missing from group: 'sbps\\squad'"),
              std::string::npos);
    // Built by hand and never loaded. Its type is 0, the type of UnitBag, so the query gets past
    // the type check and stops at the load check.
    PropertyBagGroup loading("ebps\\loading", "x", 0, 0);
    EXPECT_NE(message([&] { Query<UnitBag>(loading); })
                  .find("SIM -- Attempting to query a bag on a group that hasn't been loaded yet"),
              std::string::npos);
}

TEST_F(Database, KindsAreTheirRecordsNotTheirKeyTexts)
{
    // The entity type already has a kind under the text unit_bag, so the second is refused. The
    // two wargear kinds were both accepted in SetUp because their group types differ.
    EXPECT_FALSE(PBFRInternal::RegisterBag<ClashingUnitBag>());
    // Both files hold the same bag name; the folder sets the group type, 7 for tuning and 21 for
    // wargear, and the type and text together pick the kind.
    Write("Tuning/tuning.attr", "attrib 1\nwargear = {}\n");
    Write("wargear/wargear/charm.attr", "attrib 1\nwargear = {}\n");
    ASSERT_TRUE(m_manager->LoadAll());
    const PropertyBagGroup& tuning = *m_manager->GetGroup("tuning\\tuning");
    const PropertyBagGroup& charm = *m_manager->GetGroup("wargear\\wargear\\charm");
    ASSERT_NE(Query<TuningWargear>(tuning), nullptr);
    ASSERT_NE(Query<WargearItem>(charm), nullptr);
    EXPECT_EQ(&Query<TuningWargear>(tuning)->GetTypeKey(), &TuningWargear::kKey);
    EXPECT_EQ(&Query<WargearItem>(charm)->GetTypeKey(), &WargearItem::kKey);
    // Kinds are kept by (group type, key text).
    int32_t lastType = -1;
    // The list is ordered by group type first, so the type may repeat from one kind to the next
    // but never go down.
    for (const PBFRInternal::BagKind& kind : PBFRInternal::GetBagKinds())
    {
        EXPECT_LE(lastType, kind.groupType);
        lastType = kind.groupType;
    }
}

// One load meets a blueprint present in both forms, a syntax error and a missing required bag.
// LoadAll answers false, yet it reads every file and lists the three errors.
TEST_F(Database, EveryLoadErrorIsListedAndNothingStops)
{
    corvanetest::TraceCapture trace;
    Write("EBPs/missing.attr", "attrib 1\nentity_blueprint_ext = {}\nsomething_else = {}\n");
    Write("EBPs/broken.attr", "attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = }\n");
    Write("EBPs/both.attr", "attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = 3 }\n");
    // The binary form says hp 4 and the text form hp 3, so the value loaded later tells which form
    // was taken.
    AttributeTree binary;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse("attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = 4 }\n",
                                binary, error));
    const std::vector<uint8_t> bytes = AttrBinary::Write(binary, "ebps\\both");
    Write("EBPs/both.attrb", std::string(bytes.begin(), bytes.end()));
    // The same bytes stand alone under another file name. The group is named after the file, not
    // after the name given when the bytes were written.
    Write("EBPs/fine.attrb", std::string(bytes.begin(), bytes.end()));

    EXPECT_FALSE(m_manager->LoadAll());
    const std::vector<std::string>& errors = m_manager->GetLoadErrors();
    // Errors follow the canonical names: both, broken, missing. The blueprint named fine adds
    // none.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("ebps\\both: both 'BPTest:Attrib\\EBPs\\both.attr' and "
                             "'BPTest:Attrib\\EBPs\\both.attrb' hold this blueprint; the text "
                             "form is loaded"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("broken.attr:3:19: expected a value"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("the required bag 'unit_bag' is missing from "
                             "'BPTest:Attrib\\EBPs\\missing.attr'"),
              std::string::npos)
        << errors[2];
    EXPECT_EQ(trace.Count("CONTENT -- ERROR [2]"), 3u);

    const PropertyBagGroup& both = *m_manager->GetGroup("ebps\\both");
    EXPECT_EQ(Require<UnitBag>(both)->hp, 3);
    const PropertyBagGroup& broken = *m_manager->GetGroup("ebps\\broken");
    // A file that cannot be parsed still leaves a group in the database: its load counts as
    // complete, but with problems and without bags.
    EXPECT_FALSE(broken.IsLoadedWithoutProblems());
    EXPECT_TRUE(broken.IsLoadComplete());
    EXPECT_EQ(broken.GetBagCount(), 0u);
    EXPECT_TRUE(m_manager->GetGroup("ebps\\fine")->IsLoadedWithoutProblems());
    EXPECT_EQ(Require<UnitBag>(*m_manager->GetGroup("ebps\\fine"))->hp, 4);
}

TEST_F(Database, TypedReferencesRefuseAnotherGroupType)
{
    corvanetest::TraceCapture trace;
    // An empty unit_bag is enough to meet the requirement; what matters is that the bag is there.
    Write("EBPs/rifleman.attr", "attrib 1\nentity_blueprint_ext = {}\nunit_bag = {}\n");
    // The reference is spelled with a slash and capitals and still finds the group, since names
    // are brought to canonical form before the lookup.
    Write("SBPs/line.attr", "attrib 1\nsquad_bag = { unit = \"EBPs/Rifleman\" }\n");
    Write("SBPs/wrong.attr", "attrib 1\nsquad_bag = { unit = \"sbps\\line\" }\n");
    Write("SBPs/none.attr", "attrib 1\nsquad_bag = { unit = \"ebps\\nobody\" }\n");
    // LoadAll still succeeds: a reference to the wrong type is traced as a content error and read
    // as null, but does not make the load fail.
    ASSERT_TRUE(m_manager->LoadAll());
    EXPECT_EQ(Query<SquadRefBag>(*m_manager->GetGroup("sbps\\line"))->unit,
              m_manager->GetGroup("ebps\\rifleman"));
    EXPECT_EQ(Query<SquadRefBag>(*m_manager->GetGroup("sbps\\wrong"))->unit, nullptr);
    EXPECT_EQ(Query<SquadRefBag>(*m_manager->GetGroup("sbps\\none"))->unit, nullptr);
    EXPECT_EQ(trace.Count("CONTENT -- ERROR [2] sbps\\wrong: squad_bag.unit: 'sbps\\line' is a "
                          "blueprint of group type 1, not of type 0"),
              1u);
}

// The checksum is taken from the values read, so layout may differ between machines while a
// changed value may not.
TEST_F(Database, SyncTokenFollowsContentNotForm)
{
    Write("EBPs/unit.attr", "attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = 5 }\n");
    ASSERT_TRUE(m_manager->LoadAll());
    const uint32_t text = m_manager->ComputeSyncChecksum();
    // The same content with a comment line, other spacing and two bags on one line must give the
    // same checksum; the later change of hp from 5 to 6 must not.
    Write("EBPs/unit.attr", "attrib 1\n-- same\nentity_blueprint_ext={} unit_bag = {hp=5}\n");
    ASSERT_TRUE(m_manager->LoadAll());
    EXPECT_EQ(m_manager->ComputeSyncChecksum(), text);
    Write("EBPs/unit.attr", "attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = 6 }\n");
    ASSERT_TRUE(m_manager->LoadAll());
    EXPECT_NE(m_manager->ComputeSyncChecksum(), text);
}

// Code elsewhere may hold a pointer to a group, so a reload changes the group in place and keeps
// its address and id. A failed reload must leave the last good bags readable.
TEST_F(Database, AReloadedGroupKeepsItsPlaceAndTakesTheNewFileOrStaysAsItWas)
{
    Write("EBPs/unit.attr", "attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = 5 }\n");
    ASSERT_TRUE(m_manager->LoadAll());
    const PropertyBagGroup* group = m_manager->GetGroup("ebps\\unit");
    ASSERT_NE(group, nullptr);
    const uint32_t before = m_manager->ComputeSyncChecksum();

    Write("EBPs/unit.attr", "attrib 1\nentity_blueprint_ext = {}\nunit_bag = { hp = 6 }\n");
    // The answer is the same group as before, and hp read through the old pointer is now 6.
    EXPECT_EQ(m_manager->ReloadGroup("EBPs/Unit"), group);
    EXPECT_EQ(Require<UnitBag>(*group)->hp, 6);
    EXPECT_EQ(group->GetID(), 0u);
    EXPECT_NE(m_manager->ComputeSyncChecksum(), before);

    struct Case
    {
        const char* name;
        const char* text;  // null: the file is gone
    };
    // The three ways a reload can fail: text that does not parse, text that parses but lacks a
    // required bag, and no file at all.
    const Case refused[] = {
        {"garbage", "attrib 1\nunit_bag = { hp = \n"},
        {"a required bag missing", "attrib 1\nentity_blueprint_ext = {}\n"},
        {"the file gone", nullptr},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        if (c.text != nullptr)
        {
            Write("EBPs/unit.attr", c.text);
        }
        else
        {
            std::filesystem::remove(m_folder.File("Attrib/EBPs/unit.attr"));
        }
        // Errors are added to the list, so a refusal is seen as growth over the count taken just
        // before it.
        const size_t errors = m_manager->GetLoadErrors().size();
        EXPECT_EQ(m_manager->ReloadGroup("ebps\\unit"), nullptr);
        EXPECT_GT(m_manager->GetLoadErrors().size(), errors);
        // The value is still the 6 of the last good reload, however many refusals came before.
        EXPECT_EQ(Require<UnitBag>(*group)->hp, 6);
        EXPECT_TRUE(group->IsLoadComplete());
    }
    // An unknown name is not loaded as a new blueprint; it answers null, and so does the empty
    // name.
    EXPECT_EQ(m_manager->ReloadGroup("ebps\\nothing"), nullptr);
    EXPECT_EQ(m_manager->ReloadGroup(""), nullptr);
}

// At ten ticks a second 2.55 gives 25.5 and is cut to 25, and -0.15 gives -1.5 and is cut toward
// zero to -1. Values beyond the 32-bit range stop at its ends and NaN becomes 0, because a plain
// cast of either would be undefined.
TEST(UnitConversions, SaturateInsteadOfOverflowing)
{
    EXPECT_EQ(SecondsToTicks()(2.55f), 25);
    EXPECT_EQ(SecondsToTicks()(-0.15f), -1);
    EXPECT_EQ(SecondsToTicks()(1e30f), 2147483647);
    EXPECT_EQ(SecondsToTicks()(-1e30f), -2147483647 - 1);
    EXPECT_EQ(SecondsToTicks()(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_FLOAT_EQ(PerSecondToPerTick()(5.0f), 0.5f);
    EXPECT_FLOAT_EQ(DegreesToRadians()(180.0f), 3.14159265f);
    EXPECT_FLOAT_EQ(PercentageToProbability()(25.0f), 0.25f);
}
