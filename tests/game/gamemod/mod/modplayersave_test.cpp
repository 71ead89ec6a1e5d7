// A player's save, load and sync-check entries: round trips, older chunk versions, counts
// that the chunk cannot hold, and the entries of each sync-checking level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simmanager.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/simulation/hold/playersharedholds.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;

// Bytes of a chunk file written by `write`.
std::vector<uint8_t> Write(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(1024));
    {
        fs::Chunky writer(stream);
        write(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

void Read(std::vector<uint8_t> bytes, ModPlayer& player)
{
    fs::RamStream in;
    ASSERT_TRUE(in.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(in);
    player.Load(reader);
}

// A player folder with hand-made chunks of the given versions; from "SIPD" 2006 on with the
// two cheat switches given; `tail` writes more chunks at the folder's end.
std::vector<uint8_t> OldSave(uint32_t veskVersion, uint32_t uispVersion, uint32_t zoneCount,
                             uint32_t sipdVersion = 2005, int32_t instantBuild = 0,
                             int32_t bastionInvulnerable = 0,
                             const std::function<void(fs::Chunky&)>& tail = {})
{
    return Write(
        [&](fs::Chunky& out)
        {
            out.WriteFolderChunk("SIGP", 2000);
            out.WriteDataChunk("SIPD", sipdVersion);
            out.GetAdapter().WriteInt32(-1);
            out.GetAdapter().WriteUInt32(zoneCount);  // and no zones follow
            if (sipdVersion >= 2006)
            {
                out.GetAdapter().WriteInt32(instantBuild);
                out.GetAdapter().WriteInt32(bastionInvulnerable);
            }
            out.PopChunk();
            out.WriteDataChunk("VESK", veskVersion);
            out.GetAdapter().WriteUInt32(0);
            if (veskVersion > 2000)
            {
                for (int i = 0; i < 100; ++i)
                {
                    out.GetAdapter().WriteInt32(i == 7 ? 0 : 3);
                }
                out.GetAdapter().WriteUInt32(0);
            }
            out.PopChunk();
            out.WriteDataChunk("UISP", uispVersion);
            for (int i = 0; i < 3; ++i)
            {
                out.GetAdapter().WriteFloat(1.0f);
            }
            out.PopChunk();
            if (tail)
            {
                tail(out);
            }
            out.PopChunk();
        });
}

class ModPlayerSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (uint32_t i = 0; i < 2; ++i)
        {
            m_world.AddPlayer(m_world.CreateModPlayer(kBase + i));
        }
    }
    ModPlayer& P(size_t i) { return *dynamic_cast<ModPlayer*>(m_world.GetPlayerAt(i)); }

    ModWorld m_world;
};

TEST_F(ModPlayerSaveTest, RoundTripKeepsAvailabilitiesZonesAndTheRallyPoint)
{
    ModPlayer& source = P(0);
    ModLockoutMarker marker;
    marker.id = 12;
    marker.kind = ModLockoutMarker::Circle;
    marker.radius = 5.0f;
    source.AddLockoutZone(nullptr, marker);
    source.SetCommandAvailability(4, 1);
    source.SetMenuAvailability(9, 0);
    source.SetMenuAvailability(2, 1);
    source.GetRallyTarget().SetPosition(Math::Vector3f{3.0f, 0.0f, -2.0f});
    ModPlayer::SetUIFocusEntity(77);
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { source.Save(out); });
    ModPlayer::SetUIFocusEntity(0);

    ModPlayer& copy = P(1);
    Read(bytes, copy);
    EXPECT_EQ(copy.GetCommandAvailability(4), 1);
    EXPECT_EQ(copy.GetCommandAvailability(5), 3);
    EXPECT_EQ(copy.GetMenuAvailability(9), 0);
    EXPECT_EQ(copy.GetMenuAvailability(2), 1);
    EXPECT_EQ(copy.GetRallyTarget().GetPosition().z, -2.0f);
    EXPECT_EQ(copy.GetLoadedUIFocusEntity(), 77u);
    // The zone waits for its marker at the match start; a marker gone drops it.
    EXPECT_EQ(copy.GetLockoutZoneCount(), 0u);
    ModPlayer::SetMarkerLookup(
        [](int32_t id, ModLockoutMarker& out)
        {
            out.id = id;
            out.kind = ModLockoutMarker::Circle;
            out.radius = 5.0f;
            return id == 12;
        });
    copy.InitFromGameSetup();
    ModPlayer::SetMarkerLookup(nullptr);
    EXPECT_EQ(copy.GetLockoutZoneCount(), 1u);
    EXPECT_TRUE(copy.IsInLockoutZone(nullptr, Math::Vector3f{1.0f, 0.0f, 0.0f}));
}

