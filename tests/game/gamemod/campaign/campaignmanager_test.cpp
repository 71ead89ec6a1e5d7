// The campaign manager over an offline account in a temporary folder: save names and numbers,
// the save list, the framed record's refusals, saving, caching, take-over and deletion, the
// bonus wargear, and the offline account's storage rules.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/locstring.h"
#include "engine/util/random.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntrace.h"
#include "game/gamemod/campaign/wargearitementry.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// Lookups by this key ignore case, so tests also pass it as "XP2_Ordovar" and "XP2_ORDOVAR".
constexpr const char* kSampleKey = "xp2_ordovar";
// Name of a property bag group. It is the one bonus item of the sample campaign, and the sample's
// captain already wears it.
constexpr const char* kPauldron = "wargear\\wargear\\slate_pauldron";

// Widens one char at a time without decoding, so it is right for ASCII text only. A multi-byte
// UTF-8 character would become several wrong code units.
std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

LocString Name(const std::string& text)
{
    return LocString(Wide(text));
}

// An account whose reads come back one byte short.
class ShortReadAccount : public Net::LocalAccount
{
public:
    using Net::LocalAccount::LocalAccount;
    // The buffer is still filled by the base class and only the reported count is lowered, so a
    // caller notices the failure only if it compares the count with the size it expected.
    uint32_t ReadUserFile(const std::u16string& path, void* buffer, uint32_t size) const override
    {
        const uint32_t read = Net::LocalAccount::ReadUserFile(path, buffer, size);
        // Zero stays zero. The count is unsigned, and 0 - 1 would wrap to 4294967295 and look like
        // a huge successful read.
        return read > 0 ? read - 1 : 0;
    }
};

class CampaignManagerTest : public ::testing::Test
{
protected:
    // The manager is given addresses, not objects: both the seed and the account are passed by
    // pointer, and later changes to m_account, such as signing out, take effect in m_manager.
    CampaignManagerTest() : m_account(m_folder.Path()), m_manager(&kSeed, &m_account) {}

    std::string Read(const std::string& file) const
    {
        return testsupport::ReadFile(m_folder.File(file));
    }
    bool Exists(const std::string& file) const
    {
        return std::filesystem::exists(m_folder.File(file));
    }
    // The empty prefix matches every name. The entries compare equal to m_folder.File(name), so
    // they are paths and not bare file names.
    std::vector<std::string> Files() const { return m_folder.FilesStartingWith(""); }

    // A new sample campaign of the commander, made current (never saved); its slot index.
    int32_t StartCampaign(const std::string& commander)
    {
        // The 2 is the difficulty that a loaded state later reports. A refused campaign gives -1,
        // in which case nothing is activated and the caller's check of the returned slot fails.
        const int32_t slot = m_manager.AddNewCampaign(kSampleKey, Name(commander), 2);
        if (slot >= 0)
        {
            m_manager.ActivateSaveSlot(slot, true, false);
        }
        return slot;
    }

    // The framed record of the current state.
    std::string Record() const
    {
        // Needs a current state, because the pointer is dereferenced unchecked. The record also
        // carries the random generator's seed and position, so two records are equal only if no
        // number was drawn in between.
        fs::RamStream stream;
        stream.Open(4096);
        CampaignManager::WriteStateRecord(*m_manager.GetCurrentState(), stream);
        // The length is passed explicitly because the record is binary and holds zero bytes, at
        // which a plain C string would end.
        return std::string(reinterpret_cast<const char*>(stream.GetBuffer()),
                           stream.GetBufferLength());
    }

    static constexpr uint32_t kSeed = 1234;
    // Members are constructed in this order and destroyed in reverse. The folder must exist before
    // the account takes its path, and the account must outlive the manager that points to it.
    testsupport::SampleCampaignData m_data;
    testsupport::TempFolder m_folder;
    Net::LocalAccount m_account;
    CampaignManager m_manager;
};

