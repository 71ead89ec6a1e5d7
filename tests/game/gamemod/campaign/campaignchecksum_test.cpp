// The campaign state's checksum section: its skeleton in order, the inventory slots, the
// fields it covers and those it leaves out, and the name-keyed lists in their fixed order.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
constexpr const char* kSampleProfile = "data:campaign/xp2_ordovar/default_profile/";
constexpr const char* kTestProfile = "data:campaign/t1/default_profile/";

// The entries in order, joined by spaces: a section as "name{" ... "}", a comment as "#text",
// a value as "name=" and its kind (u unsigned, i int, b bool) with the value.
std::string Describe(const CRCBlock& block)
{
    std::string text;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        if (!text.empty())
        {
            // A space goes before each entry but the first, braces included, so an empty list
            // reads as "weapon{ Count=u0 }". The expected texts below depend on this spacing.
            text += ' ';
        }
        if (const auto* push = dynamic_cast<const pushCRCEntry*>(e))
        {
            text += std::string(push->GetName()) + "{";
        }
        else if (dynamic_cast<const popCRCEntry*>(e) != nullptr)
        {
            text += "}";
        }
        else if (const auto* comment = dynamic_cast<const commentCRCEntry*>(e))
        {
            text += "#" + comment->GetText();
        }
        else if (const auto* u = dynamic_cast<const valueCRCEntry<uint32_t>*>(e))
        {
            text += std::string(u->GetName()) + "=u" + std::to_string(u->GetValue());
        }
        else if (const auto* i = dynamic_cast<const valueCRCEntry<int32_t>*>(e))
        {
            text += std::string(i->GetName()) + "=i" + std::to_string(i->GetValue());
        }
        else if (const auto* b = dynamic_cast<const valueCRCEntry<bool>*>(e))
        {
            text += std::string(b->GetName()) + "=b" + std::to_string(b->GetValue() ? 1 : 0);
        }
        else
        {
            // An entry of another kind still leaves a mark, so it breaks an exact comparison
            // instead of going unnoticed.
            text += "?";
        }
    }
    return text;
}

// Collects the state into a fresh block, so nothing of an earlier call is carried over.
std::string Describe(const CampaignState& state)
{
    CRCBlock block;
    state.AddToChecksum(block);
    return Describe(block);
}

uint32_t Checksum(const CampaignState& state)
{
    CRCBlock block;
    state.AddToChecksum(block);
    return block.GetCRCValue();
}

// The number of bytes that went into the CRC. It shows how much a field contributes even where the
// CRC value alone would only tell that something changed.
uint32_t FoldedBytes(const CampaignState& state)
{
    CRCBlock block;
    state.AddToChecksum(block);
    return block.GetCRC().byteCount;
}

// The part of the description from the section `name` up to its end.
std::string SectionOf(const std::string& description, const std::string& name)
{
    // Takes the first match, which may also be the tail of a longer section name, so the caller
    // must pass a name whose first occurrence is the section wanted.
    const size_t start = description.find(name + "{");
    if (start == std::string::npos)
    {
        return {};
    }
    int depth = 0;
    for (size_t at = start; at < description.size(); ++at)
    {
        // Counts braces so that nested sections stay inside: in "squads{ Count=u1 a{ } }" the
        // depth goes 1, 2, 1, 0 and the text ends at the last brace. The decrement runs for
        // closing braces only, because && stops before it otherwise.
        if (description[at] == '{')
        {
            ++depth;
        }
        else if (description[at] == '}' && --depth == 0)
        {
            return description.substr(start, at + 1 - start);
        }
    }
    // The section was opened but not closed, which gives the same empty result as a missing one.
    return {};
}