TEST_F(ModPlayerSaveTest, OlderChunkVersions)
{
    // VESK 2000: only the blueprint pairs; commands and menus keep their defaults.
    P(0).SetCommandAvailability(7, 1);
    Read(OldSave(2000, 2000, 0), P(0));
    EXPECT_EQ(P(0).GetCommandAvailability(7), 1) << "a VESK of 2000 carries no commands";
    // VESK 2001 does carry them.
    Read(OldSave(2001, 2000, 0), P(1));
    EXPECT_EQ(P(1).GetCommandAvailability(7), 0);
    // UISP 2000: only the 12-byte value; the rally target is not restored.
    EXPECT_FALSE(P(1).GetRallyTarget().IsSet());
    EXPECT_EQ(P(1).GetLoadedUIFocusEntity(), 0u);
}

// The core player's outcome flags lead the folder and come back; a folder from before it held
// them leaves them as they are, and an unknown version of their chunk is refused.
TEST_F(ModPlayerSaveTest, TheCorePlayersOutcomeLeadsTheFolder)
{
    P(0).RestoreOutcome(true, 3, false, true);
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { P(0).Save(out); });
    Read(bytes, P(1));
    EXPECT_TRUE(P(1).IsKilled());
    EXPECT_EQ(P(1).GetKillType(), 3);
    EXPECT_FALSE(P(1).HasPlayerWon());
    EXPECT_TRUE(P(1).IsOutOfGame());
    EXPECT_EQ(Write([&](fs::Chunky& out) { P(1).Save(out); }), bytes);

    Read(OldSave(2001, 2003, 0), P(1));
    EXPECT_TRUE(P(1).IsKilled()) << "an older folder has no outcome";

    const std::vector<uint8_t> newer = Write(
        [&](fs::Chunky& out)
        {
            out.WriteFolderChunk("SIGP", 2000);
            out.WriteDataChunk("PFLG", 2001);
            out.GetAdapter().WriteBool(false);
            out.GetAdapter().WriteInt32(-1);
            out.GetAdapter().WriteBool(false);
            out.GetAdapter().WriteBool(false);
            out.PopChunk();
            out.PopChunk();
        });
    EXPECT_THROW(Read(newer, P(1)), fs::Chunky::Exception);
    EXPECT_TRUE(P(1).IsKilled());
}

// The captured points are written right after the core player's outcome; a save from before
// holds them later in the folder (after the reveal requests) and still loads. A point listed
// twice is refused wherever the chunk stands, which shows where it is read.
TEST_F(ModPlayerSaveTest, TheCapturedPointsFollowTheCorePlayerAndOlderSavesHoldThemLater)
{
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { P(0).Save(out); });
    const auto at = [&](const char* id)
    {
        const auto found = std::search(bytes.begin(), bytes.end(), id, id + 4);
        EXPECT_NE(found, bytes.end()) << id;
        return found - bytes.begin();
    };
    EXPECT_LT(at("PFLG"), at("CPTS"));
    EXPECT_LT(at("CPTS"), at("SIPD"));
    EXPECT_NO_THROW(Read(bytes, P(1)));

    const auto points = [](std::vector<uint32_t> ids)
    {
        return [ids](fs::Chunky& out)
        {
            out.WriteDataChunk("CPTS", 1);
            out.GetAdapter().WriteUInt32(static_cast<uint32_t>(ids.size()));
            for (const uint32_t id : ids)
            {
                out.GetAdapter().WriteUInt32(id);
            }
            out.PopChunk();
        };
    };
    EXPECT_NO_THROW(Read(OldSave(2001, 2003, 0, 2005, 0, 0, points({7, 8})), P(1)));
    EXPECT_THROW(Read(OldSave(2001, 2003, 0, 2005, 0, 0, points({7, 7})), P(1)),
                 fs::Chunky::Exception);
}

