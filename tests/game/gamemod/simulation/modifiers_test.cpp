// Modifier records: the name tables, shared records, blueprint entries with their refusals,
// resolved targets, the save chunk with its identity mapping; and the per-holder containers
// with their totals, exclusive types and enable counts.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "game/gamemod/simulation/extensions/modifiercontainer.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/modifiers/modifiernames.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "support/contentcapture.h"

namespace
{
// Sets the five fields the tests vary and leaves the target type name and the exclusive fields at
// the struct's own defaults, so a test that needs those sets them on the result. The default
// application and family are a pair the manager accepts. Nothing is checked here; a bad
// combination is refused later by GetOrCreateModifier.
Modifier::Definition Definition(uint32_t kind, float value, int32_t usage,
                                int32_t application = Modifier::AT_Entity,
                                int32_t family = Modifier::TF_Entity)
{
    Modifier::Definition d;
    d.value = value;
    d.kindIndex = kind;
    d.applicationType = application;
    d.targetFamily = family;
    d.usageType = usage;
    return d;
}

// The check on Open is an EXPECT because the ASSERT macros return without a value and cannot stand
// in a function that returns one.
std::vector<uint8_t> SaveManager(const ModifierManager& manager)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    fs::Chunky writer(stream);
    manager.Save(writer);
    // The bytes are copied out of the stream's buffer here, since the stream is local and ends
    // with this call.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// A failed ASSERT leaves only this helper and the calling test runs on. An exception from Load
// passes through to the caller, which DamagedChunksAreRefused relies on.
void LoadManager(ModifierManager& manager, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(stream);
    manager.Load(reader);
}

TEST(ModifierNames, WargearQualitiesAreCaseSensitive)
{
    // 4 is the answer for any text that matches none of the four names. The match is exact: a
    // capital letter, a trailing space or an empty string is enough to miss.
    const std::pair<const char*, int32_t> cases[] = {
        {"common", 0}, {"rare", 1}, {"epic", 2},  {"legendary", 3},
        {"Rare", 4},   {"", 4},     {"rare ", 4}, {"mythic", 4},
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ(FindWargearQuality(text), expected) << text;
    }
}

// Gives each test a fresh singleton manager, so record counts start from zero and no record
// outlives its test. Tests that need a second session build a local ModifierManager beside it.
class ModifierManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ModifierManager::Create(); }
    void TearDown() override { ModifierManager::Destroy(); }
    ModifierManager& Manager() { return *ModifierManager::Instance(); }
};

// A plain TEST without the manager fixture: the name tables answer before any manager has been
// created.
TEST(ModifierNames, TablesAnswerIndicesAndPaths)
{
    // The upper-case path finds its entry, so path lookup ignores case, unlike the wargear
    // qualities above.
    EXPECT_EQ(FindEntityModifier("MODIFIERS\\ENTITY_MODIFIERS\\SIGHT_RADIUS_MODIFIER"), 10u);
    // A miss answers 57, one past the last entity index, and not a negative number. The container
    // tests below use the same 57 as their size.
    EXPECT_EQ(FindEntityModifier("modifiers\\entity_modifiers\\no_such_modifier"), 57u);
    EXPECT_EQ(FindWeaponModifier("modifiers\\weapon_modifiers\\teardown_modifier"), 30u);
    EXPECT_EQ(FindSquadModifier("modifiers\\squad_modifiers\\reinforce_cost_power"), 23u);
    EXPECT_EQ(FindAbilityModifier("modifiers\\ability_modifiers\\ability_decrement_time_modifier"),
              4u);
    EXPECT_EQ(GetPlayerModifierName(12),
              "modifiers\\player_modifiers\\production_speed_player_modifier");
    // Player indices end at 12, so 13 gets an empty name. The entity table differs: an index out
    // of range, such as 99, gets the name of entry 0.
    EXPECT_EQ(GetPlayerModifierName(13), "");
    EXPECT_EQ(GetUpgradeModifierName(3), "");
    EXPECT_EQ(GetEntityModifierName(99), GetEntityModifierName(0));

    uint32_t kind = 0;
    int32_t family = 0;
    // This lookup takes a path of any family and reports which family it belongs to. It is an
    // ASSERT because the checks after it read the values it fills in.
    ASSERT_TRUE(FindModifierKind("modifiers\\upgrade_modifiers\\cost_power_upgrade_modifier", kind,
                                 family));
    EXPECT_EQ(family, Modifier::TF_Upgrade);
    EXPECT_EQ(kind, 0u);
    EXPECT_FALSE(FindModifierKind("modifiers\\nothing", kind, family));
    // The family still held TF_Upgrade from the call before, so this shows that a miss overwrites
    // it. Callers cannot count on an earlier family surviving a failed lookup.
    EXPECT_EQ(family, Modifier::TF_None);
}

