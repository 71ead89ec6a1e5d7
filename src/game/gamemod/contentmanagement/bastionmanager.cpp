// The survival-mode manager: the one object, its account events, activation and deactivation,
// the match hooks, wargear drops and the rating. Loading and merging are in
// bastionmanagerload.cpp, the save file in bastionmanagersave.cpp.

#include "game/gamemod/contentmanagement/bastionmanager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/utf.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/numbrel/detmath.h"
#include "engine/platform/options.h"
#include "game/gamemod/contentmanagement/bastionmatch.h"
#include "game/gamemod/contentmanagement/bastionsavefile.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
// Holds the single survival manager and drives its progress state from sign-in to match end.
// Account events either reset it or begin a load, and RequestActivation parks a callback until the
// load is done or activates at once. From OnGameStart to OnGameEnd game events are forwarded to
// the state, with a save at both ends. Wargear drops are kept per match by entity id, and the
// rating is computed from the state's best score and wave.
std::unique_ptr<BastionManager> g_bastionManager;

// The availability mark of a wargear blueprint the player may not pick up.
constexpr int32_t kWargearUnavailable = 1;

bool IsSaveFile(const Net::UserTitleDataEvent& event)
{
    return event.fileName == BastionSaveFile::kFileName;
}
}  // namespace

BastionManager* BastionManager::Instance()
{
    return g_bastionManager.get();
}

void BastionManager::Create()
{
    g_bastionManager = std::make_unique<BastionManager>();
    // The survival section of the sync token comes from the match's set-up record, which
    // every station and every playback share, never from this station's progress.
    ModWorld::SetSurvivalSyncToken(&BastionMatchSyncToken);
}

void BastionManager::Destroy()
{
    ModWorld::SetSurvivalSyncToken(nullptr);
    g_bastionManager.reset();
}

// Defined here because the header only forward-declares BastionState, and the unique_ptr member
// needs the complete type to delete it.
BastionManager::BastionManager() = default;

BastionManager::~BastionManager()
{
    GameEventSys* events = GameEventSys::Instance();
    // The event system may already be gone at shutdown, so it is checked before the listener is
    // removed.
    if (m_listening && events != nullptr && events->HasListener(this))
    {
        events->RemoveListener(this);
    }
    // Runs while m_state still exists, so the global active pointer is cleared before the member
    // is destroyed.
    SetActive(false);
}

void BastionManager::SetActive(bool active)
{
    m_active = active;
    if (active && m_state != nullptr)
    {
        BastionState::SetActive(m_state.get());
    }
    else if (m_state != nullptr && BastionState::GetActive() == m_state.get())
    {
        BastionState::SetActive(nullptr);
    }
}

// ---- Account events ------------------------------------------------------------------------

void BastionManager::OnAccountEvent(const Net::AccountEvent& event)
{
    switch (event.kindType)
    {
        case Net::kAccountEventUsedRemotely:
        case Net::kAccountEventSignedOut:
            dbTracef("BastionManager -- signed out / Deactivate.");
            Reset();
            return;
        case Net::kAccountEventConnect:
        case Net::kAccountEventSelectProfile:
            if (CanLoad())
            {
                BeginLoading();
            }
            else
            {
                // Clearing here keeps the previous profile's progress from staying in use when the
                // new one cannot load.
                dbTracef("BastionManager -- not connected / Deactivate.");
                Reset();
            }
            return;
        case Net::kAccountEventSetUserTitleData:
            if (const Net::UserTitleDataEvent* written = Net::AsUserTitleDataEvent(event);
                written != nullptr && IsSaveFile(*written) && !written->succeeded)
            {
                dbTracef("BastionManager -- failed to set user title data in [%s]",
                         base::Utf16ToUtf8(written->fileName).c_str());
            }
            return;
        case Net::kAccountEventGetUserTitleData:
            OnTitleData(event);
            return;
        default:
            return;
    }
}

void BastionManager::Reset()
{
    if (m_state != nullptr)
    {
        // The snapshot must be taken before m_state is deleted below; without a selected hero the
        // earlier snapshot stays.
        if (const BastionHeroRecord* hero = m_state->GetSelectedHero())
        {
            m_lastHero = {hero->GetLevel(), hero->GetExperience(), hero->GetPrestigeLevel()};
        }
    }
    // Must come before m_state.reset(): SetActive compares the active pointer with m_state, and
    // with no state left it would leave that pointer dangling.
    SetActive(false);
    // A callback still waiting for the load is dropped without being called.
    m_activationCallback = nullptr;
    m_loadState = kIdle;
    m_state.reset();
    m_titleData.clear();
    m_loadFlags = 0;
    m_loadSource = kSourceUnknown;
    m_loadResultShown = false;
    // An answer to a request of the profile that has gone is no longer awaited.
    m_statsRequest = Net::kNoQuery;
}

void BastionManager::ReloadData()
{
    if (m_loadState == kLoading)
    {
        dbTracef("BastionManager -- Ignoring ReloadData() since it's already in Processing.");
        return;
    }
    // Leaves before anything is dropped, so a failed check keeps the current state and its
    // activation.
    if (!CanLoad())
    {
        return;
    }
    SetActive(false);
    m_activationCallback = nullptr;
    m_state.reset();
    m_titleData.clear();
    BeginLoading();
}