// The cheat switches travel with the player; a save from before they were kept turns them off,
// and a switch that is neither 0 nor 1, or a newer version, is refused and leaves them alone.
TEST_F(ModPlayerSaveTest, TheCheatSwitchesComeBackAndOlderSavesTurnThemOff)
{
    struct Case
    {
        const char* what;
        uint32_t version;
        int32_t instant;
        int32_t bastion;
        bool refused;
        bool instantAfter;
        bool bastionAfter;
    };
    const Case cases[] = {
        {"both on", 2006, 1, 1, false, true, true},
        {"only instant build", 2006, 1, 0, false, true, false},
        {"only the bastion", 2006, 0, 1, false, false, true},
        {"a save from before the switches", 2005, 0, 0, false, false, false},
        {"a switch of 2", 2006, 2, 0, true, true, true},
        {"a newer version", 2007, 0, 0, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Read(OldSave(2001, 2003, 0, 2006, 1, 1), P(0));
        ASSERT_TRUE(P(0).IsInstantBuild());
        ASSERT_TRUE(P(0).IsBastionInvulnerable());
        const std::vector<uint8_t> bytes = OldSave(2001, 2003, 0, c.version, c.instant, c.bastion);
        if (c.refused)
        {
            EXPECT_THROW(Read(bytes, P(0)), fs::Chunky::Exception);
        }
        else
        {
            Read(bytes, P(0));
        }
        EXPECT_EQ(P(0).IsInstantBuild(), c.instantAfter);
        EXPECT_EQ(P(0).IsBastionInvulnerable(), c.bastionAfter);
    }
}

TEST_F(ModPlayerSaveTest, TheSharedHoldPoolIsSavedWithThePlayerAndOlderSavesKeepItEmpty)
{
    // The game's player keeps the pool of its shared holds; the world holds no squad 5, so it is
    // not written and the loaded pool is empty.
    PlayerSharedHolds* source = PlayerSharedHolds::Of(&P(0));
    ASSERT_NE(source, nullptr);
    source->AddSharedHoldSquad(5);
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { P(0).Save(out); });
    const uint8_t id[] = {'S', 'H', 'H', 'P'};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(id), std::end(id)), bytes.end());
    PlayerSharedHolds* copy = PlayerSharedHolds::Of(&P(1));
    copy->AddSharedHoldLoadingSquad(5);
    Read(bytes, P(1));
    EXPECT_TRUE(copy->GetSharedHoldSquads().empty());
    EXPECT_TRUE(copy->GetSharedHoldLoadingSquads().empty());
    // A save from before the pool empties it.
    copy->AddSharedHoldSquad(5);
    Read(OldSave(2001, 2000, 0), P(1));
    EXPECT_TRUE(copy->GetSharedHoldSquads().empty());
}

TEST_F(ModPlayerSaveTest, DamagedSavesAreRefused)
{
    // A zone count the chunk cannot hold.
    EXPECT_THROW(Read(OldSave(2001, 2003, 0x40000000), P(0)), fs::Chunky::Exception);
    // Another folder.
    const std::vector<uint8_t> other = Write(
        [](fs::Chunky& out)
        {
            out.WriteFolderChunk("SIGX", 2000);
            out.PopChunk();
        });
    EXPECT_THROW(Read(other, P(0)), fs::Chunky::Exception);
}

// A player modifier of the world's manager (its kind index fits every table).
const Modifier* PlayerModifier(uint32_t index, float value)
{
    Modifier::Definition definition;
    definition.value = value;
    definition.kindIndex = index;
    definition.applicationType = Modifier::AT_Player;
    definition.targetFamily = Modifier::TF_Player;
    definition.usageType = Modifier::UT_Addition;
    return ModifierManager::Instance()->GetOrCreateModifier(definition, "");
}

