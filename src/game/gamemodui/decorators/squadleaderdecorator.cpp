/*
 * Drives the plate shown over a squad or a squadless fighting entity: health, energy or armour,
 * cover, suppression, set-up and capture progress, icons and the button that selects it. IsWanted
 * picks which entity carries the plate, so that a squad's ordinary members do not each get one.
 * Refresh copies the simulation's state into m_data, and OnUpdate later turns that copy into
 * widget calls without reading the squad again. Input and placement use the same copy, and reach
 * the UI's selection, world view and lookups through the callbacks in m_host, each of which may be
 * empty. Flags in m_data and the tint members remember what has already been played or sent.
 */
#include "game/gamemodui/decorators/squadleaderdecorator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/platform/input.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/actions/core/actionprogressbar.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadcaptureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/squadenergyextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/bindings/targetpicksm.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sfprogressdial.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Entity bits 3 and 4: spawned and alive (shown).
constexpr uint32_t kShownFlags = Entity::EF_Spawned | Entity::EF_Alive;
// Handed to IsSquadInState in Refresh, so it must stay equal to the number that query uses for the
// capture state.
constexpr int32_t kSquadStateCapture = 4;
constexpr int32_t kSuppressionSuppressed = 1;
// Teams 0 to 5 have a swatch picture; UpdateTeamSwatch hides the widget for any number outside
// that range.
constexpr int32_t kTeamSwatches = 6;

const Player* FindPlayer(uint32_t id)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(id) : nullptr;
}

// Refusing the invalid id here lets callers pass an entity's squad id unchecked: an entity without
// a squad simply yields null, and so does a time when no world exists.
const Squad* FindSquad(uint32_t id)
{
    return g_World != nullptr && id != Squad::InvalidID ? g_World->GetSquadFromID(id) : nullptr;
}

const Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

// Tells whether the extension is present without casting it; null entities and entities without a
// controller count as not having it.
bool HasEntityExtension(const Entity* entity, int32_t id)
{
    return entity != nullptr && entity->GetController() != nullptr &&
           entity->GetController()->QI(id) != nullptr;
}

// The dynamic_cast makes a wrong pairing of Ext and id come back as null instead of a mistyped
// pointer. Null also stands for a missing squad, controller or extension, so one check by the
// caller covers all these cases.
template <class Ext>
const Ext* FindSquadExt(const Squad* squad, int32_t id)
{
    if (squad == nullptr || squad->GetController() == nullptr)
    {
        return nullptr;
    }
    return dynamic_cast<const Ext*>(squad->GetController()->QI(id));
}

template <class Ext>
const Ext* FindEntityExt(const Entity* entity, int32_t id)
{
    if (entity == nullptr || entity->GetController() == nullptr)
    {
        return nullptr;
    }
    return dynamic_cast<const Ext*>(entity->GetController()->QI(id));
}

// Reads the blueprint, so the result is shared by squads of the same blueprint and does not follow
// changes to this squad. IsWanted prefers the live SquadUIExt for that reason.
const SquadUIExtInfo* SquadUIInfo(const Squad* squad)
{
    const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
    return blueprint != nullptr ? Query<SquadUIExtInfo>(*blueprint) : nullptr;
}

const UIExtInfo* EntityUIInfo(const Entity* entity)
{
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    return blueprint != nullptr ? QueryUIExtInfo(*blueprint) : nullptr;
}

// Marks the member that represents its squad. IsWanted gives the plate to such a member ahead of
// the first one, and ReadIcons takes the sergeant pictures from it.
bool HasLeaderData(const Entity* entity)
{
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    return blueprint != nullptr && QueryLeaderExtInfo(*blueprint) != nullptr;
}

const ModAlliance* Alliance()
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? &world->GetAlliance() : nullptr;
}

// Gives R_UNDEFINED when there is no mod world, which callers treat as not being an enemy.
int32_t Relationship(const Player* a, const Player* b)
{
    const ModAlliance* alliance = Alliance();
    return alliance != nullptr ? alliance->GetRelationship(a, b) : ModAlliance::R_UNDEFINED;
}

// The squad's health: the members' hit points over their maximum; the entity's own without
// squad. Clamped to 0..1.
float HealthOf(const Entity& entity, const Squad* squad)
{
    float fraction = 0.0f;
    if (squad == nullptr)
    {
        fraction = GetEntityHealthFraction(&entity);
    }
    else
    {
        float current = 0.0f;
        float maximum = 0.0f;
        // Weighting by maximum hit points keeps a weak member from counting as much as a strong
        // one. Members at 0.5 of 100 and 1.0 of 300 give (50 + 300) / 400 = 0.875, where a plain
        // mean of the fractions would be 0.75.
        ForEachSquadMember(squad, false,
                           [&](Entity* member)
                           {
                               const float memberFraction = GetEntityHealthFraction(member);
                               const HealthExt* health = QueryEntityExt0(member);
                               // A member without a health extension adds to neither sum, so it
                               // does not pull the squad's fraction down.
                               if (health == nullptr)
                               {
                                   return;
                               }
                               const float memberMaximum = health->GetMaxHealth();
                               current += memberFraction * memberMaximum;
                               maximum += memberMaximum;
                           });
        // An empty squad, or one whose members have no health, leaves the maximum at zero; it
        // reads as 0 instead of dividing by zero.
        fraction = maximum > 0.0f ? current / maximum : 0.0f;
    }
    // The comparisons are arranged so that a NaN fails both and ends as 0, not as a value passed
    // on to the bar.
    return fraction > 1.0f ? 1.0f : (fraction >= 0.0f ? fraction : 0.0f);
}

// Frame labels are sent to a widget's own clip.
void SendLabel(SFWidget* widget, const char* label, bool play)
{
    if (widget != nullptr)
    {
        widget->SetFrameLabel(label, play);
    }
}

