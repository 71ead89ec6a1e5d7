/*
 * Drives the boss health panel for one target at a time: a squad, an entity, an entity group or a
 * custom value set by the caller. ShowTarget and ShowCustom choose the mode and show the panel;
 * Update then reads the target through BossHealthWorld and passes the reading to the bar, name,
 * suppression and cover helpers. The world interface keeps engine queries, sound and events out of
 * the binding itself, and MatchBossHealthWorld is the version that reads the running match. The
 * shown flags remember which animation was last started, so polling does not restart it on each
 * update.
 */
#include "game/gamemodui/bindings/bindingbosshealth.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/decorators/decoratormanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "shared/assist/taskinterface.h"

namespace
{
// The boss bar's shown event, sent inside a simulation scope before the next step.
class ShownEventTask : public TaskInterface::Task
{
public:
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        // Looked up when the task runs, not when it is queued, because the event system may have
        // gone in between.
        if (GameEventSys* events = GameEventSys::Instance())
        {
            // The scope object has to stay alive across SendEvent; it ends with this block.
            const GameEventSys::SimulationScope simulation;
            events->SendEvent(GameEventSys::Event(BindingBossHealth::kShownEvent, nullptr));
        }
    }
};

// The order matters: the position in this table is the index ShowArmourSegment takes.
constexpr const char* kSegmentPaths[BindingBossHealth::kArmourSegments] = {
    "/morcant_health_armour/segment_00",
    "/morcant_health_armour/segment_01",
    "/morcant_health_armour/segment_02",
};

// The cover clip's input for a cover type of the tuning's table: its cursor tells heavy from
// light; a type without a cursor is leaving cover.
int32_t CoverInputOf(const Entity* entity)
{
    const CoverExt* cover = entity != nullptr ? CoverExt::Of(*entity) : nullptr;
    if (cover == nullptr)
    {
        return 0;
    }
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    // A type past the end of the table is treated like one without a cursor. With 5 entries, types
    // 0 to 4 are looked up and type 5 gives kCoverCursorNone, hence kCoverNone. The same happens
    // when there is no tuning bag.
    const uint32_t type = cover->GetCoverType();
    const CoverCursor cursor = tuning != nullptr && type < tuning->coverTypes.size()
                                   ? tuning->coverTypes[type].cursor
                                   : kCoverCursorNone;
    switch (cursor)
    {
        case kCoverCursorHeavy:
            return BindingBossHealth::kCoverHeavy;
        case kCoverCursorLight:
            return BindingBossHealth::kCoverLight;
        default:
            return BindingBossHealth::kCoverNone;
    }
}

// Falls back to an empty LocString, so callers can assign the result without a test.
LocString ScreenNameOf(const Entity* entity)
{
    const UIExtInfo* ui = QueryEntityUIExtInfo(entity);
    return ui != nullptr ? ui->ui.screenName : LocString();
}

// The entity's health: its cached maximum (computed when not yet cached).
bool EntityHealth(const Entity* entity, float& current, float& maximum)
{
    // On failure the two outputs are left untouched, so the caller must look at the result before
    // using them.
    const HealthExt* health = entity != nullptr ? QueryEntityExt0(entity) : nullptr;
    if (health == nullptr)
    {
        return false;
    }
    current = health->GetHealth();
    maximum = health->GetMaxHealth();
    return true;
}

// The match's world.
class MatchBossHealthWorld : public BossHealthWorld
{
public:
    BossHealthReading ReadSquad(uint32_t id) override
    {
        BossHealthReading reading;
        const ModWorld* world = ModWorld::Instance();
        const Squad* squad = world != nullptr && id != BindingBossHealth::kInvalidId
                                 ? world->GetSquadFromID(id)
                                 : nullptr;
        // Returning the untouched reading is how all three readers report a lost target; Update
        // answers it by hiding the panel.
        if (squad == nullptr)
        {
            return reading;
        }
        reading.found = true;
        // found and hasData are separate: a squad that exists but yields no health totals keeps
        // its name and cover on the panel, and only the bar is hidden.
        reading.hasData = GetSquadHealthTotals(squad, reading.current, reading.maximum);
        if (const SquadUIExtInfo* ui = GetSquadUIExtInfo(squad))
        {
            reading.name = ui->squadName;
        }
        // Without this extension hasSuppression is not set, and ApplyReading then leaves the
        // suppression clip as it is.
        if (GetSquadCombatBehaviourExt(squad) != nullptr)
        {
            reading.hasSuppression = true;
            reading.suppressed = IsSquadSuppressed(squad);
        }
        const std::vector<uint32_t>& members = squad->GetMemberIDs();
        if (!members.empty())
        {
            // The first member stands for the whole squad. Its entity may be null here, which
            // CoverInputOf accepts.
            reading.cover = CoverInputOf(world->GetEntityFromID(members.front()));
        }
        return reading;
    }