// The name is no part of what makes two definitions identical. The second request returns the
// first record, and its own name is dropped.
TEST_F(ModifierManagerTest, IdenticalDefinitionsShareOneRecordWithTheFirstName)
{
    const Modifier* first = Manager().GetOrCreateModifier(Definition(1, 2.0f, 0), "first");
    const Modifier* second = Manager().GetOrCreateModifier(Definition(1, 2.0f, 0), "second");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetName(), "first");
    // A change in the value alone is enough for a new record, so three requests leave two records.
    EXPECT_NE(Manager().GetOrCreateModifier(Definition(1, 2.5f, 0), "third"), first);
    EXPECT_EQ(Manager().GetModifierCount(), 2u);
    EXPECT_NE(Manager().GetIdentity(first), 0u);
    // The identity has to lead back to the same pointer, because saved data refers to a modifier
    // by this number.
    EXPECT_EQ(Manager().FindModifierByLoadID(Manager().GetIdentity(first)), first);
}

TEST_F(ModifierManagerTest, RefusedDefinitions)
{
    struct Case
    {
        const char* what;
        Modifier::Definition definition;
    };
    // The player application and player family go together, so the target name is the only thing
    // wrong with this definition.
    Modifier::Definition named = Definition(0, 1.0f, 0, Modifier::AT_Player, Modifier::TF_Player);
    named.targetTypeName = "ebps\\somebody";
    Modifier::Definition missingBlueprint =
        Definition(0, 1.0f, 0, Modifier::AT_EntityType, Modifier::TF_Entity);
    missingBlueprint.targetTypeName = "ebps\\nobody";
    // Each case breaks one rule, so a refusal points at that rule. Kind 13 is the first index past
    // the player table, whose last entry is 12.
    const Case cases[] = {
        {"player modifier on the entity family",
         Definition(0, 1.0f, 0, Modifier::AT_Player, Modifier::TF_Entity)},
        {"weapon application on the squad family",
         Definition(0, 1.0f, 0, Modifier::AT_Weapon, Modifier::TF_Squad)},
        {"kind beyond the family",
         Definition(13, 1.0f, 0, Modifier::AT_Player, Modifier::TF_Player)},
        {"a target name where none may be", named},
        {"a target blueprint that does not exist", missingBlueprint},
    };
    testsupport::ContentCapture content;
    for (const Case& c : cases)
    {
        EXPECT_EQ(Manager().GetOrCreateModifier(c.definition, "m"), nullptr) << c.what;
    }
    // A refusal must leave nothing behind: no half-made record may stay in the manager.
    EXPECT_EQ(Manager().GetModifierCount(), 0u);
    // A count of exactly one shows that the message came from its own case and that the other four
    // did not trigger it.
    EXPECT_EQ(content.Count("should be empty for this given type"), 1u);
    EXPECT_EQ(content.Count("It needs to be a valid blueprint!"), 1u);
}

