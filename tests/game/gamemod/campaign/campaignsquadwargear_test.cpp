// The wargear of a campaign squad: the item entry's persistent forms, which slot an item takes
// and what it pushes out, the checks after a change, the accessory slot count and the default
// wargear of the leader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
using Blueprints = std::vector<const PropertyBagGroup*>;

// Looks a blueprint up by its full name. A failed lookup is recorded but does not stop the test,
// and null is returned. Without that check a misspelt name would give null and match an empty slot
// in a comparison.
const PropertyBagGroup* Group(const std::string& name)
{
    const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
    EXPECT_NE(group, nullptr) << name;
    return group;
}

// Takes the short name of an item file and adds its folder, so "plate" becomes
// wargear\wargear\plate. The fixtures write the same file with forward slashes as
// wargear/wargear/plate.attr.
const PropertyBagGroup* Item(const std::string& name)
{
    return Group("wargear\\wargear\\" + name);
}

// An entry as the player would own it, neither new nor default. The default flag has to be false
// here because default items are left out of the displaced-item list.
WargearItemEntry Entry(const std::string& name)
{
    return WargearItemEntry{Item(name), false, false};
}

// The items of the displaced-item list, in order.
Blueprints Items(const WargearItemList& list)
{
    Blueprints items;
    for (const WargearItemEntry& entry : list)
    {
        items.push_back(entry.m_PBG);
    }
    return items;
}

// Null stands both for an empty slot and for an entry without a blueprint, so a test that needs
// the entry itself calls GetSlotItem.
const PropertyBagGroup* SlotItem(const CampaignSquad& squad, int32_t slot)
{
    const WargearItemEntry* entry = squad.GetSlotItem(slot);
    return entry != nullptr ? entry->m_PBG : nullptr;
}

// A squad read from a profile entry that names only its blueprint.
CampaignSquad LoadSquad(const std::string& blueprint)
{
    // The [[ ]] quotes of the script keep the single backslash of the blueprint name literal.
    // LoadProfile reads from the table pushed last, so the push comes before it and PopTable
    // balances the push afterwards.
    Velloc state("", false);
    EXPECT_TRUE(state.RunString(("squad = { blueprint = [[sbps\\" + blueprint + "]] }").c_str()));
    EXPECT_TRUE(state.PushTable("squad"));
    CampaignSquad squad;
    squad.LoadProfile(state, nullptr);
    state.PopTable();
    return squad;
}