TEST(CampaignSaveNameTest, OnlyLowerCaseCampaignSavFilesAreSaves)
{
    // Each refused name breaks one part of the pattern: the case of the prefix, the case of the
    // extension, a character after the extension, a prefix cut short, no extension at all, or a
    // prefix that does not start the name.
    const struct
    {
        const char* name;
        bool save;
    } cases[] = {
        {"campaign_x_0.sav", true},   {"Campaign_x_0.sav", false}, {"campaign_x_0.SAV", false},
        {"campaign_x_0.sav2", false}, {"campaig.sav", false},      {"campaign", false},
        {"xcampaign_0.sav", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CampaignManager::IsCampaignSaveName(c.name), c.save) << c.name;
    }
}

TEST_F(CampaignManagerTest, NewSaveNamesTakeTheSmallestFreeNumberAndASafeCutName)
{
    const std::string longName(300, 'R');
    // In "Ro/ok ..\\x" the slash becomes one underscore, and the space, two dots and backslash
    // become four, which gives "Ro_ok____x". The long name keeps 127 - 9 - 2 - 4 = 112 letters: 9
    // go to "campaign_", 2 to "_0" and 4 to ".sav". An empty commander name is allowed and leaves
    // two underscores in a row.
    const struct
    {
        std::vector<std::string> present;  // files with content ("" names an empty file)
        std::string commander;
        std::string expected;
    } cases[] = {
        {{"campaign_Rook_0.sav", "campaign_Rook_1.sav"}, "Rook", "campaign_Rook_2"},
        {{"campaign_Rook_1.sav"}, "Rook", "campaign_Rook_0"},
        {{"campaign_Rook_0.sav", "campaign_Rook_2.sav"}, "Rook", "campaign_Rook_1"},
        {{"campaign_Other_0.sav"}, "Rook", "campaign_Rook_0"},
        {{}, "Ro/ok ..\\x", "campaign_Ro_ok____x_0"},
        {{}, "", "campaign__0"},
        {{}, longName, "campaign_" + std::string(127 - 9 - 2 - 4, 'R') + "_0"},
    };
    for (const auto& c : cases)
    {
        // The same manager serves all the cases, so the free number has to be worked out from the
        // folder as it is at the time of the call, not from an earlier listing.
        std::filesystem::remove_all(m_folder.Path());
        std::filesystem::create_directories(m_folder.Path());
        for (const std::string& file : c.present)
        {
            // One byte is enough to make a number count as taken; the content need not be a valid
            // record.
            m_folder.Write(file, "x");
        }
        const std::string name = m_manager.MakeNewSaveFileName(Name(c.commander));
        EXPECT_EQ(name, c.expected) << c.commander;
        // The name comes back without its extension, so the 4 characters of ".sav" are added
        // before comparing with the limit.
        EXPECT_LE(name.size() + 4, CampaignManager::kMaxFileNameLength);
    }
    // An empty file counts as absent.
    m_folder.Write("campaign_Rook_0.sav", "");
    // An account reports size 0 both for an empty file and for a missing one, so the two cannot be
    // told apart by size.
    EXPECT_EQ(m_manager.MakeNewSaveFileName(Name("Rook")), "campaign_Rook_0");
}

TEST_F(CampaignManagerTest, TheGeneratorTakesTheGivenSeedAndTheCampaignsAreListed)
{
    // Must exist before the manager is built, since the seed is traced during construction.
    testsupport::TraceCapture trace("CampaignManager - random seed is ");
    const uint32_t seed = 77;
    Net::LocalAccount account(m_folder.Path());
    CampaignManager manager(&seed, &account);
    EXPECT_EQ(manager.GetRandom()->GetSeed(), 77u);
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"CampaignManager - random seed is 77"});

    ASSERT_EQ(manager.GetCampaignCount(), 2);
    EXPECT_STREQ(manager.GetCampaignEntry(0), kSampleKey);
    EXPECT_STREQ(manager.GetCampaignEntry(1), "xp2_prologue");
    EXPECT_EQ(manager.GetCampaignEntry(2), nullptr);
    // The same description object is returned by key and by index. The key must match in full:
    // "xp2" begins both listed keys and still finds nothing.
    EXPECT_EQ(manager.FindCampaignDescription("XP2_Ordovar"), manager.GetCampaignDescription(0));
    EXPECT_EQ(manager.FindCampaignDescription("xp2"), nullptr);
}

