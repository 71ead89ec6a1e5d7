// The survival-mode manager's loading: the save and statistics steps, activation with its
// three sources and their merge, the push of the progress into the statistics, and the
// import of the compact progress file.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/options.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionsavefile.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "shared/assist/recoverycode.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
// The command-line code and the display name are read into buffers of this many characters,
// the last one for the terminator.
constexpr size_t kRecoveryBufferSize = 32;

// Without a signed-in user 0, GetLocalUser is not called and `profile` stays as the caller made
// it, so callers that depend on its fields must check the result first.
bool GetProfile(Net::ProfileInfo& profile)
{
    Net::AccountInterface& account = Net::GetAccountInterface();
    return account.IsSignedIn(0) && account.GetLocalUser(0, profile);
}

// (prestige, experience) below the other pair, prestige first.
bool IsBelow(int32_t prestige, int32_t experience, int32_t otherPrestige, int32_t otherExperience)
{
    // std::pair compares the second member only when the first ones are equal: (1, 900) is below
    // (2, 0), and (2, 100) is below (2, 101). Equal pairs are not below each other, which keeps
    // unchanged progress from counting as a raise.
    return std::pair(prestige, experience) < std::pair(otherPrestige, otherExperience);
}
}  // namespace

// An online profile needs a live connection as well as the sign-in; an offline profile may load
// without one.
bool BastionManager::CanLoad()
{
    Net::AccountInterface& account = Net::GetAccountInterface();
    Net::ProfileInfo profile;
    return GetProfile(profile) && (account.IsConnected() || profile.offline);
}

// ---- Loading -------------------------------------------------------------------------------

void BastionManager::BeginLoading()
{
    dbTracef("BastionManager -- Connect/SelectProfile -- Begin Loading.");
    // The state, the flags and the request id are reset before any request goes out, because
    // OnTitleData and FinishLoadStep act only while the state is kLoading and read the flags of
    // this load.
    m_loadState = kLoading;
    m_loadFlags = 0;
    m_loadSource = kSourceUnknown;
    m_loadResultShown = false;
    // Forgetting the old id also makes OnLeaderboardEvent ignore an answer that still arrives for
    // a request of an earlier load.
    m_statsRequest = Net::kNoQuery;
    const bool titleDataAsked =
        Net::GetAccountInterface().GetUserTitleData(BastionSaveFile::kFileName);
    Net::ProfileInfo profile;
    Net::LeaderboardInterface* statistics = StatLogging::GetLeaderboard();
    // The offline store keeps the offline profile's statistics under its id 0.
    if (GetProfile(profile) && (profile.userID != 0 || profile.offline) && statistics != nullptr)
    {
        m_statsRequest = statistics->RequestUserStats(profile.userID);
    }
    // A step that will never answer has failed now, so that the load still completes.
    if (!titleDataAsked)
    {
        dbTracef("BastionManager -- Load UserTitleData Failure.");
        m_loadFlags |= kTitleDataFailed;
        FinishLoadStep();
    }
    if (m_statsRequest == Net::kNoQuery && m_loadState == kLoading)
    {
        dbTracef("BastionManager -- Load StatsData Failure.");
        m_loadFlags |= kStatsFailed;
        // FinishLoadStep needs an outcome from both halves. When both fail here, the first call
        // sees just kTitleDataFailed and returns; this second call sees kStatsFailed too and moves
        // the state to kLoaded, so a waiting callback is told false instead of being left hanging.
        FinishLoadStep();
    }
}

void BastionManager::OnTitleData(const Net::Event& event)
{
    const Net::UserTitleDataEvent* titleData = Net::AsUserTitleDataEvent(event);
    // Title data events for other files arrive here too, so the name decides whether the event
    // belongs to the survival save. One that arrives outside a load is traced but changes nothing.
    if (titleData == nullptr || titleData->fileName != BastionSaveFile::kFileName)
    {
        return;
    }
    dbTracef("BastionManager -- Begin GetUserTitleData.");
    if (m_loadState == kLoading)
    {
        dbTracef("BastionManager -- Processing.");
        if (ReadTitleData(event))
        {
            dbTracef("BastionManager -- Load UserTitleData Success.");
            m_loadFlags |= kTitleDataLoaded;
        }
        else
        {
            dbTracef("BastionManager -- Load UserTitleData Failure.");
            m_loadFlags |= kTitleDataFailed;
        }
        FinishLoadStep();
    }
    dbTracef("BastionManager -- End GetUserTitleData.");
}