TEST_F(ModPlayerSaveTest, TheModifierTablesComeBackAndACutLeavesThemAlone)
{
    ASSERT_TRUE(ModifierManager::Create());
    ModPlayer& source = P(0);
    source.ApplyPlayerModifier(PlayerModifier(3, 2.0f));
    source.ApplyBlueprintModifier(ModPlayer::BM_Entity, PlayerModifier(1, 5.0f), 40);
    source.ApplyBlueprintModifier(ModPlayer::BM_Entity, PlayerModifier(1, 0.5f), 40);
    source.ApplyBlueprintModifier(ModPlayer::BM_Squad, PlayerModifier(2, 1.0f), 7);
    const uint32_t removed =
        source.ApplyBlueprintModifier(ModPlayer::BM_Upgrade, PlayerModifier(0, 9.0f), 7);
    source.RemoveBlueprintModifier(ModPlayer::BM_Upgrade, PlayerModifier(0, 9.0f), 7, removed);
    source.ApplyBlueprintModifier(ModPlayer::BM_Ability, PlayerModifier(4, 3.0f), 1 << 20);
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { source.Save(out); });

    ModPlayer& copy = P(1);
    Read(bytes, copy);
    EXPECT_EQ(copy.GetPlayerModifiers().GetEntry(3).addition, 2.0f);
    EXPECT_EQ(copy.GetBlueprintModifier(ModPlayer::BM_Entity, 40, 1).addition, 5.5f);
    EXPECT_EQ(copy.GetBlueprintModifier(ModPlayer::BM_Squad, 7, 2).addition, 1.0f);
    EXPECT_EQ(copy.GetBlueprintModifier(ModPlayer::BM_Upgrade, 7, 0).addition, 0.0f);
    EXPECT_EQ(copy.GetBlueprintModifier(ModPlayer::BM_Ability, 1 << 20, 4).addition, 3.0f);
    EXPECT_EQ(copy.GetBlueprintModifier(ModPlayer::BM_Ability, 40, 4).addition, 0.0f);
    EXPECT_EQ(Write([&](fs::Chunky& out) { copy.Save(out); }), bytes);
    // Removing by the saved handle undoes the loaded application.
    const ModifierEntry& entry = copy.GetBlueprintModifier(ModPlayer::BM_Entity, 40, 1);
    copy.RemoveBlueprintModifier(ModPlayer::BM_Entity, entry.applied.front().second, 40,
                                 entry.applied.front().first);
    EXPECT_EQ(copy.GetBlueprintModifier(ModPlayer::BM_Entity, 40, 1).addition, 0.5f);

    // A folder of an older save (no tables) keeps the tables; every cut is refused and keeps
    // them too.
    Read(OldSave(2001, 2003, 0), copy);
    EXPECT_EQ(copy.GetBlueprintModifier(ModPlayer::BM_Ability, 1 << 20, 4).addition, 3.0f);
    for (size_t size = 17; size < bytes.size(); ++size)
    {
        const std::vector<uint8_t> cut(bytes.begin(),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(Read(cut, copy), fs::ByteStream::Exception) << size;
        ASSERT_EQ(copy.GetPlayerModifiers().GetEntry(3).addition, 2.0f) << size;
        ASSERT_EQ(copy.GetBlueprintModifier(ModPlayer::BM_Ability, 1 << 20, 4).addition, 3.0f);
    }
    ModifierManager::Destroy();
}

// The player's simulation variables come back with the same bytes saved again, enter its sync
// token at the detailed level only, and an older save without them leaves them as they are.
TEST_F(ModPlayerSaveTest, SimulationVariablesComeBackAndAreChecked)
{
    ModPlayer& source = P(0);
    const auto crc = [&](int32_t level)
    {
        m_world.SetSyncCheckingLevel(level);
        CRCBlock block;
        source.GetSyncToken(block);
        return block.GetCRCValue();
    };
    const uint32_t normal = crc(SimManager::SCL_Normal);
    const uint32_t high = crc(SimManager::SCL_High);
    source.GetSimVars().GetOrInsert(3) = 12.5f;
    source.GetSimVars().AppendUnsorted(1, -1.0f);
    EXPECT_EQ(crc(SimManager::SCL_Normal), normal);
    EXPECT_NE(crc(SimManager::SCL_High), high);
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { source.Save(out); });

    ModPlayer& copy = P(1);
    Read(bytes, copy);
    EXPECT_EQ(Write([&](fs::Chunky& out) { copy.Save(out); }), bytes);  // before any lookup
    EXPECT_FLOAT_EQ(copy.GetSimVars().GetSimVar(3), 12.5f);
    EXPECT_FLOAT_EQ(copy.GetSimVars().GetSimVar(1), -1.0f);
    Read(OldSave(2001, 2003, 0), copy);
    EXPECT_FLOAT_EQ(copy.GetSimVars().GetSimVar(3), 12.5f);
}