TEST_F(CampaignManagerTest, ANewCampaignActivatesWithoutAReadAndItsFirstSaveNamesTheFile)
{
    ASSERT_TRUE(m_data.IsLoaded());
    // A key with a path in it is refused like an unknown one, even though its last part is a real
    // campaign key.
    EXPECT_EQ(m_manager.AddNewCampaign("../xp2_ordovar", Name("Rook"), 1), -1);
    EXPECT_EQ(m_manager.AddNewCampaign("missing", Name("Rook"), 1), -1);
    // This file occupies number 0 although it cannot be loaded, so the first save below goes to
    // campaign_Rook_1 and leaves this one alone.
    m_folder.Write("campaign_Rook_0.sav", "not a record");
    const int32_t slot = m_manager.AddNewCampaign(kSampleKey, Name("Rook"), 2);
    ASSERT_EQ(slot, 0);
    const CampaignState* made = m_manager.GetSaveSlotState(slot);
    ASSERT_NE(made, nullptr);
    // No read: the state made for the slot is the one that becomes current.
    m_manager.ActivateSaveSlot(slot, true, false);
    // Comparing pointers shows that the state itself moved from the slot to the manager. A reload
    // would have made another object.
    ASSERT_EQ(m_manager.GetCurrentState(), made);
    // The file name stays empty until the first save picks one. Activation has also emptied the
    // slot list, so slot indices from before it no longer apply.
    EXPECT_TRUE(m_manager.GetCurrentSlot().fileName.empty());
    EXPECT_STREQ(m_manager.GetCurrentCampaignKey(), kSampleKey);
    EXPECT_EQ(m_manager.GetSaveSlotCount(), 0);
    EXPECT_TRUE(m_manager.GetCurrentState()->IsOffline());

    m_manager.SaveCampaignState(false, false);
    EXPECT_EQ(m_manager.GetCurrentSlot().fileName, "campaign_Rook_1");
    // The record is taken after the save, so whatever the save changes in the state must be in
    // place before the bytes are written.
    EXPECT_EQ(Read("campaign_Rook_1.sav"), Record());
    // The second save writes the same file again.
    m_manager.GetCurrentState()->SetDifficulty(3);
    m_manager.SaveCampaignState(false, false);
    EXPECT_EQ(Read("campaign_Rook_1.sav"), Record());
    // Once the slot has a file name, later saves reuse it and do not look for a free number again.
    EXPECT_FALSE(Exists("campaign_Rook_2.sav"));

    // The list shows the save (the unreadable one is left out); activating it reads it whole.
    ASSERT_EQ(m_manager.EnumerateSaveSlots(), 1);
    // Listing the saves drops the current state, so pointers obtained from GetCurrentState() must
    // not be used across this call.
    EXPECT_EQ(m_manager.GetCurrentState(), nullptr);
    EXPECT_STREQ(m_manager.GetSaveSlotName(0), "campaign_Rook_1");
    EXPECT_EQ(m_manager.GetSaveSlotState(0)->GetDifficulty(), 3);
    m_manager.ActivateSaveSlot(0, true, false);
    ASSERT_NE(m_manager.GetCurrentState(), nullptr);
    EXPECT_EQ(m_manager.GetCurrentState()->GetDifficulty(), 3);
    EXPECT_EQ(m_manager.GetCurrentSlot().fileName, "campaign_Rook_1");
    EXPECT_EQ(m_manager.GetSaveSlotCount(), 0);
}