void Show(SFWidget* widget, bool visible)
{
    if (widget != nullptr)
    {
        widget->SetVisible(visible);
    }
}

// Rounds toward zero on both sides, so 12.9 gives 12 and -12.5 gives -12. AdjustViewport depends
// on this when it centres a row with an odd width.
int32_t Trunc(float value)
{
    return static_cast<int32_t>(std::trunc(value));
}

// Creates the widget and registers it with the movie in one step. The raw pointer returned is kept
// by the decorator for later calls, and nothing in the decorator deletes it.
template <class Widget>
Widget* Make(SFMovie* movie, const char* path)
{
    auto* widget = new Widget(movie, path);
    movie->AddWidget(widget);
    return widget;
}

// A missing UI entity has height 0, so the anchor in AdjustViewport then stays where it was.
float BoundsHeight(const UIEntity* entity)
{
    if (entity == nullptr)
    {
        return 0.0f;
    }
    const UIEntityState& state = entity->GetState();
    return state.boundsMax.y - state.boundsMin.y;
}

}  // namespace

// Decides by kind whether an entity can have this plate at all, while IsWanted decides by its
// present state. Entities that yield income are turned away first, even when they belong to a
// squad or can fight; IsWanted does not repeat that test. An entity without a squad needs combat
// data in its blueprint.
bool SquadLeaderDecoratorApplies(const Entity* entity)
{
    if (entity == nullptr || ProducesIncome(*entity))
    {
        return false;
    }
    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    return entity->GetSquadID() != Squad::InvalidID ||
           (blueprint != nullptr && QueryCombatExtInfo(*blueprint) != nullptr);
}

// Lists the clips in the order CreateWidgets makes them. That method spells the paths out again,
// so a clip added, removed or moved has to be changed in both places, and kWidgetCount must agree
// with the number of entries.
const char* const SquadLeaderDecorator::kWidgetPaths[kWidgetCount] = {
    "/hitbox",
    "/decorator_button",
    "/spacer",
    "/health",
    "/health/frame",
    "/health/damage",
    "/energy",
    "/energy/frame",
    "/armor",
    "/weapon_setup",
    "/cover_light",
    "/cover_heavy",
    "/suppressed",
    "/retreat",
    "/upgrade_icon",
    "/squad_icon",
    "/unconscious_btn/up",
    "/reinforce",
    "/team_colour",
};

// Builds the callbacks for the running game. Each one looks up ModUI when it is called and
// captures no UI pointer, so the host can be made before the UI exists and kept after it is gone;
// in both cases queries answer false or null and actions do nothing.
SquadLeaderDecoratorHost MakeInGameSquadLeaderHost()
{
    SquadLeaderDecoratorHost host;
    host.isSelected = [](const UIEntity* entity)
    {
        const ModUI* ui = ModUI::Instance();
        const NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr;
        if (selection == nullptr || entity == nullptr)
        {
            return false;
        }
        // Compares UI entity pointers, not ids, so the caller must pass the object the selection
        // itself holds.
        const auto& selected = selection->GetSelectedUIEntities();
        return std::find(selected.begin(), selected.end(), entity) != selected.end();
    };
    // Wraps an action on the selection in a callable that first finds the current selection and
    // drops the call when there is none. The argument list is generic, so the same wrapper serves
    // actions with no argument and those that take an entity or a squad.
    auto withSelection = [](auto action)
    {
        return [action](auto... args)
        {
            const ModUI* ui = ModUI::Instance();
            if (NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr)
            {
                action(*selection, args...);
            }
        };
    };
    host.clearSelection =
        withSelection([](NewSelectionCL& selection) { selection.ClearSelection(); });
    host.addEntity = withSelection([](NewSelectionCL& selection, const UIEntity* entity)
                                   { selection.AddEntity(entity); });
    host.addSquad = withSelection([](NewSelectionCL& selection, const UISquad* squad)
                                  { selection.AddSquad(squad); });
    host.toggleSquad = withSelection([](NewSelectionCL& selection, const UISquad* squad)
                                     { selection.ToggleSquad(squad); });
    // Busy means a drag box that is really being drawn, or an active target pick. A box select in
    // another state does not count, so an ordinary click still reaches the plate.
    host.isWorldViewBusy = []
    {
        const ModUI* ui = ModUI::Instance();
        WorldViewSM* view = ui != nullptr ? ui->GetWorldView() : nullptr;
        return view != nullptr && (view->GetBoxSelect().GetState() == BoxSelectSM::kDragging ||
                                   view->GetTargetPick().IsActive());
    };
    host.leaveWorldViewModes = []
    {
        const ModUI* ui = ModUI::Instance();
        if (WorldViewSM* view = ui != nullptr ? ui->GetWorldView() : nullptr)
        {
            view->LeaveModes(WorldViewSM::kInputAll);
        }
    };
    host.findUIEntity = [](uint32_t id) -> UIEntity*
    {
        const ModUI* ui = ModUI::Instance();
        const UIWorld* world = ui != nullptr ? ui->GetUIWorld() : nullptr;
        return world != nullptr ? world->FindUIEntity(id) : nullptr;
    };
    host.findUISquad = [](uint32_t id) -> UISquad*
    {
        const ModUI* ui = ModUI::Instance();
        const UIWorld* world = ui != nullptr ? ui->GetUIWorld() : nullptr;
        return world != nullptr ? world->FindUISquad(id) : nullptr;
    };
    return host;
}

// The base opens the movie before the body runs, which CreateWidgets needs since it adds widgets
// to that movie.
SquadLeaderDecorator::SquadLeaderDecorator(SquadLeaderDecoratorHost host)
    : Decorator(kMoviePath), m_host(std::move(host))
{
    CreateWidgets();
}

SquadLeaderDecorator::SquadLeaderDecorator(GFxMovieView* view, SquadLeaderDecoratorHost host)
    : Decorator(view, kMoviePath), m_host(std::move(host))
{
    CreateWidgets();
}