std::vector<std::string> EntryNames(const ModPlayer& player)
{
    CRCBlock block;
    player.GetSyncToken(block);
    std::vector<std::string> names;
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            names.emplace_back(keyed->GetName());
        }
    }
    return names;
}

TEST_F(ModPlayerSaveTest, SyncEntriesByLevel)
{
    struct Case
    {
        int32_t level;
        long fow;
        long aiBonus;
        bool resources;
    };
    for (const Case& c :
         {Case{SimManager::SCL_Normal, 1, 0, true}, Case{SimManager::SCL_High, 2, 1, true},
          Case{SimManager::SCL_Minimal, 0, 0, false}})
    {
        m_world.SetSyncCheckingLevel(c.level);
        const std::vector<std::string> names = EntryNames(P(0));
        EXPECT_EQ(std::count(names.begin(), names.end(), "Player FOW CRC"), c.fow) << c.level;
        EXPECT_EQ(std::count(names.begin(), names.end(), "AIBonus"), c.aiBonus) << c.level;
        EXPECT_EQ(std::count(names.begin(), names.end(), "Resource"), c.resources ? 4 : 0);
        EXPECT_EQ(names.front(), "Player");
    }

    // The order of the sections: the basic ones end with the fog section; the detailed ones
    // go on with the construction plans, the AI level, the captured points, the fog section
    // again, the four modifier tables and last the sim variables.
    const auto at = [](const std::vector<std::string>& names, const char* name, size_t from = 0) {
        return std::find(names.begin() + static_cast<long>(from), names.end(), name) -
               names.begin();
    };
    m_world.SetSyncCheckingLevel(SimManager::SCL_Normal);
    const std::vector<std::string> basic = EntryNames(P(0));
    EXPECT_EQ(basic.back(), "Player FOW CRC");
    EXPECT_LT(at(basic, "Resources"), at(basic, "Population"));
    EXPECT_LT(at(basic, "Population"), at(basic, "m_difficultyHealthMultiplier"));
    EXPECT_EQ(at(basic, "SimVarCont"), static_cast<long>(basic.size()));
    EXPECT_EQ(at(basic, "ConstructionPlans"), static_cast<long>(basic.size()));
    m_world.SetSyncCheckingLevel(SimManager::SCL_High);
    const std::vector<std::string> detailed = EntryNames(P(0));
    ASSERT_GT(detailed.size(), basic.size());
    EXPECT_TRUE(std::equal(basic.begin(), basic.end(), detailed.begin()));
    const std::vector<long> order = {at(detailed, "ConstructionPlans", basic.size()),
                                     at(detailed, "AIBonus"),
                                     at(detailed, "CapturedPoints"),
                                     at(detailed, "Player FOW CRC", basic.size()),
                                     at(detailed, "Entity Modifiers"),
                                     at(detailed, "Squad Modifiers"),
                                     at(detailed, "Upgrade Modifiers"),
                                     at(detailed, "Ability Modifiers"),
                                     at(detailed, "SimVarCont")};
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_LT(order.back(), static_cast<long>(detailed.size()));

    // The interface's entity is saved but never checked: two players differing only in it
    // have the same entries.
    m_world.SetSyncCheckingLevel(SimManager::SCL_High);
    CRCBlock before;
    P(0).GetSyncToken(before);
    ModPlayer::SetUIFocusEntity(5);
    Read(Write([&](fs::Chunky& out) { P(0).Save(out); }), P(0));
    ModPlayer::SetUIFocusEntity(0);
    CRCBlock after;
    P(0).GetSyncToken(after);
    EXPECT_EQ(after.GetCRCValue(), before.GetCRCValue());
    P(0).AddResourcesRaw(ResourceAmount{1.0f, 0.0f, 0.0f, 0.0f});
    CRCBlock richer;
    P(0).GetSyncToken(richer);
    EXPECT_NE(richer.GetCRCValue(), before.GetCRCValue());
}