TEST_F(CampaignManagerTest, RefusedRecordsAndFilesAreNotListed)
{
    ASSERT_EQ(StartCampaign("Rook"), 0);
    const std::string good = Record();
    // The frame alone takes 12 bytes: a 4-byte payload length, then after the payload a 4-byte
    // check length and the 4-byte check. Anything above that is payload.
    ASSERT_GT(good.size(), 12u);
    std::string badCrc = good;
    // Byte 5 is the second byte of the payload, after the 4-byte length. Flipping one bit there
    // leaves both lengths intact, so only the check can catch it.
    badCrc[5] = static_cast<char>(badCrc[5] ^ 0x01);
    std::string zeroPayload = good;
    std::memset(zeroPayload.data(), 0, 4);
    std::string zeroCheck = good;
    // The last 8 bytes are the check length followed by the check, so this clears the check length
    // and leaves the check bytes as they were.
    std::memset(zeroCheck.data() + good.size() - 8, 0, 4);
    std::string longCheck = good;  // a check length past the end
    // Sets the low byte of the little-endian check length to 64, while only 4 bytes follow it.
    longCheck[good.size() - 8] = static_cast<char>(0x40);
    // Zeros pad the valid record to one byte over the limit. The last case pads it to exactly the
    // limit and is listed, so the limit is inclusive and bytes after the check are ignored.
    const std::string tooLarge =
        good + std::string(CampaignManager::kMaxSaveFileSize + 1 - good.size(), '\0');
    const struct
    {
        const char* what;
        std::string bytes;
        bool listed;
    } cases[] = {
        {"good", good, true},
        {"CRC mismatch", badCrc, false},
        {"zero payload length", zeroPayload, false},
        {"zero check length", zeroCheck, false},
        {"check past the end", longCheck, false},
        {"cut in the check", good.substr(0, good.size() - 2), false},
        {"cut in the payload", good.substr(0, 10), false},
        {"too large", tooLarge, false},
        {"good at the size limit",
         good + std::string(CampaignManager::kMaxSaveFileSize - good.size(), '\0'), true},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove_all(m_folder.Path());
        m_folder.Write("campaign_Rook_0.sav", c.bytes);
        testsupport::TraceCapture trace("CampaignManager - ");
        EXPECT_EQ(m_manager.EnumerateSaveSlots(), c.listed ? 1 : 0) << c.what;
        // Only the size refusal leaves this trace; the other damaged records are left out without
        // it.
        EXPECT_EQ(trace.Count("too large"), std::string(c.what) == "too large" ? 1u : 0u) << c.what;
    }
}

TEST_F(CampaignManagerTest, AShortReadGivesNoState)
{
    ASSERT_EQ(StartCampaign("Rook"), 0);
    m_manager.SaveCampaignState(false, false);
    // Shows that the file is good when read in full, so the null result below comes from the short
    // count alone.
    ASSERT_NE(m_manager.LoadStateFromUserFile("campaign_Rook_0.sav", true), nullptr);
    ShortReadAccount account(m_folder.Path());
    CampaignManager manager(&kSeed, &account);
    EXPECT_EQ(manager.LoadStateFromUserFile("campaign_Rook_0.sav", true), nullptr);
    EXPECT_EQ(manager.EnumerateSaveSlots(), 0);
    EXPECT_EQ(manager.LoadStateFromUserFile("", true), nullptr);
}

