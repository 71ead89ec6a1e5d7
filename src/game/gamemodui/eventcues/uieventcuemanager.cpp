/*
 * Turns game events into cues and keeps each cue until its repeat window has passed. QueueEvent
 * runs on the event thread: it offers the event to live cues, then finds a table row, calls that
 * row's factory and queues the result. Update, on the main thread, activates queued cues and
 * retires old ones; UpdateActiveCues then moves the remaining ones and deletes the expired.
 * Ownership passes from m_addQueue to m_recent to m_expired, while m_pending and m_active only
 * point at cues owned elsewhere. The mutex protects what both threads touch.
 */
#include "game/gamemodui/eventcues/uieventcuemanager.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemodui/eventcues/eventcuefactories.h"
#include "game/gamemodui/eventcues/uieventcue.h"
#include "game/gamemodui/hudqueries.h"
#include "shared/assist/taskinterface.h"

namespace
{
using Filter = UIEventCueManager::PlayerFilter;

// Game event codes the table and the refresh rule name that have no name of their own.
constexpr int32_t kUnconsciousAgain = 14;
constexpr int32_t kSquadPinned = 47;
constexpr int32_t kCasualtySquadSpawned = 55;
constexpr int32_t kPlayerConceded = 71;
constexpr int32_t kPingOfShame = 99;
constexpr int32_t kPingOfShameLocal = 100;

// Searched in order; the first row whose type and player filter match wins.
constexpr std::array<UIEventCueManager::TableRow, UIEventCueManager::kTableRows> kTable = {{
    {GameEventSys::GE_ConstructionComplete, Filter::Own, 0},
    {GameEventSys::GE_UnfinishedDestroyed, Filter::Own, 0},
    {GameEventSys::GE_BuildSquadComplete, Filter::Own, 0},
    {GameEventSys::GE_UpgradeComplete, Filter::Own, 0},
    {GameEventSys::GE_UpgradeCancelled, Filter::Own, 0},
    {GameEventSys::GE_UpgradeStarted, Filter::Own, 1},
    {GameEventSys::GE_EntityAttacked, Filter::Own, 1},
    {GameEventSys::GE_InfoPointActivated, Filter::Own, 0},
    {GameEventSys::GE_StrategicPointChanged, Filter::Own, 1},
    {GameEventSys::GE_StrategicPointChanged, Filter::Ally, 1},
    {GameEventSys::GE_StrategicPointChanged, Filter::Any, 1},
    {GameEventSys::GE_PlayerSitRep, Filter::Own, 1},
    {GameEventSys::GE_NonGlobalCamoDetected, Filter::Own, 0},
    {kSquadPinned, Filter::Own, 1},
    {GameEventSys::GE_EntityUnconscious, Filter::Own, 1},
    {kUnconsciousAgain, Filter::Own, 1},
    {GameEventSys::GE_EntityKilled, Filter::Own, 1},
    {kCasualtySquadSpawned, Filter::Own, 1},
    {GameEventSys::GE_SquadProduction, Filter::Own, 0},
    {GameEventSys::GE_WargearAcquired, Filter::Own, 0},
    {GameEventSys::GE_PlayerDonation, Filter::Any, 1},
    {kPingOfShame, Filter::Any, 1},
    {kPingOfShameLocal, Filter::Any, 1},
    {GameEventSys::GE_PlayerDropped, Filter::Any, 1},
    {GameEventSys::GE_PlayerKilled, Filter::Any, 1},
    {kPlayerConceded, Filter::Any, 1},
    {GameEventSys::GE_PlayerCheat, Filter::Any, 1},
    {GameEventSys::GE_PlayerHostMigrated, Filter::Any, 1},
    {GameEventSys::GE_TeammateAnswerToConcede, Filter::Any, 1},
    {GameEventSys::GE_AITakeOver, Filter::Any, 1},
    {GameEventSys::GE_AbilityExecuted, Filter::Any, 0},
    {GameEventSys::GE_CustomUIEvent, Filter::Any, 0},
}};

// With cues off these events still refresh the HUD's build and wargear buttons (with cues on
// their cues do it).
bool RefreshesWithoutCues(int32_t type)
{
    switch (type)
    {
        case 0:
        case 1:
        case 2:
        case 4:
        case 5:
        case 12:
        case 14:
        case 22:
        case 46:
        case 50:
            return true;
        default:
            return false;
    }
}

// The events that make their cue even with cues off: a player conceded, an AI took over, a
// player won or lost.
bool BypassesCueSwitch(int32_t type)
{
    // Passing this test only avoids the early return in QueueEvent. The table, the category and
    // type switches, the factory and the repeat check still apply.
    return type == 71 || type == 105 || type == 106 || type == 107;
}

bool IsPlayer(const Player* player, const ModPlayer* localPlayer)
{
    // Players are compared by id, not by pointer, and a missing player on either side never
    // matches.
    return player != nullptr && localPlayer != nullptr && player->GetID() == localPlayer->GetID();
}

// Runs on the main thread: the build-and-tech and commander-wargear bindings rebuild their
// buttons on their next update.
class CueRefreshTask final : public TaskInterface::Task
{
public:
    // The hooks are held by value, so a task that runs after SetServices has replaced the
    // manager's hooks still calls the ones it was made with.
    CueRefreshTask(std::function<void()> buildTech, std::function<void()> wargear)
        : m_buildTech(std::move(buildTech)), m_wargear(std::move(wargear))
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        if (m_buildTech)
        {
            m_buildTech();
        }
        if (m_wargear)
        {
            m_wargear();
        }
    }

private:
    std::function<void()> m_buildTech;
    std::function<void()> m_wargear;
};