TEST_F(ModPlayerSaveTest, AbilityStatesRechargesAndLimitsComeBack)
{
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
    const std::string ready =
        "requirements = {}, requirements_to_reveal = {}, requirements_to_sustain = {}, "
        "requirements_on_target_to_sustain = {}";
    folder.Write("Ability/volley.attr", "ability_bag = { activation = \"timed\", " + ready + " }");
    folder.Write("Ability/smoke.attr", "ability_bag = { activation = \"timed\", " + ready + " }");
    folder.Write("EBPs/yard.attr", "entity_blueprint_ext = { art_name = \"x\" }");
    folder.Write("SBPs/line.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    const PropertyBagGroup* volley = groups.GetGroup("ability\\volley");
    const PropertyBagGroup* smoke = groups.GetGroup("ability\\smoke");
    const PropertyBagGroup* yard = groups.GetGroup("ebps\\yard");
    const PropertyBagGroup* line = groups.GetGroup("sbps\\line");

    ModPlayer& source = P(0);
    source.SetAbilityState(smoke, 2);
    source.SetAbilityState(volley, 0);
    ASSERT_TRUE(source.GetAbilities().AddInitialRecharge(volley, 5));
    ASSERT_TRUE(source.GetAbilities().AddInitialRecharge(smoke, 0));
    source.GetAbilities().SetRecharge(*smoke, 12);  // a player-wide timer runs
    source.GetConstructionRechargeTimers().Start(yard, 30);
    source.GetSquadAvailability().AddPending(line);
    source.GetSquadAvailability().AddPending(line);
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { source.Save(out); });

    ModPlayer& copy = P(1);
    auto expectLikeSource = [&](const char* what)
    {
        EXPECT_EQ(copy.GetAbilityState(smoke), 2) << what;
        EXPECT_EQ(copy.GetAbilityState(volley), 0) << what;
        EXPECT_EQ(copy.GetAbilities().GetInitialRechargeState(volley),
                  AbilityContainer::kInitialCounting)
            << what;
        EXPECT_EQ(copy.GetAbilities().GetInitialRechargeState(smoke),
                  AbilityContainer::kInitialDone)
            << what;
        ASSERT_EQ(copy.GetAbilities().GetInitialRecharges().size(), 2u) << what;
        EXPECT_EQ(copy.GetAbilities().GetInitialRecharges()[0].count, 5) << what;
        ASSERT_NE(copy.GetAbilities().FindTimer(*smoke), nullptr) << what;
        EXPECT_EQ(copy.GetAbilities().FindTimer(*smoke)->rechargeTicks, 12.0f) << what;
        EXPECT_EQ(copy.GetConstructionRechargeTimers().GetTicksLeft(yard), 30) << what;
        EXPECT_EQ(copy.GetSquadAvailability().GetPending(line), 2u) << what;
    };
    Read(bytes, copy);
    expectLikeSource("loaded");
    EXPECT_EQ(Write([&](fs::Chunky& out) { copy.Save(out); }), bytes);

    // An older save keeps what the player holds; every cut and an unknown version are refused
    // and keep it too.
    Read(OldSave(2001, 2003, 0), copy);
    expectLikeSource("older save");
    for (size_t size = 17; size < bytes.size(); ++size)
    {
        const std::vector<uint8_t> cut(bytes.begin(),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(Read(cut, copy), fs::ByteStream::Exception) << size;
    }
    expectLikeSource("after the cuts");
    std::vector<uint8_t> newer = bytes;
    const std::string id = "PLST";
    auto at = std::search(newer.begin(), newer.end(), id.rbegin(), id.rend());
    if (at == newer.end())
    {
        at = std::search(newer.begin(), newer.end(), id.begin(), id.end());
    }
    ASSERT_NE(at, newer.end());
    at[4] = 4;  // the version that follows the id
    EXPECT_THROW(Read(newer, copy), fs::Chunky::Exception);
    expectLikeSource("an unknown version");
    FamilyManager::Destroy();
}
TEST_F(ModPlayerSaveTest, RetreatProhibitionsComeBackAndOlderOrDamagedSavesKeepTheList)
{
    constexpr uint32_t kLine = 0xABCD1234u;
    constexpr uint32_t kTruck = 0x00C0FFEEu;
    ModPlayer& source = P(0);
    source.DisableRetreat(kLine);
    source.DisableRetreat(kTruck);
    source.DisableRetreat(kLine);  // twice: needs two allowances
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { source.Save(out); });

    ModPlayer& copy = P(1);
    Read(bytes, copy);
    EXPECT_EQ(Write([&](fs::Chunky& out) { copy.Save(out); }), bytes);
    EXPECT_FALSE(copy.IsRetreatAllowed(kTruck));
    copy.EnableRetreat(kLine);
    EXPECT_FALSE(copy.IsRetreatAllowed(kLine)) << "the second prohibition came back too";
    copy.EnableRetreat(kLine);
    EXPECT_TRUE(copy.IsRetreatAllowed(kLine));

    // A save from before the list was kept leaves it as it is.
    Read(OldSave(2001, 2003, 0), copy);
    EXPECT_FALSE(copy.IsRetreatAllowed(kTruck));

    // A count the chunk cannot hold is refused, the list unchanged: the count stands right
    // before the first id.
    std::vector<uint8_t> damaged = bytes;
    const uint8_t first[] = {0x03, 0x00, 0x00, 0x00, 0x34, 0x12, 0xCD, 0xAB};
    auto at = std::search(damaged.begin(), damaged.end(), std::begin(first), std::end(first));
    ASSERT_NE(at, damaged.end());
    at[3] = 0x40;
    EXPECT_THROW(Read(damaged, copy), fs::Chunky::Exception);
    EXPECT_FALSE(copy.IsRetreatAllowed(kTruck));
    EXPECT_TRUE(copy.IsRetreatAllowed(kLine));
}
}  // namespace