// ---- Activation ----------------------------------------------------------------------------

bool BastionManager::IsBusy() const
{
    return m_loadState == kLoading || m_activationCallback != nullptr;
}

void BastionManager::RequestActivation(ActivationCallback callback)
{
    if (m_loadState == kLoading)
    {
        // There is room for one callback: a second request during the load replaces the first,
        // which is then never called.
        m_activationCallback = std::move(callback);
    }
    else if (m_loadState == kLoaded)
    {
        // Stored before the call because Activate takes no argument.
        m_activationCallback = std::move(callback);
        Activate();
    }
}

void BastionManager::Deactivate()
{
    SetActive(false);
    dbTracef("BastionManager -- Deactivated.");
}

// ---- Match ---------------------------------------------------------------------------------

void BastionManager::OnGameStart()
{
    GameEventSys* events = GameEventSys::Instance();
    // Guards against registering twice. m_listening is set only when this call registers, so
    // OnGameEnd removes only what was added here.
    if (events != nullptr && !events->HasListener(this))
    {
        events->AddListener(this);
        m_listening = true;
    }
    Save();
    // Entity ids belong to one match, so an old entry could hide a new entity. Drops recorded
    // before this call are lost.
    m_wargearDrops.clear();
}

void BastionManager::OnGameEnd()
{
    GameEventSys* events = GameEventSys::Instance();
    if (m_listening && events != nullptr && events->HasListener(this))
    {
        events->RemoveListener(this);
    }
    // Cleared even when the event system is gone, so the destructor does not try to remove the
    // listener again.
    m_listening = false;
    Save();
    m_wargearDrops.clear();
}

void BastionManager::OnGameEvent(const GameEventSys::Event& event)
{
    if (m_state != nullptr)
    {
        m_state->OnGameEvent(event);
    }
}

bool BastionManager::AddWargearDrop(uint32_t entityId, uint32_t blueprintIndex)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    if (groups == nullptr || groups->GetGroup(BGT_Wargear, blueprintIndex) == nullptr)
    {
        dbTracef("BastionManager -- wargear drop of entity %u ignored: no wargear has index %u.",
                 entityId, blueprintIndex);
        return false;
    }
    m_wargearDrops[entityId] = blueprintIndex;
    return true;
}

bool BastionManager::IsWargearDropAvailable(uint32_t entityId, const ModPlayer& player) const
{
    const auto drop = m_wargearDrops.find(entityId);
    // An entity that was never recorded as a drop is not restricted here.
    if (drop == m_wargearDrops.end())
    {
        return true;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // The map keeps the index and not a pointer, so the blueprint is looked up afresh each time;
    // if it no longer resolves, the drop counts as available.
    const PropertyBagGroup* wargear =
        groups != nullptr ? groups->GetGroup(BGT_Wargear, drop->second) : nullptr;
    return wargear == nullptr || player.GetBlueprintAvailability(wargear) != kWargearUnavailable;
}

// ---- Rating --------------------------------------------------------------------------------

uint32_t BastionManager::GetRating(uint32_t minimum, uint32_t maximum) const
{
    // The library's own logarithm: this library also counts inside the simulation step, where
    // the C library's inexact functions are kept out.
    static const float kLogMaxScore = Numbrel::Log(static_cast<float>(BastionState::kMaxScore));
    const int64_t score = m_state != nullptr ? m_state->GetBestScore() : 0;
    const int32_t wave = m_state != nullptr ? m_state->GetBestWave() : 0;
    // The added 1 makes score 0 give log 1, which is 0; a negative score skips the logarithm,
    // which has no value there.
    const double x =
        score >= 0 ? double{Numbrel::Log(static_cast<float>(score) + 1.0f) / kLogMaxScore} : 0.0;
    // Wave 20 counts as 1. With range 1000 to 2000, score 0 and wave 10: w is 0.5, skill 0.25, and
    // the rating 1250.
    const double w = wave * 0.05;
    const double skill = (x + w) * 0.5;
    // The range as unsigned (a minimum above the maximum wraps); the sum is formed in 64 bits
    // and clamped, so no value overflows on the way.
    const uint32_t range = maximum - minimum;
    // The bounds are 2^33 either way, beyond any 32-bit range, so this clamp never changes the
    // final result.
    const double scaled = std::clamp(std::trunc(range * skill), -8589934592.0, 8589934592.0);
    int64_t rating = int64_t{minimum} + static_cast<int64_t>(scaled);
    rating = std::max<int64_t>(rating, minimum);
    // The maximum is applied last, so it wins when the minimum is larger: minimum 10 with maximum
    // 5 gives 5. It also caps a skill above 1, which high waves can reach.
    rating = std::min<int64_t>(rating, maximum);
    const auto result = static_cast<uint32_t>(rating);
    if (Plat::Options::Exist("trace_automatch_scoring"))
    {
        dbTracef("BastionManager::GetRating: score=%lld->%g, wave=%d->%g, skill=%g->%u",
                 static_cast<long long>(score), x, wave, w, skill, result);
    }
    return result;
}