// Copies the stream's contents from its start, wherever its position stands. The length has to be
// what was written and not the size passed to Open, since the round-trip test compares it with the
// position after a read.
std::vector<uint8_t> Bytes(const fs::RamStream& stream)
{
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

std::vector<uint8_t> WriteEntry(const WargearItemEntry& entry)
{
    fs::RamStream stream;
    stream.Open(64);
    fs::ByteStreamAdapter out(stream);
    WriteItemEntryBinary(entry, out);
    return Bytes(stream);
}

// Weapons, armour, accessories and a consumable; a hero squad led by a captain who wears
// plate by default; squads the tuning gives one and no accessory slot.
class SquadWargear : public ::testing::Test
{
protected:
    // The four squads have identical files and differ only in name, so a different accessory slot
    // count can come only from the tuning list below, in which "hero" does not appear.
    void SetUp() override
    {
        const char* squad =
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\captain\" } } }\n"
            "squad_ui_ext = {}\nsquad_formation_ext = {}\n";
        for (const char* name : {"hero", "single", "plain", "none"})
        {
            m_folder.Write(std::string("SBPs/") + name + ".attr", squad);
        }
        // leader_ext marks the unit as the leader. His default plate fills the armour slot of the
        // squads made by MakeSquad.
        m_folder.Write("EBPs/captain.attr", R"(entity_blueprint_ext = {}
leader_ext = {}
wargear_ext = { default_wargear = { "wargear\wargear\plate" } }
)");
        m_folder.Write("weapons/Weapon/blade.attr", "weapon_bag = { is_melee = true }\n");
        m_folder.Write("weapons/Weapon/gun.attr", "weapon_bag = { is_melee = false }\n");
        // The slot value is one-based: 1 means Slot_Weapon1 and 2 means Slot_Weapon2. The two
        // exclusive weapons differ in slot and in melee or ranged, so one test covers both
        // directions. The heavycharm asks for level 5, which a freshly read squad does not reach.
        const struct
        {
            const char* name;
            const char* body;
        } items[] = {
            {"rifle", R"(type = "weapon", slot = 1, weapons = { "weapons\weapon\gun" })"},
            {"pistol", R"(type = "weapon", slot = 2, weapons = { "weapons\weapon\gun" })"},
            {"greatblade",
             R"(type = "weapon", slot = 1, exclusive = true, weapons = { "weapons\weapon\blade" })"},
            {"cannon",
             R"(type = "weapon", slot = 2, exclusive = true, weapons = { "weapons\weapon\gun" })"},
            {"mail", R"(type = "armour")"},
            {"plate", R"(type = "armour")"},
            {"banner", R"(type = "commander_accessory")"},
            {"charm1", R"(type = "accessory")"},
            {"charm2", R"(type = "accessory")"},
            {"charm3", R"(type = "accessory")"},
            {"charm4", R"(type = "accessory")"},
            {"heavycharm",
             R"(type = "accessory", requirements = { <requirements\required_leveling> { level_threshold = 5 } })"},
            {"tonic", R"(type = "consumable")"},
        };
        for (const auto& item : items)
        {
            // The table holds only the inner fields, so the enclosing wargear table is added here.
            m_folder.Write(std::string("wargear/wargear/") + item.name + ".attr",
                           std::string("wargear = { ") + item.body + " }\n");
        }
        m_folder.Write("Tuning/tuning.attr", R"(campaign = { accessory_slots = { squads = {
	{ squad = "sbps\single", default_slots = 1 },
	{ squad = "sbps\plain" },
	{ squad = "sbps\none", default_slots = 0 },
} } }
)");
        m_folder.Load();  // the tuning lacks its other tables; the campaign bag still reads
    }

    // A squad read from a profile entry naming only its blueprint, its default wargear placed.
    static CampaignSquad MakeSquad(const std::string& blueprint)
    {
        // Reading the profile and placing the default wargear are separate steps:
        // RevalidateWargear puts the leader's plate on. The null argument means that no list of
        // displaced items is wanted.
        CampaignSquad squad = LoadSquad(blueprint);
        squad.RevalidateWargear(nullptr);
        return squad;
    }

    // GoogleTest builds a new fixture object for each test, so each test writes and loads its own
    // blueprints.
    testsupport::BlueprintFolder m_folder;
};
}  // namespace