TEST_F(CampaignManagerTest, SavingWhileSignedOutWritesNothingAndChangesNoState)
{
    ASSERT_EQ(StartCampaign("Rook"), 0);
    // Taken before the refused calls, so a change made to the state ahead of the sign-in check
    // would show up in the comparison.
    const std::string before = Record();
    const int32_t time = m_manager.GetCurrentState()->GetRecordedTime();
    m_account.SetSignedIn(false);
    testsupport::TraceCapture trace("CampaignManager ignored save request");

    m_manager.SaveCampaignState(true, true);
    m_manager.RecordLaunch();
    m_manager.SaveCachedCampaignState();

    EXPECT_EQ(trace.Count(), 2u);
    EXPECT_TRUE(Files().empty());
    // Nothing may be cached while signed out, or a later SaveCachedCampaignState() would write a
    // save that had been refused.
    EXPECT_FALSE(m_manager.HasCachedSave());
    EXPECT_TRUE(m_manager.GetCurrentSlot().fileName.empty());
    EXPECT_EQ(m_manager.GetCurrentState()->GetRecordedTime(), time);
    EXPECT_EQ(Record(), before);
}

TEST_F(CampaignManagerTest, ATakenOverStateIsNeverWritten)
{
    ASSERT_EQ(StartCampaign("Rook"), 0);
    Random& random = *m_manager.GetRandom();
    // Seed 99 and two draws put the generator at index 2, and the record stores both. Reseeding
    // with 1 after the record is made ensures that the 99 and 2 traced below can come only from
    // the payload.
    random.SetSeed(99);
    random.GetMax(10);
    random.GetMax(10);
    const std::string record = Record();
    random.SetSeed(1);
    // The payload length is stored low byte first: bytes 34 12 00 00 in hex mean 0x1234, or 4660.
    // Each char goes through uint8_t first, because a signed char of 0x80 or more would otherwise
    // set all the higher bits.
    const uint32_t length = static_cast<uint8_t>(record[0]) |
                            static_cast<uint32_t>(static_cast<uint8_t>(record[1])) << 8 |
                            static_cast<uint32_t>(static_cast<uint8_t>(record[2])) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(record[3])) << 24;
    // SetCampaignState() takes the bare payload, without the length in front or the check behind.
    const std::string payload = record.substr(4, length);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(payload.data(), payload.size()));
    // Leaves the position at the end, as it is after writing. The take-over has to succeed from
    // there, so it cannot depend on the caller rewinding the stream.
    ASSERT_TRUE(stream.Seek(static_cast<int64_t>(payload.size())));

    testsupport::TraceCapture trace("CampaignManager - ");
    ASSERT_TRUE(m_manager.SetCampaignState(stream));
    // The host's generator position comes along.
    EXPECT_EQ(trace.Lines(),
              (std::vector<std::string>{"CampaignManager - SetCampaignState successful.",
                                        "CampaignManager - random seed (99) random index (2)"}));
    ASSERT_NE(m_manager.GetCurrentState(), nullptr);
    EXPECT_FALSE(m_manager.GetCurrentState()->IsLocal());
    // The account is still signed in here. Saving is off because the state is not local, which
    // also keeps RecordLaunch() from caching anything.
    EXPECT_FALSE(m_manager.IsSaveEnabled());

    m_manager.SaveCampaignState(true, true);
    m_manager.RecordLaunch();
    EXPECT_FALSE(m_manager.HasCachedSave());
    m_manager.SaveCachedCampaignState();
    EXPECT_TRUE(Files().empty());

    // A refused payload leaves no state.
    const std::string garbage = "garbage";
    fs::RamStream bad;
    ASSERT_TRUE(bad.Attach(garbage.data(), garbage.size()));
    // A failed take-over does not fall back to the state that was current before it, so callers
    // must expect a null current state after false.
    EXPECT_FALSE(m_manager.SetCampaignState(bad));
    EXPECT_EQ(m_manager.GetCurrentState(), nullptr);
}

