// The campaign screens' save list: the values of the sample campaign in order, a bare state,
// the empty list, the with-saves flag that opens no file, the mid-mission save that carries
// the campaign state and reads back equal, the corrupt one that is traced, and the argument
// array that owns its texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/base/crc.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/random.h"
#include "game/game/src/app/appdata.h"
#include "game/game/src/app/campaigninfo.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/scaleform/asutil.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
using ASUtil::GFxValue;
using ASUtil::GFxValueCopyVector;
using Bytes = std::vector<uint8_t>;

constexpr const char* kProfile = "data:campaign/xp2_ordovar/default_profile/";
// 2025-12-31 13:45:30 UTC
constexpr uint32_t kSavedAt = 1767188730u;
// The checksum chunk that ends a save: a chunk header without a name and the 32-bit checksum.
constexpr size_t kChecksumChunkBytes = 28;

std::u16string Wide(const GFxValue& value)
{
    EXPECT_EQ(value.type, GFxValue::StringW);
    return value.type == GFxValue::StringW ? std::u16string(value.stringW) : u"<not wide>";
}

std::string Narrow(const GFxValue& value)
{
    EXPECT_EQ(value.type, GFxValue::String);
    return value.type == GFxValue::String ? std::string(value.string) : "<not narrow>";
}

bool Boolean(const GFxValue& value)
{
    EXPECT_EQ(value.type, GFxValue::Boolean);
    return value.boolean;
}

Bytes Payload(const CampaignState& state)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(4096));
    fs::ByteStreamAdapter adapter(stream);
    state.WriteBinary(adapter);
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

uint32_t Checksum(const CampaignState& state)
{
    CRCBlock block;
    state.AddToChecksum(block);
    return block.GetCRCValue();
}

Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Counts the files opened through the file system.
class OpenCounter : public fs::FilePath::Listener
{
public:
    OpenCounter() { fs::FilePath::AddListener("campaign info test", this); }
    ~OpenCounter() override { fs::FilePath::RemoveListener("campaign info test"); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;
    void OnFileOpened(const fs::FilePath::OpenEvent&) override { ++opened; }
    int opened = 0;
};

class CampaignInfoTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        ASSERT_TRUE(m_data.IsLoaded());
        std::string error;
        ASSERT_TRUE(
            Localizer::ResLoad(testsupport::SampleDataFolder() + "/../Locale/english", &error))
            << error;
        // The sample profile with a time stamp of its last save.
        std::ifstream sample(testsupport::SampleDataFolder() +
                             "/campaign/xp2_ordovar/default_profile/campaign.lua");
        std::stringstream text;
        text << sample.rdbuf();
        std::string profile = text.str();
        const std::string anchor = "complete = false,";
        ASSERT_NE(profile.find(anchor), std::string::npos);
        profile.insert(profile.find(anchor) + anchor.size(),
                       "\n\tlast_modified_time = " + std::to_string(kSavedAt) + ",");
        m_folder.Write("campaign/xp2_ordovar/default_profile/campaign.lua", profile);

        m_saves = m_root / "saves";
        std::filesystem::create_directories(m_saves);
        ASSERT_TRUE(fs::FilePath::AddAlias("SAVE", "hd", m_saves.string() + "/", 100));
        SavedGames::SetCurrentSaveName("slate");
    }
    void TearDown() override
    {
        CampaignManager::Destroy();
        SavedGames::SetCurrentSaveName("");
        fs::FilePath::RemoveAlias("SAVE", "hd");
        Localizer::ResUnload();
        AppTestFolder::TearDown();
    }

    std::unique_ptr<CampaignState> SampleState(CampaignManager& manager) const
    {
        auto state =
            std::make_unique<CampaignState>(manager.GetTuning(), manager.GetRandom(), true);
        EXPECT_TRUE(state->LoadProfileTables(kProfile));
        return state;
    }

    // A mid-mission save "SAVE:<name>.sv" of a campaign match, written with `data`.
    bool WriteSave(AppData& data, const char* name = "slate")
    {
        ScenarioInfo scenario = m_current.GetScenarioInfo();
        WorldManager::MakeSaveGameInfo(scenario, 2);
        return SavedGames::WriteSave(
            SavedGames::GetSavePath(name), scenario, *m_world,
            [&data](fs::Chunky& chunky) { data.SaveAppData(chunky); },
            [&data](fs::Chunky& chunky) { data.SaveAppState(chunky, false); });
    }

    GameInfo Match() const
    {
        GameInfo info;
        info.SetGameType(GT_SINGLEPLAYER_CAMPAIGN);
        info.SetPlayerCount(1);
        info.ResetPlayer(0, GameInfo::LocalHuman);
        ScenarioInfo scenario;
        scenario.SetPath("Data:Maps/Campaign/ash_fields");
        scenario.SetMaxPlayers(1);
        info.SetScenario(scenario);
        return info;
    }

    testsupport::SampleCampaignData m_data;
    testsupport::CampaignDataFolder m_folder;
    std::filesystem::path m_saves;
    GameInfo m_current = Match();
    std::unique_ptr<EngineWorld> m_world = WorldManager::CreateGameWorld();
};
}  // namespace