namespace
{
// The no-build markers come back by value, save -> load -> save alike; a damaged chunk is
// refused and leaves the markers as they were.
TEST_F(ModPlayerSaveTest, NoBuildMarkersComeBackAndADamagedChunkLeavesThemAlone)
{
    ModNoBuildMarker rectangle;
    rectangle.marker.id = 4;
    rectangle.marker.kind = ModLockoutMarker::Rectangle;
    rectangle.marker.position = {10.0f, 0.0f, -6.0f};
    rectangle.marker.halfWidth = 3.0f;
    rectangle.marker.halfLength = 2.0f;
    rectangle.associatedObject = 31;
    ModNoBuildMarker circle;
    circle.marker.id = 5;
    circle.marker.kind = ModLockoutMarker::Circle;
    circle.marker.radius = 8.0f;
    P(0).AddNoBuildMarker(rectangle);
    P(0).AddNoBuildMarker(circle);
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { P(0).Save(out); });
    Read(bytes, P(1));
    ASSERT_EQ(P(1).GetNoBuildMarkers().size(), 2u);
    EXPECT_EQ(P(1).GetNoBuildMarkers()[0].associatedObject, 31u);
    EXPECT_TRUE(P(1).IsInsideNoBuildMarker(31, {12.0f, 0.0f, -5.0f}));
    EXPECT_FALSE(P(1).IsInsideNoBuildMarker(0, {12.0f, 0.0f, -5.0f})) << "tied to object 31";
    EXPECT_TRUE(P(1).IsInsideNoBuildMarker(0, {0.0f, 0.0f, 7.0f}));
    EXPECT_EQ(Write([&](fs::Chunky& out) { P(1).Save(out); }), bytes);

    // A marker kind nobody knows, found by its bytes (kind 2, the rectangle's, becomes 9).
    std::vector<uint8_t> damaged = bytes;
    const uint8_t kindBytes[] = {4, 0, 0, 0, 2, 0, 0, 0};
    auto at =
        std::search(damaged.begin(), damaged.end(), std::begin(kindBytes), std::end(kindBytes));
    ASSERT_NE(at, damaged.end());
    at[4] = 9;
    ModPlayer& fresh = P(0);
    fresh.RemoveNoBuildMarker(5);
    EXPECT_THROW(Read(damaged, fresh), fs::Chunky::Exception);
    EXPECT_EQ(fresh.GetNoBuildMarkers().size(), 1u);
}
}  // namespace