// The profile form keeps only loaded wargear that is not consumable; the binary form writes a
// default entry as an empty one and reads a consumable or unknown name back as no item.
TEST_F(SquadWargear, ItemEntryForms)
{
    // The second row shows that names match without regard to case and that an absent "new" reads
    // as false. The refused rows cover a consumable, an unknown name, a squad blueprint and a
    // table without a name.
    const struct
    {
        const char* table;
        const char* item;  // null: refused
        bool isNew;
    } profiles[] = {
        {"{ blueprint = [[wargear\\wargear\\charm1]], new = true }", "charm1", true},
        {"{ blueprint = [[WARGEAR\\wargear\\Mail]] }", "mail", false},
        {"{ blueprint = [[wargear\\wargear\\tonic]], new = true }", nullptr, false},
        {"{ blueprint = [[wargear\\wargear\\gone]], new = true }", nullptr, false},
        {"{ blueprint = [[sbps\\hero]] }", nullptr, false},
        {"{ new = true }", nullptr, false},
    };
    for (const auto& c : profiles)
    {
        Velloc state("", false);
        ASSERT_TRUE(state.RunString((std::string("entry = ") + c.table).c_str()));
        ASSERT_TRUE(state.PushTable("entry"));
        // The entry starts with an item and both flags set, so a refused read passes only if it
        // clears them. For the tonic row the result is no item and not new, although the table
        // says new = true.
        WargearItemEntry entry{Item("plate"), true, true};
        EXPECT_EQ(ReadItemEntryProfile(entry, state), c.item != nullptr) << c.table;
        EXPECT_EQ(entry.m_PBG, c.item != nullptr ? Item(c.item) : nullptr) << c.table;
        EXPECT_EQ(entry.m_New, c.isNew) << c.table;
        EXPECT_FALSE(entry.m_Default) << c.table;
    }

    // Each record is written, read back and written again. The last two rows lose their "new" flag
    // as well, because an entry written as empty reads back with no flag set.
    const struct
    {
        WargearItemEntry entry;
        WargearItemEntry readBack;
    } records[] = {
        {{Item("charm1"), true, false}, {Item("charm1"), true, false}},
        {{Item("mail"), false, false}, {Item("mail"), false, false}},
        {{Item("plate"), true, true}, {}},  // default wargear is not the player's
        {{nullptr, true, false}, {}},
    };
    for (const auto& c : records)
    {
        const std::vector<uint8_t> bytes = WriteEntry(c.entry);
        fs::RamStream stream;
        stream.Attach(bytes.data(), bytes.size());
        fs::ByteStreamAdapter in(stream);
        // Starting from a filled entry shows that the read overwrites the three fields, also when
        // the record holds no item.
        WargearItemEntry read{Item("banner"), true, true};
        ReadItemEntryBinary(read, in);
        EXPECT_EQ(read.m_PBG, c.readBack.m_PBG);
        EXPECT_EQ(read.m_New, c.readBack.m_New);
        EXPECT_FALSE(read.m_Default);
        // The read stops exactly at the end of the record, so records can stand one after another
        // in a stream without a separate length.
        EXPECT_EQ(stream.Tell(), bytes.size());
        EXPECT_EQ(WriteEntry(read), bytes) << "write, read, write gives the same bytes";
    }

    // Names that give no item: a consumable, an unknown blueprint, another kind of blueprint.
    for (const char* name : {"wargear\\wargear\\tonic", "wargear\\wargear\\gone", "sbps\\hero"})
    {
        fs::RamStream stream;
        stream.Open(64);
        fs::ByteStreamAdapter out(stream);
        // The record is built by hand: the version 1, the name, then the "new" flag. Such a name
        // is not an error like a short stream: the read finishes without throwing, and the flag,
        // written as true, is dropped together with the item.
        out.WriteInt32(1);
        out.WriteString(std::string_view(name));
        out.WriteBool(true);
        const std::vector<uint8_t> bytes = Bytes(stream);
        fs::RamStream input;
        input.Attach(bytes.data(), bytes.size());
        fs::ByteStreamAdapter in(input);
        WargearItemEntry read{Item("banner"), true, false};
        ReadItemEntryBinary(read, in);
        EXPECT_EQ(read.m_PBG, nullptr) << name;
        EXPECT_FALSE(read.m_New) << name;
    }

    // Every cut of a record is a short stream.
    const std::vector<uint8_t> whole = WriteEntry({Item("charm1"), true, false});
    // The sizes run from 0 to one byte less than the whole record, so the cut falls once inside or
    // before every field, the final flag included.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        fs::RamStream stream;
        stream.Attach(whole.data(), size);
        fs::ByteStreamAdapter in(stream);
        WargearItemEntry read;
        EXPECT_THROW(ReadItemEntryBinary(read, in), fs::ByteStream::Exception) << size;
    }
    // Another version is refused, whatever follows.
    for (const int32_t version : {0, 2})
    {
        std::vector<uint8_t> bytes = whole;
        // The version is the first four bytes, lowest byte first. The record has version 1, so
        // replacing byte 0 alone turns it into 0 or 2 and leaves the rest valid. The exception can
        // then come only from the version check.
        bytes[0] = static_cast<uint8_t>(version);
        fs::RamStream stream;
        stream.Attach(bytes.data(), bytes.size());
        fs::ByteStreamAdapter in(stream);
        WargearItemEntry read{Item("mail"), true, false};
        EXPECT_THROW(ReadItemEntryBinary(read, in), fs::ByteStream::Exception) << version;
        // The entry keeps its old contents when the version is refused, so a caller that catches
        // the exception still holds what it had before.
        EXPECT_EQ(read.m_PBG, Item("mail"));
        EXPECT_TRUE(read.m_New);
    }
    // A name longer than the stream holds is refused before anything is read into the entry.
    fs::RamStream garbage;
    garbage.Open(16);
    fs::ByteStreamAdapter out(garbage);
    out.WriteInt32(1);
    // This is the length field of the name, 2147483647 characters, with none following. The length
    // has to be checked against what is left in the stream, which is nothing after these eight
    // bytes.
    out.WriteUInt32(0x7FFFFFFF);
    const std::vector<uint8_t> bytes = Bytes(garbage);
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::ByteStreamAdapter in(stream);
    WargearItemEntry read{Item("charm1"), true, false};
    EXPECT_THROW(ReadItemEntryBinary(read, in), fs::ByteStream::Exception);
    EXPECT_EQ(read.m_PBG, Item("charm1"));

    // A blueprint that is not wargear and a null pointer both give -1, so callers can ask for the
    // type without testing the pointer first.
    const struct
    {
        const PropertyBagGroup* group;
        int32_t type;
    } types[] = {{Item("rifle"), kWargearWeapon},
                 {Item("mail"), kWargearArmour},
                 {Item("charm1"), kWargearAccessory},
                 {Item("banner"), kWargearCommanderAccessory},
                 {Item("tonic"), kWargearConsumable},
                 {Group("sbps\\hero"), -1},
                 {nullptr, -1}};
    for (const auto& c : types)
    {
        EXPECT_EQ(GetWargearType(c.group), c.type);
    }
}