// A new cue on its way from the event thread to the main thread.
struct QueuedCue : Plat::InterlockedList::Item
{
    // Owns the cue until Update releases it. The list links plain Items, so whoever takes one out
    // casts it back to QueuedCue before deleting it, which also frees a cue still inside.
    explicit QueuedCue(std::unique_ptr<UIEventCue> made) : cue(std::move(made)) {}
    std::unique_ptr<UIEventCue> cue;
};

void DeleteAll(ast::smallvector<UIEventCue*, 16>& list)
{
    for (UIEventCue* cue : list)
    {
        delete cue;
    }
    list.clear();
}

// Removes the pointer without deleting the cue; a cue that is not in the list is ignored.
void EraseCue(ast::smallvector<UIEventCue*, 16>& list, const UIEventCue* cue)
{
    auto* at = std::find(list.begin(), list.end(), cue);
    if (at != list.end())
    {
        list.erase(at);
    }
}
}  // namespace

const std::array<UIEventCueManager::TableRow, UIEventCueManager::kTableRows>&
UIEventCueManager::GetTable()
{
    return kTable;
}

UIEventCueManager::UIEventCueManager(NewSelectionCL* selection, int32_t uiSetup,
                                     const ModPlayer* localPlayer, UIWorld* mirror)
    : m_selection(selection),
      m_uiSetup(uiSetup),
      m_localPlayer(localPlayer),
      m_mirror(mirror),
      m_world(ModWorld::Instance())
{
    m_context.world = mirror;
    m_categoryEnabled.fill(true);
    m_enabled.fill(true);
    // Comes last, because it is handed the manager itself and the context and switches should be
    // set by then.
    InstallEventCueFactories(*this);
}

UIEventCueManager::~UIEventCueManager()
{
    // Cues that never reached Update belong to their queue items and are freed with them.
    while (Plat::InterlockedList::Item* item = m_addQueue.pop())
    {
        delete static_cast<QueuedCue*>(item);
    }
    // Only cleared, since every active cue is also in m_recent; deleting from both lists would
    // free it twice.
    m_active.clear();
    DeleteAll(m_recent);
    DeleteAll(m_expired);
}