const PropertyBagGroup* Blueprint(const char* name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

TEST(CampaignStateChecksumSkeletonTest, AnEmptyStateGivesTheFixedSkeleton)
{
    Random random(4);
    // Seed and index get different values, so an exchange of the two would show in the text.
    random.SetIndex(9);
    CampaignState state(nullptr, &random, true);
    state.SetName(Localizer::String2LocString("Vane"));
    // Order, names and kinds are all part of the comparison. Adding, moving or retyping a field in
    // the checksum therefore means changing this text and, for a value, the byte count below.
    const std::string expected =
        "CampaignState{ RandomSeed=u4 RandomIndex=u9 Inventory{ weapon{ Count=u0 } armour{ "
        "Count=u0 } accessory{ Count=u0 } commander_accessory{ Count=u0 } consumable{ Count=u0 } "
        "expendable{ Count=u0 } } DestroyedWargear{ Count=u0 } squads{ Count=u0 } planets{ "
        "Count=u0 } events{ Event Count=u0 } goals{ Count=u0 } m_CurrentPlanetIndex=i-1 "
        "m_CompletedMissions{ Count=u0 } m_CompletedGoals{ Count=u0 } m_ExpiredMissions{ "
        "Count=u0 } m_ExpiredGoals{ Count=u0 } m_DroppedWargearPGBVector{ Count=u0 } m_Day=i0 "
        "#NULL PBG_ID=u0 m_EntityKillCount{ Count=u0 } m_RaceKillCount{ Count=u0 } "
        "m_SaviorPoints=i0 m_WarriorPoints=i0 m_SaviorDayLevelWasAttained{ Count=u0 } "
        "m_WarriorDayLevelWasAttained{ Count=u0 } m_DayState=i0 m_DeployCountTotal{ Count=u4 "
        "mission_scripted=i0 mission_assassinate=i0 mission_defend=i0 mission_bonus=i0 } "
        "m_DeployCountRemaining=i0 m_DeploymentsToday=i0 m_CurrentEventPlanet{ #No current "
        "planet. } m_UnconsciousSquadsLastDeployment{ Count=u0 } m_TotalZealStarsEarned=i0 "
        "m_TotalResilienceStarsEarned=i0 m_TotalSpeedStarsEarned=i0 "
        "m_TotalWargearPickupsCount=i0 m_TotalXPEarned=i0 m_TotalGameplayTimeInSeconds=i0 "
        "m_Name{ #Vane } m_Difficulty=i1 m_bIsComplete=b0 m_MaxOwnedStratagems{ Count=u0 } "
        "m_XP1TotalDayLevelWasAttained{ Count=u0 } PlayerUpgrades{ Count=u0 } }";
    EXPECT_EQ(Describe(state), expected);
    // 46 values of 32 bits and the one bool.
    EXPECT_EQ(FoldedBytes(state), 46u * 4u + 1u);

    // The state itself is not changed, so a second block agrees; without a generator the
    // seed and index are 0.
    EXPECT_EQ(Checksum(state), Checksum(state));
    CampaignState unseeded(nullptr, nullptr, true);
    EXPECT_NE(Describe(unseeded).find("RandomSeed=u0 RandomIndex=u0 "), std::string::npos);
}

TEST(CampaignStateChecksumSkeletonTest, StringEntriesHoldTheCRCOfTheirText)
{
    CRCBlock block;
    AddStringCRCEntry("ash_fields_vigil", block);
    AddStringCRCEntry("", block);
    const auto* named =
        dynamic_cast<const valueCRCEntry<uint32_t>*>(block.GetEntryList().GetFirst());
    ASSERT_NE(named, nullptr);
    EXPECT_STREQ(named->GetName(), "ash_fields_vigil");
    // The text has 16 characters, and the terminating zero is not part of the CRC.
    EXPECT_EQ(named->GetValue(), CRC32Update(0, "ash_fields_vigil", 16));
    const auto* empty = dynamic_cast<const valueCRCEntry<uint32_t>*>(named->GetNext());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetValue(), 0u);
    // Two entries of four bytes: what is folded is the CRC of each text, not the text, so the
    // length of a string does not alter the count.
    EXPECT_EQ(block.GetCRC().byteCount, 8u);
}

class CampaignStateChecksumTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_data.IsLoaded()); }

    // A state of the sample campaign's default profile.
    std::unique_ptr<CampaignState> Sample()
    {
        // All states made by the fixture share one generator. Their checksums can be compared only
        // while its position stays the same.
        auto state = std::make_unique<CampaignState>(nullptr, &m_random, true);
        EXPECT_TRUE(state->LoadProfileTables(kSampleProfile));
        return state;
    }
    // A state of a small campaign "t1" whose campaign.lua holds the fields, with the files
    // given (squads.lua ...) beside it, each written into a folder that is gone afterwards.
    std::unique_ptr<CampaignState> Small(const std::string& fields,
                                         const std::string& squads = std::string())
    {
        // The folder lasts only for this call. A later call thus does not find the squads.lua of
        // an earlier one, and the state has to have read what it needs before the return.
        testsupport::CampaignDataFolder folder;
        EXPECT_TRUE(folder.IsMounted());
        folder.Write("campaign/t1/default_profile/campaign.lua",
                     "campaign = { version = 24, id = \"t1\",\n" + fields + "\n}\n");
        if (!squads.empty())
        {
            folder.Write("campaign/t1/default_profile/squads.lua", "squads = {" + squads + "}\n");
        }
        auto state = std::make_unique<CampaignState>(nullptr, &m_random, true);
        EXPECT_TRUE(state->LoadProfileTables(kTestProfile));
        return state;
    }

    testsupport::SampleCampaignData m_data;
    // The states hold a pointer to this generator and read it when the checksum is taken, not when
    // they are made.
    Random m_random{4};
};