// An exclusive weapon pushes out both weapons and takes the slot of its slot value; a plain
// weapon pushes out an exclusive one from the other slot.
TEST_F(SquadWargear, ExclusiveWeaponsDisplaceBothWeapons)
{
    // The column "slot" is where the exclusive weapon ends up and "emptied" is the other weapon
    // slot, which has to be left empty.
    const struct
    {
        const char* item;
        int32_t slot;
        int32_t emptied;
        bool melee;
    } cases[] = {
        {"greatblade", CampaignSquad::Slot_Weapon1, CampaignSquad::Slot_Weapon2, true},
        {"cannon", CampaignSquad::Slot_Weapon2, CampaignSquad::Slot_Weapon1, false},
    };
    for (const auto& c : cases)
    {
        CampaignSquad squad = MakeSquad("hero");
        // With the hint -1 a weapon goes to the slot named in its own blueprint, the rifle to the
        // first and the pistol to the second. Neither is exclusive, so they can be worn together.
        squad.Equip(-1, Entry("rifle"), nullptr);
        squad.Equip(-1, Entry("pistol"), nullptr);
        ASSERT_EQ(SlotItem(squad, CampaignSquad::Slot_Weapon1), Item("rifle"));
        ASSERT_EQ(SlotItem(squad, CampaignSquad::Slot_Weapon2), Item("pistol"));

        std::vector<int32_t> slots;
        // CanEquip is the dry run of Equip: it reports the slots that would be emptied and leaves
        // the squad as it is. Both slots are listed although the new weapon fills only one of
        // them.
        EXPECT_TRUE(squad.CanEquip(Entry(c.item), -1, &slots));
        EXPECT_EQ(slots,
                  (std::vector<int32_t>{CampaignSquad::Slot_Weapon1, CampaignSquad::Slot_Weapon2}));
        WargearItemList displaced;
        squad.Equip(-1, Entry(c.item), &displaced);
        // Displaced items come in slot order, whichever slot the new weapon takes. The cannon goes
        // to the second slot, yet the rifle from the first is still listed before the pistol.
        EXPECT_EQ(Items(displaced), (Blueprints{Item("rifle"), Item("pistol")})) << c.item;
        EXPECT_EQ(SlotItem(squad, c.slot), Item(c.item));
        EXPECT_EQ(SlotItem(squad, c.emptied), nullptr);
        // Both flags start with the wrong value, so a call that leaves them untouched fails the
        // checks below.
        bool melee = !c.melee;
        bool ranged = c.melee;
        squad.GetExclusiveWeaponKind(melee, ranged);
        EXPECT_EQ(melee, c.melee) << c.item;
        EXPECT_EQ(ranged, !c.melee) << c.item;

        // A plain weapon of the other slot pushes the exclusive one out.
        const char* plain = c.slot == CampaignSquad::Slot_Weapon1 ? "pistol" : "rifle";
        // With the greatblade in the first slot, the pistol goes to the second, so the slot to be
        // emptied is not the one it takes. The list still holds two slots from the call above, so
        // CanEquip has to replace its contents.
        EXPECT_TRUE(squad.CanEquip(Entry(plain), -1, &slots));
        EXPECT_EQ(slots, (std::vector<int32_t>{c.slot}));
        displaced.clear();
        squad.Equip(-1, Entry(plain), &displaced);
        EXPECT_EQ(Items(displaced), (Blueprints{Item(c.item)}));
        EXPECT_EQ(SlotItem(squad, c.emptied), Item(plain));
        EXPECT_EQ(SlotItem(squad, c.slot), nullptr);
    }
}