TEST_F(CampaignManagerTest, ANewSaveNeedsAHundredKibibytesFree)
{
    // The limit is 100 * 1024 = 102400 bytes and is inclusive. The low 32 bits of 2^40 are all
    // zero, so a count cut to 32 bits would read as 0 and be refused.
    const struct
    {
        uint64_t free;
        bool allowed;
    } cases[] = {{0, false}, {102399, false}, {102400, true}, {uint64_t{1} << 40, true}};
    for (const auto& c : cases)
    {
        m_account.SetAvailableStorageOverride(c.free);
        EXPECT_EQ(m_manager.CanAddNewCampaignSaveFile(), c.allowed) << c.free;
    }
}

TEST_F(CampaignManagerTest, BonusWargearIsAddedOnlyWhenTheCampaignLacksIt)
{
    ASSERT_EQ(m_manager.GetCampaignBonusWargear("XP2_ORDOVAR"),
              std::vector<std::string>{kPauldron});
    EXPECT_TRUE(m_manager.GetCampaignBonusWargear("other").empty());
    const PropertyBagGroup* pauldron = PropertyBagGroupManager::Instance()->GetGroup(kPauldron);
    ASSERT_NE(pauldron, nullptr);
    const int32_t type = GetWargearType(pauldron);
    // Counts unworn items only, by looking through the inventory of the pauldron's type. Groups
    // are compared by pointer, and empty entries are skipped.
    const auto countPauldrons = [&](const CampaignState& state)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < state.GetInventoryCount(type); ++i)
        {
            const WargearItemEntry* item = state.GetInventoryItem(type, i);
            // The conditional operator binds more loosely than &&, so the whole test decides
            // between 1 and 0.
            count += item != nullptr && item->m_PBG == pauldron ? 1 : 0;
        }
        return count;
    };

    // The sample's captain wears it: not added.
    ASSERT_EQ(StartCampaign("Rook"), 0);
    // HasWargear() also sees what squad members wear, while the inventory count does not. That is
    // why it is true here with a count of 0.
    ASSERT_TRUE(m_manager.GetCurrentState()->HasWargear(pauldron));
    EXPECT_EQ(countPauldrons(*m_manager.GetCurrentState()), 0);

    // A campaign of that key without it gets it once, as a new item.
    auto bare = std::make_unique<CampaignState>(m_manager.GetTuning(), m_manager.GetRandom(), true);
    // The campaign key selects the bonus list, so it has to be set before the state is adopted.
    bare->SetCampaignId(kSampleKey);
    // Ownership passes to the manager with the next call. The raw pointer is kept only to compare
    // and inspect, and must not be deleted here.
    CampaignState* adopted = bare.release();
    m_manager.AdoptCampaignState(adopted, "campaign_Bare_0.sav");
    ASSERT_EQ(m_manager.GetCurrentState(), adopted);
    EXPECT_EQ(m_manager.GetCurrentSlot().fileName, "campaign_Bare_0");
    EXPECT_EQ(countPauldrons(*adopted), 1);
    ASSERT_EQ(adopted->GetInventoryItem(type, 0)->m_PBG, pauldron);
    EXPECT_TRUE(adopted->GetInventoryItem(type, 0)->m_New);
    // Adopting the state that is already current must not destroy it, and must not add the bonus
    // again, since the campaign now has the item.
    m_manager.AdoptCampaignState(adopted, nullptr);
    EXPECT_EQ(m_manager.GetCurrentState(), adopted);
    EXPECT_EQ(countPauldrons(*adopted), 1);
}

