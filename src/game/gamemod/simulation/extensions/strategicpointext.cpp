/*
 * Runs a strategic point's capture as a state machine that SE_Execute advances through Step.
 * Squads enter and leave through AddCapturer and RemoveCapturer, which change the capturer list
 * and the state, while StepCaptureState moves the progress, counted in ticks up to "capture_time",
 * and makes the transitions that depend on it. The owner is not kept here: it is read from the
 * entity and changed through PlayerCapturedPoints in SetOwnerTeam. Structures given to
 * AddStructure wait in one list until they are built, then move to a second list that holds the
 * point secured. Results go out as game events, start actions and animator variables, and the
 * state is saved, loaded and added to the sync check.
 */
#include "game/gamemod/simulation/extensions/strategicpointext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcaptureext.h"
#include "game/gamemod/simulation/player/playercapturedpoints.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/queries/capturequeries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr char kPointBag[] = "strategic_point_ext";
constexpr char kSquadCaptureBag[] = "squad_capture_strategic_point_ext";
constexpr uint32_t kEntityModifierCaptureEnabled = 36;
constexpr int32_t kNeutral = ModMatchRules::kTeamNeutral;
// A mask of bits 7 to 10, tested against the match's game type; one shared bit is enough to count.
constexpr uint32_t kFreeForAllGameTypes = 0x780;

// Null when there is no world. A caller that gets a player back therefore also knows that g_World
// is set, which ShareWithTeam relies on.
Player* PlayerOf(uint32_t id)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(id) : nullptr;
}

int32_t TeamOfOwner(const Squad& squad)
{
    return GetPlayerTeamID(PlayerOf(squad.GetOwnerID()));
}

// The squad capture bag's flag; `fallback` without the bag.
bool SquadBagFlag(const Squad& squad, const char* field, bool fallback)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    if (!access.HasBag(squad.GetBlueprint(), kSquadCaptureBag))
    {
        return fallback;
    }
    // The bag is known to be there, so a missing field falls to the default of 1 and reads as
    // true; `fallback` answers only for a missing bag.
    return access.GetValue(squad.GetBlueprint(), kSquadCaptureBag, field, 1.0f) != 0.0f;
}

const char* StateName(int32_t state)
{
    // Indexed by the state's value, so the order has to follow the CS_ constants up to CS_Secured.
    static const char* const kNames[] = {"INVALID",           "Uncaptured",  "BeingCaptured",
                                         "Captured",          "CoolingDown", "Reverting",
                                         "RevertingCooldown", "Secured"};
    return state >= 0 && state <= StrategicPointExt::CS_Secured ? kNames[state] : "INVALID";
}
}  // namespace

StrategicPointExt::StrategicPointExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart), m_teamCapping(kNeutral)
{
}

StrategicPointExt::~StrategicPointExt()
{
    // Covers a point destroyed without SE_Removed. SE_Removed clears the flag, so the observer is
    // not detached twice.
    if (m_observingStructure)
    {
        GetController().DetachModObserver(this);
    }
}

std::unique_ptr<Extension> StrategicPointExt::Make(EntityController& controller,
                                                   const EntityExtensionEntry&)
{
    return std::make_unique<StrategicPointExt>(controller);
}

int32_t StrategicPointExt::GetExtensionID() const
{
    return EXTID_StrategicPoint;
}

int32_t StrategicPointExt::CaptureTicks() const
{
    // The cast drops the fraction: 12.9 gives 12 ticks, and 0.5 gives 0, which the progress code
    // treats as having no valid time.
    return static_cast<int32_t>(BlueprintAccess::Instance().GetValue(
        GetEntity().GetBlueprint(), kPointBag, "capture_time", 10.0f));
}

int32_t StrategicPointExt::UncaptureTicks() const
{
    return static_cast<int32_t>(BlueprintAccess::Instance().GetValue(
        GetEntity().GetBlueprint(), kPointBag, "uncapture_time", 10.0f));
}

void StrategicPointExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_CreationFinished:
        {
            const Player* owner = PlayerOf(GetEntity().GetOwnerID());
            if (owner != nullptr)
            {
                // Forced because the entity already has this owner: the team equals
                // GetOwnerTeam(), and without force SetOwnerTeam would return before giving the
                // point to the team's players.
                SetCaptured(GetPlayerTeamID(owner), true);
            }
            else
            {
                ResetToUncaptured();
            }
            break;
        }
        case SimEvent::SE_Placed:
            if (!m_observingStructure)
            {
                GetController().AttachModObserver(this, ModEvent_StructureNotify);
                m_observingStructure = true;
            }
            // The actions of a capture made before the point was in the world start now.
            if (m_listenForStartActions &&
                (m_captureState == CS_Captured || m_captureState == CS_Secured))
            {
                RunStartActions(m_captureState == CS_Secured);
            }
            m_listenForStartActions = false;
            // The value does not change; this sends progress and owner to the animator again now
            // that the point is in the world.
            SetProgress(m_captureProgress);
            break;
        case SimEvent::SE_Removed:
            if (m_observingStructure)
            {
                GetController().DetachModObserver(this);
                m_observingStructure = false;
            }
            break;
        // Close to ResetToUncaptured, but the progress is written directly, so nothing goes to the
        // animator, and m_listenForStartActions keeps its value.
        case SimEvent::SE_Killed:
            m_captureState = CS_Uncaptured;
            m_capturers.clear();
            m_teamCapping = kNeutral;
            SetOwnerTeam(kNeutral, false);
            m_captureProgress = 0.0f;
            m_runningActions.Clear();
            break;
        case SimEvent::SE_Execute:
            Step();
            break;
        default:
            break;
    }
}