// Accessories take the hinted slot, else the first free usable one, else slot 0.
TEST_F(SquadWargear, AccessoriesTakeTheHintTheFirstFreeSlotOrSlotZero)
{
    // One squad goes through the steps, so each row depends on those before it and their order
    // matters.
    CampaignSquad squad = MakeSquad("hero");
    const struct
    {
        int32_t hint;
        const char* item;
        int32_t slot;
        const char* displaced;  // null: none
    } steps[] = {
        {-1, "charm1", 0, nullptr}, {7, "charm2", 1, nullptr},  {2, "charm3", 2, nullptr},
        {7, "charm4", 0, "charm1"}, {1, "charm1", 1, "charm2"},
    };
    for (const auto& c : steps)
    {
        std::vector<int32_t> slots;
        EXPECT_TRUE(squad.CanEquip(Entry(c.item), c.hint, &slots)) << c.item;
        // The slots reported beforehand have to agree with what Equip does: one slot where an item
        // is pushed out, and an empty list where the accessory goes to a free slot.
        EXPECT_EQ(slots,
                  c.displaced != nullptr ? std::vector<int32_t>{c.slot} : std::vector<int32_t>{})
            << c.item;
        WargearItemList displaced;
        squad.Equip(c.hint, Entry(c.item), &displaced);
        EXPECT_EQ(SlotItem(squad, c.slot), Item(c.item)) << c.item;
        EXPECT_EQ(Items(displaced),
                  c.displaced != nullptr ? Blueprints{Item(c.displaced)} : Blueprints{})
            << c.item;
    }
    // The accessory slots are 0 to 2, so 3, one past the last, means that none is free.
    EXPECT_EQ(squad.GetFreeAccessorySlot(), 3);
    squad.Equip(-1, Entry("banner"), nullptr);
    EXPECT_EQ(SlotItem(squad, CampaignSquad::Slot_CommanderAccessory), Item("banner"));
    squad.Equip(-1, Entry("tonic"), nullptr);  // a consumable has no slot
    Blueprints all;
    squad.GetEquippedWargear(all, CampaignSquad::kAllWargearTypes);
    // The order is by kind and then by slot: accessories 0 to 2, armour, commander accessory. The
    // default plate counts as equipped, and the tonic left no trace.
    EXPECT_EQ(all, (Blueprints{Item("charm4"), Item("charm1"), Item("charm3"), Item("plate"),
                               Item("banner")}));
}

// The tuning's "squads" list: absent 3, listed without a count 1, else its count; no usable
// accessory slot refuses every accessory.
TEST_F(SquadWargear, AccessorySlotCountFromTheTuning)
{
    const struct
    {
        const char* squad;
        int32_t slots;
    } cases[] = {{"hero", 3}, {"single", 1}, {"plain", 1}, {"none", 0}};
    for (const auto& c : cases)
    {
        const CampaignSquad squad = MakeSquad(c.squad);
        EXPECT_EQ(squad.CountAccessorySlots(), c.slots) << c.squad;
        // The counted value and the stored one agree after the squad is made. No item that changes
        // the count is worn here.
        EXPECT_EQ(squad.GetAccessorySlotCount(), c.slots) << c.squad;
        // The hint 0 is a real slot number, so the refusal for "none" comes from the slot count.
        // Armour does not depend on that count, as the next check shows.
        EXPECT_EQ(squad.CanEquip(Entry("charm1"), 0, nullptr), c.slots > 0) << c.squad;
        EXPECT_TRUE(squad.CanEquip(Entry("mail"), -1, nullptr)) << c.squad;
    }
}