TEST_F(CampaignManagerTest, DeletingASlotRemovesItsFileAndTheSlot)
{
    ASSERT_EQ(StartCampaign("Rook"), 0);
    m_manager.SaveCampaignState(false, false);
    m_manager.SetCurrentState(nullptr);
    ASSERT_EQ(StartCampaign("Raven"), 0);
    m_manager.SaveCampaignState(false, false);
    // A copy of Raven's record under another name gives a third slot that is listed as
    // campaign_Wren_0: slot names come from the file, not from the record.
    m_folder.Write("campaign_Wren_0.sav", Read("campaign_Raven_0.sav"));
    ASSERT_EQ(m_manager.EnumerateSaveSlots(), 3);
    // The slots are in name order, Raven, Rook, Wren, although Rook was written first.
    ASSERT_STREQ(m_manager.GetSaveSlotName(1), "campaign_Rook_0");

    m_manager.DeleteCampaignState(1);
    EXPECT_FALSE(Exists("campaign_Rook_0.sav"));
    ASSERT_EQ(m_manager.GetSaveSlotCount(), 2);
    EXPECT_STREQ(m_manager.GetSaveSlotName(0), "campaign_Raven_0");
    // Later slots move down to close the gap, so Wren goes from index 2 to 1. Indices held from
    // before a deletion are stale.
    EXPECT_STREQ(m_manager.GetSaveSlotName(1), "campaign_Wren_0");

    // A file already gone is traced; the slot goes anyway.
    std::filesystem::remove(m_folder.File("campaign_Wren_0.sav"));
    testsupport::TraceCapture trace("CampaignManager::DeleteCampaignState() failed.");
    m_manager.DeleteCampaignState(1);
    EXPECT_EQ(trace.Count("filePath[campaign_Wren_0.sav]"), 1u);
    EXPECT_EQ(m_manager.GetSaveSlotCount(), 1);
    // An index past the end is ignored and leaves the list and the files as they are.
    m_manager.DeleteCampaignState(5);
    EXPECT_EQ(m_manager.GetSaveSlotCount(), 1);
    EXPECT_EQ(Files(), std::vector<std::string>{m_folder.File("campaign_Raven_0.sav")});
}

TEST_F(CampaignManagerTest, ACachedSaveIsWrittenLaterWithTheBytesOfTheCacheMoment)
{
    ASSERT_EQ(StartCampaign("Rook"), 0);
    m_manager.SaveCachedCampaignState();  // nothing cached: nothing written
    EXPECT_TRUE(Files().empty());

    // Caches the record without writing it. The difficulty is still 2 at this point.
    m_manager.RecordLaunch();
    ASSERT_TRUE(m_manager.HasCachedSave());
    EXPECT_TRUE(Files().empty());
    // Changes the live state after the cache was taken, so the value in the file tells which of
    // the two was written.
    m_manager.GetCurrentState()->SetDifficulty(3);

    m_manager.SaveCachedCampaignState();
    EXPECT_FALSE(m_manager.HasCachedSave());
    // The cached save picks a file name when the slot has none yet, just as a direct save does.
    EXPECT_EQ(m_manager.GetCurrentSlot().fileName, "campaign_Rook_0");
    const std::unique_ptr<CampaignState> saved =
        m_manager.LoadStateFromUserFile("campaign_Rook_0.sav", false);
    ASSERT_NE(saved, nullptr);
    // The file holds 2, the value when the launch was recorded, and not the live 3.
    EXPECT_EQ(saved->GetDifficulty(), 2);
}