void StrategicPointExt::OnModEvent(const ModEvent& event)
{
    const auto* notice = dynamic_cast<const StructureNotifyEvent*>(&event);
    // Other event types fail the cast, and of the structure notices only code 0 goes on.
    if (notice == nullptr || notice->notifyCode != 0)
    {
        return;
    }
    // An owned point that is, for example, Reverting jumps back to fully captured and loses its
    // capturers. The team passed is the present one, so SetOwnerTeam returns early and no
    // ownership changes.
    if (GetEntity().GetOwnerID() != Player::InvalidID && m_captureState != CS_Captured)
    {
        SetCaptured(GetOwnerTeam(), false);
    }
}

// Capturers are kept as ids, so a squad that has left the world comes back as null here, the same
// as an index past the end.
Squad* StrategicPointExt::FindCapturer(size_t index) const
{
    return index < m_capturers.size() && g_World != nullptr
               ? g_World->GetSquadFromID(m_capturers[index])
               : nullptr;
}

bool StrategicPointExt::IsCapturer(const Squad& squad) const
{
    return std::find(m_capturers.begin(), m_capturers.end(), squad.GetID()) != m_capturers.end();
}

int32_t StrategicPointExt::GetOwnerTeam() const
{
    return GetPlayerTeamID(PlayerOf(GetEntity().GetOwnerID()));
}

float StrategicPointExt::GetProgressFraction() const
{
    const int32_t ticks = CaptureTicks();
    if (ticks <= 0)
    {
        // Nothing to divide by: a point its owner holds counts as whole.
        const bool owned = m_captureState == CS_Captured || m_captureState == CS_Reverting ||
                           m_captureState == CS_RevertingCooldown || m_captureState == CS_Secured;
        return owned ? 1.0f : 0.0f;
    }
    // With 40 ticks and a progress of 10 this is 0.25. The clamp is needed because a step adds or
    // subtracts its whole rate before the limits are tested, so the raw value can pass either end.
    return std::clamp(m_captureProgress / static_cast<float>(ticks), 0.0f, 1.0f);
}

int32_t StrategicPointExt::GetTicksLeft() const
{
    const int32_t ticks = CaptureTicks();
    // Only whole ticks count as done: 10 ticks with a progress of 3.7 leave 7.
    const int32_t done = static_cast<int32_t>(m_captureProgress);
    return done > ticks ? 0 : ticks - done;
}

// `force` skips only the modifier at the end; a point under construction or at zero health is
// refused either way. A point without a HealthExt passes the health test.
bool StrategicPointExt::IsCapturable(bool force) const
{
    const Entity& point = GetEntity();
    if (IsEntityUnderConstruction(point))
    {
        return false;
    }
    const auto* health = ExtensionCast<const HealthExt*>(GetController().QI(EXTID_Health));
    if (health != nullptr && health->GetHealth() <= 0.0f)
    {
        return false;
    }
    return force || BlueprintCostModifiers::Instance().IsEntityModifierEnabled(
                        &point, kEntityModifierCaptureEnabled, true);
}

// Answers for a player's team in the present state. Squad blueprints are not looked at here;
// CanSquadCapture and AllowsSquadBlueprint do that.
bool StrategicPointExt::CanCapture(bool force, const Player* player) const
{
    if (!IsCapturable(force))
    {
        return false;
    }
    const int32_t team = GetPlayerTeamID(player);
    switch (m_captureState)
    {
        case CS_BeingCaptured:
        case CS_CoolingDown:
            // While squads are capturing, only their own team may join them. Once the list is
            // empty any team may start, and StartCapture decides whether the remaining progress
            // counts for it.
            return m_capturers.empty() || team == m_teamCapping;
        case CS_Secured:
            return false;
        case CS_Captured:
        case CS_Reverting:
        case CS_RevertingCooldown:
            if (team == GetOwnerTeam())
            {
                return false;
            }
            // Keeps all squads on the list in one team, which lets the first squad stand for the
            // whole list when the team, the rate and the new owner are worked out.
            if (!m_capturers.empty() && team != m_teamCapping)
            {
                return false;
            }
            // A structure still listed as under construction protects the point from being
            // reverted; finished ones protect it through CS_Secured.
            return !HasConstructions();
        default:
            return true;  // below 2 or above 7
    }
}

// Stricter than AddCapturer, which asks only CanCapture: the squad also needs the capture bag and
// the flag that fits the present phase.
bool StrategicPointExt::CanSquadCapture(const Squad& squad) const
{
    if (!CanCapture(false, PlayerOf(squad.GetOwnerID())) || m_captureState < CS_Uncaptured ||
        m_captureState > CS_RevertingCooldown)
    {
        return false;
    }
    if (!BlueprintAccess::Instance().HasBag(squad.GetBlueprint(), kSquadCaptureBag))
    {
        return false;
    }
    // In these states an owner holds the point, so its progress has to be brought down first and
    // "can_uncapture" decides. In the others "can_capture" does.
    const bool uncapture = m_captureState == CS_Captured || m_captureState == CS_Reverting ||
                           m_captureState == CS_RevertingCooldown;
    return SquadBagFlag(squad, uncapture ? "can_uncapture" : "can_capture", false);
}