    BossHealthReading ReadEntity(uint32_t id) override
    {
        BossHealthReading reading;
        const ModWorld* world = ModWorld::Instance();
        const Entity* entity = world != nullptr && id != BindingBossHealth::kInvalidId
                                   ? world->GetEntityFromID(id)
                                   : nullptr;
        // A dead or not yet spawned entity counts as not found, so the panel closes on death even
        // while the entity object still exists.
        if (entity == nullptr || !entity->IsAliveAndSpawned())
        {
            return reading;
        }
        reading.found = true;
        reading.hasData = EntityHealth(entity, reading.current, reading.maximum);
        reading.name = ScreenNameOf(entity);
        reading.cover = CoverInputOf(entity);
        return reading;
    }

    BossHealthReading ReadEntityGroup(uint32_t id) override
    {
        BossHealthReading reading;
        const ModWorld* world = ModWorld::Instance();
        Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr;
        const GMGroupBase* group =
            vesk != nullptr ? vesk->GetEGroupManager().GetGroupFromID(id) : nullptr;
        if (group == nullptr)
        {
            return reading;
        }
        const Entity* first = nullptr;
        // Sums the members that have health: 300 of 500 and 100 of 200 give 400 of 700. Ids that
        // no longer resolve add nothing, so the maximum can shrink from one reading to the next.
        for (const uint32_t member : group->GetMemberIDs())
        {
            const Entity* entity = world->GetEntityFromID(member);
            if (entity == nullptr)
            {
                continue;
            }
            // The first member that resolves supplies name and cover, whether or not it has
            // health.
            first = first != nullptr ? first : entity;
            float current = 0.0f;
            float maximum = 0.0f;
            if (EntityHealth(entity, current, maximum))
            {
                reading.hasData = true;
                reading.current += current;
                reading.maximum += maximum;
            }
        }
        // A group that still exists but has no resolvable member is reported as lost, just like a
        // missing group.
        if (first == nullptr)
        {
            return reading;
        }
        reading.found = true;
        reading.name = ScreenNameOf(first);
        reading.cover = CoverInputOf(first);
        return reading;
    }

    // The bar is shown on the main thread, where no game event may be sent: the event goes
    // out before the next step, as simulation code (dropped outside a match).
    void SendShownEvent() override
    {
        ModGameInterface* game = ModGameInterface::Instance();
        TaskInterface* tasks = game != nullptr ? game->GetTaskInterface() : nullptr;
        if (tasks != nullptr)
        {
            tasks->AddTask(std::make_unique<ShownEventTask>());
        }
    }

    void PlayPopupSound() override
    {
        murmel::PooledHandle handle;
        murmel::play(BindingBossHealth::kPopupSound, handle, -1);
    }

    LocString GetString(uint32_t id) override { return Localizer::GetString(id); }
};

// Touches the widget only on a real change, since ShowPair and the update helpers call this on
// each update.
void ShowWidget(SFWidget* widget, bool visible)
{
    if (widget != nullptr && widget->IsVisible() != visible)
    {
        widget->SetVisible(visible);
    }
}

void SendLabel(SFWidget* widget, const char* label, bool play = true)
{
    if (widget != nullptr)
    {
        widget->SetFrameLabel(label, play);
    }
}
}  // namespace

BindingBossHealth::BindingBossHealth(BindingHost* host)
    : BindingBossHealth(host, std::make_unique<MatchBossHealthWorld>())
{
}

// Takes any BossHealthWorld, so the binding can run without a match. The pointer must not be null:
// m_world is used without a test throughout.
BindingBossHealth::BindingBossHealth(BindingHost* host, std::unique_ptr<BossHealthWorld> world)
    : Binding(host), m_world(std::move(world))
{
    SetPanelSlot(kPanelSlot);
    SetHotkey(kHotkey);
}

BindingBossHealth::~BindingBossHealth() = default;

void BindingBossHealth::RefreshHotkeys()
{
    SetHotkey(kHotkey);
}