// The event must already be known to be a title data event, as the cast result is dereferenced
// without a test; OnTitleData makes that check before it calls. A successful answer with no bytes
// counts as a failure.
bool BastionManager::ReadTitleData(const Net::Event& event)
{
    const Net::UserTitleDataEvent& titleData = *Net::AsUserTitleDataEvent(event);
    if (titleData.result != Net::UserTitleDataEvent::kResultSuccess || titleData.data.empty())
    {
        dbTracef("BastionManager -- UserTitleData Event Failed.");
        return false;
    }
    dbTracef("BastionManager -- UserTitleData Event Successful.");
    m_titleData.clear();
    // Only the wrapper is opened here, that is, its lengths and checksum. The payload waits in
    // m_titleData until Activate has created the state that can deserialize it. Unwrap leaves its
    // output alone on failure, so the clear above is what removes bytes of an earlier load.
    if (!BastionSaveFile::Unwrap(titleData.data, m_titleData))
    {
        dbTracef("BastionManager -- ReadBinaryData Failed.");
        return false;
    }
    return true;
}

void BastionManager::OnLeaderboardEvent(const Net::LeaderboardEvent& event)
{
    // `answer` is null for other event types, so both it and the kind are tested. The kNoQuery
    // test keeps an answer from matching while no request is pending.
    const auto* answer = Net::EventAs<Net::ReceivedUserStatsExtEvent>(event);
    if (event.kindType == Net::kLeaderboardReceivedUserStatsExt && answer != nullptr &&
        m_statsRequest != Net::kNoQuery && answer->requestId == m_statsRequest)
    {
        OnStatsReceived(*answer);
    }
}

void BastionManager::OnStatsReceived(const Net::ReceivedUserStatsExtEvent& event)
{
    // Cleared first, so a repeated answer with the same id is ignored and cannot finish the step
    // twice.
    m_statsRequest = Net::kNoQuery;
    m_heroStats.clear();
    Net::ProfileInfo profile;
    // The answer must belong to the user signed in now, not just to the request; if another user
    // has signed in meanwhile, the step fails and m_heroStats stays empty.
    if (event.succeeded && GetProfile(profile) && event.steamID == profile.userID)
    {
        const StatLogging& logging = StatLogging::Instance();
        for (int32_t hero = 0; hero < kHeroCount; ++hero)
        {
            BastionStatsRecord stats;
            // A hero without statistics gets no entry at all, rather than one of zeros.
            // RaiseHeroStats and HasNewerLegacyProgress treat a missing entry as below any pair.
            if (logging.GetBastionHeroStats(profile.userID, hero, stats))
            {
                ProgressRecord record;
                record.hero = hero;
                record.experience = stats.experience;
                record.prestige = stats.prestigeLevel;
                record.bestWave = stats.highestWave;
                record.bestScore = stats.highestScore;
                m_heroStats.emplace(hero, record);
            }
        }
        // Set even when no hero had statistics: the flag says that the answer was usable.
        // ActivateFromStats therefore tests the map for emptiness separately.
        m_loadFlags |= kStatsLoaded;
        dbTracef("BastionManager -- Load StatsData Success.");
    }
    else
    {
        m_loadFlags |= kStatsFailed;
        dbTracef("BastionManager -- Load StatsData Failure.");
    }
    FinishLoadStep();
}

// Both answers end here in either order, and the one that comes last completes the load. Each half
// is done when exactly one of its two bits is set, so kTitleDataFailed with kStatsLoaded completes
// just as two successes do.
void BastionManager::FinishLoadStep()
{
    const uint32_t titleData = m_loadFlags & (kTitleDataLoaded | kTitleDataFailed);
    const uint32_t stats = m_loadFlags & (kStatsLoaded | kStatsFailed);
    const bool titleDataDone = titleData == kTitleDataLoaded || titleData == kTitleDataFailed;
    const bool statsDone = stats == kStatsLoaded || stats == kStatsFailed;
    if (m_loadState != kLoading || !titleDataDone || !statsDone)
    {
        return;
    }
    m_loadState = kLoaded;
    // Activation follows at once only if someone is waiting for it; otherwise the load rests in
    // kLoaded with its bytes and statistics kept in the members.
    if (m_activationCallback != nullptr)
    {
        Activate();
    }
}