// The eleven values of the sample's new campaign, in order; its first active mission is the
// description's first mission.
TEST_F(CampaignInfoTest, SampleCampaignGivesItsElevenValuesInOrder)
{
    const uint32_t seed = 7;
    CampaignManager manager(&seed);
    const std::unique_ptr<CampaignState> state = SampleState(manager);
    GFxValueCopyVector args;
    AppendCampaignInfo(args, *state, nullptr);
    ASSERT_EQ(args.Size(), 11u);
    EXPECT_EQ(Wide(args[0]), u"The Slate March");
    EXPECT_EQ(Wide(args[1]), u"Day 1, saved " + Wide(args[3]));
    EXPECT_FALSE(Boolean(args[2]));
    EXPECT_EQ(Wide(args[3]), u"12/31/2025 1:45 PM");
    EXPECT_EQ(Wide(args[4]), u"Day 1");
    EXPECT_EQ(Wide(args[5]), u"Army: Ordovar");
    EXPECT_EQ(Wide(args[6]), u"Difficulty: Veteran");
    EXPECT_EQ(Narrow(args[7]), "campaign/races/ordovar_icon");
    EXPECT_EQ(Narrow(args[8]), "campaign/races/ordovar_hero_icon");
    EXPECT_FALSE(Boolean(args[9]));  // no save name
    EXPECT_TRUE(Boolean(args[10]));
}

// A state with only its description: no race, no missions, no time stamp, and a difficulty
// outside the named ones.
TEST_F(CampaignInfoTest, BareStateShowsEmptyTextsAndNoRecordMission)
{
    CampaignState state(nullptr, nullptr, true);
    state.LoadCampaignDescription("xp2_ordovar");
    state.SetDifficulty(7);
    GFxValueCopyVector args;
    AppendCampaignInfo(args, state, nullptr);
    ASSERT_EQ(args.Size(), 11u);
    EXPECT_EQ(Wide(args[3]), u"");
    EXPECT_EQ(Wide(args[5]), u"Army: ");
    EXPECT_EQ(Wide(args[6]), u"Difficulty: ");
    EXPECT_EQ(Narrow(args[7]), "campaign/races/ordovar_icon");
    EXPECT_EQ(state.GetActiveMissionCount(), 0);
    EXPECT_FALSE(Boolean(args[10]));

    CampaignState nothing(nullptr, nullptr, true);  // without a description at all
    GFxValueCopyVector bare;
    AppendCampaignInfo(bare, nothing, nullptr);
    ASSERT_EQ(bare.Size(), 11u);
    EXPECT_EQ(Narrow(bare[7]), "");
    EXPECT_EQ(Narrow(bare[8]), "");
    EXPECT_FALSE(Boolean(bare[10]));
}