TEST_F(ModifierManagerTest, WeaponTargetsResolveHardpointsAndRetryFailures)
{
    struct Case
    {
        const char* name;
        int32_t id;
    };
    // Hardpoint numbers in names start at 1 while target ids start at 0, so hardpoint_3 gives 2.
    // hardpoint_0 would fall below the range and gives -1, the same answer as a name without a
    // usable number.
    const Case cases[] = {{"hardpoint_3", 2},  {"hardpoint_1", 0}, {"hardpoint_0", -1},
                          {"hardpoint_x", -1}, {"hardpoint_", -1}, {"turret", -1}};
    for (const Case& c : cases)
    {
        Modifier::Definition d = Definition(1, 1.0f, 0, Modifier::AT_Weapon, Modifier::TF_Weapon);
        d.targetTypeName = c.name;
        const Modifier* modifier = Manager().GetOrCreateModifier(d, "w");
        // A weapon target that cannot be resolved does not stop the record from being made. This
        // differs from an entity type, whose missing blueprint refuses the definition outright.
        ASSERT_NE(modifier, nullptr) << c.name;
        EXPECT_EQ(modifier->GetTargetID(), c.id) << c.name;
        // The second call has to agree with the first both for a target that was resolved and for
        // one that failed.
        EXPECT_EQ(modifier->GetTargetID(), c.id) << c.name << " (again)";
    }
    const Modifier* player = Manager().GetOrCreateModifier(
        Definition(0, 1.0f, 0, Modifier::AT_Player, Modifier::TF_Player), "p");
    // A player modifier has no target name, so there is nothing to resolve and the id is -1.
    EXPECT_EQ(player->GetTargetID(), -1);

    std::string text;
    player->AppendDebugString(text);
    // The value is printed with six decimals, and ApplyTo is empty because the target name is.
    EXPECT_EQ(text,
              "*(p) Val(1.000000) AppType(apply_to_player)\n"
              "**TgtType(player_target_type) Usage(addition) ApplyTo()\n");
}

// Nine entries go in: two become modifiers, five are refused with a message and two are dropped
// silently. Several share the same key, so each entry has to be read on its own and not merged
// with its namesakes.
TEST_F(ModifierManagerTest, BlueprintEntries)
{
    AttributeTree tree;
    AttrReadError error;
    // The fourth entry gives its path through a name property instead of its key and writes
    // Apply_To_Player in mixed case; both forms must load. The raw string keeps the backslashes in
    // the paths as they are.
    ASSERT_TRUE(AttrText::Parse(R"(attrib 1
modifiers = {
    <modifiers\entity_modifiers\health_maximum_modifier> {
        application_type = "apply_to_entity", usage_type = "addition", value = 20 },
    <modifiers\entity_modifiers\health_maximum_modifier> {
        application_type = "apply_to_entity", usage_type = "addition" },
    <modifiers\entity_modifiers\health_maximum_modifier> {
        application_type = "apply_to_entity", usage_type = "subtract", value = 1 },
    { name = "modifiers\player_modifiers\gift_power_player_modifier",
        application_type = "Apply_To_Player", usage_type = "multiplication", value = 1.5 },
    <modifiers\squad_modifiers\capture_rate_squad_modifier> {
        application_type = "apply_to_player", usage_type = "addition", value = 1 },
    <modifiers\entity_modifiers\sight_radius_modifier> {
        application_type = "apply_to_entity_type", usage_type = "addition", value = 1 },
    <modifiers\no_modifier> { application_type = "apply_to_entity", value = 1 },
    <modifiers\entity_modifiers\missing_modifier> {
        application_type = "apply_to_entity", usage_type = "addition", value = 1 },
    <modifiers\entity_modifiers\health_maximum_modifier> {
        application_type = "apply_to_everything", usage_type = "addition", value = 1 },
}
)",
                                tree, error))
        << error.message;
    AttributesInterface attributes(tree, "ebps\\sample");
    // The capture has to exist before the list is loaded, or the messages would not be counted.
    testsupport::ContentCapture content;
    // LoadModifierList is given no table name and reads the table entered here, so EnterTable
    // comes first and LeaveTable restores the position afterwards.
    attributes.EnterTable("modifiers");
    std::vector<const Modifier*> list;
    LoadModifierList(list, attributes);
    attributes.LeaveTable();

    // An ASSERT, because the lines below index the first two elements.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetName(), "modifiers\\entity_modifiers\\health_maximum_modifier");
    EXPECT_EQ(list[0]->GetValue(), 20.0f);
    EXPECT_EQ(list[0]->GetTargetFamily(), Modifier::TF_Entity);
    EXPECT_EQ(list[1]->GetTargetFamily(), Modifier::TF_Player);
    // 9 is the index of gift_power_player_modifier in the player table; the family and the index
    // together identify the kind.
    EXPECT_EQ(list[1]->GetKindIndex(), 9u);
    EXPECT_EQ(list[1]->GetUsageType(), Modifier::UT_Multiplication);
    // The entry says nothing about a decorator, so showing it is the default.
    EXPECT_TRUE(list[1]->ShowDecorator());

    EXPECT_EQ(content.Count("unrecognized application type 'subtract'"), 1u);
    EXPECT_EQ(content.Count("cannot use modifiers 'squad_target_type' with an application type "
                            "'apply_to_player'"),
              1u);
    EXPECT_EQ(content.Count("needs to set the 'target_type_name' property"), 1u);
    EXPECT_EQ(content.Count("Modifier 'modifiers\\entity_modifiers\\missing_modifier' is missing!"),
              1u);
    EXPECT_EQ(content.Count("unrecognized application type 'apply_to_everything'"), 1u);
    // The count without a text covers every captured message, so a refusal that reported twice or
    // a silent entry that began to report would fail here.
    EXPECT_EQ(content.Count(), 5u) << "the entry without a value and no_modifier are silent";
}

