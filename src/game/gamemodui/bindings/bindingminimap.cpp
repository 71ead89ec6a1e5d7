/*
 * Fills the minimap with blips on each update and turns its buttons and mouse clicks into pings,
 * rally points and orders. A world reader first reduces entities and squads to plain facts; static
 * rules then choose a blip kind and a remembered colour from these facts alone, so they need no
 * world. For pings the control path is a button or hotkey that sets the mode and makes this
 * binding the targeting one, a click that stores the picked point, and OnTargetPicked, which reads
 * both. The colours in which resource points were last seen are kept between updates and cleared
 * by Bind.
 */
#include "game/gamemodui/bindings/bindingminimap.h"

#include <algorithm>
#include <memory>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/matrix.h"
#include "engine/platform/input.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/commandrequests.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modunitocclusion.h"
#include "game/gamemodui/panels/minimappanel.h"
#include "game/gamemodui/uikeys.h"
#include "game/gamemodui/uitarget.h"
#include "game/gamemodui/uiworld.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/simvis/animatorvisual.h"
#include "game/viz/minimapblipset.h"

namespace
{
namespace K = MiniMapBlipKinds;

// A mask of two bits, 0x10 and 0x04; a game type with either of them passes the test in
// ComputeEntityKind.
constexpr uint32_t kSkirmishTypes = 0x14;
// Highest team slot with a colour of its own; slots 0 to 5 are added to Colour_Team0.
constexpr int32_t kLastTeamSlot = 5;

bool IsCampaign(uint32_t gameType)
{
    return (gameType & ModSetup::kCampaignTypes) != 0;
}

// Null for an entity without a blueprint as well as for one without type info, so callers test
// only the result.
const TypeExtInfo* TypesOf(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint != nullptr ? QueryTypeExtInfo(*blueprint) : nullptr;
}

// The viewer sees the entity; an observer (no player) sees everything its side may.
bool IsShownToViewer(const ModPlayer* viewer, const Entity* entity)
{
    return viewer == nullptr || IsEntityVisibleToPlayerUnlogged(viewer, entity);
}

// The viewer's own property counts as allied, which lets a single comparison with R_ALLY cover own
// and teammates' points. Without a viewer the observer's relationship is used.
int32_t RelationshipToViewer(const Player* owner, const Player* viewer)
{
    if (owner != nullptr && owner == viewer)
    {
        return ModAlliance::R_ALLY;
    }
    return viewer != nullptr ? HUDQueries::GetPlayerRelationship(owner, viewer)
                             : HUDQueries::GetObserverRelationship(owner);
}

const MiniMapWorldReader& GameReader()
{
    // Built on first use and shared by the bindings that have no reader of their own set.
    static const MiniMapWorldReader reader;
    return reader;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The game's reader

uint32_t MiniMapWorldReader::GetGameType() const
{
    const ModSetup* setup = ModSetup::Instance();
    // Without a setup the type is 0, which matches none of the mode masks, so the rules for
    // campaign, survival and free-for-all are all off.
    return setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().gameType) : 0u;
}

void MiniMapWorldReader::CollectEntities(const BindingUpdateContext& context,
                                         std::vector<MiniMapEntityFacts>& out) const
{
    const World* world = context.GetWorld();
    if (world == nullptr)
    {
        return;
    }
    const ModPlayer* viewer = context.GetLocalPlayer();
    // A world of another class leaves the alliance null, and its points then get team slot -1.
    const ModWorld* modWorld = dynamic_cast<const ModWorld*>(world);
    const ModAlliance* alliance = modWorld != nullptr ? &modWorld->GetAlliance() : nullptr;
    world->VisitEntitiesInIdOrder(
        [&](const Entity* entity)
        {
            const PropertyBagGroup* blueprint = entity->GetBlueprint();
            // The return leaves only this call of the visitor; the walk goes on with the next
            // entity.
            if (blueprint == nullptr || !entity->IsAliveAndSpawned())
            {
                return;
            }
            const UIExtInfo* ui = QueryUIExtInfo(*blueprint);
            // Only an explicit switch in the UI info removes an entity. One without UI info stays
            // a candidate and has no override.
            if (ui != nullptr && !ui->minimapEnable)
            {
                return;
            }
            MiniMapEntityFacts facts;
            facts.id = entity->GetID();
            facts.position = entity->GetPosition();
            facts.owner = world->GetPlayerFromID(entity->GetOwnerID());
            facts.blipOverride = ui != nullptr ? ui->minimapBlipOverride : K::kNone;
            // Hidden entities are not dropped here, because AddEntityBlips still draws some points
            // under the fog.
            facts.shown = IsShownToViewer(viewer, entity);
            const TypeExtInfo* types = TypesOf(*entity);
            if (const StrategicPointExtInfo* point = QueryStrategicPointExtInfo(*blueprint))
            {
                facts.strategicPoint = true;
                facts.victoryPoint = point->isVictoryPoint;
                if (const ResourceExtInfo* resource = QueryResourceExtInfo(*blueprint))
                {
                    facts.resourceType = resource->mainResource;
                }
                const int32_t relationship = RelationshipToViewer(facts.owner, viewer);
                // The owner test keeps a neutral point from counting as the viewer's side,
                // whatever relationship is reported for a null owner.
                facts.viewerSidePoint =
                    facts.owner != nullptr && relationship == ModAlliance::R_ALLY;
                facts.ownerEnemyOfViewer = relationship == ModAlliance::R_ENEMY;
                // Slot -1 fails the range test in ComputeSeenColourIndex, so such a point is
                // remembered in the unseen colour.
                facts.ownerTeamSlot = facts.owner != nullptr && alliance != nullptr
                                          ? alliance->GetGameTeamID(facts.owner->GetID())
                                          : -1;
            }
            facts.foundry = types != nullptr && types->HasUnitType("foundry");
            // Needs the very same player, so a teammate's headquarters does not count; an observer
            // has no headquarters of his own.
            facts.ownHQ = viewer != nullptr && facts.owner == viewer && types != nullptr &&
                          types->IsHQ() && facts.shown;
            // Two visibilities are recorded for a garrison: that of the building and that of the
            // squads inside. ComputeEntityKind uses the first in a campaign and the second
            // elsewhere.
            if (const HoldExt* hold = GetEntityHoldExt(entity);
                hold != nullptr && hold->HasHeldSquad())
            {
                facts.holdWithSquads = true;
                facts.holdShown = facts.shown;
                // One visible squad settles the question, so the loop stops there. For an observer
                // a squad that still resolves from its ID is enough.
                for (const uint32_t squadId : hold->GetHeldSquadIDs())
                {
                    const Squad* squad = world->GetSquadFromID(squadId);
                    if (squad != nullptr &&
                        (viewer == nullptr || IsAnySquadMemberVisibleUnlogged(viewer, squad)))
                    {
                        facts.anyHeldMemberShown = true;
                        break;
                    }
                }
            }
            if (facts.shown && IsSharedHold(entity))
            {
                const auto* owner = dynamic_cast<const ModPlayer*>(facts.owner);
                const PropertyBagGroup* race = owner != nullptr ? owner->GetRaceGroup() : nullptr;
                std::string name = race != nullptr ? race->GetFilename() : std::string();
                // Keeps what follows the last slash or backslash: "races\race_vyrmid" becomes
                // "race_vyrmid". Without a separator find_last_of returns npos, npos + 1 wraps to
                // 0 and nothing is erased.
                name.erase(0, name.find_last_of("\\/") + 1);
                // The comparison is exact, and another race or an owner without one gives no
                // shared-hold kind.
                facts.sharedHoldKind = name == "race_vyrmid"    ? K::kSharedHoldVyrmid
                                       : name == "race_qeshari" ? K::kSharedHoldQeshari
                                                                : K::kNone;
            }
            // This fact and the two after it include visibility, so an entity under the fog cannot
            // get a kind through them.
            facts.retreatTarget = facts.shown && types != nullptr && types->IsRetreatTarget();
            // Health info alone is not enough; the blueprint must also be constructible to count
            // as a structure.
            facts.structure = facts.shown && QueryHealthExtInfo(*blueprint) != nullptr &&
                              QueryConstructionExtInfo(*blueprint) != nullptr;
            facts.campaignTurret = facts.shown && types != nullptr &&
                                   types->HasUnitType("building") && types->HasUnitType("turret");
            out.push_back(facts);
        });
}

void MiniMapWorldReader::CollectSquads(const BindingUpdateContext& context,
                                       std::vector<MiniMapSquadFacts>& out) const
{
    const World* world = context.GetWorld();
    if (world == nullptr)
    {
        return;
    }
    const ModPlayer* viewer = context.GetLocalPlayer();
    const SquadGroupTemp& selected = context.GetSelectedSquads();
    for (const Squad* squad : world->GetSquadsInIdOrder())
    {
        // An empty squad has no place on the map, and front() on an empty member list below would
        // be undefined.
        if (squad == nullptr || squad->GetMemberCount() == 0)
        {
            continue;
        }
        if (const SquadUIExt* ui = SquadUIExt::OfSquad(squad);
            ui != nullptr && !ui->IsMinimapIndicatorShown())
        {
            continue;
        }
        // A squad inside a hold gets no blip of its own; the holding entity can get one through
        // holdWithSquads.
        if (const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
            holdable != nullptr && holdable->GetHoldEntityID() != 0)
        {
            continue;
        }
        const Entity* first = world->GetEntityFromID(squad->GetMemberIDs().front());
        // A player needs to see any one member, not necessarily the first. An observer needs only
        // a first member that still exists.
        const bool visible =
            viewer != nullptr ? IsAnySquadMemberVisibleUnlogged(viewer, squad) : first != nullptr;
        if (!visible)
        {
            continue;
        }
        MiniMapSquadFacts facts;
        facts.id = squad->GetID();
        // The blip stands at the first member, not at the squad's centre. If a visible squad's
        // first member does not resolve, the default vector is used.
        facts.position = first != nullptr ? first->GetPosition() : Math::Vector3f{};
        facts.owner = world->GetPlayerFromID(squad->GetOwnerID());
        const SquadUIExtInfo* info = GetSquadUIExtInfo(squad);
        facts.kind = info != nullptr ? info->minimapBlipOverride : K::kNone;
        facts.selected = std::find(selected.begin(), selected.end(), squad) != selected.end();
        facts.memberDown = GetSelectionKeyQueries().HasHunkeringUnconsciousMember(*squad);
        out.push_back(facts);
    }
}

uint32_t MiniMapWorldReader::GetMinimapColour(const Player* owner, const Player* viewer) const
{
    return HUDQueries::GetMapColour(owner, viewer);
}

uint32_t MiniMapWorldReader::GetMinimapColourByIndex(int32_t index) const
{
    return HUDQueries::GetMapColourByCode(index);
}

// ---------------------------------------------------------------------------------------------
// Rules

int32_t BindingMiniMap::ComputeEntityKind(const MiniMapEntityFacts& facts, uint32_t gameType)
{
    // Picks the kind by precedence: blueprint override, own headquarters, strategic point rules,
    // then building rules. Each later stage runs only while the kind is still kNone. The campaign
    // replacements at the end apply to every result, overrides included.
    const bool campaign = IsCampaign(gameType);
    int32_t kind = facts.blipOverride;
    if (kind == K::kNone)
    {
        // A headquarters that is also a strategic point is left to the point rules below.
        if (facts.ownHQ && !facts.strategicPoint)
        {
            kind = K::kOwnHQ;
        }
        else if (facts.strategicPoint)
        {
            if (facts.campaignPoint && campaign && facts.campaignKind != K::kNone)
            {
                kind = facts.campaignKind;
            }
            else if (facts.victoryPoint)
            {
                // Tested before the resource, so a victory point that also yields a resource is
                // drawn as a victory point.
                kind = K::kVictoryPoint;
            }
            else if (facts.resourceType == 0)
            {
                kind = K::kRequisition;
            }
            else if (facts.resourceType == 1)
            {
                kind = K::kPower;
            }
            else if (facts.resourceType < 0 && (gameType & ModSetup::kSurvivalTypes) != 0)
            {
                // In survival a point without a resource is drawn as a victory point; a negative
                // type means that there is none.
                kind = K::kVictoryPoint;
            }
            // Fallback that gives every remaining campaign point a kind. Outside a campaign such a
            // point stays kNone and goes on to the building rules.
            if (kind == K::kNone && campaign)
            {
                kind = facts.foundry ? K::kCampaignFoundry : K::kCampaignPoint;
            }
        }
        if (kind == K::kNone)
        {
            // Outside a campaign a visible building does not reveal hidden occupants through this
            // branch; it may still get kBuilding below as a structure.
            if (facts.holdWithSquads && (campaign ? facts.holdShown : facts.anyHeldMemberShown))
            {
                kind = K::kBuilding;
            }
            else if (facts.sharedHoldKind != K::kNone)
            {
                kind = facts.sharedHoldKind;
            }
            else if (facts.retreatTarget && (gameType & kSkirmishTypes) != 0)
            {
                kind = K::kRetreatTarget;
            }
            else if (facts.structure)
            {
                // Comes after the shared hold and the retreat target, which are usually structures
                // as well and would otherwise lose their special blips.
                kind = K::kBuilding;
            }
            else if (facts.campaignTurret && campaign)
            {
                kind = K::kCampaignTurret;
            }
        }
    }
    // Runs last so that it also catches an override: a blueprint that asks for kVictoryPoint ends
    // as kCampaignVictoryPoint in a campaign. The two replacements exclude each other, so a new
    // kind is not replaced again.
    if (campaign && kind == K::kVictoryPoint)
    {
        kind = K::kCampaignVictoryPoint;
    }
    else if (campaign && kind == K::kOwnHQ)
    {
        kind = K::kCampaignFoundry;
    }
    return kind;
}

int32_t BindingMiniMap::ComputeSquadKind(const MiniMapSquadFacts& facts)
{
    // The default is applied first; the downed form then exists only for the hero kind, and
    // another squad with an unconscious member keeps its blip.
    const int32_t kind = facts.kind == K::kNone ? K::kSquad : facts.kind;
    return kind == K::kHero && facts.memberDown ? K::kHeroDown : kind;
}

int32_t BindingMiniMap::ComputeSeenColourIndex(const MiniMapEntityFacts& facts, uint32_t gameType)
{
    if ((gameType & ModSetup::kFreeForAllTypes) != 0)
    {
        // In a free-for-all each team has its own colour, so slot 2 gives Colour_Team0 + 2. Slots
        // below 0 or above 5 would leave the team range and give the unseen colour instead.
        return facts.ownerTeamSlot >= 0 && facts.ownerTeamSlot <= kLastTeamSlot
                   ? HUDQueries::Colour_Team0 + facts.ownerTeamSlot
                   : kUnseenColourIndex;
    }
    // In team modes only an enemy owner is worth remembering; a neutral point goes back to the
    // unseen colour.
    return facts.ownerEnemyOfViewer ? HUDQueries::Colour_Enemy : kUnseenColourIndex;
}

// ---------------------------------------------------------------------------------------------
// Binding

BindingMiniMap::BindingMiniMap(BindingHost* host)
    : Binding(host), m_rallyEntityId(Entity::InvalidID)
{
    // The button paths are turned into dictionary keys once here, and Bind looks the widgets up by
    // these keys.
    Dictionary& keys = Dictionary::Instance();
    m_pingPath = keys.GetKey("/ping_btn");
    m_defendPath = keys.GetKey("/defend_btn");
    m_rallyPath = keys.GetKey("/rally_point_btn");
    SetHotkey("ping");
}

BindingMiniMap::~BindingMiniMap() = default;

void BindingMiniMap::SetWorldReader(const MiniMapWorldReader* reader)
{
    // Only the pointer is kept, so the reader must outlive its use here. Null goes back to the
    // game's own reader.
    m_reader = reader;
}

const MiniMapWorldReader& BindingMiniMap::Reader() const
{
    return m_reader != nullptr ? *m_reader : GameReader();
}

void BindingMiniMap::RefreshHotkeys()
{
    SetHotkey("ping");
}

bool BindingMiniMap::Bind()
{
    // A panel set as override wins over the one found in the movie layer.
    m_panel = m_panelOverride;
    if (m_panel == nullptr)
    {
        SFMovieManager* movies = SFMovieManager::Instance();
        SFMovie* movie = movies != nullptr ? movies->FindMovieInLayer(GetPanelMovieID(kPanelSlot),
                                                                      MiniMapPanel::kLayer)
                                           : nullptr;
        // A movie of another class casts to null. Bind still succeeds without a panel; Update and
        // OnInput then do nothing.
        m_panel = dynamic_cast<MiniMapPanel*>(movie);
    }
    // All three buttons share one handler, which tells them apart by the widget pointer. A button
    // that the movie lacks is passed over and does not fail the bind.
    for (auto [path, button] :
         {std::pair{m_pingPath, &m_pingButton}, std::pair{m_defendPath, &m_defendButton},
          std::pair{m_rallyPath, &m_rallyButton}})
    {
        if (FindButton(path, *button) && *button != nullptr)
        {
            (*button)->SetPressDelegate(
                SFWidget::Press_Release,
                fastdelegate::MakeDelegate(this, &BindingMiniMap::OnButtonReleased));
        }
    }
    // Survival has no rally button. It is only hidden, so its pointer stays valid for the handler.
    if (m_rallyButton != nullptr && (Reader().GetGameType() & ModSetup::kSurvivalTypes) != 0)
    {
        m_rallyButton->SetVisible(false);
    }
    // Remembered colours belong to entity IDs of one match; each bind starts with none, and
    // AddEntityBlips enters the unseen colour again.
    m_seenColours.clear();
    return true;
}

void BindingMiniMap::OnButtonReleased(SFWidget* widget, const char* argument)
{
    // The null test also matters for the comparisons below: a button that was not found is null
    // and would equal a null widget.
    if (widget == nullptr || !IsMovieEvent(widget, argument))
    {
        return;
    }
    if (widget == m_rallyButton)
    {
        StartPing(kPingRallyPoint);
    }
    else if (widget == m_pingButton)
    {
        StartPing(kPingTeam);
    }
    else if (widget == m_defendButton)
    {
        StartPing(kPingDefend);
    }
}

void BindingMiniMap::StartPing(int32_t mode)
{
    // The mode has to be kept until the target is picked, since OnTargetPicked does not receive
    // it. A later press replaces it.
    m_pingMode = mode;
    if (BindingHost* host = GetHost())
    {
        host->SetTargetingBinding(this);
        SetCursorKey(GetUIKeys().cursorAbility);
    }
}

void BindingMiniMap::Execute(const BindingUpdateContext& /*context*/)
{
    // The hotkey does the same as the ping button: it waits for a target and sends nothing yet.
    StartPing(kPingTeam);
}

// Handles left and right mouse buttons only. True means that the event is taken. Over the map a
// left click serves whichever binding is targeting, and a right click orders the selection; off
// the map only this binding's own targeting is served.
bool BindingMiniMap::OnInput(const Plat::InputEvent* event)
{
    if (m_panel == nullptr || event == nullptr || event->device != Plat::InputDevice_Mouse ||
        (event->key != Plat::Key_MouseLeft && event->key != Plat::Key_MouseRight))
    {
        return false;
    }
    BindingHost* host = GetHost();
    const Binding* targeting = host != nullptr ? host->GetTargetingBinding() : nullptr;
    WorldViewSM* worldView = host != nullptr ? host->GetWorldView() : nullptr;
    Math::Vector3f point;
    if (m_panel->ScreenToWorld(event->x, event->y, point))
    {
        // Stored before the pick is passed on, because the rally and ping code read the place from
        // this member.
        m_lastPoint = point;
        // Applies to any targeting binding, so abilities can be aimed on the minimap too. A
        // targeting binding can only come from a host, hence the host needs no test inside.
        if (event->key == Plat::Key_MouseLeft && targeting != nullptr)
        {
            if (event->type == Plat::InputEvent_KeyPress)
            {
                host->OnWorldPick(point, nullptr, true);
            }
            // The release is taken as well, though only the press picks; otherwise the second half
            // of the click would go on to other handlers.
            return true;
        }
        // A plain order requires that nothing waits for a target, neither a binding nor the world
        // view in its order mode.
        if (event->key == Plat::Key_MouseRight && event->type == Plat::InputEvent_KeyPress &&
            targeting == nullptr &&
            (worldView == nullptr || worldView->GetMode() != WorldViewSM::kModeOrder))
        {
            const WorldViewContext* services =
                worldView != nullptr ? &worldView->GetServices() : nullptr;
            // Without a world view or a request sink no order is posted, but the click on the map
            // is still taken.
            if (services != nullptr && services->requests != nullptr)
            {
                const std::vector<uint32_t> ids = services->CommandEntities();
                services->requests->PostTargetCommand(ids, UITarget(point));
            }
            return true;
        }
        // A left event with no targeting binding ends here, as does a right release, and is left
        // to others.
        return false;
    }
    // Off the map only this binding's own pick is taken: the ground under the cursor.
    if (event->key != Plat::Key_MouseLeft || event->type != Plat::InputEvent_KeyPress ||
        targeting != this || worldView == nullptr)
    {
        return false;
    }
    Math::Vector3f ground;
    // When the cursor meets no ground the click is not taken and the targeting goes on.
    if (!WorldView::PickWorldPoint(worldView->GetServices().selection, ground))
    {
        return false;
    }
    // The same order as on the map: the point first, then the pick that reads it.
    m_lastPoint = ground;
    host->OnWorldPick(ground, nullptr, true);
    return true;
}

bool BindingMiniMap::OnTargetPicked(const BindingUpdateContext& context,
                                    const BindingPick* /*pick*/, uint32_t entityId, uint8_t hitFlag,
                                    uint8_t /*queueHeld*/)
{
    const ModPlayer* player = context.GetLocalPlayer();
    // An observer or a player who is out of the game sends nothing, yet the pick counts as
    // handled.
    if (player == nullptr || player->IsOutOfGame())
    {
        return true;
    }
    // Only the rally mode can report failure; the team and defend pings differ just in the mode
    // number they send.
    if (m_pingMode == kPingRallyPoint)
    {
        return PickRallyPoint(context, entityId, hitFlag);
    }
    SendTeamPings(context);
    return true;
}

// Sends the rally order, plays its effect and sound, and marks the minimap. It returns false, with
// nothing sent, when there is no world, no headquarters or no usable target.
bool BindingMiniMap::PickRallyPoint(const BindingUpdateContext& context, uint32_t entityId,
                                    uint8_t hitFlag)
{
    const World* world = context.GetWorld();
    const ModPlayer* player = context.GetLocalPlayer();
    if (world == nullptr)
    {
        return false;
    }
    // The headquarters is kept by ID and not by pointer, and the entity is resolved on each pick;
    // an ID that no longer resolves yields null and ends the pick.
    if (m_rallyEntityId == Entity::InvalidID)
    {
        if (const Entity* hq = GetSelectionKeyQueries().FindHQ(world, player))
        {
            m_rallyEntityId = hq->GetID();
        }
    }
    const Entity* rally =
        m_rallyEntityId != Entity::InvalidID ? world->GetEntityFromID(m_rallyEntityId) : nullptr;
    if (rally == nullptr)
    {
        return false;
    }
    const Entity* hovered = entityId != 0 ? world->GetEntityFromID(entityId) : nullptr;
    Target target;
    // An entity under the cursor wins over the ground, so the rally target is the unit itself. The
    // ground counts only if the pick hit it.
    if (hovered != nullptr)
    {
        target.SetEntity(*hovered);
    }
    else if (hitFlag != 0)
    {
        target.SetPosition(m_lastPoint);
    }
    else
    {
        return false;
    }
    if (CommandIssueProxy* proxy = context.GetProxy())
    {
        proxy->IssueRallyPoint(*rally, target);
    }
    // The rally effect, unless the headquarters itself is the selection.
    const Entity* single = context.GetSelectedEntity();
    const TypeExtInfo* singleTypes = single != nullptr ? TypesOf(*single) : nullptr;
    const ModTuning::UIInfo* tuning = GetUITuningBag();
    if ((singleTypes == nullptr || !singleTypes->IsHQ()) && tuning != nullptr)
    {
        if (hovered != nullptr)
        {
            // On a unit the effect runs on that unit's visual, so it needs an animator; without
            // one the effect is left out and the rest continues.
            if (UIWorld* mirror = context.GetUIWorld())
            {
                if (AnimatorVisual* visual =
                        ModUnitOcclusion::FindAnimatorVisual(*mirror, hovered->GetID()))
                {
                    visual->StartAction(tuning->fxRallyPointUnit, 0.0f, true, 0,
                                        Dictionary::Key::INVALID, nullptr);
                    visual->RefreshPendingWork();
                }
            }
        }
        else if (ModGameInterface* game = ModGameInterface::Instance())
        {
            // An identity matrix with its fourth row replaced has no rotation or scaling and only
            // moves the effect to the picked point.
            Math::Matrix43f transform = Math::Matrix43f::Identity();
            transform.SetRow(3, m_lastPoint);
            game->GetTerrainActorQueue().PostStartAction(tuning->fxRallyPoint, transform, 0, false,
                                                         nullptr, 0.0f);
        }
    }
    PlayHUDSound(kPingSound);
    if (m_panel != nullptr)
    {
        m_panel->AddPing(m_lastPoint, kPingRallyPoint);
    }
    return true;
}

// Sends one ping command for each player of the local player's team who is still in the game. With
// teams 0, 0 and 1 and a local player in team 0, two commands go out, one of them to the local
// player.
void BindingMiniMap::SendTeamPings(const BindingUpdateContext& context)
{
    const World* world = context.GetWorld();
    const ModPlayer* local = context.GetLocalPlayer();
    CommandIssueProxy* proxy = context.GetProxy();
    if (world == nullptr || local == nullptr || proxy == nullptr)
    {
        return;
    }
    const ModMatchRules& rules = ModMatchRules::Instance();
    // Brings both signs of a missing team, a negative number and the alliance's own marker, to one
    // value, so a single comparison finds them.
    const auto teamOf = [&rules](const Player& player)
    {
        const int32_t team = rules.GetGameTeamID(player.GetID());
        return team >= 0 && team != ModAlliance::kNoTeam ? team : kNoTeam;
    };
    const int32_t localTeam = teamOf(*local);
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        const Player* player = world->GetPlayerAt(i);
        // The kNoTeam test is needed besides the comparison: players without a team would
        // otherwise compare equal and ping each other. A local player without a team thus pings
        // nobody.
        if (player == nullptr || player->IsOutOfGame() || localTeam == kNoTeam ||
            teamOf(*player) != localTeam)
        {
            continue;
        }
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandPlayer(PCMD_Ping, false, local, *player);
        // A command that cannot be made or filled costs only this recipient his ping; the loop
        // goes on with the others.
        if (command == nullptr ||
            !WritePingCommandData({m_lastPoint, static_cast<uint32_t>(m_pingMode)}, *command))
        {
            continue;
        }
        // Ownership of the command passes to the proxy, so each recipient needs a new one.
        proxy->SendPrepared(std::move(command));
    }
}