// The list of the saved campaigns: the count, then each campaign's values; the save names,
// and so the mid-mission save's test load, only with the with-saves flag.
TEST_F(CampaignInfoTest, ListGivesSaveNamesOnlyWithTheFlag)
{
    const std::filesystem::path storage = m_root / "storage";
    std::filesystem::create_directories(storage);
    Net::LocalAccount account(storage);
    const uint32_t seed = 7;
    CampaignManager manager(&seed, &account);
    const std::unique_ptr<CampaignState> state = SampleState(manager);
    for (const char* name : {"campaign_Rook_0", "campaign_Vale_0"})
    {
        fs::RamStream record;
        ASSERT_TRUE(record.Open(4096));
        CampaignManager::WriteStateRecord(*state, record);
        WriteBytes(storage / (std::string(name) + ".sav"),
                   Bytes(record.GetBuffer(), record.GetBuffer() + record.GetBufferLength()));
    }
    ASSERT_EQ(manager.EnumerateSaveSlots(), 2);
    AppData data(m_current);
    ASSERT_TRUE(WriteSave(data, "campaign_Rook_0"));

    for (const bool withSaves : {false, true})
    {
        SCOPED_TRACE(withSaves);
        OpenCounter counter;
        GFxValueCopyVector args;
        BuildCampaignInfo(args, manager, withSaves, &data);
        ASSERT_EQ(args.Size(), 23u);
        EXPECT_EQ(args[0].type, GFxValue::Number);
        EXPECT_EQ(args[0].number, 2.0);
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            const GFxValue* values = &args[1 + 11 * static_cast<size_t>(slot)];
            EXPECT_EQ(Wide(values[0]), u"The Slate March");
            const bool resumable = std::string(manager.GetSaveSlotName(slot)) == "campaign_Rook_0";
            EXPECT_EQ(Boolean(values[9]), withSaves && resumable);
        }
        EXPECT_EQ(counter.opened > 0, withSaves);
    }
}

// The whole list of a manager without campaigns is the one number 0.
TEST_F(CampaignInfoTest, EmptyListSendsOnlyTheCount)
{
    const uint32_t seed = 7;
    CampaignManager manager(&seed);
    GFxValueCopyVector args;
    BuildCampaignInfo(args, manager, true);
    ASSERT_EQ(args.Size(), 1u);
    EXPECT_EQ(args[0].type, GFxValue::Number);
    EXPECT_EQ(args[0].number, 0.0);
}

// A mid-mission save of a campaign match carries the current campaign state; the test load
// reads it whole without changing the running campaign, and a load of the save brings back a
// state of the same checksum (the payload itself carries the time it was written).
TEST_F(CampaignInfoTest, MidMissionSaveCarriesTheCampaignState)
{
    CampaignManager::Create();
    CampaignManager& manager = *CampaignManager::Instance();
    manager.SetCurrentState(SampleState(manager));
    CampaignState* saved = manager.GetCurrentState();
    const uint32_t written = Checksum(*saved);
    manager.SetStateChanged(true);
    AppData data(m_current);
    ASSERT_TRUE(WriteSave(data));
    EXPECT_FALSE(manager.IsStateChanged());  // the save clears it

    // Value 10 with and without the save's name; the test load changes nothing.
    const uint32_t seed = manager.GetRandom()->GetSeed();
    const uint32_t index = manager.GetRandom()->GetIndex();
    GFxValueCopyVector args;
    AppendCampaignInfo(args, *saved, "slate", &data);
    AppendCampaignInfo(args, *saved, "missing", &data);
    AppendCampaignInfo(args, *saved, "", &data);
    ASSERT_EQ(args.Size(), 33u);
    EXPECT_TRUE(Boolean(args[9]));
    EXPECT_FALSE(Boolean(args[20]));
    EXPECT_FALSE(Boolean(args[31]));
    EXPECT_FALSE(Traced("Corrupt mid-mission save"));
    EXPECT_EQ(manager.GetCurrentState(), saved);
    EXPECT_EQ(manager.GetRandom()->GetSeed(), seed);
    EXPECT_EQ(manager.GetRandom()->GetIndex(), index);

    // Loading the save replaces the current state by the one it carries.
    saved->SetDifficulty(3);
    GameInfo target;
    ASSERT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("slate"), target),
              AppData::kHeaderRead);
    ASSERT_NE(manager.GetCurrentState(), nullptr);
    EXPECT_EQ(manager.GetCurrentState()->GetDifficulty(), 1);
    EXPECT_EQ(Checksum(*manager.GetCurrentState()), written);

    // Without a current campaign the chunk holds none, and a load keeps the current state.
    manager.SetCurrentState(nullptr);
    ASSERT_TRUE(WriteSave(data));
    EXPECT_TRUE(CanReadMidMissionSave("slate", data));
    ASSERT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("slate"), target),
              AppData::kHeaderRead);
    EXPECT_EQ(manager.GetCurrentState(), nullptr);
}