bool StrategicPointExt::AllowsSquadBlueprint(const Entity& point,
                                             const PropertyBagGroup* squadBlueprint)
{
    if (!BlueprintAccess::Instance().HasBag(point.GetBlueprint(), kPointBag))
    {
        return false;
    }
    const StrategicPointExtInfo* info = GetStrategicPointExtInfo(&point);
    // A point that has the bag but no info object puts no limit on blueprints; a point without the
    // bag was refused above.
    return info == nullptr || info->IsAllowedToCapture(squadBlueprint);
}

bool StrategicPointExt::AcceptsCaptureType(const Entity* point, const SquadCaptureExt* capture)
{
    return point != nullptr && capture != nullptr &&
           AllowsSquadBlueprint(*point, capture->GetSquad().GetBlueprint());
}

// True means the squad is on the list afterwards, including when it was there already. CanCapture
// comes before that test, so a listed squad also gets false while the point refuses its team.
bool StrategicPointExt::AddCapturer(Squad& squad)
{
    if (!CanCapture(false, PlayerOf(squad.GetOwnerID())))
    {
        return false;
    }
    if (IsCapturer(squad))
    {
        return true;
    }
    const int32_t team = TeamOfOwner(squad);
    // kNeutral in m_teamCapping means that nobody is capturing, so a squad without a real team
    // must not become the capturing side.
    if (team == kNeutral || team == ModMatchRules::kNoTeam)
    {
        return false;
    }
    m_capturers.push_back(squad.GetID());
    // Starting a capture gives a camouflaged squad away as an attack would.
    CamouflageExt::OnSquadAttack(squad);
    // Only the first squad moves the state; later ones just lengthen the list and take over when
    // those before them drop out.
    if (m_capturers.size() != 1)
    {
        return true;
    }
    if (GetOwnerTeam() == kNeutral)
    {
        // The squad has to be on the list by now, because StartCapture reads the team from the
        // first capturer.
        StartCapture();
    }
    else
    {
        // The owner keeps the point while its progress is taken down from wherever it stands;
        // StepCaptureState calls StartCapture once it reaches zero.
        m_captureState = CS_Reverting;
        m_teamCapping = team;
        SendChanged(CK_Reverting, PlayerOf(GetEntity().GetOwnerID()), squad.GetID());
    }
    return true;
}

void StrategicPointExt::RemoveCapturer(const Squad& squad)
{
    auto at = std::find(m_capturers.begin(), m_capturers.end(), squad.GetID());
    if (at == m_capturers.end())
    {
        return;
    }
    m_capturers.erase(at);
    // As long as one capturer remains the capture goes on, with no event and no change of state.
    if (!m_capturers.empty())
    {
        return;
    }
    // This is the leaving squad's owner, not the point's.
    const Player* owner = PlayerOf(squad.GetOwnerID());
    const std::vector<Entity*> members = GetSquadMembers(&squad, false);
    // Tells a squad that walked away from one that was lost. A squad with no members counts as
    // lost, and for a lost squad the event carries 0 in place of its id.
    const bool conscious = !members.empty() && IsAnyEntityConscious(members);
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(StrategicPointGameEvent(
            conscious ? GameEventSys::GE_CapturerLeft : GameEventSys::GE_CapturerLost, owner, 0,
            GetEntity().GetID(), conscious ? squad.GetID() : 0, GetProgressFraction()));
    }
    // With an owner the progress climbs back to full; without one it falls to zero.
    m_captureState = GetOwnerTeam() != kNeutral ? CS_RevertingCooldown : CS_CoolingDown;
}

void StrategicPointExt::SendChanged(int32_t kind, const Player* player, uint32_t squad) const
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(StrategicPointGameEvent(GameEventSys::GE_StrategicPointChanged, player,
                                                  kind, GetEntity().GetID(), squad,
                                                  GetProgressFraction()));
    }
}

// Moves the point between teams by adding it to and removing it from the players' captured points.
// The first capturer is looked up below, so a caller that wants the capture credited must clear
// m_capturers only afterwards, as SetCaptured does.
void StrategicPointExt::SetOwnerTeam(int32_t team, bool force)
{
    const int32_t old = GetOwnerTeam();
    // Without `force`, naming the present team does nothing, so callers need not compare first.
    if ((!force && team == old) || g_World == nullptr)
    {
        return;
    }
    Entity& point = GetEntity();
    // Every player of the old team loses the point (the owner gives it up); a team that keeps
    // it, forced again, keeps its owner.
    if (team != old)
    {
        for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
        {
            Player* player = g_World->GetPlayerAt(i);
            if (player != nullptr && GetPlayerTeamID(player) == old)
            {
                PlayerCapturedPoints::RemoveCapturedPoint(*player, point);
            }
        }
    }
    // Giving the point up ends here, since a neutral point has no players to gain it.
    if (team == kNeutral)
    {
        return;
    }
    // The first capturer's owner gains the point first and takes it; then the other players of
    // the team in the world's order, the owner (when it is on the team) before them.
    const Squad* first = FindCapturer(0);
    Player* capturerOwner = first != nullptr ? PlayerOf(first->GetOwnerID()) : nullptr;
    if (capturerOwner != nullptr && GetPlayerTeamID(capturerOwner) == team)
    {
        PlayerCapturedPoints::AddCapturedPoint(*capturerOwner, point);
        SendChanged(CK_Captured, capturerOwner, first->GetID());
    }
    // The owner is read again because the call above may just have changed it.
    if (Player* owner = PlayerOf(point.GetOwnerID());
        owner != nullptr && GetPlayerTeamID(owner) == team)
    {
        PlayerCapturedPoints::AddCapturedPoint(*owner, point);
    }
    // Players handled above come up again here, so AddCapturedPoint can be called more than once
    // for the same player. A player who is out of the game is passed over as long as the point has
    // no owner.
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        Player* player = g_World->GetPlayerAt(i);
        if (player != nullptr && GetPlayerTeamID(player) == team &&
            (point.GetOwnerID() != Player::InvalidID || !player->IsOutOfGame()))
        {
            PlayerCapturedPoints::AddCapturedPoint(*player, point);
        }
    }
}