// ---- Activation ----------------------------------------------------------------------------

void BastionManager::Activate()
{
    dbTracef("BastionManager -- Begin Activate.");
    // A state that already exists is kept as it is and no source is read again; the call then just
    // makes it active and answers the callback.
    if (m_state == nullptr)
    {
        dbTracef("BastionManager -- Allocating Bastion State.");
        m_state = std::make_unique<BastionState>();
        SetActive(true);
        // The order matters. The save fills the whole state, or replaces it with a fresh one when
        // it is invalid, so it has to run before the recovery code and the statistics, which merge
        // into what is there.
        const bool fromSave = ActivateFromTitleData();
        const bool fromCode = ActivateFromRecoveryCode();
        const bool fromStats = ActivateFromStats();
        // The push comes after all three sources are merged, so it writes the highest known
        // progress. If just the statistics contributed, they already hold these values and no push
        // is needed.
        if (fromSave || fromCode)
        {
            PushProgressToStats();
        }
        // The first matching case names the source, so the code takes precedence over the
        // statistics: with all three contributing, the source is kSourceSaveAndRecovery.
        // `fromCode` and `fromStats` mean that a hero was raised, not merely that data was
        // present.
        if (fromSave && fromCode)
        {
            m_loadSource = kSourceSaveAndRecovery;
            dbTracef("BastionManager -- Loaded from UserTitleData and Updated by Recovery Code.");
        }
        else if (fromSave && fromStats)
        {
            m_loadSource = kSourceSaveAndStats;
            dbTracef("BastionManager -- Loaded from UserTitleData and Updated by Stats.");
        }
        else if (fromSave)
        {
            m_loadSource = kSourceSave;
            dbTracef("BastionManager -- Loaded from UserTitleData.");
        }
        else if (fromCode)
        {
            m_loadSource = kSourceRecovery;
            dbTracef("BastionManager -- Loaded from RecoveryCode.");
        }
        else if (fromStats)
        {
            m_loadSource = kSourceStats;
            dbTracef("BastionManager -- Loaded from Stats.");
        }
        else
        {
            m_loadSource = kSourceNothing;
            dbTracef("BastionManager -- Load Failure. It should be the first time to play.");
        }
    }
    SetActive(true);
    m_lastHero = HeroSnapshot{};
    if (m_activationCallback != nullptr)
    {
        dbTracef("BastionManager -- Calling activation callback.");
        // Cleared before the call, which may ask again.
        const ActivationCallback callback = std::exchange(m_activationCallback, nullptr);
        // The argument reports the answers, not the merge. For a player without a save whose
        // statistics arrive empty, kStatsLoaded is set and the callback gets true, although
        // m_loadSource is kSourceNothing.
        callback((m_loadFlags & (kTitleDataLoaded | kStatsLoaded)) != 0);
    }
    if (ModAchievement* achievements = ModAchievement::Instance())
    {
        achievements->SetSuppressed(false);
    }
    dbTracef("BastionManager -- End Activate.");
}

bool BastionManager::ActivateFromTitleData()
{
    if ((m_loadFlags & kTitleDataLoaded) == 0)
    {
        return false;
    }
    dbTracef("BastionManager -- Deserializing from UserTitleData.");
    bool valid = false;
    {
        // The stream is attached to the bytes of m_titleData. The inner block ends the stream and
        // its adapter before those bytes are cleared and freed below.
        fs::RamStream stream;
        stream.Attach(m_titleData.data(), m_titleData.size());
        fs::ByteStreamAdapter in(stream);
        // Validate runs only on a state that was read to the end; either failure makes the whole
        // save unusable.
        valid = m_state->Deserialize(in) && m_state->Validate();
    }
    m_titleData.clear();
    m_titleData.shrink_to_fit();
    if (!valid)
    {
        // A failed read can leave the state partly filled, so it is replaced instead of being
        // merged into. It is made inactive before the assignment destroys it, and the fresh one
        // takes its place.
        SetActive(false);
        m_state = std::make_unique<BastionState>();
        SetActive(true);
    }
    return valid;
}