SquadLeaderDecorator::~SquadLeaderDecorator() = default;

// Must run once per decorator, before any Refresh or OnUpdate: the update methods use the widgets
// made here, and UpdateCover compares against the cover indices looked up at the end.
void SquadLeaderDecorator::CreateWidgets()
{
    m_hitbox = Make<SFWidget>(this, "/hitbox");
    m_button = Make<SFButton>(this, "/decorator_button");
    m_spacer = Make<SFWidget>(this, "/spacer");
    m_health = Make<SFProgressBar>(this, "/health");
    m_healthFrame = Make<SFImage>(this, "/health/frame");
    m_healthDamage = Make<SFImage>(this, "/health/damage");
    m_energy = Make<SFProgressBar>(this, "/energy");
    m_energyFrame = Make<SFImage>(this, "/energy/frame");
    m_armour = Make<SFProgressBar>(this, "/armor");
    m_setupDial = Make<SFProgressDial>(this, "/weapon_setup");
    m_coverLightWidget = Make<SFWidget>(this, "/cover_light");
    m_coverHeavyWidget = Make<SFWidget>(this, "/cover_heavy");
    m_suppressed = Make<SFWidget>(this, "/suppressed");
    // The suppression, reinforcement and team colour clips are put into their idle look at once,
    // because their update methods may not touch them until a state changes.
    SendLabel(m_suppressed, "off", false);
    m_retreat = Make<SFWidget>(this, "/retreat");
    m_upgradeIcon = Make<SFImage>(this, "/upgrade_icon");
    m_squadIcon = Make<SFImage>(this, "/squad_icon");
    m_unconscious = Make<SFWidget>(this, "/unconscious_btn/up");
    m_reinforce = Make<SFButton>(this, "/reinforce");
    Show(m_reinforce, false);
    m_teamColour = Make<SFImage>(this, "/team_colour");
    Show(m_teamColour, false);
    // The cover types the plate tells apart, by name in the simulation's cover-type table.
    m_coverLight = FindFamilyTypeIndex(FamilyManager::kTypeCover, "tp_light");
    m_coverHeavy = FindFamilyTypeIndex(FamilyManager::kTypeCover, "tp_heavy");
    m_coverShield = FindFamilyTypeIndex(FamilyManager::kTypeCover, "tp_energy_shield");
}

// Picks the entity that carries the plate, with the tests in order of precedence. Spawned state
// and control come first, then the squadless case, transports and unconscious enemies. A member
// with leader data is accepted next, before the squad's own show flag is read. Otherwise the flag
// must allow a plate, no member may have leader data, and the entity must be the first member.
bool SquadLeaderDecorator::IsWanted(const Entity* entity, const Player* localPlayer)
{
    if (entity == nullptr || !entity->HasEntityFlag(kShownFlags) || IsEntityOutOfControl(entity))
    {
        return false;
    }
    const Squad* squad = FindSquad(entity->GetSquadID());
    if (squad == nullptr)
    {
        // Without a squad there is nobody to choose between, so having a combat extension is
        // enough.
        return HasEntityExtension(entity, EXTID_Combat);
    }
    if (const SquadHoldableExt* holdable = GetSquadHoldableExt(squad))
    {
        // A squad held by something that can move loses its plate, except while it is loading or
        // unloading. A holder without the moving extension, such as a building, does not hide it;
        // ReadHolder and AdjustViewport then place the plates of the held squads in a row.
        const int32_t state = holdable->GetHoldableState();
        if (holdable->HasHoldEntity() && state != SquadHoldableExt::HS_Loading &&
            state != SquadHoldableExt::HS_Unloading &&
            HasEntityExtension(holdable->GetHoldEntity(), EXTID_Moving))
        {
            return false;  // inside a transport
        }
    }
    // An unconscious entity is hidden from its enemies alone; its owner and allies keep the plate,
    // with the unconscious clip shown by OnUpdate.
    if (IsEntityUnconscious(entity) &&
        Relationship(localPlayer, FindPlayer(entity->GetOwnerID())) == ModAlliance::R_ENEMY)
    {
        return false;
    }
    if (HasLeaderData(entity))
    {
        return true;
    }
    // The live extension has the last word where it exists, so a plate switched on or off during
    // play overrides the blueprint. The blueprint's flag is read just for squads without the
    // extension, and a squad with neither is shown.
    if (const SquadUIExt* ui = SquadUIExt::OfSquad(squad))
    {
        if (!ui->IsDecoratorShown())
        {
            return false;
        }
    }
    else if (const SquadUIExtInfo* info = SquadUIInfo(squad);
             info != nullptr && !info->showDecorator)
    {
        return false;
    }
    if (AnySquadMember(squad, false, [](Entity* member) { return HasLeaderData(member); }))
    {
        return false;  // that member carries the plate
    }
    const std::vector<uint32_t>& members = squad->GetMemberIDs();
    // With members 12, 15 and 18 the plate goes to entity 12. When 12 leaves the list, the next
    // call accepts 15, so the plate moves along by itself.
    return !members.empty() && members.front() == entity->GetID();
}

// Asks for the local player of the running UI; without a UI the relationship is asked with a null
// player.
bool SquadLeaderDecorator::IsWanted(const Entity* entity)
{
    const ModUI* ui = ModUI::Instance();
    return IsWanted(entity, ui != nullptr ? ui->GetLocalPlayer() : nullptr);
}