void UIEventCueManager::SetServices(UIEventCueServices services)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A null world falls back to the global instance. The UI mirror and the sound handle in the
    // context are not replaced.
    m_world = services.world != nullptr ? services.world : ModWorld::Instance();
    m_tasks = services.tasks;
    m_context.tuning = services.tuning;
    m_context.hooks = std::move(services.hooks);
}

bool UIEventCueManager::SetFactory(size_t row, EventCueFactory factory)
{
    if (row >= kTableRows)
    {
        return false;
    }
    // QueueEvent holds this mutex while it calls a factory by reference, so another thread cannot
    // replace the factory during the call.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_factories[row] = std::move(factory);
    return true;
}

uint32_t UIEventCueManager::CurrentTick() const
{
    return m_world != nullptr ? m_world->GetTick() : 0;
}

bool UIEventCueManager::PassesFilter(PlayerFilter filter, const GameEventSys::Event& event) const
{
    switch (filter)
    {
        case PlayerFilter::Own:
            return IsPlayer(event.player, m_localPlayer);
        case PlayerFilter::Ally:
        case PlayerFilter::Enemy:
        {
            // The relationship needs both players and the world; lacking any of them, the event
            // counts as neither ally nor enemy.
            if (event.player == nullptr || m_localPlayer == nullptr || m_world == nullptr)
            {
                return false;
            }
            const ModAlliance::Relationship wanted =
                filter == PlayerFilter::Ally ? ModAlliance::R_ALLY : ModAlliance::R_ENEMY;
            return m_world->GetAlliance().GetRelationship(event.player, m_localPlayer) == wanted;
        }
        case PlayerFilter::Any:
            return true;
    }
    return false;
}

int32_t UIEventCueManager::FindTableRow(const GameEventSys::Event& event) const
{
    // Order matters where one event has several rows. A strategic point change by the local player
    // matches row 8, one by an ally falls to row 9, and any other lands in row 10, whose filter
    // accepts everyone. The index returned also selects the factory.
    for (size_t row = 0; row < kTableRows; ++row)
    {
        if (kTable[row].eventType == event.code && PassesFilter(kTable[row].filter, event))
        {
            return static_cast<int32_t>(row);
        }
    }
    return -1;
}

void UIEventCueManager::PostRefreshTask() const
{
    TaskInterface* tasks = m_tasks;
    // The game's task interface is used when no service was set; with neither available the
    // refresh request is dropped.
    if (tasks == nullptr)
    {
        const ModGameInterface* game = ModGameInterface::Instance();
        tasks = game != nullptr ? game->GetTaskInterface() : nullptr;
    }
    if (tasks != nullptr)
    {
        tasks->AddTask(std::make_unique<CueRefreshTask>(m_context.hooks.refreshBuildTech,
                                                        m_context.hooks.refreshCommanderWargear));
    }
}

bool UIEventCueManager::IsRepeated(const UIEventCue& cue) const
{
    // Counts down over earlier cues of the same type. With a count of 2, the first match leaves 1
    // and the second reaches 0, so two cues pass and a third within the window is a repeat. Only
    // cues that Update has put in m_recent are counted, not those still pending.
    int32_t remaining = cue.GetRepeatCount();
    const float radius = cue.GetRepeatRadius();
    const float radiusSquared = radius * radius;
    const Math::Vector3f position = cue.GetPosition();
    for (const UIEventCue* recent : m_recent)
    {
        if (recent->GetCueType() != cue.GetCueType())
        {
            continue;
        }
        // A radius of 0 turns the distance test off, so cues anywhere on the map match. With a
        // radius of 10 the limit is 100: an offset of (6, 8, 0) gives exactly 100 and still
        // counts, while (6, 8, 1) gives 101 and is skipped.
        if (radiusSquared > 0.0f)
        {
            const Math::Vector3f other = recent->GetPosition();
            const float dx = other.x - position.x;
            const float dy = other.y - position.y;
            const float dz = other.z - position.z;
            if (dx * dx + dy * dy + dz * dz > radiusSquared)
            {
                continue;
            }
        }
        // A count of 0 (or below) never reaches 0 here: such cues always repeat.
        if (--remaining == 0)
        {
            return true;
        }
    }
    return false;
}