// Validation removes items whose requirements fail and accessories beyond the usable count,
// repeating its pass while it removed something.
TEST_F(SquadWargear, ValidationKeepsWhatTheSquadMayWear)
{
    // CanEquip tests the requirements too: the slot is free, but the squad is below level 5.
    EXPECT_FALSE(MakeSquad("hero").CanEquip(Entry("heavycharm"), 0, nullptr));
    const struct
    {
        const char* squad;
        std::vector<const char*> accessories;  // slots 0, 1, 2
        std::vector<const char*> kept;         // slots 0, 1, 2 afterwards ("" empty)
        std::vector<const char*> displaced;
    } cases[] = {
        {"hero", {"heavycharm", "charm2", "charm3"}, {"", "charm2", "charm3"}, {"heavycharm"}},
        {"single", {"charm1", "charm2", "charm3"}, {"charm1", "", ""}, {"charm2", "charm3"}},
        {"single",
         {"heavycharm", "charm2", "charm3"},
         {"", "charm2", ""},
         {"heavycharm", "charm3"}},
    };
    for (const auto& c : cases)
    {
        // Each case runs with and without a list, because the same items have to leave the slots
        // when nobody collects them.
        for (const bool withList : {true, false})
        {
            CampaignSquad squad = MakeSquad(c.squad);
            for (int32_t slot = 0; slot < 3; ++slot)
            {
                // Equip checks neither the requirements nor the usable count. That is how a
                // forbidden heavycharm, or three accessories on a one-slot squad, can be set up
                // here. Callers have to ask CanEquip first or validate afterwards.
                squad.Equip(slot, Entry(c.accessories[slot]), nullptr);
            }
            WargearItemList displaced;
            squad.ValidateWargear(withList ? &displaced : nullptr);
            for (int32_t slot = 0; slot < 3; ++slot)
            {
                const std::string kept = c.kept[slot];
                EXPECT_EQ(SlotItem(squad, slot), kept.empty() ? nullptr : Item(kept))
                    << c.squad << " slot " << slot;
            }
            Blueprints expected;
            for (const char* name : c.displaced)
            {
                expected.push_back(Item(name));
            }
            EXPECT_EQ(Items(displaced), withList ? expected : Blueprints{}) << c.squad;
        }
    }
}

// The leader's default wargear fills only empty places, never pushes a player's item out and
// never reaches the displaced-item list.
TEST_F(SquadWargear, DefaultWargearFillsOnlyEmptyPlaces)
{
    CampaignSquad squad = MakeSquad("hero");
    // This has to be a fatal check, because the entry is dereferenced below.
    ASSERT_NE(squad.GetSlotItem(CampaignSquad::Slot_Armor), nullptr);
    EXPECT_EQ(SlotItem(squad, CampaignSquad::Slot_Armor), Item("plate"));
    EXPECT_TRUE(squad.GetSlotItem(CampaignSquad::Slot_Armor)->m_Default);

    WargearItemList displaced;
    squad.Equip(-1, Entry("mail"), &displaced);
    // Validation after the change must not bring the plate back over the mail: the place is taken
    // by a player's item.
    squad.ValidateWargear(&displaced);
    EXPECT_TRUE(displaced.empty()) << "the default plate is not the player's";
    EXPECT_EQ(SlotItem(squad, CampaignSquad::Slot_Armor), Item("mail"));
    EXPECT_FALSE(squad.GetSlotItem(CampaignSquad::Slot_Armor)->m_Default);

    // Taking the mail off puts the default plate back within the same call, without a separate
    // RevalidateWargear. Only the mail is listed.
    squad.Unequip(CampaignSquad::Slot_Armor, &displaced);
    EXPECT_EQ(Items(displaced), (Blueprints{Item("mail")}));
    EXPECT_EQ(SlotItem(squad, CampaignSquad::Slot_Armor), Item("plate"));
    Blueprints armour;
    squad.GetEquippedWargear(armour, kWargearArmour);
    EXPECT_EQ(armour, (Blueprints{Item("plate")}));

    // Clearing removes the default entry and leaves the slot empty. Unlike Unequip it does not
    // refill it; the plate returns only with RevalidateWargear below.
    squad.ClearDefaultWargear();
    EXPECT_EQ(squad.GetSlotItem(CampaignSquad::Slot_Armor), nullptr);
    displaced.clear();
    squad.RevalidateWargear(&displaced);
    EXPECT_EQ(SlotItem(squad, CampaignSquad::Slot_Armor), Item("plate"));
    EXPECT_TRUE(displaced.empty());
}