TEST_F(CampaignStateChecksumTest, InventorySlotsFoldOneByteAndTheirItem)
{
    const PropertyBagGroup* blade = Blueprint("wargear\\wargear\\ember_blade");
    ASSERT_NE(blade, nullptr);
    // The item must be of the weapon type, or the slot counts and the section looked at below
    // would be those of another list.
    ASSERT_EQ(GetWargearType(blade), kWargearWeapon);
    CampaignState empty(nullptr, &m_random, true);
    CampaignState slots(nullptr, &m_random, true);
    WargearItemEntry item;
    item.m_PBG = blade;
    item.m_New = true;
    slots.AddInventory(item, 1);  // slot 0 stays empty
    ASSERT_EQ(slots.GetInventoryCount(kWargearWeapon), 2);
    ASSERT_EQ(slots.GetInventoryItem(kWargearWeapon, 0), nullptr);

    EXPECT_EQ(SectionOf(Describe(slots), "weapon"),
              "weapon{ Count=u2 exists=b0 exists=b1 #wargear\\wargear\\ember_blade m_PBG=u" +
                  std::to_string(blade->GetID()) + " m_New=b1 m_Default=b0 }");
    // The empty slot's byte, the full slot's byte with the item's id and two marks.
    EXPECT_EQ(FoldedBytes(slots), FoldedBytes(empty) + 1u + (1u + 4u + 1u + 1u));
}

TEST_F(CampaignStateChecksumTest, CoversTheCampaignButNotItsPresentation)
{
    const std::unique_ptr<CampaignState> reference = Sample();
    // The reference for the comparisons that follow. It is valid until the generator is moved at
    // the end of the test.
    const uint32_t checksum = Checksum(*reference);
    EXPECT_EQ(Checksum(*Sample()), checksum);

    // The race blueprint by comment and id.
    const std::string description = Describe(*reference);
    EXPECT_NE(description.find("#racebps\\ordovar PBG_ID=u" +
                               std::to_string(reference->GetRaceBlueprint()->GetID())),
              std::string::npos);
    EXPECT_NE(description.find("squads{ Count=u3 sbps\\ordovar\\deepcut_captain{"),
              std::string::npos);

    // Profile strings, UI visibility and notifications are left out.
    std::unique_ptr<CampaignState> presented = Sample();
    presented->SetProfileString("quartermaster_mood", "cheerful");
    presented->SetProfileString("new_key", "1");
    // Turns the flag to the opposite of what the profile gave, so the state really differs from
    // the reference whichever value it had.
    presented->SetFlag(0x20, !presented->TestFlag(0x20));
    EXPECT_EQ(Checksum(*presented), checksum);
    {
        testsupport::CampaignDataFolder folder;
        // This file takes the place of the sample's own notifications for the states loaded while
        // the folder exists. The inner scope ends that before the next sample is loaded.
        folder.Write("campaign/xp2_ordovar/default_profile/notifications.lua",
                     "notifications = {}\n");
        std::unique_ptr<CampaignState> unnoticed = Sample();
        // Shows that the replaced file was used. With the same notifications in both states the
        // equal checksums would prove nothing.
        ASSERT_EQ(unnoticed->GetNotificationCount(), 0);
        ASSERT_EQ(reference->GetNotificationCount(), 1);
        EXPECT_EQ(Checksum(*unnoticed), checksum);
    }

    // One squad's experience, and the generator's position, are covered.
    std::unique_ptr<CampaignState> trained = Sample();
    trained->GetSquad(1)->SetExperience(trained->GetSquad(1)->GetExperience() + 1.0f);
    EXPECT_NE(Checksum(*trained), checksum);
    // Comes last because it changes the checksum of each state made here. The reference itself is
    // untouched, so the difference comes from the index alone.
    m_random.SetIndex(m_random.GetIndex() + 1);
    EXPECT_NE(Checksum(*reference), checksum);
}

TEST_F(CampaignStateChecksumTest, TwoLoadsOfOneSaveAgree)
{
    const std::unique_ptr<CampaignState> saved = Sample();
    // Moved after the profile is loaded and before the save, so the payload holds seed 4 and index
    // 17. It must stay there until the last check, which describes the saved state again.
    m_random.SetIndex(17);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(4096));
    fs::ByteStreamAdapter out(stream);
    saved->WriteBinary(out);
    const std::vector<uint8_t> payload(stream.GetBuffer(),
                                       stream.GetBuffer() + stream.GetBufferLength());

    // Each load restores the saved generator into its own.
    auto load = [&payload](Random& random)
    {
        auto state = std::make_unique<CampaignState>(nullptr, &random, false);
        // Each load reads the shared payload through a stream of its own, from the first byte.
        fs::RamStream in;
        in.Attach(payload.data(), payload.size());
        fs::ByteStreamAdapter adapter(in);
        EXPECT_TRUE(CampaignState::ReadBinary(*state, adapter, CampaignState::kReadFull));
        return state;
    };
    // Different seeds make the agreement meaningful: it holds only if both loads replace them with
    // the saved one. The generators are declared before the states that point to them, so they are
    // destroyed after them.
    Random host(1);
    Random client(2);
    const std::unique_ptr<CampaignState> first = load(host);
    const std::unique_ptr<CampaignState> second = load(client);
    // Comparing the descriptions as well gives a readable difference when the checksums disagree.
    EXPECT_EQ(Describe(*first), Describe(*second));
    EXPECT_EQ(Checksum(*first), Checksum(*second));
    EXPECT_EQ(Describe(*first), Describe(*saved));
}