void UIEventCueManager::PostNewCue(std::unique_ptr<UIEventCue> cue)
{
    // The raw pointer has to be taken before the next line moves the cue away. It stays valid
    // because Update empties both the queue and m_pending under the same mutex the caller holds.
    m_pending.push_back(cue.get());
    m_addQueue.push(new QueuedCue(std::move(cue)));
}

void UIEventCueManager::QueueEvent(const GameEventSys::Event& event)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Event codes index m_counts and m_enabled, so a code outside the valid range must never reach
    // either array.
    const bool known = IsType(event.code);
    if (m_cuesEnabled && known && m_enabled[static_cast<size_t>(event.code)])
    {
        // Counted before absorption and the player filter, so the figure includes events that end
        // up making no cue.
        ++m_counts[static_cast<size_t>(event.code)];
    }
    if (!m_cuesEnabled)
    {
        if (RefreshesWithoutCues(event.code))
        {
            PostRefreshTask();
        }
        if (!BypassesCueSwitch(event.code))
        {
            return;
        }
    }
    // Newest first: the cues made since the last frame (events of one simulation step arrive
    // together, before the frame shows their cues), then the shown ones.
    const uint32_t now = CurrentTick();
    for (const CueList* list : {&m_pending, &m_active})
    {
        for (auto* at = list->end(); at != list->begin();)
        {
            --at;
            // An absorbed event ends here, ahead of the player filter and the category and type
            // switches, which therefore only govern new cues.
            if ((*at)->AbsorbEvent(event, now))
            {
                return;
            }
        }
    }
    const int32_t row = FindTableRow(event);
    if (row < 0)
    {
        return;
    }
    const TableRow& entry = kTable[static_cast<size_t>(row)];
    // The test of known stands before the array access, so short-circuiting keeps an invalid code
    // from being used as an index.
    if (!m_categoryEnabled[static_cast<size_t>(entry.category)] || !known ||
        !m_enabled[static_cast<size_t>(event.code)])
    {
        return;
    }
    const EventCueFactory& factory = m_factories[static_cast<size_t>(row)];
    if (!factory)
    {
        return;
    }
    std::unique_ptr<UIEventCue> cue = factory(m_context, m_world, m_localPlayer, event);
    // A factory may decline by returning null, which has to be tested before the cue is used. A
    // cue rejected here is destroyed on return and never activated.
    if (cue == nullptr || cue->GetRecord().disabled || IsRepeated(*cue))
    {
        return;
    }
    PostNewCue(std::move(cue));
}

void UIEventCueManager::Update()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (Plat::InterlockedList::Item* item = m_addQueue.flushInPushOrder(); item != nullptr;)
    {
        auto* queued = static_cast<QueuedCue*>(item);
        // The next link must be read before the item is deleted below.
        item = item->next;
        // Released first, or deleting the queue item would destroy the cue with it.
        UIEventCue* cue = queued->cue.release();
        delete queued;
        // From here m_recent owns the cue and m_active refers to it.
        m_active.push_back(cue);
        m_recent.push_back(cue);
        cue->Activate();
    }
    // Every pending cue was queued under this mutex, so all of them have just moved to m_active.
    // Left here, they would be offered each event twice and the pointers would dangle once the
    // cues are deleted.
    m_pending.clear();

    const float now = static_cast<float>(CurrentTick());
    // Walks backwards so that erasing does not shift entries still to be visited. A cue made at
    // tick 100 with a lifetime of 50 is still active at tick 150 and leaves at 151.
    for (size_t i = m_active.size(); i-- > 0;)
    {
        const UIEventCue* cue = m_active[static_cast<uint32_t>(i)];
        if (now > cue->GetLifetime() + static_cast<float>(cue->GetCreationTick()))
        {
            m_active.erase(m_active.begin() + i);
        }
    }
    for (size_t i = 0; i < m_recent.size();)
    {
        UIEventCue* cue = m_recent[static_cast<uint32_t>(i)];
        // The repeat window starts when the lifetime ends: made at tick 100 with lifetime 50 and
        // repeat time 30, the cue is remembered through tick 180. After an erase the index stays
        // put, because the next cue has moved into its place.
        if (now >
            cue->GetRepeatTime() + cue->GetLifetime() + static_cast<float>(cue->GetCreationTick()))
        {
            m_recent.erase(m_recent.begin() + i);
            // A negative repeat time ends the window before the lifetime: the cue must not
            // stay active once it waits for deletion.
            EraseCue(m_active, cue);
            // Ownership moves here from m_recent; the deletion itself waits for UpdateActiveCues.
            m_expired.push_back(cue);
        }
        else
        {
            ++i;
        }
    }

    if (m_context.sound != nullptr && !m_context.sound->active())
    {
        // Frees the handle for the next cue. This comes after the activations above, so those cues
        // were still tested against the old handle.
        m_context.sound.reset();
    }
}