// Chooses the ending of the icon file names. Relations that are neither enemy nor ally, undefined
// ones included, end as "_self", so an unknown owner still gets a picture.
const char* SquadLeaderDecorator::RelationSuffix(const Player* owner, const Player* localPlayer)
{
    int32_t relation = ModAlliance::R_UNDEFINED;
    if (localPlayer != nullptr)
    {
        // The player's own squads use 0 and skip the alliance query; 0 falls through to "_self"
        // below.
        relation = owner == localPlayer ? 0 : Relationship(localPlayer, owner);
    }
    else
    {
        // The observer looks from team zero's side, or from the second side (slots from 4).
        relation = HUDQueries::GetObserverRelationship(owner);
        // An observer has no squads of their own, so the side they look from takes the "_self"
        // pictures and the other side takes "_enemy".
        if (relation == ModAlliance::R_ALLY)
        {
            relation = 0;
        }
    }
    if (relation == ModAlliance::R_ENEMY)
    {
        return "_enemy";
    }
    return relation == ModAlliance::R_ALLY ? "_ally" : "_self";
}

// Joins the parts as they stand: "a/", "decorators/", "b" and "_enemy" give
// "a/decorators/b_enemy". No separator is added, so the folder must bring its own closing slash.
std::string SquadLeaderDecorator::MakeIconPath(std::string_view folder, std::string_view kind,
                                               std::string_view name, std::string_view suffix)
{
    std::string path;
    for (std::string_view part : {folder, kind, name, suffix})
    {
        // Each part is cut to the room left, so the path never grows past kMaxIconPath and the
        // subtraction cannot wrap below zero. When a path is too long the end is lost first, which
        // means the relation suffix goes before the name.
        path.append(part.substr(0, SquadLeaderDecoratorData::kMaxIconPath - path.size()));
    }
    return path;
}

// Takes one picture of the entity and its squad for the frames that follow. An early return clears
// valid but leaves the other fields as they were, so readers must check valid first. The order
// matters in places: the selection is read before ReadHolder replaces it, and the relation suffix
// is known before ReadIcons builds paths.
void SquadLeaderDecorator::Refresh(const Entity* entity, const Player* localPlayer,
                                   CommandProxy* proxy)
{
    if (entity == nullptr)
    {
        m_data.valid = false;
        return;
    }
    SquadLeaderDecoratorData& data = m_data;
    data.entityID = entity->GetID();
    const Squad* squad = FindSquad(entity->GetSquadID());
    const SquadUIExtInfo* squadUI = SquadUIInfo(squad);
    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    // The reduced plate is for squads whose blueprint asks for it, and for structures that have
    // both health and construction extensions. OnUpdate then leaves out the button and the icons.
    data.simpleMode = (squadUI != nullptr && squadUI->simpleDecorator) ||
                      (blueprint != nullptr && QueryStructureExtInfo(*blueprint) != nullptr &&
                       HasEntityExtension(entity, EXTID_Health) &&
                       HasEntityExtension(entity, EXTID_Construction));
    // Zero stands for no squad in the copied data, and OnInputEvent branches on it; this is a
    // separate convention from Squad::InvalidID.
    data.squadID = squad != nullptr ? squad->GetID() : 0;
    // An entity with neither a squad nor UI data in its blueprint gets no plate.
    if (squad == nullptr && EntityUIInfo(entity) == nullptr)
    {
        data.valid = false;
        return;
    }
    const UIEntity* uiEntity = GetTarget().GetUIEntity();
    data.selected = m_host.isSelected && m_host.isSelected(uiEntity);

    // Health, energy or armour.
    if (HasEntityExtension(entity, EXTID_Health))
    {
        // The old value has to be saved before the new one is written; UpdateHealth compares the
        // two to notice damage.
        data.previousHealth = data.health;
        data.health = HealthOf(*entity, squad);
        const Player* owner = FindPlayer(entity->GetOwnerID());
        data.healthColour =
            static_cast<int32_t>(HUDQueries::GetHealthbarColour(owner, localPlayer));
        if (squad == nullptr)
        {
            data.energyShown = false;
            data.armourMode = false;
        }
        else
        {
            data.anyMemberUnconscious = IsAnySquadMemberUnconscious(squad);
            const SquadEnergyExt* energy = GetSquadEnergyExt(squad);
            const SquadEnergyExtInfo* energyInfo =
                energy != nullptr && squad->GetBlueprint() != nullptr
                    ? QuerySquadEnergyExtInfo(*squad->GetBlueprint())
                    : nullptr;
            // Energy and armour share one extension and one fraction, and the blueprint's isArmour
            // decides which bar shows it. Without blueprint data the fraction counts as energy, so
            // the two modes are never on together.
            if (energy != nullptr)
            {
                data.armourMode = energyInfo != nullptr && energyInfo->isArmour;
                data.energyShown = !data.armourMode;
                data.energy = energy->GetEnergyFraction();
            }
            else
            {
                data.armourMode = false;
                data.energyShown = false;
            }
        }
    }

    // The weapon set-up dial.
    const auto* setupWeapon = dynamic_cast<const Weapon*>(GetEntitySetupWeapon(entity));
    const auto* ability = FindEntityExt<AbilityExt>(entity, EXTID_Ability);
    if (setupWeapon != nullptr && setupWeapon->GetWeaponState() == WeaponRecord::WS_Setup)
    {
        data.setupProgress = setupWeapon->GetSetupProgress();
        data.setupDonePlayed = false;
    }
    else if (setupWeapon != nullptr && setupWeapon->GetWeaponState() == WeaponRecord::WS_TearDown)
    {
        // Tearing down runs the dial backwards: at a teardown progress of 0.25 it stands at 0.75.
        data.setupProgress = 1.0f - setupWeapon->GetTeardownProgress();
        data.setupDonePlayed = false;
    }
    else if (squad != nullptr && !CanSquadFireWithoutSetup(squad, false, false))
    {
        // Full progress is held for a squad that needs its weapon set up to fire. setupDonePlayed
        // is left alone here, because clearing it would restart the "done" animation after every
        // Refresh.
        data.setupProgress = 1.0f;
    }
    else if (ability != nullptr && ability->IsProgressBarShown())
    {
        data.setupProgress = ability->GetProgress();
        data.setupDonePlayed = false;
    }
    else
    {
        data.setupProgress = 0.0f;
    }

    const CoverExt* cover = FindEntityExt<CoverExt>(entity, EXTID_Cover);
    // -1 means no cover extension; UpdateCover leaves both cover clips hidden for it.
    data.coverType = cover != nullptr ? static_cast<int32_t>(cover->GetCoverType()) : -1;

    const Player* owner = FindPlayer(entity->GetOwnerID());
    const ModAlliance* alliance = Alliance();
    // An unowned entity and a missing alliance both give kNoOwnerTeam.
    data.ownerTeam = owner == nullptr      ? SquadLeaderDecoratorData::kNoOwnerTeam
                     : alliance != nullptr ? alliance->GetGameTeamID(owner->GetID())
                                           : SquadLeaderDecoratorData::kNoOwnerTeam;

    const char* suffix = RelationSuffix(owner, localPlayer);
    // The test in IsWanted looks at the carrying entity; this one looks at the whole squad, so one
    // unconscious member is enough to take the plate from an enemy's view.
    if (std::string_view(suffix) == "_enemy" && data.anyMemberUnconscious && squad != nullptr)
    {
        data.valid = false;
        return;
    }
    ReadIcons(*entity, suffix);

    // Suppression and retreat.
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad);
    data.suppressed =
        behaviour != nullptr && behaviour->GetSuppressionState() == kSuppressionSuppressed;
    data.retreating = squad != nullptr && IsSquadInState(squad, kSquadStateRetreat);

    // Reinforcement: the squad's first predicted item is a reinforcement.
    data.reinforcing = false;
    if (squad != nullptr && proxy != nullptr && FindSquadProductionQueueExt(squad) != nullptr)
    {
        ProductionQueueEntry first;
        // The predicted queue is asked through the proxy, and just its first item counts: a
        // reinforcement waiting behind another item does not open the clip.
        data.reinforcing = proxy->GetFirstPredictedProductionItem(OwnerPointer(squad), first) &&
                           first.item != nullptr &&
                           first.item->GetKind() == ProductionItem::PITEM_SquadReinforce;
    }

    ReadHolder(*entity);

    // Capture.
    data.capturing = false;
    // Being in the capture state is not enough; the point must also name this squad as a capturer.
    // A squad that the point does not count therefore shows no progress.
    if (squad != nullptr && IsSquadInState(squad, kSquadStateCapture))
    {
        const SquadCaptureExt* capture = GetSquadCaptureExt(squad);
        const Entity* point = capture != nullptr ? capture->GetCaptureTarget() : nullptr;
        const StrategicPointExt* strategic = GetEntityStrategicPointExt(point);
        if (strategic != nullptr && strategic->IsCapturer(*squad))
        {
            data.capturing = true;
            data.captureProgress = strategic->GetProgressFraction();
        }
    }
    // Set last, once all the fields have been filled, and this is what lets OnUpdate show the
    // plate.
    data.valid = true;
}