// Takes the point from the owner's teammates and then adds it for the whole team again, leaving
// the ownership where it is.
void StrategicPointExt::ShareWithTeam()
{
    Entity& point = GetEntity();
    Player* owner = PlayerOf(point.GetOwnerID());
    const int32_t team = GetPlayerTeamID(owner);
    if (owner == nullptr || team == kNeutral || team == ModMatchRules::kNoTeam)
    {
        return;
    }
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        Player* player = g_World->GetPlayerAt(i);
        // The owner is left out, since removing the point from its owner would give it up.
        if (player != nullptr && player != owner && GetPlayerTeamID(player) == team)
        {
            PlayerCapturedPoints::RemoveCapturedPoint(*player, point);
        }
    }
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        Player* player = g_World->GetPlayerAt(i);
        if (player != nullptr && GetPlayerTeamID(player) == team)
        {
            PlayerCapturedPoints::AddCapturedPoint(*player, point);
        }
    }
}

void StrategicPointExt::SetProgress(float progress)
{
    // Stored unclamped; only the fraction sent to the animator is limited to 0 to 1.
    m_captureProgress = progress;
    // "capture_owner": 1 for a viewer of the owner's team, 2 for any other, 0 without owner.
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    const uint32_t id = GetEntity().GetID();
    // The owner is read at this moment, so SetCaptured and ResetToUncaptured change the ownership
    // first. In the other order the animator would show the former owner until the next call.
    const uint32_t owner = GetEntity().GetOwnerID();
    if (owner != Player::InvalidID)
    {
        dispatch.SetViewerVariable(id, "capture_owner", owner, 1.0f, 2.0f);
    }
    else
    {
        dispatch.SetVariable(id, "capture_owner", 0.0f, false);
    }
    dispatch.SetVariable(id, "capture_progress", GetProgressFraction(), false);
}

// Ends any capture with `team` as the holder and full progress. It also serves to restore an
// owner's point, in which case the ownership step does nothing.
void StrategicPointExt::SetCaptured(int32_t team, bool force)
{
    m_captureState = CS_Captured;
    // `team` is a copy, so clearing this is harmless even when StepCaptureState passed
    // m_teamCapping itself.
    m_teamCapping = kNeutral;
    SetOwnerTeam(team, force);
    // Has to follow SetOwnerTeam, which credits the first capturer's owner.
    m_capturers.clear();
    SetProgress(static_cast<float>(CaptureTicks()));
    if (GetEntity().IsAliveAndSpawned())
    {
        RunStartActions(false);
    }
    else
    {
        // Outside the world the actions wait for SE_Placed, which picks the captured or the
        // secured list from the state it finds then.
        m_listenForStartActions = true;
    }
}

void StrategicPointExt::ResetToUncaptured()
{
    m_captureState = CS_Uncaptured;
    m_capturers.clear();
    m_teamCapping = kNeutral;
    SetOwnerTeam(kNeutral, false);
    SetProgress(0.0f);
    m_runningActions.Clear();
    if (!GetEntity().IsAliveAndSpawned())
    {
        // Set here as well, so a point captured later but before its placing is covered; SE_Placed
        // ignores the flag while the point is uncaptured.
        m_listenForStartActions = true;
    }
}

void StrategicPointExt::RunStartActions(bool secured)
{
    // Captured and secured actions share this one runner, so the earlier list is dropped before
    // the new one is added, even if no info is found and nothing follows.
    m_runningActions.Clear();
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const StrategicPointExtInfo* info =
        blueprint != nullptr ? QueryStrategicPointExtInfo(*blueprint) : nullptr;
    if (info == nullptr)
    {
        return;
    }
    Target self;
    self.SetEntity(GetEntity());
    m_runningActions.AddActionList(secured ? info->securedActions : info->capturedActions,
                                   ConstOwnerPointer(&GetEntity()), self,
                                   DefaultActionExecuteContext(), 3);
}

void StrategicPointExt::StartCapture()
{
    const Squad* first = FindCapturer(0);
    const int32_t team = first != nullptr ? TeamOfOwner(*first) : kNeutral;
    // Left-over progress belongs to the team that made it. If team 0 left the point at 4 of 10
    // ticks, team 0 goes on from 4, but team 1 starts at 0.
    if (m_teamCapping != kNeutral && m_teamCapping != team)
    {
        SetProgress(0.0f);
    }
    m_captureState = CS_BeingCaptured;
    m_teamCapping = team;
    // Does nothing for a point that was neutral already; after a revert this is where the owner
    // loses it.
    SetOwnerTeam(kNeutral, false);
}