void UIEventCueManager::UpdateActiveCues()
{
    // The lists change only on this thread: read without the mutex, so that a cue's position
    // update never waits for the event thread.
    for (UIEventCue* cue : m_active)
    {
        cue->UpdatePosition();
    }
    // By now these cues are in neither m_active nor m_recent, so the event thread can no longer
    // reach them.
    DeleteAll(m_expired);
}

void UIEventCueManager::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_active.clear();
    // Frees the active cues too, which is why m_active is emptied first. Cues already in m_expired
    // are left for UpdateActiveCues or the destructor.
    DeleteAll(m_recent);
    // Cues made but not yet shown go as well, so that nothing made before the clear appears.
    m_pending.clear();
    while (Plat::InterlockedList::Item* item = m_addQueue.pop())
    {
        delete static_cast<QueuedCue*>(item);
    }
    // The totals start again from zero, but the switches, the factories and a sound in progress
    // are unaffected.
    m_counts.fill(0);
}

bool UIEventCueManager::SetEventTypeEnabled(int32_t type, bool enabled)
{
    if (!IsType(type))
    {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Affects later events only; cues already queued or shown run their course.
    m_enabled[static_cast<size_t>(type)] = enabled;
    return true;
}

bool UIEventCueManager::IsEventTypeEnabled(int32_t type) const
{
    if (!IsType(type))
    {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_enabled[static_cast<size_t>(type)];
}

void UIEventCueManager::SetCuesEnabled(bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Turning cues off does not remove the ones on screen, which still end by their lifetime.
    m_cuesEnabled = enabled;
}

bool UIEventCueManager::AreCuesEnabled() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_cuesEnabled;
}

uint32_t UIEventCueManager::GetQueuedCount(int32_t type) const
{
    // An invalid type reports 0, the same as a valid type that has had no events.
    if (!IsType(type))
    {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_counts[static_cast<size_t>(type)];
}

uint32_t UIEventCueManager::GetTotalQueuedCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return std::accumulate(m_counts.begin(), m_counts.end(), 0u);
}

size_t UIEventCueManager::GetActiveCount() const
{
    // Read without the mutex, as in UpdateActiveCues, so this and the getters below belong on the
    // thread that runs Update.
    return m_active.size();
}

size_t UIEventCueManager::GetRecentCount() const
{
    return m_recent.size();
}

size_t UIEventCueManager::GetExpiredCount() const
{
    return m_expired.size();
}

const UIEventCue* UIEventCueManager::GetActiveCue(size_t index) const
{
    // Index 0 is the cue activated earliest. The manager keeps ownership, so the pointer must not
    // be held across UpdateActiveCues or Clear, either of which may delete the cue.
    return index < m_active.size() ? m_active[static_cast<uint32_t>(index)] : nullptr;
}