// A save cut short, one of garbage, one whose checksum fails and one whose campaign record
// fails its check are not resumable: value 10 is false and the save is traced as corrupt.
TEST_F(CampaignInfoTest, CorruptMidMissionSaveIsFalseAndTraced)
{
    CampaignManager::Create();
    CampaignManager& manager = *CampaignManager::Instance();
    manager.SetCurrentState(SampleState(manager));
    AppData data(m_current);
    ASSERT_TRUE(WriteSave(data));
    const std::filesystem::path file = m_saves / "slate.sv";
    const Bytes whole = ReadBytes(file);

    // Where the campaign's payload lies in the file: its start, up to the time it was written.
    const Bytes payload = Payload(*manager.GetCurrentState());
    const auto found =
        std::search(whole.begin(), whole.end(), payload.begin(), payload.begin() + 40);
    ASSERT_NE(found, whole.end());
    const size_t payloadAt = static_cast<size_t>(found - whole.begin());

    Bytes badRecord = whole;
    badRecord[payloadAt + payload.size() / 2] ^= 0x5A;
    // A value of the match description, which the test load reads past, changed: only the
    // file's checksum tells. Its data chunk's values follow a header of 24 bytes from the chunk
    // type on, 20 from the id.
    Bytes badMatch = whole;
    const std::string folder = "GINF";
    const std::string chunk = "BASE";
    const auto folderAt =
        std::search(badMatch.begin(), badMatch.end(), folder.begin(), folder.end());
    const auto dataAt = std::search(folderAt, badMatch.end(), chunk.begin(), chunk.end());
    ASSERT_LT(dataAt + 20, badMatch.end());
    dataAt[20] ^= 0x5A;
    // The damaged campaign record under a checksum that matches again: the record's own check
    // tells.
    Bytes resealed = badRecord;
    const size_t checked = resealed.size() - kChecksumChunkBytes;
    const uint32_t checksum = CRC32Update(0, resealed.data(), checked);
    for (size_t i = 0; i < 4; ++i)
    {
        resealed[resealed.size() - 4 + i] = static_cast<uint8_t>(checksum >> (8 * i));
    }
    const Bytes cases[] = {
        Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(payloadAt + 9)),
        Bytes(300, 0xA7),
        badRecord,
        badMatch,
        resealed,
    };
    for (const Bytes& bytes : cases)
    {
        SCOPED_TRACE(bytes.size());
        WriteBytes(file, bytes);
        const int before = CountTraced("GAME -- Corrupt mid-mission save: 'slate': '");
        GFxValueCopyVector args;
        AppendCampaignInfo(args, *manager.GetCurrentState(), "slate", &data);
        ASSERT_EQ(args.Size(), 11u);
        EXPECT_FALSE(Boolean(args[9]));
        EXPECT_EQ(CountTraced("GAME -- Corrupt mid-mission save: 'slate': '"), before + 1);
    }
    // The resealed save passed the checksum: its record was refused.
    EXPECT_TRUE(
        Traced("GAME -- Corrupt mid-mission save: 'slate': 'the saved game's campaign "
               "state is refused'"));
    // A refused campaign record also refuses the load, and keeps the current state.
    CampaignState* current = manager.GetCurrentState();
    GameInfo target;
    EXPECT_EQ(data.ReadSavedGameHeader(SavedGames::GetSavePath("slate"), target),
              AppData::kHeaderFailed);
    EXPECT_EQ(manager.GetCurrentState(), current);
}