// `player` only names the team. The capturers are cleared first, so SetOwnerTeam finds the new
// owner among the team's players in the world's order.
void StrategicPointExt::InstantCapture(const Player* player)
{
    m_captureState = CS_Uncaptured;
    m_capturers.clear();
    m_teamCapping = kNeutral;
    // Going neutral first also makes a capture for the present team a real change, so the unforced
    // SetCaptured below does not stop at its equality test.
    SetOwnerTeam(kNeutral, false);
    SetProgress(0.0f);
    // Without a player the call leaves the point neutral and empty.
    if (player == nullptr)
    {
        return;
    }
    const int32_t team = GetPlayerTeamID(player);
    if (team == kNeutral)
    {
        const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
        dbTracef(
            "Requesting instant capture on point '%s' for player '%d' but player does not "
            "have a valid team!",
            blueprint != nullptr ? blueprint->GetFilename().c_str() : "", player->GetID());
        return;
    }
    SetCaptured(team, false);
}

void StrategicPointExt::ForceCooldown()
{
    // Both values are taken before anything changes: the team is gone after SetOwnerTeam, and with
    // a capture time of zero the fraction depends on the state.
    const int32_t owner = GetOwnerTeam();
    const float fraction = GetProgressFraction();
    m_captureState = CS_CoolingDown;
    m_capturers.clear();
    if (owner != kNeutral)
    {
        // Credits the remaining progress to the former owner's team, so StartCapture lets that
        // team go on from it while another starts at zero.
        m_teamCapping = owner;
    }
    SetOwnerTeam(kNeutral, false);
    // Just below where it stood: a fully held point with 100 capture ticks starts cooling down at
    // 99.
    SetProgress(fraction * static_cast<float>(CaptureTicks()) * 0.99f);
    m_runningActions.Clear();
}

// Drops squads from the front of the list until one may act. With a vanished squad, one whose flag
// is off and then a suitable one, the list ends up holding just the third. Squads dropped here
// send no event, and squads behind the one returned are not tested until they reach the front.
Squad* StrategicPointExt::FirstAllowedCapturer(bool uncapture)
{
    while (!m_capturers.empty())
    {
        Squad* first = FindCapturer(0);
        if (first == nullptr)
        {
            // A squad that is gone no longer captures.
            m_capturers.erase(m_capturers.begin());
            continue;
        }
        // Here a squad without the bag passes, unlike in CanSquadCapture; only a flag set to zero
        // removes a squad.
        if (SquadBagFlag(*first, uncapture ? "can_uncapture" : "can_capture", true))
        {
            return first;
        }
        m_capturers.erase(m_capturers.begin());
    }
    return nullptr;
}

void StrategicPointExt::Step()
{
    m_runningActions.Update();
    // Comes before the capture step, which can then rely on lists without vanished structures and
    // already sees a point that was secured just now.
    StepStructures();
    // While the point is not capturable its capture state stands still, so cooling down pauses as
    // well; structures and actions go on.
    if (IsCapturable(false))
    {
        StepCaptureState();
    }
    // Last, so the animator gets the state this step ended in.
    AnimateCaptureState();
    AnimateFriendlyState();
}

void StrategicPointExt::AnimateFriendlyState()
{
    const uint32_t owner = GetEntity().GetOwnerID();
    const Squad* first = FindCapturer(0);
    const uint32_t capturer = first != nullptr ? first->GetOwnerID() : Player::InvalidID;
    // Sends only when the owner or the first capturer has changed. The separate flag lets the
    // first call through even if both ids equal the stored starting values.
    if (m_friendlyStateSet && owner == m_friendlyStateOwner && capturer == m_friendlyStateCapturer)
    {
        return;
    }
    m_friendlyStateSet = true;
    m_friendlyStateOwner = owner;
    m_friendlyStateCapturer = capturer;
    static constexpr char kName[] = "captured_friendly_state";
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    const uint32_t id = GetEntity().GetID();
    const bool freeForAll = (ModMatchRules::Instance().GetGameType() & kFreeForAllGameTypes) != 0;
    // The owner comes before a capturer, so a point being reverted still shows as its owner's.
    const uint32_t holder = owner != Player::InvalidID ? owner : capturer;
    if (holder == Player::InvalidID)
    {
        dispatch.SetTextVariable(id, kName, "uncaptured");
        return;
    }
    const bool held = owner != Player::InvalidID;
    if (freeForAll)
    {
        // Team indices beyond the six the decorator knows set nothing.
        const int32_t team = GetPlayerTeamID(PlayerOf(holder));
        if (team >= 0 && team <= 5)
        {
            // A point held by team 2 gives "captured_by_team2", and a neutral one that team 2 is
            // taking gives "being_captured_by_team2".
            dispatch.SetTextVariable(
                id, kName,
                (held ? "captured_by_team" : "being_captured_by_team") + std::to_string(team));
        }
        return;
    }
    if (held)
    {
        dispatch.SetViewerTextVariable(id, kName, owner, "captured_by_friend", "captured_by_enemy",
                                       "captured_by_enemy");
    }
    else
    {
        dispatch.SetViewerTextVariable(id, kName, capturer, "being_captured_by_friend",
                                       "being_captured_by_enemy", "uncaptured");
    }
}

