#include "game/game/src/app/campaigninfo.h"

#include <array>
#include <chrono>
#include <exception>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/appdata.h"
#include "game/game/src/app/gameapp.h"
#include "game/gameengine/savedgames.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/scaleform/asutil.h"

namespace
{
constexpr size_t kDateTimeCapacity = 512;
constexpr size_t kCountCapacity = 8;
constexpr int32_t kDifficultyCount = 4;
// The time stamp of a campaign never saved.
constexpr uint32_t kNeverModified = 0xFFFFFFFFu;

// The time stamp (seconds since 1970, UTC) as the locale writes a date and time; empty for a
// campaign never saved.
std::u16string LocalizedTimeStamp(uint32_t timeStamp)
{
    if (timeStamp == kNeverModified)
    {
        return {};
    }
    using namespace std::chrono;
    const sys_seconds when{seconds{timeStamp}};
    const sys_days day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss time{when - day};
    Localizer::DateTime stamp;
    stamp.year = static_cast<int>(date.year());
    stamp.month = static_cast<int>(static_cast<unsigned>(date.month()));
    stamp.day = static_cast<int>(static_cast<unsigned>(date.day()));
    stamp.hour = static_cast<int>(time.hours().count());
    stamp.minute = static_cast<int>(time.minutes().count());
    stamp.second = static_cast<int>(time.seconds().count());
    std::array<char16_t, kDateTimeCapacity> buffer{};
    Localizer::GetLocalizedDateTime(stamp, buffer.data(), buffer.size());
    return buffer.data();
}

std::u16string RaceName(const CampaignState& state)
{
    const PropertyBagGroup* race = state.GetRaceBlueprint();
    const RaceBag* bag = race != nullptr ? Query<RaceBag>(*race) : nullptr;
    return bag != nullptr ? bag->raceNameText.GetText() : std::u16string();
}

uint32_t DifficultyNameId(int32_t difficulty)
{
    if (difficulty < 0 || difficulty >= kDifficultyCount)
    {
        return 0;  // the empty text
    }
    return kCampaignInfoFirstDifficultyNameId + static_cast<uint32_t>(difficulty);
}

bool IsAtRecordMission(const CampaignState& state)
{
    const CampaignDescription* record = state.GetCampaignRecord();
    const CampaignMission* mission =
        state.GetActiveMissionCount() > 0 ? state.GetActiveMission(0) : nullptr;
    return record != nullptr && mission != nullptr &&
           base::EqualsNoCase(mission->GetId(), record->GetFirstMission());
}

std::string MidMissionSavePath(const char* saveName)
{
    return fs::MakePath("SAVE", "", saveName, "sv");
}

AppData* ApplicationData()
{
    GameApp* app = GameApp::Instance();
    return app != nullptr ? &app->GetAppData() : nullptr;
}
}  // namespace

fs::ByteStreamProxy OpenMidMissionSave(const char* saveName)
{
    if (saveName == nullptr || *saveName == '\0')
    {
        return fs::ByteStreamProxy();
    }
    return fs::FilePath::OpenStream(MidMissionSavePath(saveName), fs::ByteStream::ModeRead);
}

bool CanReadMidMissionSave(const char* saveName, AppData& appData)
{
    fs::ByteStreamProxy stream = OpenMidMissionSave(saveName);
    if (!stream)
    {
        return false;
    }
    std::string failure;
    try
    {
        // As a load does, the file's checksum is checked first: the test load reads past the
        // data it does not apply.
        fs::Chunky chunky(stream);
        if (SavedGames::VerifyChecksum(MidMissionSavePath(saveName), failure) &&
            appData.ReadMidMissionSave(chunky, &failure))
        {
            return true;
        }
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    dbTracef("GAME -- Corrupt mid-mission save: '%s': '%s'", saveName, failure.c_str());
    return false;
}

void AppendCampaignInfo(ASUtil::GFxValueCopyVector& args, const CampaignState& state,
                        const char* saveName, AppData* appData)
{
    std::array<char16_t, kCountCapacity> count{};
    Localizer::ConvertNumber2Localized(state.GetDay(), count.data(), count.size());
    const std::u16string when = LocalizedTimeStamp(state.GetLastModifiedTime());
    LocString summary;
    Localizer::FormatText(summary, kCampaignInfoSummaryId, count.data(), when);
    LocString day;
    Localizer::FormatText(day, kCampaignInfoDayId, count.data());
    LocString race;
    Localizer::FormatText(race, kCampaignInfoRaceId, RaceName(state));
    LocString difficulty;
    Localizer::FormatText(difficulty, kCampaignInfoDifficultyId,
                          Localizer::GetString(DifficultyNameId(state.GetDifficulty())));

    const CampaignDescription* record = state.GetCampaignRecord();
    args.PushStringW(state.GetCommanderName().GetText());
    args.PushStringW(summary.GetText());
    args.PushBool(state.IsComplete());
    args.PushStringW(when);
    args.PushStringW(day.GetText());
    args.PushStringW(race.GetText());
    args.PushStringW(difficulty.GetText());
    args.PushString(record != nullptr ? record->GetRaceIcon() : nullptr);
    args.PushString(record != nullptr ? record->GetRaceHeroIcon() : nullptr);
    AppData* reader = appData != nullptr ? appData : ApplicationData();
    args.PushBool(saveName != nullptr && reader != nullptr &&
                  CanReadMidMissionSave(saveName, *reader));
    args.PushBool(IsAtRecordMission(state));
}

void BuildCampaignInfo(ASUtil::GFxValueCopyVector& args, const CampaignManager& manager,
                       bool withSaves, AppData* appData)
{
    // A slot without a state has nothing to show and is not counted.
    int32_t count = 0;
    for (int32_t i = 0; i < manager.GetSaveSlotCount(); ++i)
    {
        count += manager.GetSaveSlotState(i) != nullptr ? 1 : 0;
    }
    args.PushNumber(count);
    for (int32_t i = 0; i < manager.GetSaveSlotCount(); ++i)
    {
        if (const CampaignState* state = manager.GetSaveSlotState(i))
        {
            AppendCampaignInfo(args, *state, withSaves ? manager.GetSaveSlotName(i) : nullptr,
                               appData);
        }
    }
}