// Builds the two icon paths by letting later sources overwrite earlier ones. The main icon comes
// from the blueprint, then a wargear replacement, then the leader's sergeant picture; the upgrade
// icon comes from the wargear and then the leader's caster picture. An empty name leaves the
// earlier choice standing.
void SquadLeaderDecorator::ReadIcons(const Entity& entity, const char* suffix)
{
    SquadLeaderDecoratorData& data = m_data;
    const Squad* squad = FindSquad(entity.GetSquadID());
    const SquadUIExtInfo* squadUI = SquadUIInfo(squad);
    // Cleared before the first return, so that a squad without UI data does not keep old pictures;
    // an empty path makes UpdateIcons hide the widget.
    data.iconPath.clear();
    data.upgradePath.clear();
    if (squadUI == nullptr)
    {
        return;
    }
    const std::string& folder = squadUI->textureFolder;
    // The blueprint's plate picture is preferred, and its general icon name fills in when that is
    // empty.
    const std::string& name =
        !squadUI->decoratorName.empty() ? squadUI->decoratorName : squadUI->iconName;
    if (!name.empty())
    {
        data.iconPath = MakeIconPath(folder, "decorators/", name, suffix);
    }
    bool combination = false;
    if (const auto* wargear = FindSquadExt<SquadWargearExt>(squad, SEXTID_Wargear))
    {
        const std::string replacement = wargear->GetReplacementDecorator();
        const std::string upgrade = wargear->GetDecoratorName();
        if (!replacement.empty())
        {
            data.iconPath = MakeIconPath(folder, "decorators/", replacement, suffix);
        }
        if (!upgrade.empty())
        {
            data.upgradePath = MakeIconPath(folder, "decorators/upgrades/", upgrade, suffix);
        }
        // Changes no path itself; it selects which of the leader's two sergeant names is used
        // further down.
        combination = wargear->GetCombinationDecorator();
    }
    const UIExtInfo* leaderUI = nullptr;
    AnySquadMember(squad, false,
                   [&](Entity* member)
                   {
                       if (HasLeaderData(member))
                       {
                           leaderUI = EntityUIInfo(member);
                       }
                       // The search goes on past a leader whose blueprint has no UI data, so a
                       // later leader with such data can still supply the pictures.
                       return leaderUI != nullptr;
                   });
    if (leaderUI == nullptr)
    {
        return;
    }
    const std::string& sergeant = combination ? leaderUI->sergeantCombinationDecorator
                                              : leaderUI->sergeantReplacementDecorator;
    if (!sergeant.empty())
    {
        data.iconPath = MakeIconPath(folder, "decorators/", sergeant, suffix);
    }
    if (!leaderUI->sergeantCasterDecorator.empty())
    {
        data.upgradePath =
            MakeIconPath(folder, "decorators/upgrades/", leaderUI->sergeantCasterDecorator, suffix);
    }
}