void StrategicPointExt::AnimateCaptureState()
{
    // The state machine is told once per change, not on every step.
    if (m_captureState == m_lastAnimatedState)
    {
        return;
    }
    m_lastAnimatedState = m_captureState;
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const StrategicPointExtInfo* info =
        blueprint != nullptr ? QueryStrategicPointExtInfo(*blueprint) : nullptr;
    if (info == nullptr || info->stateMachineName == dca::Key::INVALID)
    {
        return;
    }
    dca::Key state = info->uncapturedState;
    if (m_captureState == CS_Captured || m_captureState == CS_Reverting)
    {
        state = info->capturedState;
    }
    else if (m_captureState == CS_Secured)
    {
        state = info->securedState;
    }
    AnimatorDispatch::Instance().SetState(GetEntity().GetID(), info->stateMachineName, state, 0.0f);
}

void StrategicPointExt::StepCaptureState()
{
    const float captureTicks = static_cast<float>(CaptureTicks());
    const float uncaptureTicks = static_cast<float>(UncaptureTicks());
    const bool timesValid = captureTicks >= 1.0f && uncaptureTicks >= 1.0f;
    // Progress per step while nobody is capturing, chosen so that a full bar takes the uncapture
    // time: with 30 capture ticks and 10 uncapture ticks it is 3 a step, or 10 steps. If either
    // time is below 1 it stays 0 and the cooling states jump to their end instead.
    const float coolRate = timesValid ? captureTicks / uncaptureTicks : 0.0f;
    switch (m_captureState)
    {
        case CS_BeingCaptured:
        {
            Squad* first = FirstAllowedCapturer(false);
            if (first == nullptr)
            {
                // Progress stays as it is in this step; it starts to fall with the next one.
                m_captureState = CS_CoolingDown;
                return;
            }
            SetProgress(m_captureProgress + GetSquadCaptureRate(first, &GetEntity()));
            CamouflageExt::RevealSquad(*first);
            // The value may overshoot here; SetCaptured puts it back to exactly the capture time.
            if (m_captureProgress >= captureTicks)
            {
                SetCaptured(m_teamCapping, false);
            }
            return;
        }
        case CS_Captured:
        {
            // How far the first structure on the point is built.
            float progress = m_secureEntities.empty() ? 0.0f : 1.0f;
            // A structure being built takes precedence over finished ones. If it has no
            // construction left to do, the progress stays at 1.
            if (!m_constructions.empty())
            {
                progress = 1.0f;
                // StepStructures ran earlier in the same step and empties the list when there is
                // no world, so g_World is set whenever an id is left.
                Entity* first = g_World->GetEntityFromID(m_constructions.front());
                const ConstructionExt* construction =
                    first != nullptr ? GetEntityConstructionExt(*first) : nullptr;
                const float total = construction != nullptr
                                        ? static_cast<float>(construction->GetBuildTime())
                                        : 0.0f;
                if (construction != nullptr && construction->HasConstructionLeft() && total >= 1.0f)
                {
                    // With a build time of 50 and 20 left this is 0.6.
                    progress = 1.0f - construction->GetConstructionLeft() / total;
                }
            }
            SetUpgradeProgress(progress);
            return;
        }
        case CS_Secured:
        {
            const auto outside = [](uint32_t id)
            {
                const Entity* structure = g_World->GetEntityFromID(id);
                return structure == nullptr || !structure->IsAliveAndSpawned();
            };
            // Stricter than the test in StepStructures: a structure that still exists but is no
            // longer alive and spawned stops securing the point too.
            m_secureEntities.erase(
                std::remove_if(m_secureEntities.begin(), m_secureEntities.end(), outside),
                m_secureEntities.end());
            if (m_secureEntities.empty())
            {
                SetUpgradeProgress(0.0f);
                // The owner stays, but from here on CanCapture lets other teams revert the point
                // again.
                m_captureState = CS_Captured;
            }
            return;
        }
        case CS_CoolingDown:
            // At 3 a step, a progress of 12 goes through 9, 6 and 3 and reaches 0 in the fourth
            // step, which resets the point.
            SetProgress(timesValid ? m_captureProgress - coolRate : 0.0f);
            if (m_captureProgress <= 0.0f)
            {
                ResetToUncaptured();
            }
            return;
        case CS_Reverting:
        {
            Squad* first = FirstAllowedCapturer(true);
            if (first == nullptr)
            {
                m_captureState = CS_RevertingCooldown;
                return;
            }
            const float rate = GetSquadCaptureRate(first, &GetEntity());
            // The squad's rate is scaled by the same ratio as cooling: with 30 capture ticks, 10
            // uncapture ticks and a rate of 2, a step takes 6, so a full point falls in 5 steps.
            // Without valid times it falls at once.
            SetProgress(uncaptureTicks > 0.0f && captureTicks >= 1.0f
                            ? m_captureProgress - (captureTicks / uncaptureTicks) * rate
                            : 0.0f);
            if (m_captureProgress <= 0.0f)
            {
                // Both events go out before StartCapture, which takes the point from its owner;
                // afterwards the losing player could no longer be read from the entity.
                SendChanged(CK_LostByOwner, PlayerOf(GetEntity().GetOwnerID()), first->GetID());
                SendChanged(CK_WonByCapturer, PlayerOf(first->GetOwnerID()), first->GetID());
                StartCapture();
            }
            return;
        }
        case CS_RevertingCooldown:
            // Without valid times the whole progress comes back at once, as in cooling down.
            SetProgress(timesValid ? m_captureProgress + coolRate : captureTicks);
            if (m_captureProgress >= captureTicks)
            {
                // The owner never lost the point, so no ownership changes, but the captured
                // actions are started afresh.
                SetCaptured(GetOwnerTeam(), false);
            }
            return;
        default:
            return;
    }
}