namespace
{
// A troop whose first unit is a grunt and whose leader is its second unit, a chief with a
// sidearm on his hardpoint; items for leaders only, for the others, for both; a commander item
// the tuning says costs an accessory slot; hero alternates for the troop and for a band
// without a leveling extension.
class SquadWargearLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The creators are registered before the blueprints load, because the cloak's file names
        // an action, set_sim_var_action.
        GameActions::RegisterEffectActionCreators();
        // "zeal" is the only variable in the list, so its index is 0, the one the test reads with
        // GetSimVar.
        m_folder.Write("attributes.attr", "sim_variable = { \"zeal\" }\n");
        // The leader stands second on purpose: code that took the first unit for the leader would
        // pick the grunt.
        const std::string loadout =
            "squad_loadout_ext = { unit_list = { { type = \"ebps\\grunt\" }, "
            "{ type = \"ebps\\chief\" } } }\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n";
        // The troop and the band differ only in this leveling extension, which decides how many
        // alternates a squad gets.
        m_folder.Write("SBPs/troop.attr", loadout + "squad_leveling_ext = {}\n");
        m_folder.Write("SBPs/band.attr", loadout);
        for (const char* name : {"alt1", "alt2", "alt3"})
        {
            m_folder.Write(std::string("SBPs/") + name + ".attr", loadout);
        }
        // Both defaults are for the first weapon slot and one is exclusive, so at most one of them
        // can be worn. They belong to the grunt, who is not the leader.
        m_folder.Write("EBPs/grunt.attr", R"(entity_blueprint_ext = {}
wargear_ext = { default_wargear = { "wargear\wargear\greatblade", "wargear\wargear\carbine" } }
)");
        m_folder.Write("EBPs/chief.attr", R"(entity_blueprint_ext = {}
leader_ext = {}
combat_ext = { hardpoints = { { weapon_table = { { weapon = "weapons\weapon\sidearm" } } } } }
)");
        for (const char* name : {"gun", "sidearm"})
        {
            m_folder.Write(std::string("weapons/Weapon/") + name + ".attr",
                           "weapon_bag = { is_melee = false }\n");
        }
        m_folder.Write("weapons/Weapon/blade.attr", "weapon_bag = { is_melee = true }\n");
        // The lance is for the leader only and the shiv for the others only. Items without
        // leader_equip_type go to both. The cloak's two actions change the same variable, one by
        // setting it and one by adding to it, so the result shows their order.
        const struct
        {
            const char* name;
            const char* body;
        } items[] = {
            {"lance",
             R"(type = "weapon", slot = 1, leader_equip_type = "leader_only", weapons = { "weapons\weapon\gun" })"},
            {"shiv",
             R"(type = "weapon", slot = 2, leader_equip_type = "no_leader", weapons = { "weapons\weapon\blade" })"},
            {"greatblade",
             R"(type = "weapon", slot = 1, exclusive = true, weapons = { "weapons\weapon\blade" })"},
            {"carbine", R"(type = "weapon", slot = 1, weapons = { "weapons\weapon\gun" })"},
            {"cloak", R"(type = "armour",
	on_equip_entity_actions = { <actions\ability\set_sim_var_action> { sim_variable = "zeal", value = 5 } },
	on_equip_squad_actions = { <actions\ability\set_sim_var_action> {
		sim_variable = "zeal", value = 2, sim_var_op = "increment" } })"},
            {"sigil", R"(type = "commander_accessory")"},
        };
        for (const auto& item : items)
        {
            m_folder.Write(std::string("wargear/wargear/") + item.name + ".attr",
                           std::string("wargear = { ") + item.body + " }\n");
        }
        // The troop and the band share this list. The alternate in the middle asks for level 5,
        // which these squads do not reach, so the walk has to step over it.
        const std::string alternates = R"(campaign_alternate_list = {
		{ alternate_sbp = "sbps\alt1", requirements = {} },
		{ alternate_sbp = "sbps\alt2", requirements = {
			<requirements\required_leveling> { level_threshold = 5 } } },
		{ alternate_sbp = "sbps\alt3", requirements = {} },
	} })";
        m_folder.Write("Tuning/tuning.attr", R"(campaign = {
	accessory_slots = { wargear = { { wargear = "wargear\wargear\sigil", modify_slots_by = -1 } } },
	campaign_hero_alternate_list = {
		{ campaign_hero_sbp = "sbps\troop", )" +
                                                 alternates +
                                                 R"(,
		{ campaign_hero_sbp = "sbps\band", )" +
                                                 alternates +
                                                 R"(,
	},
}
)");
        // The manager is created before the load so that it exists while the blueprints are read.
        // If this fails, the load is skipped.
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        m_folder.Load();
    }
    // GoogleTest runs TearDown even after a fatal failure in SetUp or in the test, so the manager
    // does not stay behind for the next test.
    void TearDown() override { FamilyManager::Destroy(); }

    // Fills both weapon slots, the armour and the commander slot through Equip alone, without
    // validating afterwards.
    static CampaignSquad MakeEquippedSquad(const std::string& blueprint)
    {
        CampaignSquad squad = LoadSquad(blueprint);
        for (const char* item : {"lance", "shiv", "cloak", "sigil"})
        {
            squad.Equip(-1, Entry(item), nullptr);
        }
        return squad;
    }

    testsupport::BlueprintFolder m_folder;
};
}  // namespace