// Finds the squad's place among those sharing its holder, which AdjustViewport uses to lay the
// plates side by side. The fields are reset first, so a squad that has left its holder returns to
// its own position at the next Refresh.
void SquadLeaderDecorator::ReadHolder(const Entity& entity)
{
    SquadLeaderDecoratorData& data = m_data;
    data.holderTarget.SetNone();
    data.indexInHolder = 0;
    data.countInHolder = 0;
    data.held = false;
    const Squad* squad = FindSquad(entity.GetSquadID());
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    const Entity* holder =
        holdable != nullptr && holdable->HasHoldEntity() ? holdable->GetHoldEntity() : nullptr;
    const HoldExt* hold = holder != nullptr ? GetEntityHoldExt(holder) : nullptr;
    if (hold == nullptr || !hold->HasHeldSquad())
    {
        return;
    }
    const std::vector<uint32_t> held = hold->GetHeldSquadIDs();
    data.held = true;
    // The count and index are filled even when the holder has no UI entity. The plate is then
    // spread in the row but anchored on its own target.
    UIEntity* uiHolder = m_host.findUIEntity ? m_host.findUIEntity(holder->GetID()) : nullptr;
    if (uiHolder != nullptr)
    {
        data.holderTarget.SetEntity(uiHolder);
    }
    data.countInHolder = static_cast<int32_t>(held.size());
    const auto at = std::find(held.begin(), held.end(), squad->GetID());
    // Position in the holder's list, counted from 0; a squad that is not in the list takes the
    // first place.
    data.indexInHolder = at != held.end() ? static_cast<int32_t>(at - held.begin()) : 0;
    // Replaces the selection state read from the squad's own entity, because a click on this plate
    // selects the holder.
    data.selected = m_host.isSelected && m_host.isSelected(uiHolder);
}

// Sends the copied data to the widgets. UpdateSetupDial must come before UpdateCaptureDial, as
// both drive the same dial and the capture has to win. UpdateViewport is called on each way out,
// hidden plates included.
void SquadLeaderDecorator::OnUpdate(float /*dt*/)
{
    SquadLeaderDecoratorData& data = m_data;
    if (!data.valid)
    {
        if (IsVisible())
        {
            SetVisible(false);
        }
        UpdateViewport();
        return;
    }
    if (!IsVisible())
    {
        SetVisible(true);
    }
    UpdateTeamSwatch();
    UpdateHealth();
    UpdateBars();
    Show(m_unconscious, data.anyMemberUnconscious);
    UpdateCover();
    UpdateSuppression();
    UpdateSetupDial();
    if (data.simpleMode)
    {
        Show(m_button, false);
        Show(m_retreat, false);
        Show(m_squadIcon, false);
        Show(m_upgradeIcon, false);
        if (HUDQueries::IsSetupSurvivalGame())
        {
            Show(m_retreat, true);
            UpdateRetreat();
        }
        UpdateViewport();
        return;
    }
    if (m_button != nullptr)
    {
        m_button->SetToggledOn(data.selected);
        // A retreating squad loses its button, along with its icons and energy bar.
        m_button->SetVisible(!data.retreating);
    }
    UpdateIcons();
    UpdateReinforceAndRetreat();
    UpdateCaptureDial();
    UpdateViewport();
}

// Team colours appear just in free-for-all games. The game type is tested as a bit against the
// mask of such types, so several types can share the test.
void SquadLeaderDecorator::UpdateTeamSwatch()
{
    if (m_teamColour == nullptr)
    {
        return;
    }
    const ModSetup* setup = ModSetup::Instance();
    const bool freeForAll =
        setup != nullptr &&
        (static_cast<uint32_t>(setup->GetRecord().gameType) & ModSetup::kFreeForAllTypes) != 0;
    const int32_t team = m_data.ownerTeam;
    if (!freeForAll || team < 0 || team >= kTeamSwatches)
    {
        m_teamColour->SetVisible(false);
        return;
    }
    // Team 3 gives a path ending in "team_swatch_03". The zero is part of the literal, so the
    // scheme holds for single-digit teams.
    m_teamSwatch = "data:UI/textures/generic/decorators/team_swatch_0" + std::to_string(team);
    m_teamColour->SetImage(m_teamSwatch.c_str());
    m_teamColour->SetVisible(true);
}

// Needs all three health clips and does nothing if one is missing. The bar is hidden while a
// member is unconscious, but it still receives its values so that it is right when it returns.
void SquadLeaderDecorator::UpdateHealth()
{
    const SquadLeaderDecoratorData& data = m_data;
    if (m_health == nullptr || m_healthFrame == nullptr || m_healthDamage == nullptr)
    {
        return;
    }
    m_health->SetVisible(!data.anyMemberUnconscious);
    m_health->SetProgress(data.health);
    // The bar's own tint goes to its highlight; the filled part takes the same colour.
    const auto colour = static_cast<uint32_t>(data.healthColour);
    m_health->SetColour(colour);
    // The tint call into the movie is made just when the colour changes. m_healthTintSent covers
    // the first frame, when the colour could happen to equal the initial value of m_healthTint.
    if (!m_healthTintSent || colour != m_healthTint)
    {
        m_healthTint = colour;
        m_healthTintSent = true;
        SFCallTintMovieClipColor(m_health->GetClipPath() + "/mask", m_health, colour);
    }
    if (data.previousHealth > data.health)
    {
        SendLabel(m_healthDamage, "damage", true);
    }
}