// Every structure starts in the construction list, even one that is already complete; the next
// StepStructures moves it on. Adding a known structure again changes nothing.
void StrategicPointExt::AddStructure(const Entity& structure)
{
    AddAddon(structure);
    const uint32_t id = structure.GetID();
    if (std::find(m_constructions.begin(), m_constructions.end(), id) == m_constructions.end() &&
        std::find(m_secureEntities.begin(), m_secureEntities.end(), id) == m_secureEntities.end())
    {
        m_constructions.push_back(id);
    }
}

namespace
{
bool IsGone(uint32_t id)
{
    return g_World == nullptr || g_World->GetEntityFromID(id) == nullptr;
}

// Counts instead of testing for an empty list, because ids of vanished structures stay listed
// until the next StepStructures.
size_t CountPresent(const std::vector<uint32_t>& ids)
{
    return static_cast<size_t>(
        std::count_if(ids.begin(), ids.end(), [](uint32_t id) { return !IsGone(id); }));
}
}  // namespace

bool StrategicPointExt::HasConstructions() const
{
    return CountPresent(m_constructions) != 0;
}

bool StrategicPointExt::HasSecureEntities() const
{
    return CountPresent(m_secureEntities) != 0;
}

void StrategicPointExt::StepStructures()
{
    // Vanished ids have to go first: the loop below uses the entity pointer without a null test.
    m_constructions.erase(std::remove_if(m_constructions.begin(), m_constructions.end(), IsGone),
                          m_constructions.end());
    m_secureEntities.erase(std::remove_if(m_secureEntities.begin(), m_secureEntities.end(), IsGone),
                           m_secureEntities.end());
    // Taken after the clean-up, so if the last securing structure vanished and another was
    // finished in the same step, the point counts as newly secured and SetSecured runs again.
    const bool wasSecured = !m_secureEntities.empty();
    for (auto it = m_constructions.begin(); it != m_constructions.end();)
    {
        const Entity* structure = g_World->GetEntityFromID(*it);
        if (IsEntityUnderConstruction(*structure))
        {
            ++it;
            continue;
        }
        if (std::find(m_secureEntities.begin(), m_secureEntities.end(), *it) ==
            m_secureEntities.end())
        {
            m_secureEntities.push_back(*it);
        }
        // erase returns the next element, so the iterator moves on only in the branch that keeps
        // the structure.
        it = m_constructions.erase(it);
    }
    if (!wasSecured && !m_secureEntities.empty())
    {
        SetSecured();
    }
}

void StrategicPointExt::SetSecured()
{
    m_captureState = CS_Secured;
    SetUpgradeProgress(1.0f);
    // No squad is behind this change, so the squad id is 0.
    SendChanged(CK_Secured, PlayerOf(GetEntity().GetOwnerID()), 0);
    if (GetEntity().IsAliveAndSpawned())
    {
        RunStartActions(true);
    }
    else
    {
        // As in SetCaptured, the actions wait for SE_Placed, which finds CS_Secured and picks the
        // secured list.
        m_listenForStartActions = true;
    }
}

// Separate from the capture progress: it follows the structure on the point, not the squads.
void StrategicPointExt::SetUpgradeProgress(float progress)
{
    m_upgradeProgress = progress;
    AnimatorDispatch::Instance().SetVariable(GetEntity().GetID(), "upgrade_progress", progress,
                                             false);
}

std::string StrategicPointExt::GetDebugString() const
{
    char text[256];
    // snprintf cuts off text that does not fit and still ends it with a null.
    std::snprintf(text, sizeof(text),
                  "State(%s) SquadsCapturing(%d) TeamCapturing(%d)\n  CaptureProgress(%0.2f) "
                  "TeamOwner(%d)\nSecureEntities(%d)\nConstructions(%d)",
                  StateName(m_captureState), static_cast<int>(m_capturers.size()), m_teamCapping,
                  static_cast<double>(GetProgressFraction()), GetOwnerTeam(),
                  static_cast<int>(CountPresent(m_secureEntities)),
                  static_cast<int>(CountPresent(m_constructions)));
    return text;
}

void StrategicPointExt::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so each name is looked up once and not for every check.
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: StrategicPointExt");
    static const Dictionary::Key s_listen =
        keyedCRCEntry::s_dictionary.GetKey("Listen for Start Actions");
    static const Dictionary::Key s_state = keyedCRCEntry::s_dictionary.GetKey("CapState");
    static const Dictionary::Key s_squad = keyedCRCEntry::s_dictionary.GetKey("SquadCappingID");
    static const Dictionary::Key s_team = keyedCRCEntry::s_dictionary.GetKey("TeamCapping");
    static const Dictionary::Key s_progress = keyedCRCEntry::s_dictionary.GetKey("CapProgress");
    static const Dictionary::Key s_upgrade = keyedCRCEntry::s_dictionary.GetKey("UpgradeProgress");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_listen, m_listenForStartActions},
                 CRCField{s_state, m_captureState});
    // Added in list order, which matters to the simulation because the first squad sets the rate
    // and the team.
    for (uint32_t squad : m_capturers)
    {
        AddCRCValue(block, s_squad, squad);
    }
    AddCRCValues(block, CRCField{s_team, m_teamCapping}, CRCField{s_progress, m_captureProgress},
                 CRCField{s_upgrade, m_upgradeProgress});
    PopCRCSection(block);
}