// Which unit wears which item, the weapons that gives the leader and another unit, the slot the
// leader's commander item costs, and what the leader's wargear sets on equipping.
TEST_F(SquadWargearLists, WargearAndWeaponsOfTheUnits)
{
    const CampaignSquad squad = MakeEquippedSquad("troop");
    const PropertyBagGroup* grunt = Group("ebps\\grunt");
    const PropertyBagGroup* chief = Group("ebps\\chief");
    Blueprints items;
    squad.GetEntityWargear(chief, items);
    // The chief gets the lance but not the shiv, which is not for leaders. Armour and the
    // commander item come before the weapons.
    EXPECT_EQ(items, (Blueprints{Item("cloak"), Item("sigil"), Item("lance")}));
    // The grunt's default exclusive blade is dropped: the squad has no exclusive weapon.
    squad.GetEntityWargear(grunt, items);
    // The grunt may not use the lance, so his default carbine fills that place. The list holds no
    // items of the chief's call, so GetEntityWargear replaces its contents.
    EXPECT_EQ(items, (Blueprints{Item("cloak"), Item("sigil"), Item("shiv"), Item("carbine")}));
    squad.GetSquadWargear(items);
    EXPECT_EQ(items, (Blueprints{Item("cloak"), Item("sigil"), Item("lance")}))
        << "the grunt's defaults conflict with the lance";

    // The list starts with a blade that must be gone afterwards: GetLeaderWeapons replaces the
    // contents, while GetEntityWeapons below adds to them. The leader has the lance's gun first
    // and then the sidearm of his hardpoint.
    Blueprints weapons{Group("weapons\\weapon\\blade")};
    squad.GetLeaderWeapons(weapons);
    EXPECT_EQ(weapons,
              (Blueprints{Group("weapons\\weapon\\gun"), Group("weapons\\weapon\\sidearm")}));
    squad.GetEntityWeapons(grunt, weapons);  // appended
    // The grunt adds the blade of his shiv and the gun of his carbine. The gun is now listed
    // twice, so duplicates are kept.
    EXPECT_EQ(weapons,
              (Blueprints{Group("weapons\\weapon\\gun"), Group("weapons\\weapon\\sidearm"),
                          Group("weapons\\weapon\\blade"), Group("weapons\\weapon\\gun")}));

    EXPECT_EQ(squad.CountAccessorySlots(), 2) << "3, less the leader's sigil";
    // A second squad without the sigil shows that the lost slot comes from wearing the item and
    // not from the squad's own tuning.
    CampaignSquad bare = MakeEquippedSquad("troop");
    bare.UnequipSlot(CampaignSquad::Slot_CommanderAccessory, nullptr);
    EXPECT_EQ(bare.CountAccessorySlots(), 3);

    SimVarCont vars;
    squad.ApplyWargearSimVars(vars);
    // The entity action sets 5 and the squad action then adds 2. In the reverse order the set
    // would overwrite the increment and leave 5.
    EXPECT_FLOAT_EQ(vars.GetSimVar(0), 7.0f) << "set to 5, then 2 more";
    std::vector<const ActionInfo*> gathered;
    squad.GatherActions(Require<Wargear>(*Item("cloak"))->onEquipSquadActions, gathered);
    EXPECT_EQ(gathered.size(), 1u);
}

// Alternates whose requirements pass, walked from the last: the first with a leveling
// extension, the first two without.
TEST_F(SquadWargearLists, AlternateBlueprints)
{
    // From the last entry back, alt3 passes, alt2 fails its level and alt1 passes. The troop stops
    // after alt3 and the band goes on to alt1. The squad alt1 has no entry of its own in the
    // tuning and gets nothing.
    const struct
    {
        const char* squad;
        Blueprints alternates;
    } cases[] = {
        {"troop", {Group("sbps\\alt3")}},
        {"band", {Group("sbps\\alt3"), Group("sbps\\alt1")}},
        {"alt1", {}},
    };
    for (const auto& c : cases)
    {
        // The list starts filled, so the call has to clear it even when the squad has no
        // alternates.
        Blueprints out{Group("sbps\\troop")};
        MakeEquippedSquad(c.squad).GetAlternateBlueprints(out);
        EXPECT_EQ(out, c.alternates) << c.squad;
    }
}