bool BindingBossHealth::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    FindWidgetAs(keys.GetKey("/health"), m_bossBar);
    FindWidgetAs(keys.GetKey("/health_hero"), m_heroBar);
    FindText(keys.GetKey("/boss_name"), m_bossName);
    FindText(keys.GetKey("/name_hero"), m_heroName);
    FindWidget(keys.GetKey("/suppression"), m_suppressionClip);
    FindWidget(keys.GetKey("/cover"), m_coverClip);
    FindWidget(keys.GetKey("/background"), m_bossBackground);
    FindWidget(keys.GetKey("/background_hero"), m_heroBackground);
    FindWidget(keys.GetKey("/morcant_health_armour"), m_armourClip);
    for (int32_t i = 0; i < kArmourSegments; ++i)
    {
        FindWidget(keys.GetKey(kSegmentPaths[i]), m_armourSegments[static_cast<size_t>(i)]);
    }
    // The clip itself stays visible from here on; SetCover shows and hides cover purely by playing
    // frame labels.
    ShowWidget(m_coverClip, true);
    return true;
}

void BindingBossHealth::Unbind()
{
    Binding::Unbind();
    ReleaseWidget(m_bossBar);
    ReleaseWidget(m_bossName);
    ReleaseWidget(m_suppressionClip);
    ReleaseWidget(m_coverClip);
    ReleaseWidget(m_bossBackground);
    ReleaseWidget(m_heroName);
    ReleaseWidget(m_heroBar);
    ReleaseWidget(m_heroBackground);
    ReleaseWidget(m_armourClip);
    for (SFWidget*& segment : m_armourSegments)
    {
        ReleaseWidget(segment);
    }
}

SFMovie* BindingBossHealth::FindPanel() const
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(kPanelSlot);
    return movies != nullptr && id > 0 ? movies->FindMovieInLayer(id, kLayer) : nullptr;
}

void BindingBossHealth::SetPanelShown(SFMovie* panel, bool show)
{
    if (panel != nullptr && panel->IsVisible() != show)
    {
        panel->SetVisible(show);
    }
}

// Clearing the flag lets the popup sound play again when the panel next comes up with a target.
void BindingBossHealth::HideForLostTarget(SFMovie* panel)
{
    SetPanelShown(panel, false);
    m_popupPlayed = false;
}

// Exactly one of the two widget sets is visible. This runs before the mode's own work in Update,
// so UpdateBar can still hide the chosen bar when there is no data.
void BindingBossHealth::ShowPair(bool hero)
{
    ShowWidget(m_heroBackground, hero);
    ShowWidget(m_heroName, hero);
    ShowWidget(m_heroBar, hero);
    ShowWidget(m_bossBackground, !hero);
    ShowWidget(m_bossName, !hero);
    ShowWidget(m_bossBar, !hero);
}

void BindingBossHealth::Update(const BindingUpdateContext& /*context*/)
{
    SFMovie* panel = FindPanel();
    // A hidden panel is not updated and its target is not read; Execute or one of the show calls
    // has to make it visible first.
    if (panel == nullptr || !panel->IsVisible())
    {
        return;
    }
    ShowPair(m_heroMode);
    switch (m_mode)
    {
        case BossHealthMode::Squad:
        case BossHealthMode::Entity:
        {
            const BossHealthReading reading = m_mode == BossHealthMode::Squad
                                                  ? m_world->ReadSquad(m_targetId)
                                                  : m_world->ReadEntity(m_targetId);
            if (!reading.found)
            {
                // Forgetting the id makes the loss final: HasTarget then fails and Execute cannot
                // reopen the panel. The group case below keeps its id, so a group that resolves
                // again can be reopened.
                m_targetId = kInvalidId;
                HideForLostTarget(panel);
                return;
            }
            // A zero maximum gives an empty bar instead of a division by zero.
            const float fraction =
                reading.maximum != 0.0f ? reading.current / reading.maximum : 0.0f;
            ApplyReading(panel, reading, fraction);
            break;
        }
        case BossHealthMode::EntityGroup:
        {
            const BossHealthReading reading = m_world->ReadEntityGroup(m_targetId);
            if (!reading.found)
            {
                HideForLostTarget(panel);
                return;
            }
            // The largest maximum seen: the bar does not refill when members die.
            m_maxHealth = std::max(m_maxHealth, reading.maximum);
            // Say three members of 1000 each start at 3000. When one is gone and the others are
            // unhurt, the reading is 2000 of 2000, but the bar shows 2000 / 3000, about 0.67.
            const float fraction = m_maxHealth != 0.0f ? reading.current / m_maxHealth : 0.0f;
            ApplyReading(panel, reading, fraction);
            break;
        }
        case BossHealthMode::Custom:
        {
            // Custom mode reads nothing from the world: both numbers come from SetCustom and
            // SetCustomHealth, so there is always data.
            const float fraction = m_maxHealth != 0.0f ? m_customHealth / m_maxHealth : 0.0f;
            UpdateBar(panel, fraction, false);
            SetName(m_customName);
            HideSuppression();
            // Plays the matching out animation if an earlier target left a cover icon showing.
            SetCover(kCoverNone);
            break;
        }
        case BossHealthMode::None:
            break;
    }
}