// The folder "STPX" holds "STPS" with the three structure lists, then "STPD" with the capture.
// LoadExt reads by position, so any change in order or content has to be made in both and needs a
// new version.
void StrategicPointExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("STPX", kFolderVersion);
    chunky.WriteDataChunk("STPS", kStructuresVersion);
    WriteSavedIDs(chunky.GetAdapter(), m_secureEntities);
    WriteSavedIDs(chunky.GetAdapter(), m_constructions);
    WriteSavedIDs(chunky.GetAdapter(), m_addons);
    chunky.PopChunk();
    chunky.WriteDataChunk("STPD", kCaptureVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(m_listenForStartActions);
    out.WriteInt32(m_captureState);
    out.WriteInt32(m_teamCapping);
    out.WriteFloat(m_captureProgress);
    WriteSavedIDs(out, m_capturers);
    chunky.PopChunk();
    chunky.PopChunk();
}

// Reads "STPD" for both layouts: inside "STPX", or directly for saves without structures. The
// members are assigned only after every value has been read and checked, so a refusal leaves them
// as they were.
bool StrategicPointExt::LoadCapture(fs::Chunky& chunky)
{
    if (chunky.ReadDataChunk("STPD", kCaptureVersion).GetVersion() != kCaptureVersion)
    {
        chunky.PopChunk();
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const bool listen = in.ReadBool();
    const int32_t state = in.ReadInt32();
    const int32_t team = in.ReadInt32();
    const float progress = in.ReadFloat();
    std::vector<uint32_t> capturers = ReadSavedIDs(chunky, "capturing squads", true);
    chunky.PopChunk();
    // The state has to be one that the switches and StateName know. A NaN progress would fail
    // every comparison with zero and with the capture time, so the point would never leave its
    // state.
    if (state < CS_Invalid || state > CS_Secured || !std::isfinite(progress))
    {
        return false;
    }
    m_listenForStartActions = listen;
    m_captureState = state;
    m_teamCapping = team;
    m_captureProgress = progress;
    m_capturers = std::move(capturers);
    return true;
}

bool StrategicPointExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version == kVersionWithoutCapture)
    {
        // Saved before points kept their capture: the created state stands.
        return true;
    }
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    if (version == kVersionWithoutStructures)
    {
        // Saved before points kept their structures: none are on it.
        return LoadCapture(chunky);
    }
    if (version != kSaveVersion)
    {
        return false;
    }
    const size_t depth = chunky.GetDepth();
    // Closes whatever this call has opened, down to the depth it started with, so a refusal can
    // come with one chunk open or with two.
    auto refuse = [&chunky, depth]()
    {
        while (chunky.GetDepth() > depth)
        {
            chunky.PopChunk();
        }
        return false;
    };
    if (chunky.ReadFolderChunk("STPX", kFolderVersion).GetVersion() != kFolderVersion ||
        chunky.ReadDataChunk("STPS", kStructuresVersion).GetVersion() != kStructuresVersion)
    {
        return refuse();
    }
    // Kept in locals until LoadCapture has succeeded, so a refused capture chunk leaves the
    // structure lists unchanged as well.
    std::vector<uint32_t> secure = ReadSavedIDs(chunky, "securing structures", true);
    std::vector<uint32_t> constructions =
        ReadSavedIDs(chunky, "structures under construction", true);
    std::vector<uint32_t> addons = ReadSavedIDs(chunky, "add-on structures", true);
    chunky.PopChunk();
    if (!LoadCapture(chunky))
    {
        return refuse();
    }
    chunky.PopChunk();
    m_secureEntities = std::move(secure);
    m_constructions = std::move(constructions);
    m_addons = std::move(addons);
    return true;
}

void StrategicPointExt::AddAddon(const Entity& structure)
{
    if (std::find(m_addons.begin(), m_addons.end(), structure.GetID()) == m_addons.end())
    {
        m_addons.push_back(structure.GetID());
    }
}

// Ids of vanished structures are not removed from m_addons, so only those still in the world are
// counted.
size_t StrategicPointExt::CountAddons() const
{
    return static_cast<size_t>(std::count_if(
        m_addons.begin(), m_addons.end(),
        [](uint32_t id) { return g_World != nullptr && g_World->GetEntityFromID(id) != nullptr; }));
}

bool StrategicPointExt::CanAddAddon() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    const StrategicPointExtInfo* info =
        blueprint != nullptr ? QueryStrategicPointExtInfo(*blueprint) : nullptr;
    // A maximum of zero or less means no limit, and testing that first keeps a negative number
    // from turning into a huge size_t. With a maximum of 2 and three recorded ids, one of them
    // vanished, the count is 2 and the point is full.
    return info == nullptr || info->maximumAddonStructures <= 0 ||
           CountAddons() < static_cast<size_t>(info->maximumAddonStructures);
}

// Null for a null entity or one without a controller, so callers can pass on what a lookup gave
// them.
const StrategicPointExt* GetEntityStrategicPointExt(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr
               ? ExtensionCast<const StrategicPointExt*>(controller->QI(EXTID_StrategicPoint))
               : nullptr;
}

StrategicPointExt* GetEntityStrategicPointExt(Entity* entity)
{
    // The const pointer selects the other overload; passing `entity` itself would make this
    // function call itself without end.
    const Entity* constEntity = entity;
    return const_cast<StrategicPointExt*>(GetEntityStrategicPointExt(constEntity));
}