// ---------------------------------------------------------------------------------------------
// Blips

int32_t BindingMiniMap::FindSeenColour(uint32_t entityId) const
{
    // The list is sorted by entity ID. INT32_MIN is the lowest possible second value, so the
    // search lands on the ID's entry whatever its colour. With entries for 4 and 9, searching 9
    // finds it; searching 7 also lands on 9, which is why the ID is compared afterwards. A missing
    // entry gives -1.
    const auto found = std::lower_bound(m_seenColours.begin(), m_seenColours.end(),
                                        std::pair<uint32_t, int32_t>{entityId, INT32_MIN});
    return found != m_seenColours.end() && found->first == entityId ? found->second : -1;
}

void BindingMiniMap::StoreSeenColour(uint32_t entityId, int32_t index)
{
    const auto found = std::lower_bound(m_seenColours.begin(), m_seenColours.end(),
                                        std::pair<uint32_t, int32_t>{entityId, INT32_MIN});
    if (found != m_seenColours.end() && found->first == entityId)
    {
        found->second = index;
        return;
    }
    // Inserting at the lower bound keeps the list sorted, which the binary search in
    // FindSeenColour depends on.
    m_seenColours.insert(found, {entityId, index});
}

void BindingMiniMap::Update(const BindingUpdateContext& context)
{
    MiniMapBlipSet* blips = GetMiniMapBlipSet();
    if (m_panel == nullptr || blips == nullptr)
    {
        return;
    }
    // The set is rebuilt from nothing on every update, so a blip disappears simply by not being
    // added again. Entities go in before squads.
    blips->ClearBlips();
    AddEntityBlips(context, *blips);
    AddSquadBlips(context, *blips);
}