// An entry wrong in both its target type name and its usage type is refused for its target.
TEST_F(ModifierManagerTest, TheTargetTypeNameIsJudgedBeforeTheUsageType)
{
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(R"(attrib 1
modifiers = {
    <modifiers\entity_modifiers\sight_radius_modifier> {
        application_type = "apply_to_entity_type", target_type_name = "ebps\nowhere",
        usage_type = "subtract", value = 1 },
}
)",
                                tree, error))
        << error.message;
    AttributesInterface attributes(tree, "ebps\\sample");
    testsupport::ContentCapture content;
    attributes.EnterTable("modifiers");
    std::vector<const Modifier*> list;
    LoadModifierList(list, attributes);
    attributes.LeaveTable();
    EXPECT_TRUE(list.empty());
    // In the raw string above, the backslash and n of the path are two characters, not a line
    // break. The message has to show the path the same way, so the parser must not treat it as an
    // escape.
    EXPECT_EQ(
        content.Count("entity_type modifier has an invalid target type set ('ebps\\nowhere')"), 1u);
    // This is the wording that a usage type of subtract produces in BlueprintEntries. Its absence
    // shows that checking stopped at the target.
    EXPECT_EQ(content.Count("unrecognized application type"), 0u);
    EXPECT_EQ(content.Count(), 1u);
}

// Two definitions whose checksums collide keep records of their own, each with a load id no
// other record holds, and a saved game maps each identity back to its own record.
TEST_F(ModifierManagerTest, DefinitionsWithCollidingChecksumsStayApart)
{
    const Modifier::Definition first = Definition(1, 2.0f, Modifier::UT_Addition);
    // The value is given by its bits because the collision needs this exact float. If the checksum
    // ever covers other fields or works differently, a new colliding pair has to be found.
    const Modifier::Definition second =
        Definition(4, std::bit_cast<float>(0x405713C7u), Modifier::UT_Addition);
    // Without a real collision the rest would pass without testing anything, so the test stops
    // here. ComputeLoadID depends on the definition alone, while the id a record ends up with may
    // differ from it.
    ASSERT_EQ(first.ComputeLoadID(), second.ComputeLoadID()) << "the fixture must collide";

    const Modifier* a = Manager().GetOrCreateModifier(first, "a");
    const Modifier* b = Manager().GetOrCreateModifier(second, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->GetLoadID(), b->GetLoadID());
    // Asking again for the second definition has to find b. A lookup that trusted the checksum
    // alone would return a.
    EXPECT_EQ(Manager().GetOrCreateModifier(second, "again"), b);
    const uint32_t idA = Manager().GetIdentity(a);
    const uint32_t idB = Manager().GetIdentity(b);

    // This manager starts empty, so both records found in it must come from the saved bytes. The
    // kinds 1 and 4 then tell which record each identity reached.
    ModifierManager later;
    LoadManager(later, SaveManager(Manager()));
    ASSERT_NE(later.FindModifierByLoadID(idA), nullptr);
    ASSERT_NE(later.FindModifierByLoadID(idB), nullptr);
    EXPECT_EQ(later.FindModifierByLoadID(idA)->GetKindIndex(), 1u);
    EXPECT_EQ(later.FindModifierByLoadID(idB)->GetKindIndex(), 4u);
}