bool BastionManager::ActivateFromRecoveryCode()
{
    const char* option = Plat::Options::Get("recover");
    if (option == nullptr)
    {
        return false;
    }
    // At most 31 characters are taken, so a longer option is cut rather than refused, and strnlen
    // does not look past that limit for the terminator.
    const std::string_view code(option, strnlen(option, kRecoveryBufferSize - 1));
    Net::ProfileInfo profile;
    GetProfile(profile);
    const std::u16string_view name =
        std::u16string_view(profile.name).substr(0, kRecoveryBufferSize);
    RecoveryHeroEntries entries{};
    if (!ParseRecoveryCode(code, name, entries))
    {
        return false;
    }
    bool changed = false;
    for (const RecoveryHeroEntry& entry : entries)
    {
        // Entries outside the heroes, kNoHero included, are passed over; the remaining ones are
        // still merged.
        if (entry.hero >= 0 && entry.hero < kNoHero)
        {
            ProgressRecord record;
            record.hero = entry.hero;
            record.experience = entry.experience;
            record.level = entry.level;
            record.prestige = entry.prestige;
            // Merge stands on the left of || so that it runs for every valid entry. The other way
            // round, the first raised hero would stop the merging of those after it.
            changed = Merge(record) || changed;
        }
    }
    // A valid code that raises no hero gives false, so it neither triggers the push to the
    // statistics nor shows in m_loadSource.
    return changed;
}

bool BastionManager::ActivateFromStats()
{
    if ((m_loadFlags & kStatsLoaded) == 0 || m_heroStats.empty())
    {
        return false;
    }
    bool changed = false;
    for (const auto& [hero, record] : m_heroStats)
    {
        if (hero >= 0 && hero < kHeroCount)
        {
            changed = Merge(record) || changed;
        }
    }
    return changed;
}

// Raises the hero to the record if its (prestige, experience) is higher, prestige first. With the
// hero at (2, 5000), a record (3, 100) sets both values although its experience is lower, (2,
// 6000) sets the experience, and (2, 4000) or (1, 9000) changes nothing. A hero that the state
// does not know is skipped.
bool BastionManager::Merge(const ProgressRecord& record)
{
    bool changed = false;
    if (BastionHeroRecord* hero = m_state->GetHeroRecord(record.hero))
    {
        float experience = static_cast<float>(record.experience);
        // A record may give a level without experience, as recovery entries can; the threshold of
        // that level then stands in for the experience.
        if (record.experience == 0 && record.level > 0)
        {
            experience = m_state->GetTuning().GetLevelThreshold(record.level);
        }
        // Outside data: no experience below 0 nor a prestige level above the top one enters
        // the state, whose next load would refuse them (so too the best wave, below).
        experience = std::max(experience, 0.0f);
        // The limit is applied before the comparison, so a prestige above the top counts as the
        // top one. A hero already there is then decided by experience alone.
        const int32_t prestige = std::min(record.prestige, BastionHeroRecord::kMaxPrestigeLevel);
        if (prestige > hero->GetPrestigeLevel())
        {
            hero->SetPrestigeLevel(prestige);
            hero->SetExperience(experience);
            changed = true;
        }
        else if (prestige == hero->GetPrestigeLevel() && experience > hero->GetExperience())
        {
            hero->SetExperience(experience);
            changed = true;
        }
    }
    // The best wave and score are handled apart from the hero and do not count in the result:
    // statistics that raise nothing but these leave `fromStats` false.
    m_state->RaiseBestWave(std::min(record.bestWave, BastionState::kMaxWave));
    m_state->RaiseBestScore(record.bestScore);
    return changed;
}

// ---- Statistics ----------------------------------------------------------------------------

bool BastionManager::RaiseHeroStats(int32_t hero, int32_t prestige, int32_t experience)
{
    const auto found = m_heroStats.find(hero);
    if (found == m_heroStats.end())
    {
        ProgressRecord record;
        record.hero = hero;
        record.experience = experience;
        record.prestige = prestige;
        m_heroStats.emplace(hero, record);
    }
    else if (IsBelow(found->second.prestige, found->second.experience, prestige, experience))
    {
        found->second.prestige = prestige;
        found->second.experience = experience;
    }
    else
    {
        return false;
    }
    StatLogging::StatName name{};
    // Prestige and experience are written as a pair, since experience is compared only within one
    // prestige level. After a rise from (1, 9000) to (2, 50), the lower experience has to be
    // written as well.
    if (StatLogging::BuildBastionHeroStatName(hero, StatLogging::kHeroPrestigeLevel, name))
    {
        StatLogging::WriteStat(name, prestige);
    }
    if (StatLogging::BuildBastionHeroStatName(hero, StatLogging::kHeroExp, name))
    {
        StatLogging::WriteStat(name, experience);
    }
    return true;
}