void BindingBossHealth::ApplyReading(SFMovie* panel, const BossHealthReading& reading,
                                     float fraction)
{
    UpdateBar(panel, fraction, !reading.hasData);
    SetName(reading.name);
    // Suppression is shown for squads only. The other modes hide the clip on each update, which
    // also clears what a previous squad target left behind.
    if (m_mode != BossHealthMode::Squad)
    {
        HideSuppression();
    }
    else if (reading.hasSuppression)
    {
        SetSuppressed(reading.suppressed);
    }
    SetCover(reading.cover);
}

void BindingBossHealth::UpdateBar(SFMovie* panel, float fraction, bool noData)
{
    SFProgressBar* bar = m_heroMode ? m_heroBar : m_bossBar;
    if (bar == nullptr)
    {
        return;
    }
    // Leaves before the popup code, so the sound waits for the first reading that has health.
    if (noData)
    {
        ShowWidget(bar, false);
        return;
    }
    ShowWidget(bar, true);
    // The fraction can leave the range, for instance 1200 / 1000 = 1.2 when health exceeds its
    // maximum; the bar then shows full.
    bar->SetProgress(std::clamp(fraction, 0.0f, 1.0f));
    // Plays once per showing, not per update. The flag is cleared when the target is lost or when
    // ShowTarget hides the panel.
    if (panel != nullptr && panel->IsVisible() && !m_popupPlayed)
    {
        m_popupPlayed = true;
        m_world->PlayPopupSound();
    }
    // The bar keeps the colour it was made with: nothing is re-sent.
}

// Shows the text widget again as well as filling it, in the set that m_heroMode selects.
void BindingBossHealth::SetName(const LocString& text)
{
    SFText* name = m_heroMode ? m_heroName : m_bossName;
    if (name != nullptr)
    {
        name->SetText(text.c_str());
        ShowWidget(name, true);
    }
}

void BindingBossHealth::SetSuppressed(bool suppressed)
{
    if (suppressed)
    {
        // Only the change to suppressed sends the label; sending it on each update would keep
        // restarting the animation at its first frame.
        if (!m_suppressionShown)
        {
            m_suppressionShown = true;
            ShowWidget(m_suppressionClip, true);
            SendLabel(m_suppressionClip, "suppression_start");
        }
        return;
    }
    HideSuppression();
}

void BindingBossHealth::HideSuppression()
{
    // Cleared even if the clip is missing or already hidden, so the next suppression starts its
    // animation afresh.
    m_suppressionShown = false;
    ShowWidget(m_suppressionClip, false);
}

// At most one of the two flags is set, and a label is sent only when the state changes. Heavy,
// heavy, none plays heavy_in, nothing, heavy_out. Going straight from heavy to light plays
// light_in alone, without heavy_out.
void BindingBossHealth::SetCover(int32_t cover)
{
    switch (cover)
    {
        case kCoverHeavy:
            if (!m_heavyCoverShown)
            {
                m_heavyCoverShown = true;
                m_lightCoverShown = false;
                SendLabel(m_coverClip, "heavy_in");
            }
            break;
        case kCoverLight:
            if (!m_lightCoverShown)
            {
                m_heavyCoverShown = false;
                m_lightCoverShown = true;
                SendLabel(m_coverClip, "light_in");
            }
            break;
        case kCoverNone:
            if (m_heavyCoverShown)
            {
                m_heavyCoverShown = false;
                SendLabel(m_coverClip, "heavy_out");
            }
            else if (m_lightCoverShown)
            {
                m_lightCoverShown = false;
                SendLabel(m_coverClip, "light_out");
            }
            break;
        // An input that is none of the three leaves both the flags and the clip alone.
        default:
            break;
    }
}