void BindingMiniMap::AddEntityBlips(const BindingUpdateContext& context, MiniMapBlipSet& blips)
{
    const MiniMapWorldReader& reader = Reader();
    const uint32_t gameType = reader.GetGameType();
    const bool freeForAll = (gameType & ModSetup::kFreeForAllTypes) != 0;
    const bool teamFreeForAll = (gameType & ModSetup::kFreeForAllTeamTypes) != 0;
    const Player* viewer = context.GetLocalPlayer();
    std::vector<MiniMapEntityFacts> entities;
    reader.CollectEntities(context, entities);
    for (const MiniMapEntityFacts& facts : entities)
    {
        const int32_t kind = ComputeEntityKind(facts, gameType);
        if (kind == K::kNone)
        {
            continue;
        }
        const bool resource = kind == K::kRequisition || kind == K::kPower;
        // Makes sure that each resource point has an entry before it is drawn, so the fog branch
        // below never passes the -1 of a missing one as a colour index.
        if (resource && FindSeenColour(facts.id) < 0)
        {
            StoreSeenColour(facts.id, kUnseenColourIndex);
        }
        // Points of the viewer's side are drawn without asking for visibility. The branches after
        // this one deal with neutral and enemy points and with other entities.
        if (facts.strategicPoint && facts.viewerSidePoint)
        {
            if (freeForAll)
            {
                // Here one point gets two blips at the same place: first the owner's colour as the
                // viewer sees it, then the owner's colour with no viewer. Kinds above kPower get
                // only the second.
                if (teamFreeForAll && kind <= K::kPower)
                {
                    blips.AddBlip(kind, facts.position,
                                  reader.GetMinimapColour(facts.owner, viewer));
                }
                blips.AddBlip(kind, facts.position, reader.GetMinimapColour(facts.owner, nullptr));
            }
            else
            {
                // In team modes own and allied points look alike: they take the local player's
                // colour whoever owns them.
                blips.AddBlip(kind, facts.position,
                              reader.GetMinimapColourByIndex(HUDQueries::Colour_Local));
            }
        }
        else if (facts.shown || kind == K::kVictoryPoint || facts.campaignPoint)
        {
            blips.AddBlip(kind, facts.position, reader.GetMinimapColour(facts.owner, viewer));
            if (resource)
            {
                // Stores an index and not the colour just drawn, so the fog branch asks the reader
                // for the actual colour at each update.
                StoreSeenColour(facts.id, ComputeSeenColourIndex(facts, gameType));
            }
        }
        else if (resource)
        {
            // Under the fog a point keeps the colour it was last seen in.
            blips.AddBlip(kind, facts.position,
                          reader.GetMinimapColourByIndex(FindSeenColour(facts.id)));
        }
    }
}

void BindingMiniMap::AddSquadBlips(const BindingUpdateContext& context, MiniMapBlipSet& blips)
{
    const MiniMapWorldReader& reader = Reader();
    const Player* viewer = context.GetLocalPlayer();
    std::vector<MiniMapSquadFacts> squads;
    reader.CollectSquads(context, squads);
    for (const MiniMapSquadFacts& facts : squads)
    {
        // Selection overrides the owner's colour. The squads need no visibility test here, since
        // CollectSquads has already dropped those the viewer cannot see.
        const uint32_t colour =
            facts.selected ? kSelectedColour : reader.GetMinimapColour(facts.owner, viewer);
        blips.AddBlip(ComputeSquadKind(facts), facts.position, colour);
    }
}