TEST(LocalAccountTest, StorageIsTheFilesOfOneFolderByPlainName)
{
    testsupport::TempFolder folder;
    // Neither of the two nested folders exists yet. Counting files must give 0 and not fail, and
    // the first write has to create the path.
    Net::LocalAccount account(std::filesystem::path(folder.Path()) / "Saved Games" / "Campaign");
    EXPECT_TRUE(account.IsSignedIn(0));
    EXPECT_FALSE(account.IsSignedIn(1));
    Net::UserInfo info;
    ASSERT_TRUE(account.GetUserInfo(0, info));
    EXPECT_TRUE(info.offline);
    EXPECT_EQ(account.GetUserFileCount(), 0u);
    EXPECT_GT(account.GetAvailableUserStorage(), 0u);

    bool ok = false;
    // Written out of name order, so the sorted result below cannot simply reflect the order of
    // writing.
    for (const char* name : {"b.sav", "a.sav", "c"})
    {
        account.WriteUserFile(Wide(name), "12345", 5, ok);
        EXPECT_TRUE(ok) << name;
    }
    // Two bytes replace five. A write that left the old tail in place would still give size 5.
    account.WriteUserFile(Wide("a.sav"), "xy", 2, ok);  // replaced whole
    EXPECT_TRUE(ok);
    ASSERT_EQ(account.GetUserFileCount(), 3u);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < 3; ++i)
    {
        std::u16string name;
        ASSERT_TRUE(account.GetUserFileName(i, name));
        names.emplace_back(name.begin(), name.end());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.sav", "b.sav", "c"}));
    std::u16string none;
    EXPECT_FALSE(account.GetUserFileName(3, none));

    char buffer[8] = {};
    EXPECT_EQ(account.GetUserFileSize(Wide("a.sav")), 2u);
    EXPECT_EQ(account.ReadUserFile(Wide("a.sav"), buffer, sizeof(buffer)), 2u);
    EXPECT_EQ(std::string(buffer, 2), "xy");
    // The file has 5 bytes and the buffer room for 4. The read gives 0 instead of the part that
    // fits, so a cut file cannot pass for a whole one.
    EXPECT_EQ(account.ReadUserFile(Wide("b.sav"), buffer, 4), 0u);  // does not fit
    EXPECT_EQ(account.GetUserFileSize(Wide("missing")), 0u);

    // Names that are not plain reach nothing outside the folder.
    folder.Write("outside.sav", "secret");
    // Refusal is reported through the ordinary results: a failed write, size 0, nothing read and a
    // failed delete. Backslashes and drive colons are refused whatever the platform, not only
    // where they have a meaning in paths.
    for (const char* name : {"", ".", "..", "../outside.sav", "/etc/passwd", "x/y", "x\\y", "C:x"})
    {
        // The flag enters the loop as true from the write above, so a refused write has to clear
        // it and not merely return.
        account.WriteUserFile(Wide(name), "z", 1, ok);
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(account.GetUserFileSize(Wide(name)), 0u) << name;
        EXPECT_EQ(account.ReadUserFile(Wide(name), buffer, sizeof(buffer)), 0u) << name;
        EXPECT_FALSE(account.DeleteUserFile(Wide(name))) << name;
    }
    EXPECT_EQ(testsupport::ReadFile(folder.File("outside.sav")), "secret");

    EXPECT_TRUE(account.DeleteUserFile(Wide("b.sav")));
    // Deleting a file that is already gone reports failure, which is what lets the manager trace
    // it.
    EXPECT_FALSE(account.DeleteUserFile(Wide("b.sav")));
    EXPECT_EQ(account.GetUserFileCount(), 2u);
    account.SetSignedIn(false);
    EXPECT_FALSE(account.GetUserInfo(0, info));
}

TEST(LocalAccountTest, TheProcessAccountUsesTheFolderItIsGiven)
{
    testsupport::TempFolder folder;
    // The reference is taken before the folder is set. Setting the folder must change this same
    // object, because callers may hold on to the reference.
    Net::AccountInterface& account = Net::GetAccountInterface();
    Net::SetLocalAccountFolder(folder.Path());
    bool ok = false;
    account.WriteUserFile(Wide("campaign_a_0.sav"), "abc", 3, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(&Net::GetAccountInterface(), &account);
    EXPECT_EQ(testsupport::ReadFile(folder.File("campaign_a_0.sav")), "abc");
    // An empty path leaves the account without storage: it counts no files and fails its writes.
    // It also detaches the process-wide account from a temporary folder that goes away with this
    // test.
    Net::SetLocalAccountFolder({});
    EXPECT_EQ(account.GetUserFileCount(), 0u);
    account.WriteUserFile(Wide("campaign_a_1.sav"), "abc", 3, ok);
    EXPECT_FALSE(ok);
}
}  // namespace