// A "CAMS" chunk that is empty (older saves) or holds a zero payload length loads no state;
// one whose bytes are no record refuses the load. A record replaces the current state only
// when the match description after it reads too; a failed load keeps the current state and
// the campaign generator as they were.
TEST_F(CampaignInfoTest, CampaignChunkLoadsOnlyWithTheWholeData)
{
    CampaignManager::Create();
    CampaignManager& manager = *CampaignManager::Instance();
    manager.SetCurrentState(SampleState(manager));
    manager.GetRandom()->SetSeed(7);  // the record carries it
    fs::RamStream recordStream;
    ASSERT_TRUE(recordStream.Open(4096));
    CampaignManager::WriteStateRecord(*manager.GetCurrentState(), recordStream);
    const Bytes record(recordStream.GetBuffer(),
                       recordStream.GetBuffer() + recordStream.GetBufferLength());
    struct Case
    {
        Bytes chunk;
        bool matchReads;
        bool loads;
        bool replaces;
    };
    const Case cases[] = {
        {{}, true, true, false},
        {{0, 0, 0, 0}, true, true, false},
        {{5, 0, 0, 0}, true, false, false},
        {{0, 0}, true, false, false},
        {record, false, false, false},
        {record, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.chunk.size() << " bytes, match " << c.matchReads);
        manager.GetRandom()->SetSeed(99);
        const CampaignState* current = manager.GetCurrentState();
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(1024));
        {
            fs::Chunky chunky(stream);
            chunky.WriteFolderChunk("APPD", AppData::kAppDataVersion);
            chunky.WriteFolderChunk("CAMP", AppData::kAppDataVersion);
            chunky.WriteDataChunk("CAMS", AppData::kAppDataVersion);
            chunky.GetStream().WriteExact(c.chunk.data(), c.chunk.size());
            chunky.PopChunk();
            chunky.PopChunk();
            if (c.matchReads)
            {
                chunky.WriteFolderChunk("GINF", AppData::kAppDataVersion);
                m_current.Write(chunky);
                chunky.PopChunk();
            }
            chunky.PopChunk();
        }
        stream.Seek(0);
        AppData data(m_current);
        fs::Chunky reader(stream);
        bool loaded = true;
        try
        {
            data.LoadAppData(reader, false);
        }
        catch (const fs::ByteStream::Exception&)
        {
            loaded = false;
        }
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(manager.GetCurrentState() != current, c.replaces);
        EXPECT_EQ(manager.GetRandom()->GetSeed(), c.replaces ? 7u : 99u);
    }
}

// With the with-saves flag off no save name is given: value 10 is false and no file opens.
TEST_F(CampaignInfoTest, WithoutSaveNamesNoFileOpens)
{
    CampaignManager::Create();
    CampaignManager& manager = *CampaignManager::Instance();
    manager.SetCurrentState(SampleState(manager));
    AppData data(m_current);
    ASSERT_TRUE(WriteSave(data));
    OpenCounter counter;
    GFxValueCopyVector args;
    AppendCampaignInfo(args, *manager.GetCurrentState(), nullptr, &data);
    ASSERT_EQ(args.Size(), 11u);
    EXPECT_FALSE(Boolean(args[9]));
    EXPECT_EQ(counter.opened, 0);
    AppendCampaignInfo(args, *manager.GetCurrentState(), "slate", &data);
    EXPECT_TRUE(Boolean(args[20]));
    EXPECT_GT(counter.opened, 0);
}

// Texts pushed are owned copies; a copy of the array re-pushes booleans, numbers and texts.
TEST(GFxValueCopyVectorTest, OwnsItsTextsAndCopiesByKind)
{
    auto original = std::make_unique<GFxValueCopyVector>();
    {
        std::string narrow = "slate";
        std::u16string wide = u"ash";
        original->PushNumber(2.5);
        original->PushBool(true);
        original->PushString(narrow);
        original->PushStringW(wide);
        original->PushString(static_cast<const char*>(nullptr));
        narrow.assign("xxxxx");
        wide.assign(u"yyy");
    }
    const GFxValueCopyVector copy(*original);
    original.reset();
    ASSERT_EQ(copy.Size(), 5u);
    EXPECT_EQ(copy[0].type, GFxValue::Number);
    EXPECT_EQ(copy[0].number, 2.5);
    EXPECT_TRUE(Boolean(copy[1]));
    EXPECT_EQ(Narrow(copy[2]), "slate");
    EXPECT_EQ(Wide(copy[3]), u"ash");
    EXPECT_EQ(Narrow(copy[4]), "");
    EXPECT_EQ(copy.Data(), &copy[0]);
}