void SquadLeaderDecorator::UpdateBars()
{
    const SquadLeaderDecoratorData& data = m_data;
    const ModTuning::UIInfo* tuning = GetUITuningBag();
    if (m_energy != nullptr && m_energyFrame != nullptr)
    {
        // Retreat hides the energy bar but not the armour bar below; an unconscious member hides
        // both. A bar without tuning data keeps its previous colour.
        const bool shown = data.energyShown && !data.retreating && !data.anyMemberUnconscious;
        m_energy->SetVisible(shown);
        if (shown)
        {
            m_energy->SetProgress(data.energy);
            if (tuning != nullptr)
            {
                m_energy->SetColour(tuning->decoratorEnergyTint.Packed());
            }
        }
    }
    if (m_armour != nullptr)
    {
        const bool shown = data.armourMode && !data.anyMemberUnconscious;
        m_armour->SetVisible(shown);
        if (shown)
        {
            // The armour fraction arrives in the energy field, since Refresh reads both from the
            // same extension.
            m_armour->SetProgress(data.energy);
            if (tuning != nullptr)
            {
                m_armour->SetColour(tuning->decoratorArmourTint.Packed());
            }
        }
    }
}

// An energy shield shows the heavy cover clip. The test for type >= 0 keeps the -1 of an entity
// without cover from matching a cover index that might itself be negative.
void SquadLeaderDecorator::UpdateCover()
{
    const SquadLeaderDecoratorData& data = m_data;
    const bool hidden = data.retreating || data.anyMemberUnconscious;
    const int32_t type = data.coverType;
    Show(m_coverLightWidget, !hidden && type >= 0 && type == m_coverLight);
    Show(m_coverHeavyWidget,
         !hidden && type >= 0 && (type == m_coverHeavy || type == m_coverShield));
}

// Plays the labels on changes, not each frame, since sending one again would restart its
// animation. suppressedShown and suppressedHidden are separate flags so that the first frame can
// act whichever state it finds.
void SquadLeaderDecorator::UpdateSuppression()
{
    SquadLeaderDecoratorData& data = m_data;
    if (data.suppressed && !data.suppressedShown)
    {
        Show(m_suppressed, true);
        SendLabel(m_suppressed, "suppressed_in", true);
        data.suppressedShown = true;
        data.suppressedHidden = false;
    }
    else if (!data.suppressed && !data.suppressedHidden)
    {
        // The clip is not hidden here, because that would cut off the closing animation that has
        // just been started.
        SendLabel(m_suppressed, "suppressed_out", true);
        data.suppressedShown = false;
        data.suppressedHidden = true;
    }
    if (data.retreating)
    {
        Show(m_suppressed, false);
    }
}

// Treats progress in three ways: exactly 0 hides the dial, values below 1 are shown directly, and
// 1 plays "done" once. The equality test works because Refresh writes a literal 0 when there is
// nothing to show.
void SquadLeaderDecorator::UpdateSetupDial()
{
    SquadLeaderDecoratorData& data = m_data;
    if (m_setupDial == nullptr)
    {
        return;
    }
    if (data.setupProgress == 0.0f)
    {
        // A capture uses the same dial, so it stays up for UpdateCaptureDial.
        if (!data.capturing)
        {
            m_setupDial->SetVisible(false);
        }
        return;
    }
    m_setupDial->SetVisible(true);
    if (data.setupProgress < 1.0f)
    {
        m_setupDial->SetProgress(data.setupProgress);
    }
    else if (!data.setupDonePlayed)
    {
        data.setupDonePlayed = true;
        m_setupDial->SetProgress(1.0f);
        SendLabel(m_setupDial, "done", true);
    }
}

// Handles both icons alike. The struct refers to the strings in m_data without copying them, which
// holds because the list lives as long as the loop.
void SquadLeaderDecorator::UpdateIcons()
{
    const SquadLeaderDecoratorData& data = m_data;
    struct Icon
    {
        SFImage* widget;
        const std::string& path;
    };
    for (const Icon& icon :
         {Icon{m_squadIcon, data.iconPath}, Icon{m_upgradeIcon, data.upgradePath}})
    {
        if (icon.widget == nullptr)
        {
            continue;
        }
        if (icon.path.empty() || data.retreating)
        {
            icon.widget->SetVisible(false);
            continue;
        }
        icon.widget->SetVisible(true);
        icon.widget->SetImage(icon.path.c_str());
    }
}

// The two flags make each label play once per change: reinforcing from true to false sends
// "closing" a single time. Retreat hides the clip at once and clears reinforceOpened, so a
// reinforcement still in progress afterwards opens it again.
void SquadLeaderDecorator::UpdateReinforceAndRetreat()
{
    SquadLeaderDecoratorData& data = m_data;
    if (data.retreating)
    {
        Show(m_reinforce, false);
        data.reinforceOpened = false;
    }
    else if (data.reinforcing && !data.reinforceOpened)
    {
        Show(m_reinforce, true);
        SendLabel(m_reinforce, "opening", true);
        data.reinforceOpened = true;
        data.reinforceClosed = false;
    }
    else if (!data.reinforcing && !data.reinforceClosed)
    {
        SendLabel(m_reinforce, "closing", true);
        data.reinforceOpened = false;
        data.reinforceClosed = true;
    }
    UpdateRetreat();
}

// Visibility doubles as the memory of whether the animation has started: the label is sent when
// the clip goes from hidden to visible, and not again while the retreat lasts.
void SquadLeaderDecorator::UpdateRetreat()
{
    const SquadLeaderDecoratorData& data = m_data;
    if (m_retreat == nullptr)
    {
        return;
    }
    if (data.retreating)
    {
        const bool wasHidden = !m_retreat->IsVisible();
        m_retreat->SetVisible(true);
        if (wasHidden)
        {
            SendLabel(m_retreat, "retreat", true);
        }
    }
    else
    {
        m_retreat->SetVisible(false);
    }
}