void BastionManager::PushProgressToStats()
{
    // Without this load's statistics there is nothing reliable to compare with, and lower local
    // progress could overwrite higher values on the account.
    if ((m_loadFlags & kStatsLoaded) == 0)
    {
        return;
    }
    bool written = false;
    for (int32_t hero = 0; hero < kHeroCount; ++hero)
    {
        if (const BastionHeroRecord* record = m_state->GetHeroRecord(hero))
        {
            // The cast drops the fraction, so 1234.9 is compared and written as 1234. The call
            // stands before || so that each hero is handled even after one was written.
            written = RaiseHeroStats(hero, record->GetPrestigeLevel(),
                                     static_cast<int32_t>(record->GetExperience())) ||
                      written;
        }
    }
    if (written)
    {
        // One commit covers all heroes, and none is made when no hero was raised.
        StatLogging::Instance().CommitStats();
    }
}

// ---- The compact progress file --------------------------------------------------------------

bool BastionManager::ReadLegacyFile(BastionLegacyFile::Progress& out) const
{
    Net::ProfileInfo profile;
    if (!GetProfile(profile))
    {
        return false;
    }
    // One byte more than the file, so that a longer file is never taken for a whole one.
    std::array<uint8_t, BastionLegacyFile::kSize + 1> buffer{};
    const uint32_t read = Net::GetAccountInterface().ReadUserFile(
        BastionLegacyFile::kFileName, buffer.data(), static_cast<uint32_t>(buffer.size()));
    // Read refuses any length but kSize. A file longer than 60 bytes fills all 61 bytes of the
    // buffer and fails that test, and so does a read of 0. The minimum keeps the span inside the
    // buffer whatever count comes back.
    return BastionLegacyFile::Read(std::span(buffer.data(), std::min<size_t>(read, buffer.size())),
                                   profile.userID, out);
}

bool BastionManager::HasLegacyProgressFile() const
{
    // Looks at the size alone: true says that the file has content, not that it is valid or
    // belongs to this user. ReadLegacyFile decides that.
    return Net::GetAccountInterface().GetUserFileSize(BastionLegacyFile::kFileName) != 0;
}

bool BastionManager::HasNewerLegacyProgress() const
{
    BastionLegacyFile::Progress progress;
    // Loaded statistics are required because a missing entry counts as older below; without them,
    // any readable file with pairs would look newer.
    if (!ReadLegacyFile(progress) || (m_loadFlags & kStatsLoaded) == 0)
    {
        return false;
    }
    // The stored count comes from the file and can exceed the array. The minimum is taken while it
    // is still unsigned, so 9 gives 5 and 0xFFFFFFFF gives 5 as well, not -1.
    const auto count =
        static_cast<int32_t>(std::min<uint32_t>(progress.pairCount, BastionLegacyFile::kPairCount));
    for (int32_t hero = 0; hero < count; ++hero)
    {
        const auto& [prestige, experience] = progress.pairs[static_cast<size_t>(hero)];
        const auto found = m_heroStats.find(hero);
        // This is the condition under which RaiseHeroStats accepts a pair, so a true result means
        // that an import would raise at least one hero.
        if (found == m_heroStats.end() ||
            IsBelow(found->second.prestige, found->second.experience, prestige, experience))
        {
            return true;
        }
    }
    return false;
}

bool BastionManager::ImportLegacyProgress()
{
    BastionLegacyFile::Progress progress;
    if (!ReadLegacyFile(progress))
    {
        return false;
    }
    const auto count =
        static_cast<int32_t>(std::min<uint32_t>(progress.pairCount, BastionLegacyFile::kPairCount));
    bool written = false;
    for (int32_t hero = 0; hero < count; ++hero)
    {
        const auto& [prestige, experience] = progress.pairs[static_cast<size_t>(hero)];
        // Heroes are raised one by one: those already at or above the file's pair keep their
        // values. Importing the same file again returns false, since m_heroStats then holds its
        // pairs.
        written = RaiseHeroStats(hero, prestige, experience) || written;
    }
    return written;
}