TEST_F(ModifierManagerTest, SavedIdentitiesMapToRecordsAfterALoad)
{
    const Modifier* a = Manager().GetOrCreateModifier(Definition(1, 2.0f, 0), "a");
    const Modifier* b = Manager().GetOrCreateModifier(Definition(2, 3.0f, 1), "b");
    const uint32_t idA = Manager().GetIdentity(a);
    const uint32_t idB = Manager().GetIdentity(b);
    const std::vector<uint8_t> bytes = SaveManager(Manager());

    // A later session whose blueprints made b first and something else.
    ModifierManager later;
    const Modifier* laterB = later.GetOrCreateModifier(Definition(2, 3.0f, 1), "b");
    const Modifier* other = later.GetOrCreateModifier(Definition(5, 1.0f, 0), "other");
    LoadManager(later, bytes);
    EXPECT_EQ(later.GetModifierCount(), 3u) << "b is shared, a is made";
    // Pointer equality matters: loading has to reuse the record that already exists, so that
    // pointers handed out before the load stay good.
    EXPECT_EQ(later.FindModifierByLoadID(idB), laterB);
    ASSERT_NE(later.FindModifierByLoadID(idA), nullptr);
    EXPECT_EQ(later.FindModifierByLoadID(idA)->GetName(), "a");
    // The unsaved record got an identity no saved one uses.
    const uint32_t otherID = later.GetIdentity(other);
    EXPECT_NE(otherID, idA);
    EXPECT_NE(otherID, idB);
    EXPECT_EQ(later.FindModifierByLoadID(otherID), other);

    // Saving again and loading gives the same mapping.
    ModifierManager again;
    // By now the later manager holds all three records, so the new identity of the unsaved one
    // must survive a save as well.
    LoadManager(again, SaveManager(later));
    EXPECT_EQ(again.FindModifierByLoadID(idA)->GetName(), "a");
    EXPECT_EQ(again.FindModifierByLoadID(otherID)->GetName(), "other");
}

TEST_F(ModifierManagerTest, OlderRecordsShowTheDecoratorAndGoneTargetsStayUnmapped)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    {
        // The inner scope ends the writer before the buffer is read.
        fs::Chunky writer(stream);
        // The chunk is written by hand: one folder holding a data chunk for each record. The order
        // and width of the fields must match what the loader reads for this version, so they must
        // not follow later changes to Save.
        writer.WriteFolderChunk("MODM", 2000);
        for (const char* target : {"", "ebps\\gone"})
        {
            writer.WriteDataChunk("MODI", 2001);
            fs::ByteStreamAdapter& out = writer.GetAdapter();
            // The record without a target gets identity 77 and the one whose blueprint does not
            // exist gets 78.
            out.WriteUInt32(*target == 0 ? 77 : 78);
            out.WriteUInt32(0);
            out.WriteFloat(4.0f);
            out.WriteUInt32(3);
            out.WriteInt32(*target == 0 ? Modifier::AT_Entity : Modifier::AT_EntityType);
            out.WriteInt32(Modifier::TF_Entity);
            out.WriteString(std::string_view(target));
            out.WriteInt32(Modifier::UT_Addition);
            out.WriteUInt8(0);
            out.WriteInt32(-1);
            out.WriteString(std::string_view("old"));
            // Chunks close from the inside out: each record's chunk here, then the folder after
            // the loop.
            writer.PopChunk();
        }
        writer.PopChunk();
    }
    const std::vector<uint8_t> bytes(stream.GetBuffer(),
                                     stream.GetBuffer() + stream.GetBufferLength());
    testsupport::ContentCapture content;
    LoadManager(Manager(), bytes);
    const Modifier* loaded = Manager().FindModifierByLoadID(77);
    ASSERT_NE(loaded, nullptr);
    // No field written above turns the decorator on, so the loader itself has to supply true for a
    // record of this version.
    EXPECT_TRUE(loaded->ShowDecorator());
    // A record that cannot be made is left out without failing the load, and the record before it
    // stays. An identity with no record answers null, so callers have to check.
    EXPECT_EQ(Manager().FindModifierByLoadID(78), nullptr) << "its blueprint is gone";
    EXPECT_EQ(Manager().GetModifierCount(), 1u);
}