TEST_F(CampaignStateChecksumTest, NamesAndOrderAreCovered)
{
    const uint32_t vigil = Checksum(*Small("expired_missions = { \"ash_fields_vigil\" }"));
    EXPECT_EQ(Checksum(*Small("expired_missions = { \"ash_fields_vigil\" }")), vigil);
    // One letter differs and the length is the same, so the counts agree and only the content of
    // the name can change the checksum.
    EXPECT_NE(Checksum(*Small("expired_missions = { \"ash_fields_vigim\" }")), vigil);

    const std::string captain = "{ blueprint = \"sbps\\\\ordovar\\\\deepcut_captain\" },";
    const std::string line = "{ blueprint = \"sbps\\\\ordovar\\\\quarry_line\" },";
    const std::unique_ptr<CampaignState> ordered = Small("", captain + line);
    // The same two squads in the other order. Their number is equal, so the difference comes from
    // the order.
    const std::unique_ptr<CampaignState> swapped = Small("", line + captain);
    ASSERT_EQ(ordered->GetSquadCount(), 2);
    ASSERT_EQ(swapped->GetSquadCount(), 2);
    EXPECT_NE(Checksum(*ordered), Checksum(*swapped));
}

TEST_F(CampaignStateChecksumTest, NameKeyedListsHaveAFixedOrder)
{
    // Written in the opposite order to the one the checksum walks.
    const std::unique_ptr<CampaignState> state = Small(R"(
        race_kill_count = { { race = "racebps\\vendrake", count = 7 },
                            { race = "racebps\\ordovar", count = 2 } },
        max_owned_stratagems = { { ebp = "ebps\\neutral\\strategic_point", count = 3 },
                                 { ebp = "ebps\\neutral\\mending_post", count = 1 } },
        unconscious_squads_last_deployment = { "sbps\\ordovar\\quarry_line" },
        score = { savior_points = 0, warrior_points = 0,
                  day_attained_savior_level = { ["1"] = 4, ["2"] = 6 } },
    )");
    const std::string description = Describe(*state);

    // Races are walked by blueprint id, not by name. The test looks the ids up and builds the
    // expected text from them, so it does not depend on which of the two is smaller.
    const uint32_t vendrake = Blueprint("racebps\\vendrake")->GetID();
    const uint32_t ordovar = Blueprint("racebps\\ordovar")->GetID();
    const std::string vendrakeKills = "racebps\\vendrake=i7";
    const std::string ordovarKills = "racebps\\ordovar=i2";
    EXPECT_EQ(SectionOf(description, "m_RaceKillCount"),
              "m_RaceKillCount{ Count=u2 " +
                  (ordovar < vendrake ? ordovarKills + " " + vendrakeKills
                                      : vendrakeKills + " " + ordovarKills) +
                  " }");
    // Ordered by name: mending_post comes first though the profile lists it second.
    EXPECT_EQ(SectionOf(description, "m_MaxOwnedStratagems"),
              "m_MaxOwnedStratagems{ Count=u2 ebps\\neutral\\mending_post=i1 "
              "ebps\\neutral\\strategic_point=i3 }");
    // The profile's keys start at 1 and the checksum's at 0, so the key "1" with day 4 appears as
    // 0=i4.
    EXPECT_EQ(SectionOf(description, "m_SaviorDayLevelWasAttained"),
              "m_SaviorDayLevelWasAttained{ Count=u2 0=i4 1=i6 }");
    const std::string_view squad = "sbps\\ordovar\\quarry_line";
    // The squad name labels the entry and the CRC of its characters is the value, as
    // AddStringCRCEntry does it.
    EXPECT_EQ(SectionOf(description, "m_UnconsciousSquadsLastDeployment"),
              "m_UnconsciousSquadsLastDeployment{ Count=u1 " + std::string(squad) + "=u" +
                  std::to_string(CRC32Update(0, squad.data(), squad.size())) + " }");
}
}  // namespace