// Runs after UpdateSetupDial and overwrites what it put on the dial while a capture is under way.
// A capture at 0 does not touch the dial.
void SquadLeaderDecorator::UpdateCaptureDial()
{
    SquadLeaderDecoratorData& data = m_data;
    if (m_setupDial == nullptr)
    {
        return;
    }
    if (data.capturing)
    {
        if (data.captureProgress > 0.0f)
        {
            m_setupDial->SetVisible(true);
            m_setupDial->SetProgress(data.captureProgress);
        }
        if (data.captureProgress >= 1.0f)
        {
            // Clearing the flag keeps "done" from being sent again each frame; a later Refresh
            // sets it anew if the capture still runs.
            data.capturing = false;
            SendLabel(m_setupDial, "done", true);
        }
    }
    else if (data.setupProgress == 0.0f)
    {
        m_setupDial->SetVisible(false);
    }
}

// Places the plate at the top of the entity, or at the holder for a held squad. If the anchor
// cannot be projected, the output values are left as the caller set them.
void SquadLeaderDecorator::AdjustViewport(int32_t cellWidth, int32_t cellHeight, float /*scale*/,
                                          int32_t& left, int32_t& top, int32_t& movieWidth,
                                          int32_t& movieHeight)
{
    Math::Vector3f anchor = GetAnchor();
    if (m_data.holderTarget.GetKind() == ConstUITarget::kEntity)
    {
        anchor = m_data.holderTarget.GetPosition();
        anchor.y += 0.5f * BoundsHeight(m_data.holderTarget.GetUIEntity());
    }
    else if (GetTarget().GetKind() == ConstUITarget::kEntity)
    {
        // Adds the full height to the plate's own anchor, while the holder branch adds half the
        // height to the holder's position.
        anchor.y += BoundsHeight(GetTarget().GetUIEntity());
    }
    float sx = 0.0f;
    float sy = 0.0f;
    if (!ProjectToScreen(anchor, sx, sy))
    {
        return;
    }
    left = CentredLeft(sx, cellWidth, movieWidth);
    if (m_data.countInHolder > 0)
    {
        const int32_t spacing =
            m_spacer != nullptr ? Trunc(SFCallGetMovieClipWidth(m_spacer->GetClipPath(), m_spacer))
                                : 0;
        const float count = static_cast<float>(m_data.countInHolder - 1);
        // Shifts the row left by half its length and then steps right by the index. With a spacing
        // of 40 and three squads the shift is 2 * 40 * -0.5 = -40, so the plates stand at -40, 0
        // and +40 around the centre.
        left += Trunc(count * static_cast<float>(spacing) * -0.5f);
        left += m_data.indexInHolder * spacing;
    }
    top = BottomTop(sy, cellHeight, movieHeight);
}

// A click counts on release of the left button, and not while the world view is busy; a host
// without that callback is taken as not busy.
bool SquadLeaderDecorator::IsPlateClick(const Plat::InputEvent& event) const
{
    return event.type == Plat::InputEvent_KeyRelease && event.key == Plat::Key_MouseLeft &&
           !(m_host.isWorldViewBusy && m_host.isWorldViewBusy());
}

bool SquadLeaderDecorator::HitTest(float x, float y)
{
    if (m_host.isWorldViewBusy && m_host.isWorldViewBusy())
    {
        return false;  // a drag box or a target pick passes over the plate
    }
    if (m_hitbox == nullptr)
    {
        return SFMovie::HitTest(x, y);
    }
    // The hitbox clip's own mouse state decides, so x and y are used just when that clip is
    // missing.
    return m_hitbox->GetMouseOver();
}

// Selects what the plate stands for and returns true when the event was used. The checks come
// before the selection is touched, so a failed click leaves it as it was.
bool SquadLeaderDecorator::OnInputEvent(const Plat::InputEvent& event, bool hitThisMovie,
                                        bool /*flag*/)
{
    if (!hitThisMovie || !IsPlateClick(event) || !m_data.valid)
    {
        return false;
    }
    const UIEntity* uiEntity = GetTarget().GetUIEntity();
    if (m_data.squadID == 0)
    {
        // The data may be older than the world, so the entity is looked up again by its id; one
        // that has since gone makes the click fail. The squad branch checks in the same way.
        if (uiEntity == nullptr || FindEntity(m_data.entityID) == nullptr)
        {
            return false;
        }
        if (m_host.clearSelection)
        {
            m_host.clearSelection();
        }
        if (m_host.addEntity)
        {
            m_host.addEntity(uiEntity);
        }
    }
    else
    {
        const UISquad* uiSquad = m_host.findUISquad ? m_host.findUISquad(m_data.squadID) : nullptr;
        if (uiSquad == nullptr || FindSquad(m_data.squadID) == nullptr)
        {
            return false;
        }
        // The holder is tested before the modifier keys, so Shift and Control have no effect on
        // the plate of a held squad.
        if (const UIEntity* holder = m_data.holderTarget.GetUIEntity())
        {
            // A plate over a hold selects the hold.
            if (m_host.clearSelection)
            {
                m_host.clearSelection();
            }
            if (m_host.addEntity)
            {
                m_host.addEntity(holder);
            }
        }
        else if (Plat::Input::IsKeyPressed(Plat::Key_Shift))
        {
            if (m_host.addSquad)
            {
                m_host.addSquad(uiSquad);
            }
        }
        else if (Plat::Input::IsKeyPressed(Plat::Key_Control))
        {
            if (m_host.toggleSquad)
            {
                m_host.toggleSquad(uiSquad);
            }
        }
        else
        {
            if (m_host.clearSelection)
            {
                m_host.clearSelection();
            }
            if (m_host.addSquad)
            {
                m_host.addSquad(uiSquad);
            }
        }
    }
    // Reached on each successful selection, whatever the branch, so that no world-view mode stays
    // active after the click.
    if (m_host.leaveWorldViewModes)
    {
        m_host.leaveWorldViewModes();
    }
    return true;
}

// The caller receives a new object and takes over deleting it.
Decorator* CreateSquadLeaderDecorator()
{
    return new SquadLeaderDecorator();
}
