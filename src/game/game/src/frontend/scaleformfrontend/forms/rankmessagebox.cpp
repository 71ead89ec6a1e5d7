/*
 * Tells the player after a match that his rank changed. Initialize takes a match record from an
 * installed source or from the application, turns the experience before and after the match into
 * two ranks, and calls Populate only when they differ. Populate looks up the unlock for the new
 * rank and sends five values to the clip. The record source and the sound player are static and
 * shared by every box, so a replacement stays in force until it is set again.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/rankmessagebox.h"

#include <string>

#include "engine/localizer/localizer.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "kits/gfx/gfxvalue.h"

namespace
{
bool ApplicationRecord(RankMessageBox::MatchRecord& out)
{
    GameApp* app = GameApp::Instance();
    if (app == nullptr)
    {
        return false;
    }
    // Starts from defaults, so nothing the caller had in the record survives when there is no
    // local player to fill it.
    out = RankMessageBox::MatchRecord();
    out.gameType = app->GetGameInfo().GetGameType();
    if (const GameInfo::PlayerInfo* player = FEHelper::GetLocalGameInfoPlayer())
    {
        out.hasLocalPlayer = true;
        out.raceId = player->raceId;
        out.raceName.assign(player->raceName.begin(), player->raceName.end());
    }
    return true;
}

RankMessageBox::RecordSource& Source()
{
    // A function-local static is built on first use, so a source can be set without depending on
    // the order in which other files' statics are initialised.
    static RankMessageBox::RecordSource source;
    return source;
}

RankMessageBox::SoundPlayer& Sounds()
{
    static RankMessageBox::SoundPlayer player;
    return player;
}

void PlaySound(const char* name)
{
    if (Sounds())
    {
        Sounds()(name);
    }
    else
    {
        PlayFrontEndSoundNamed(name);
    }
}
}  // namespace

void RankMessageBox::SetRecordSource(RecordSource source)
{
    Source() = std::move(source);
}

void RankMessageBox::SetSoundPlayer(SoundPlayer player)
{
    Sounds() = std::move(player);
}

RankMessageBox::RankMessageBox(SFMovie* movie) : BaseForm(movie) {}

RankMessageBox::~RankMessageBox() = default;

void RankMessageBox::Initialize(const ChildRequest& /*request*/)
{
    MatchRecord record;
    const bool have = Source() ? Source()(record) : ApplicationRecord(record);
    if (!have || record.gameType == GT_PLAYBACK || !record.hasLocalPlayer)
    {
        SetClipVisible(false);
        return;
    }
    // The button events are bound only past the checks above; a box hidden for a replay or for a
    // missing local player has no handlers.
    RegisterHandler("OnClickOk", EventDelegate(this, &RankMessageBox::OnClickOk));
    RegisterHandler("OnRollOverOk", EventDelegate(this, &RankMessageBox::OnRollOverOk));
    const RankManager* ranks = RankManager::Instance();
    if (ranks == nullptr)
    {
        SetClipVisible(false);
        return;
    }
    const uint32_t before = ranks->GetRank(record.experienceBefore);
    const uint32_t after = ranks->GetRank(record.experienceAfter);
    // Visibility is set before Populate, which may hide the clip again when it finds no unlock. In
    // the other order this line would show a box with nothing in it.
    SetClipVisible(before != after);
    // Only a rank that changed is told (and heard).
    if (before != after)
    {
        Populate(after, record);
    }
}

void RankMessageBox::OnClickOk(const char* /*args*/)
{
    PlaySound(kClickSound);
    SetClipVisible(false);
}

void RankMessageBox::OnRollOverOk(const char* /*args*/)
{
    PlaySound(kRollOverSound);
}

bool RankMessageBox::Populate(uint32_t rank, const MatchRecord& record)
{
    // The sound comes before the lookup, so a new rank is heard even when it has no unlock and the
    // box stays hidden.
    PlaySound(kLevelUpSound);
    const RankManager* ranks = RankManager::Instance();
    std::string icon;
    int32_t textId = 0;
    if (ranks == nullptr || !ranks->FindUnlock(rank, record.raceId, icon, textId))
    {
        SetClipVisible(false);
        return false;
    }
    LocString heading;
    LocString subheading;
    LocString rankLine;
    Localizer::FormatText(heading, kHeadingText, record.raceName);
    Localizer::FormatText(subheading, kSubheadingText, record.raceName);
    Localizer::FormatText(rankLine, kRankText, static_cast<int32_t>(rank));
    const LocString unlock = Localizer::GetString(static_cast<uint32_t>(textId));
    // The clip receives these values by position, so their order is part of its interface, and the
    // count passed to Invoke must match the array.
    const GFxValue args[] = {
        GFxValue::MakeString(icon.c_str()), GFxValue::MakeStringW(heading.c_str()),
        GFxValue::MakeStringW(subheading.c_str()), GFxValue::MakeStringW(unlock.c_str()),
        GFxValue::MakeStringW(rankLine.c_str())};
    return Invoke("Receive_Populate", nullptr, args, 5);
}