namespace
{
// Reveal requests reach every player of the requester's game team while they are enabled;
// the switch is saved (save -> load -> save alike), a save without it enables them, and a
// damaged switch is refused.
TEST_F(ModPlayerSaveTest, RevealRequestsReachTheTeamAndTheSwitchIsSaved)
{
    m_world.AddPlayer(m_world.CreateModPlayer(kBase + 2));
    ModAlliance& alliance = m_world.GetAlliance();
    alliance.SetPlayerTeam(&P(0), 1);
    alliance.SetPlayerTeam(&P(1), 1);
    alliance.SetPlayerTeam(&P(2), 2);
    Entity* entity = m_world.CreateEntity(nullptr, kBase + 2, Math::Vector3f{});
    ASSERT_NE(entity, nullptr);
    const auto revealed = [&](size_t i) { return P(i).GetFOW().GetRevealedEntities().size(); };

    EXPECT_TRUE(P(0).AreRevealRequestsEnabled());
    P(0).RequestRevealEntity(entity, 30);
    EXPECT_EQ(revealed(0), 1u);
    EXPECT_EQ(revealed(1), 1u);
    EXPECT_EQ(revealed(2), 0u) << "another team";
    P(0).RequestRevealEntity(entity, 0);  // no time: nothing
    EXPECT_EQ(revealed(0), 1u);

    P(0).EnableRevealRequests(false);
    P(0).RequestRevealEntity(entity, 30);
    P(1).RequestRevealEntity(entity, 30);  // the team mate still reveals
    EXPECT_EQ(revealed(0), 2u);
    alliance.SetPlayerTeam(&P(2), ModAlliance::TEAM_NEUTRAL);
    P(2).RequestRevealEntity(entity, 30);
    EXPECT_EQ(revealed(2), 0u) << "a player of no team reveals to nobody";

    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { P(0).Save(out); });
    Read(bytes, P(1));
    EXPECT_FALSE(P(1).AreRevealRequestsEnabled());
    EXPECT_EQ(Write([&](fs::Chunky& out) { P(1).Save(out); }), bytes);
    Read(OldSave(2001, 2003, 0), P(1));
    EXPECT_TRUE(P(1).AreRevealRequestsEnabled()) << "a save from before the switch";

    // The switch is the last byte of the "RVRQ" chunk, which ends the folder.
    P(1).EnableRevealRequests(false);
    std::vector<uint8_t> damaged = bytes;
    ASSERT_EQ(damaged.back(), 0);
    damaged.back() = 7;
    EXPECT_THROW(Read(damaged, P(1)), fs::Chunky::Exception);
    EXPECT_FALSE(P(1).AreRevealRequestsEnabled());
}
}  // namespace

namespace
{
// The economy comes back as saved (save -> load -> save alike); a damaged amount or a cut
// chunk is refused and leaves the player as it was; a save without the chunk counts what the
// player owns anew.
TEST_F(ModPlayerSaveTest, TheEconomyComesBackAndADamagedChunkLeavesItAlone)
{
    P(0).AddResourcesRaw({1234.5f, 8.0f, 0.0f, 1.0f});
    P(0).SetUsedPopulation({7, 2});
    P(0).SetReservedPopulation({3, 0});
    P(0).SetForcedPopulationCap({50, -1});
    const std::vector<uint8_t> bytes = Write([&](fs::Chunky& out) { P(0).Save(out); });
    Read(bytes, P(1));
    EXPECT_EQ(P(1).GetResources(), (ResourceAmount{1234.5f, 8.0f, 0.0f, 1.0f}));
    EXPECT_EQ(P(1).GetUsedPopulation(), (PopulationPair{7, 2}));
    EXPECT_EQ(P(1).GetCurrentPopulation(), (PopulationPair{10, 2}));
    EXPECT_EQ(P(1).GetForcedPopulationCap(), (PopulationPair{50, -1}));
    EXPECT_EQ(Write([&](fs::Chunky& out) { P(1).Save(out); }), bytes);

    // The stockpile's requisition made not finite.
    std::vector<uint8_t> damaged = bytes;
    const float requisition = 1234.5f;
    uint8_t pattern[4];
    std::memcpy(pattern, &requisition, 4);
    auto at = std::search(damaged.begin(), damaged.end(), std::begin(pattern), std::end(pattern));
    ASSERT_NE(at, damaged.end());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&*at, &nan, 4);
    ModPlayer& target = P(1);
    target.SetUsedPopulation({1, 1});
    target.SetResources({5.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_THROW(Read(damaged, target), fs::Chunky::Exception);
    EXPECT_EQ(target.GetUsedPopulation(), (PopulationPair{1, 1}));
    EXPECT_EQ(target.GetResources().requisition, 5.0f);

    // A save from before the chunk: the player owns nothing here, so nothing is used.
    Read(OldSave(2001, 2003, 0), target);
    EXPECT_EQ(target.GetUsedPopulation(), (PopulationPair{0, 0}));
    EXPECT_TRUE(target.GetEntities().empty());
}
}  // namespace