// Reopens a hidden panel when its target still exists. It changes neither target nor mode, and it
// sends no shown event.
void BindingBossHealth::Execute(const BindingUpdateContext& /*context*/)
{
    SFMovie* panel = FindPanel();
    if (panel != nullptr && HasTarget() && !panel->IsVisible())
    {
        panel->SetVisible(true);
    }
}

bool BindingBossHealth::HasTarget()
{
    switch (m_mode)
    {
        case BossHealthMode::Squad:
            // Squad, entity and group are read afresh from the world, so a remembered id whose
            // object has gone does not count as a target.
            return m_targetId != kInvalidId && m_world->ReadSquad(m_targetId).found;
        case BossHealthMode::Entity:
            return m_world->ReadEntity(m_targetId).found;
        case BossHealthMode::EntityGroup:
            return m_world->ReadEntityGroup(m_targetId).found;
        case BossHealthMode::Custom:
            // A custom bar has no object in the world that could be lost.
            return true;
        case BossHealthMode::None:
            break;
    }
    return false;
}

void BindingBossHealth::ShowTarget(bool show, uint32_t id, BossHealthMode mode, bool hero)
{
    SetPanelShown(FindPanel(), show);
    // Hiding returns before the target is touched, so id and mode survive and Execute can bring
    // the same target back.
    if (!show)
    {
        m_popupPlayed = false;
        return;
    }
    m_targetId = id;
    m_mode = mode;
    // Must start from zero, because the group mode only ever raises it. A maximum of 3000 left by
    // an earlier group would show a fresh group of 500 at a sixth of the bar.
    m_maxHealth = 0.0f;
    m_customHealth = 0.0f;
    m_heroMode = hero;
    // Sent for each show request, even when the panel was already visible; ShowCustom does not
    // send it.
    m_world->SendShownEvent();
}

// The other arguments are ignored when hiding. A custom bar uses the boss widgets, so hero mode is
// switched off.
void BindingBossHealth::ShowCustom(bool show, uint32_t nameId, float maximum)
{
    SetPanelShown(FindPanel(), show);
    if (show)
    {
        SetCustom(nameId, maximum);
        m_heroMode = false;
    }
}

// Starts the bar full, with health equal to the maximum. It can be called without ShowCustom, and
// then switches the mode but leaves the panel's visibility as it was.
void BindingBossHealth::SetCustom(uint32_t nameId, float maximum)
{
    m_mode = BossHealthMode::Custom;
    m_customName = m_world->GetString(nameId);
    m_maxHealth = maximum;
    m_customHealth = maximum;
}

void BindingBossHealth::SetCustomHealth(float value)
{
    // Ignored in the other modes, which take health from the world. With a maximum of 500, a value
    // of 700 is stored as 500 and -20 as 0.
    if (m_mode == BossHealthMode::Custom)
    {
        // Not std::clamp: a negative maximum must not make the range empty.
        m_customHealth = std::min(std::max(value, 0.0f), m_maxHealth);
    }
}

void BindingBossHealth::ShowArmour(bool visible, bool intro)
{
    if (m_armourClip == nullptr)
    {
        return;
    }
    m_armourClip->SetVisible(visible);
    if (visible)
    {
        // With the intro the clip plays from its start; without it the clip jumps to its end label
        // and stands still there, so the armour appears complete at once. The flag has no effect
        // when hiding.
        if (intro)
        {
            m_armourClip->SetFrameLabel("intro_begin", true);
        }
        else
        {
            m_armourClip->SetFrameLabel("end", false);
        }
    }
}

void BindingBossHealth::ShowArmourSegment(int32_t index, bool visible, bool fade)
{
    // The unsigned comparison rejects both ends in one test: -1 turns into 4294967295, which is
    // above any valid index.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kArmourSegments))
    {
        return;
    }
    SFWidget* segment = m_armourSegments[static_cast<size_t>(index)];
    if (segment == nullptr)
    {
        return;
    }
    if (visible)
    {
        // Going back to the default frame matters after a fade, which would otherwise leave the
        // clip on its faded frames. The fade argument is not used when showing.
        segment->SetVisible(true);
        segment->SetFrameLabel("default", false);
    }
    else if (fade)
    {
        // The fade is left to the clip's animation, and the widget stays visible while it runs;
        // hiding it here would cut the animation off.
        segment->SetFrameLabel("fade_out_begin", true);
    }
    else
    {
        segment->SetVisible(false);
    }
}