TEST_F(ModifierManagerTest, DamagedChunksAreRefused)
{
    Manager().GetOrCreateModifier(Definition(1, 2.0f, 0), "a");
    const std::vector<uint8_t> bytes = SaveManager(Manager());
    // Cuts the saved bytes at each length from 1 to one short of the whole, so the break falls
    // inside headers, numbers and strings in turn. Each pass loads into a new manager, so nothing
    // carries over from the last.
    for (size_t size = 1; size < bytes.size(); ++size)
    {
        ModifierManager target;
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(LoadManager(target, cut), fs::ByteStream::Exception) << size;
    }
}

// Make always uses kind 4, so every test here looks at entry 4. Equal arguments return the same
// shared record, because the manager merges identical definitions.
class ModifierContainerTest : public ModifierManagerTest
{
protected:
    const Modifier* Make(float value, int32_t usage, bool exclusive = false, int32_t type = -1)
    {
        Modifier::Definition d = Definition(4, value, usage);
        d.exclusive = exclusive;
        d.exclusiveType = type;
        return Manager().GetOrCreateModifier(d, "");
    }
};

TEST_F(ModifierContainerTest, TotalsFollowWhatIsApplied)
{
    ModifierContainer container = MakeModifierEntries(57);
    // The reference is kept across the calls below and must show the new totals each time, so
    // adding and removing have to update the entry in place.
    const ModifierEntry& entry = container.GetEntry(4);
    EXPECT_EQ(entry.multiplier, 1.0f);
    EXPECT_EQ(entry.addition, 0.0f);
    EXPECT_EQ(entry.enableCount, 0.0f);

    // Multipliers stack by their excess over 1.
    const Modifier* m12 = Make(1.2f, Modifier::UT_Multiplication);
    const Modifier* m13 = Make(1.3f, Modifier::UT_Multiplication);
    const uint32_t first = container.AddModifier(m12);
    container.AddModifier(m13);
    // 1 + 0.2 + 0.3 gives 1.5; multiplying the two would give 1.56.
    EXPECT_FLOAT_EQ(entry.multiplier, 1.5f);
    // Removal takes the id returned by AddModifier together with the record. The id names one
    // application, since the same shared record can be applied more than once.
    container.RemoveModifier(first, m12);
    EXPECT_FLOAT_EQ(entry.multiplier, 1.3f);
    container.RemoveModifier(first, m12);  // not held any more: nothing changes
    container.RemoveModifier(12345, m13);
    EXPECT_FLOAT_EQ(entry.multiplier, 1.3f);
    // The multiplier is applied to the value and the addition is zero here: 10 * 1.3 = 13.
    EXPECT_FLOAT_EQ(container.ModifyValue(4, 10.0f), 13.0f);
}

// Exclusive modifiers compete only within their own exclusive type. One that is pushed aside stays
// held and counts again once the newer one is removed.
TEST_F(ModifierContainerTest, OnlyTheLatestExclusiveOfATypeCounts)
{
    ModifierContainer container(57);
    const Modifier* five = Make(5.0f, Modifier::UT_Addition, true, 2);
    const Modifier* seven = Make(7.0f, Modifier::UT_Addition, true, 2);
    const Modifier* other = Make(1.0f, Modifier::UT_Addition, true, 3);
    container.AddModifier(five);
    const uint32_t second = container.AddModifier(seven);
    container.AddModifier(other);
    EXPECT_EQ(container.GetEntry(4).addition, 8.0f);  // 7 of type 2, 1 of type 3
    container.RemoveModifier(second, seven);
    // With the 7 gone, the 5 of type 2 comes back beside the 1 of type 3, which makes 6.
    EXPECT_EQ(container.GetEntry(4).addition, 6.0f);
}

TEST_F(ModifierContainerTest, ANegativeEnableCountNeutralisesTheEntry)
{
    ModifierContainer container(57);
    // The enable modifier goes in first, so the entry must stay neutral through later additions
    // and not only at the moment the count drops.
    container.AddModifier(Make(-1.0f, Modifier::UT_Enable));
    container.AddModifier(Make(2.0f, Modifier::UT_Multiplication));
    container.AddModifier(Make(3.0f, Modifier::UT_Addition));
    const ModifierEntry& entry = container.GetEntry(4);
    // 1 and 0 are the neutral values, so a value passed through this entry comes out unchanged
    // while the count is negative.
    EXPECT_EQ(entry.multiplier, 1.0f);
    EXPECT_EQ(entry.addition, 0.0f);
    EXPECT_EQ(entry.enableCount, -1.0f);
    EXPECT_EQ(entry.shownMultiplier, 2.0f) << "the shown totals keep their sums";
    EXPECT_EQ(entry.shownAddition, 3.0f);
}

TEST_F(ModifierContainerTest, SyncTokenIsTheSizeAlone)
{
    ModifierContainer container(57);
    // Each call uses a fresh block, so the two results can be compared. The container is captured
    // by reference, so the second call sees the modifier added in between.
    const auto crc = [&container]()
    {
        CRCBlock block;
        container.GetSyncToken(block);
        return block.GetCRCValue();
    };
    const uint32_t before = crc();
    container.AddModifier(Make(3.0f, Modifier::UT_Addition));
    // Equal checksums before and after show that applied modifiers do not enter the token. Sync
    // checks through it cannot notice a difference in totals.
    EXPECT_EQ(crc(), before);

    std::string named;
    // The container knows its entries only by index, so the caller names the family whose table
    // supplies the names. Only one of the 57 entries is printed, so untouched ones are skipped.
    container.AppendNamedDebugText(ModifierDebugKind::Entity, named);
    EXPECT_EQ(named,
              "modifiers\\entity_modifiers\\cost_ticks_modifier: add: 3.000, enable: "
              "0.000, mult: 1.000\n");
    std::string plain;
    container.AppendDebugText(plain);
    EXPECT_EQ(plain, "Modifier (enabled) type# 4 -- mul: 1 add: 3 enable count: 0\n");
}

TEST_F(ModifierContainerTest, ApplicationIdsRestartWithEachWorld)
{
    // The counter is shared by the whole process, so tests that ran earlier may have moved it.
    // Without this reset the first id need not be 0.
    ResetModifierApplicationIDs();
    ModifierContainer container(57);
    EXPECT_EQ(container.AddModifier(Make(1.0f, Modifier::UT_Addition)), 0u);
    EXPECT_EQ(container.AddModifier(Make(2.0f, Modifier::UT_Addition)), 1u);
    ResetModifierApplicationIDs();
    // The same container gets id 0 again while still holding its first one, so the counter lives
    // outside the container and ids are unique only between resets.
    EXPECT_EQ(container.AddModifier(Make(3.0f, Modifier::UT_Addition)), 0u);
}

TEST_F(ModifierContainerTest, SavedContainersKeepTheirModifiers)
{
    ModifierContainer container(57);
    const Modifier* add = Make(3.0f, Modifier::UT_Addition);
    container.AddModifier(add);
    container.AddModifier(Make(2.0f, Modifier::UT_Multiplication));
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(0));
    fs::ByteStreamAdapter out(stream);
    // The manager is passed because a container refers to shared records, which are written as
    // identities. Loading needs a manager that can map those identities back.
    container.Save(out, Manager());
    const std::vector<uint8_t> bytes(stream.GetBuffer(),
                                     stream.GetBuffer() + stream.GetBufferLength());

    ModifierContainer loaded(57);
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::ByteStreamAdapter reader(in);
    // The container's data has no chunk around it here, so the reader has to be told how many
    // bytes belong to it.
    loaded.Load(reader, bytes.size(), Manager());
    EXPECT_EQ(loaded.GetEntry(4).addition, 3.0f);
    EXPECT_EQ(loaded.GetEntry(4).multiplier, 2.0f);
    // The two applications themselves come back and not only their totals, so they can still be
    // removed after a load.
    EXPECT_EQ(loaded.GetEntry(4).applied.size(), 2u);

    ModifierContainer cut(57);
    fs::RamStream short_;
    ASSERT_TRUE(short_.Attach(bytes.data(), bytes.size() - 1));
    fs::ByteStreamAdapter shortReader(short_);
    // The size given matches the shortened data, so the loader has to notice by itself that the
    // last record is incomplete.
    EXPECT_THROW(cut.Load(shortReader, bytes.size() - 1, Manager()), fs::ByteStream::Exception);
    // Only the final byte is missing, yet nothing may be applied: a failed load must leave the
    // entry empty and not half filled.
    EXPECT_EQ(cut.GetEntry(4).applied.size(), 0u);
}
}  // namespace
