/*
 * Implements the selection, control-group, input, cursor, ghost, hit-effect and team-colour
 * functions that scripts call, and binds them to their Lua names at the end. Queries read the
 * running interface during the call and fall back to an empty, false, null, zero or -1 answer when
 * it is missing. Most changes to the interface go through Queue, which wraps a closure in a UITask
 * for LuaUI; closures carry ids and plain values, and the objects they act on are looked up again
 * when the task runs. A smaller group acts within the call itself: the control-group assignment,
 * the UIScriptState switches, the squad decorators and the team colours.
 */
#include "game/gamemodui/luauiselection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/math/camera.h"
#include "engine/math/frustumtests.h"
#include "engine/math/obb.h"
#include "engine/platform/input.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/luabinding.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modweaponeffects.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/mod/weaponhit.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/modghostmanager.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/movecoverpreview.h"
#include "game/gamemodui/newmodentityfilter.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/newuiselection.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uikeys.h"
#include "game/gamemodui/uiscriptstate.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/gamemodui/worldviewsm.h"
#include "shared/velloc/binding/luaargs.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Null stands both for no running interface and for an interface without a selection, so callers
// need only one test.
NewSelectionCL* Selection()
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetSelection() : nullptr;
}

World* GameWorld()
{
    return g_World;
}

// A task of the presentation run with the running interface (none: nothing happens).
template <class Work>
class UITask : public TaskInterface::Task
{
public:
    UITask(int channel, Work work) : m_channel(channel), m_work(std::move(work)) {}
    int GetChannel() const override { return m_channel; }
    void Execute() override
    {
        // The interface is fetched when the task runs, not when it is queued. A task that outlives
        // the interface therefore drops its work instead of using a stale pointer.
        if (ModUI* ui = ModUI::Instance())
        {
            m_work(*ui);
        }
    }

private:
    int m_channel;
    // Owned by the task and run after the script's call has returned, so it must capture by value;
    // a captured reference to a local would dangle.
    Work m_work;
};

// The closure's type is deduced, so each lambda gets its own UITask class and needs no
// std::function. Leave the channel out for work on the interface's looks; the ghost switches name
// another one.
template <class Work>
void Queue(Work work, int channel = TaskInterface::TC_Presentation)
{
    LuaUI::AddTask(std::make_unique<UITask<Work>>(channel, std::move(work)));
}

// ---------------------------------------------------------------------------------------------
// Selection

std::vector<uint32_t> SelectedIDs(bool subOnly)
{
    NewSelectionCL* selection = Selection();
    if (selection == nullptr)
    {
        return {};
    }
    // Without subOnly the whole selection goes back in the order the selection gives it.
    if (!subOnly)
    {
        return selection->GetSelectedEntityIDs();
    }
    std::vector<uint32_t> ids = selection->GetSelectedEntityIDs();
    // The sub-selection is asked by UIEntity, so each id is first turned into its counterpart in
    // the interface's mirror of the world. Without a mirror every id is erased and the result is
    // empty, not the full selection.
    std::erase_if(ids,
                  [selection](uint32_t id)
                  {
                      const ModUI* ui = ModUI::Instance();
                      const UIWorld* mirror = ui != nullptr ? ui->GetUIWorld() : nullptr;
                      return mirror == nullptr ||
                             !selection->IsEntitySubSelected(mirror->FindUIEntity(id));
                  });
    return ids;
}

// The selection holds ids, and the entity behind one may have died or left the world since it was
// picked. Both cases, and a missing world, come back as null so that callers skip the id.
Entity* LiveEntity(uint32_t id)
{
    World* world = GameWorld();
    Entity* entity = world != nullptr ? world->GetEntityFromID(id) : nullptr;
    return entity != nullptr && entity->IsAliveAndSpawned() ? entity : nullptr;
}

// Collects the selected entities that belong to no squad; squad members are left to
// GetSelectedSquads. With one building and four members of a squad selected, this group receives
// one entity and the squad group one squad.
void GetSelectedEntities(EGroupRef group, bool subOnly)
{
    if (group.group == nullptr)
    {
        return;
    }
    // Cleared before the selection is read, so a missing interface or an empty selection leaves an
    // empty group rather than the contents of an earlier call.
    group.group->Clear();
    for (uint32_t id : SelectedIDs(subOnly))
    {
        const Entity* entity = LiveEntity(id);
        if (entity != nullptr && entity->GetSquadID() == Squad::InvalidID)
        {
            group.group->Add(id);
        }
    }
}

// The counterpart of GetSelectedEntities: each live selected member contributes the id of its
// squad. Three selected members of squad 7 lead to three Add calls and one entry, and one selected
// member is enough for the squad to be listed.
void GetSelectedSquads(SGroupRef group, bool subOnly)
{
    if (group.group == nullptr)
    {
        return;
    }
    group.group->Clear();
    for (uint32_t id : SelectedIDs(subOnly))
    {
        const Entity* entity = LiveEntity(id);
        if (entity != nullptr && entity->GetSquadID() != Squad::InvalidID)
        {
            group.group->Add(entity->GetSquadID());  // once: Add refuses a member
        }
    }
}

// Compares ids, not pointers, and does not ask whether the entity is still alive, unlike the two
// group functions above.
bool IsEntitySelected(Entity* entity)
{
    NewSelectionCL* selection = Selection();
    if (entity == nullptr || selection == nullptr)
    {
        return false;
    }
    const std::vector<uint32_t> ids = selection->GetSelectedEntityIDs();
    return std::find(ids.begin(), ids.end(), entity->GetID()) != ids.end();
}

// The first member stands for the whole squad: the answer is whether that member's id is in the
// selection, whatever holds for the others.
bool IsSquadSelected(Squad* squad)
{
    NewSelectionCL* selection = Selection();
    // The member count has to be tested here because front() below is undefined on an empty list.
    if (squad == nullptr || squad->GetMemberCount() == 0 || selection == nullptr)
    {
        return false;
    }
    const std::vector<uint32_t> ids = selection->GetSelectedEntityIDs();
    return std::find(ids.begin(), ids.end(), squad->GetMemberIDs().front()) != ids.end();
}

// Null at any step, be it the entity, its animator or the visual, comes out as one null for the
// caller to test.
Visual* VisualOf(const UIEntity* entity)
{
    return entity != nullptr && entity->GetAnimator() != nullptr
               ? entity->GetAnimator()->GetVisual()
               : nullptr;
}

// Builds the complete new selection and sets it once, as Select takes a whole list. With A and B
// selected and a squad whose visuals are B and C, adding gives A, B, C and removing gives A.
void SelectSquad(Squad* squad, bool add)
{
    if (squad == nullptr)
    {
        return;
    }
    // Only the id enters the task, since the squad may be gone by the time it runs. The mirror is
    // then asked for it, and a null answer leaves the selection as it was.
    const uint32_t squadID = squad->GetID();
    Queue(
        [squadID, add](ModUI& ui)
        {
            NewSelectionCL* selection = ui.GetSelection();
            const UIWorld* mirror = ui.GetUIWorld();
            const UISquad* uiSquad = mirror != nullptr ? mirror->FindUISquad(squadID) : nullptr;
            if (selection == nullptr || uiSquad == nullptr)
            {
                return;
            }
            std::vector<Visual*> visuals;
            for (const Visual* visual : selection->GetSelection())
            {
                visuals.push_back(const_cast<Visual*>(visual));
            }
            for (const UIEntity* member : uiSquad->GetMembers())
            {
                Visual* visual = VisualOf(member);
                // A member without a visual cannot be part of a list of visuals; it is passed over
                // and the rest of the squad is still handled.
                if (visual == nullptr)
                {
                    continue;
                }
                // Looked up for both directions: adding must not enter a visual twice, and
                // removing needs its position. A member already in the wanted state falls through
                // both branches.
                const auto found = std::find(visuals.begin(), visuals.end(), visual);
                if (add && found == visuals.end())
                {
                    visuals.push_back(visual);
                }
                else if (!add && found != visuals.end())
                {
                    visuals.erase(found);
                }
            }
            // Reached even when the list is unchanged or has become empty, so removing the only
            // selected squad ends in an empty selection.
            selection->Select(visuals);
        });
}

// Only the entity filter is told, by squad id; this function does not itself take an already
// selected squad out of the selection.
void SetSquadSelectable(Squad* squad, bool selectable)
{
    if (squad == nullptr)
    {
        return;
    }
    const uint32_t id = squad->GetID();
    Queue(
        [id, selectable](ModUI& ui)
        {
            if (NewModEntityFilter* filter = ui.GetEntityFilter())
            {
                filter->SetSquadSelectable(id, selectable);
            }
        });
}

void SetEntitySelectable(Entity* entity, bool selectable)
{
    if (entity == nullptr)
    {
        return;
    }
    const uint32_t id = entity->GetID();
    Queue(
        [id, selectable](ModUI& ui)
        {
            if (NewModEntityFilter* filter = ui.GetEntityFilter())
            {
                filter->SetEntitySelectable(id, selectable);
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Control groups

int GetSquadControlGroup(Squad* squad)
{
    ModUI* ui = ModUI::Instance();
    NewSelectionCL* selection = Selection();
    const UIWorld* mirror = ui != nullptr ? ui->GetUIWorld() : nullptr;
    if (squad == nullptr || selection == nullptr || mirror == nullptr)
    {
        return -1;
    }
    // A squad can be in several control groups, but the script gets one number, the first of the
    // list: groups 2 and 5 give 2.
    const std::vector<int32_t> groups =
        selection->GetControlGroupsOfSquad(mirror->FindUISquad(squad->GetID()));
    return groups.empty() ? -1 : groups.front();
}

int GetEmptyControlGroup()
{
    NewSelectionCL* selection = Selection();
    return selection != nullptr ? selection->FindFreeControlGroup() : -1;
}

// The index decides between three outcomes: negative is logged and gives false, 0 to kGroups - 1
// is accepted, anything above raises an error in the script. True means that the index was valid;
// it is also returned when there was no squad or no selection to assign.
bool SetSquadControlGroup(Squad* squad, int index)
{
    if (index < 0)
    {
        ModWorld* world = ModWorld::Instance();
        // The warning goes to the scenario's own log when there is a world with a Vesk, otherwise
        // to the debug trace, so it is not lost outside a match.
        if (Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr)
        {
            vesk->LogMessage(Vesk::kLogWarning, "UI_SetSquadControlGroup: Invalid group index %d",
                             index);
        }
        else
        {
            dbTracef("UI_SetSquadControlGroup: Invalid group index %d", index);
        }
        return false;
    }
    // Held as an int to match the signed index in the comparison and the %d of the message.
    constexpr int kGroups = static_cast<int>(NewSelectionCL::kControlGroupCount);
    if (index >= kGroups)
    {
        // Raised before the squad is looked at, so a bad index is reported even when the squad is
        // null.
        ThrowLuaBindingException(
            "UI_SetSquadControlGroup: group index %d out of range. Valid range is 0 to %d.", index,
            kGroups - 1);
    }
    NewSelectionCL* selection = Selection();
    if (squad != nullptr && selection != nullptr)
    {
        selection->SetSquadControlGroup(squad->GetID(), index);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Input and pointer

void SetInputFlag(int32_t flag, bool enabled)
{
    // The three switches below share this path and differ only in the flag they pass.
    Queue(
        [flag, enabled](ModUI& ui)
        {
            if (WorldViewSM* view = ui.GetWorldView())
            {
                // The state comes first here, the reverse of this function's own parameters. Both
                // convert to each other silently, so a swap would still compile.
                view->SetInputFlags(enabled, flag);
            }
        });
}

void CameraSetInputEnabled(bool enabled)
{
    SetInputFlag(WorldViewSM::kInputCamera, enabled);
}
void SetSelectionInputEnabled(bool enabled)
{
    SetInputFlag(WorldViewSM::kInputDragSelect, enabled);
}
void SetDefaultCommandsEnabled(bool enabled)
{
    SetInputFlag(WorldViewSM::kInputOrder, enabled);
}

// Joins two sources: the interface knows the id under the pointer, the simulation's world turns it
// into an entity. Whether that entity is alive is not tested here.
Entity* GetMouseOverEntity()
{
    NewSelectionCL* selection = Selection();
    World* world = GameWorld();
    if (selection == nullptr || world == nullptr)
    {
        return nullptr;
    }
    return world->GetEntityFromID(selection->GetHoveredEntityID());
}

bool IsMouseOverEntity()
{
    return GetMouseOverEntity() != nullptr;
}

Math::Vector3f GetMouseOnTerrain()
{
    NewSelectionCL* selection = Selection();
    Math::Vector3f point(0.0f, 0.0f, 0.0f);
    if (selection == nullptr || !selection->GroundPointUnderCursor(point))
    {
        // A new zero vector is returned rather than point, so the answer does not depend on what
        // the refused query may have left in it.
        return Math::Vector3f(0.0f, 0.0f, 0.0f);
    }
    return point;
}

// Goes straight to the platform's input within the call; no task and no interface are needed.
void SetCursorPosition(float x, float y)
{
    Plat::Input::SetCursorPos(x, y);
}

bool QuickTipsEnabled()
{
    if (!SystemConfig::IsInitialized())
    {
        return false;
    }
    const int32_t value = SystemConfig::Instance().GetSetting(GetUIKeys().showQuicktips);
    // An unset option is compared by name, so it counts as off whatever number kUnset is. Any
    // other non-zero value means on.
    return value != SystemConfig::kUnset && value != 0;
}

// ---------------------------------------------------------------------------------------------
// The scripts' record of this interface

void WithScriptState(auto work)
{
    // The shared pointer is held until the work returns, so the state cannot be destroyed in the
    // middle of it. The work runs within the call, and without a state it is skipped.
    if (const std::shared_ptr<UIScriptState> state = UIScriptState::GetShared())
    {
        work(*state);
    }
}

void SetAlliedBandBoxSelection(bool enabled)
{
    // The record keeps this switch as a number, hence the 1 or 0 instead of the bool.
    WithScriptState([enabled](UIScriptState& state)
                    { state.SetAlliedBandBoxSelection(enabled ? 1 : 0); });
}

void HideSquadControlGroupBindings(bool hidden)
{
    // The flag says that the bindings are shown while the script says that they are hidden, hence
    // the negation: hidden = true clears the flag.
    WithScriptState([hidden](UIScriptState& state)
                    { state.SetFlag(UIScriptState::FL_ControlGroupBindings, !hidden); });
}

// Only the marker's id is recorded. A null marker leaves an earlier restriction in force; it is
// lifted by UnrestrictBuildingPlacement, which stores kNoMarker.
void RestrictBuildingPlacement(const MarkerObj* marker)
{
    if (marker == nullptr)
    {
        return;
    }
    const auto id = static_cast<int32_t>(marker->id);
    WithScriptState([id](UIScriptState& state) { state.SetPlacementMarker(id); });
}

void UnrestrictBuildingPlacement()
{
    WithScriptState([](UIScriptState& state)
                    { state.SetPlacementMarker(UIScriptState::kNoMarker); });
}

// ---------------------------------------------------------------------------------------------
// Looks

void SetSelectionUIVisible(bool visible)
{
    Queue(
        [visible](ModUI& ui)
        {
            if (NewUISelection* looks = ui.GetUISelection())
            {
                looks->SetEnabled(visible);
            }
        });
}

void SetColourForSelectionBoundary(unsigned index, float red, float green, float blue)
{
    // Packed before queueing, so the task carries one colour word instead of three floats.
    const uint32_t colour = MakeSelectionBoundaryColour(red, green, blue);
    Queue(
        [index, colour](ModUI& ui)
        {
            if (NewUISelection* looks = ui.GetUISelection())
            {
                looks->SetBoundaryColour(index, colour);
            }
        });
}

void ShowCoverOnNonSelectedUnits(bool show)
{
    Queue([show](ModUI& ui) { ui.SetShowCoverOnUnselectedUnits(show); });
}

void CoverPreviewShow()
{
    Queue(
        [](ModUI& ui)
        {
            if (MoveCoverPreview* preview = ui.GetMoveCoverPreview())
            {
                preview->Show();
            }
        });
}

void CoverPreviewHide()
{
    Queue(
        [](ModUI& ui)
        {
            if (MoveCoverPreview* preview = ui.GetMoveCoverPreview())
            {
                preview->Hide();
            }
        });
}

// The override has three states. This one hands the decision back to the squad's blueprint;
// EnableSquadDecorator forces shown or hidden. Both write to the squad's extension within the
// call, without a task.
void ResetSquadDecorator(Squad* squad)
{
    if (SquadUIExt* ext = SquadUIExt::OfSquad(squad))
    {
        ext->SetDecoratorOverride(SquadUIExt::kDecoratorByBlueprint);
    }
}

void EnableSquadDecorator(Squad* squad, bool enabled)
{
    if (SquadUIExt* ext = SquadUIExt::OfSquad(squad))
    {
        // Switching off is not the same as a reset: hidden also overrules a blueprint that would
        // show the decorator.
        ext->SetDecoratorOverride(enabled ? SquadUIExt::kDecoratorShown
                                          : SquadUIExt::kDecoratorHidden);
    }
}

void EnableSquadMinimapIndicator(Squad* squad, bool enabled)
{
    if (SquadUIExt* ext = SquadUIExt::OfSquad(squad))
    {
        ext->SetMinimapIndicator(enabled);
    }
}

// ---------------------------------------------------------------------------------------------
// On screen

bool AnyOnScreen(const std::vector<const Entity*>& entities, float fraction)
{
    ModUI* ui = ModUI::Instance();
    CameraInterface* cameras = ui != nullptr ? ui->GetCreationContext().camera : nullptr;
    const Math::Camera* source = cameras != nullptr ? cameras->GetCamera() : nullptr;
    if (source == nullptr)
    {
        return false;
    }
    // Values above 1 count as the whole view, and negative ones become 0, which the test below
    // answers with false.
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    // Narrowed on a copy, so the camera that draws the game keeps its field of view. A fraction of
    // 0.5 turns an angle of 60 into 30 and so asks for the middle of the screen only.
    Math::Camera camera = *source;
    // A cone narrowed to nothing sees nothing (the camera refuses a field of view of 0).
    if (fraction <= 0.0f || !camera.SetFOV(camera.GetFOV() * fraction))
    {
        return false;
    }
    // The interface needs no further test here: a camera could only be reached through it.
    const ModPlayer* local = dynamic_cast<const ModPlayer*>(ui->GetLocalPlayer());
    for (const Entity* entity : entities)
    {
        // Null entries are allowed, so callers may pass the results of id lookups unfiltered. An
        // entity that the local player cannot see is skipped even when it lies inside the view.
        if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Visible | Entity::EF_Spawned) ||
            !IsEntityVisibleToPlayerUnlogged(local, entity))
        {
            continue;
        }
        Math::Vector3f corners[8];
        // The test uses the eight corners of the entity's box rather than its centre, so an entity
        // partly in view can count.
        GetEntityBox(*entity).GetCorners(corners);
        if (Math::FrustumIntersectsPoints(camera.GetFrustum(), corners))
        {
            // One entity in view settles the answer, which makes a squad on screen as soon as one
            // member is.
            return true;
        }
    }
    return false;
}

bool IsSquadOnScreen(Squad* squad, float fraction)
{
    World* world = GameWorld();
    if (squad == nullptr || world == nullptr)
    {
        return false;
    }
    std::vector<const Entity*> entities;
    for (uint32_t id : squad->GetMemberIDs())
    {
        // An id that no longer resolves puts a null into the list; AnyOnScreen skips it.
        entities.push_back(world->GetEntityFromID(id));
    }
    return AnyOnScreen(entities, fraction);
}

bool IsEntityOnScreen(Entity* entity, float fraction)
{
    return entity != nullptr && AnyOnScreen({entity}, fraction);
}

// ---------------------------------------------------------------------------------------------
// Ghosts

void GhostEnableSpotting()
{
    // Queued for the simulation frame instead of the default presentation channel.
    // GhostDisableSpotting names the same channel; keep the two alike, so that an enable and a
    // disable go through one queue.
    Queue(
        [](ModUI& ui)
        {
            if (NewModGhostManager* ghosts = ui.GetGhostManager())
            {
                ghosts->EnableSpotting();
            }
        },
        TaskInterface::TC_SimulationFrame);
}

void GhostDisableSpotting()
{
    Queue(
        [](ModUI& ui)
        {
            if (NewModGhostManager* ghosts = ui.GetGhostManager())
            {
                ghosts->DisableSpotting();
            }
        },
        TaskInterface::TC_SimulationFrame);
}

// ---------------------------------------------------------------------------------------------
// Weapon hit effects (presentation only)

const WeaponBag* WeaponOf(int weaponID)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // A negative id has to be refused before the cast: -1 would turn into 4294967295 and be looked
    // up as a group number.
    const PropertyBagGroup* weapon =
        groups != nullptr && weaponID >= 0
            ? groups->GetGroup(BGT_Weapon, static_cast<uint32_t>(weaponID))
            : nullptr;
    return weapon != nullptr ? RequireWeaponBag(*weapon) : nullptr;
}

// The point only gives a direction. The effect is placed where the ray from the camera meets the
// entity's box, so two points on the same line of sight give the same hit, and a ray that misses
// the box gives no effect.
void DoWeaponHitEffectOnEntity(Entity* entity, Math::Vector3f point, int weaponID)
{
    const WeaponBag* weapon = WeaponOf(weaponID);
    ModUI* ui = ModUI::Instance();
    CameraInterface* cameras = ui != nullptr ? ui->GetCreationContext().camera : nullptr;
    const Math::Camera* camera = cameras != nullptr ? cameras->GetCamera() : nullptr;
    if (weapon == nullptr || entity == nullptr || camera == nullptr)
    {
        return;
    }
    const Math::Vector3f origin = camera->GetPosition();
    const Math::Vector3f offset = point - origin;
    // Written as a negated comparison so that it catches a length that is not a number as well as
    // 0; neither can be normalised into a direction.
    if (!(Math::Length(offset) > 0.0f))
    {
        return;
    }
    Math::Rayf ray;
    ray.origin = origin;
    ray.direction = Math::Normalized(offset);
    Math::Vector3f hit;
    if (GetEntityBox(*entity).IntersectRay(ray, hit))
    {
        WeaponHit::DoHitEffect(nullptr, entity, &origin, hit, weapon->projectile,
                               ModWeaponEffects::FxRecordOf(weapon->fx), false, false);
    }
}

void DoWeaponHitEffectOnPosition(Math::Vector3f point, int weaponID)
{
    const WeaponBag* weapon = WeaponOf(weaponID);
    // Only x and z are tested against the world's bounds. The height is not checked and reaches
    // the effect as given.
    if (weapon != nullptr && GroundDynamicsUtils::IsPointInsideWorld2D({point.x, point.z}))
    {
        WeaponHit::DoHitEffect(nullptr, nullptr, nullptr, point, weapon->projectile,
                               ModWeaponEffects::FxRecordOf(weapon->fx), false, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Team colours

void SetTeamColour(int playerIndex, const char* /*name*/, int colour1, int colour2, int colour3,
                   int colour4, int badge, int colour5)
{
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        // The script's index counts from 0 and is offset by Base_PlayerID: index 2 becomes
        // Base_PlayerID + 2. The badge is passed last although the script gives it before the
        // fifth colour. All six values are ints, so a wrong order would compile without a word.
        colours->SetPlayerColoursByIndex(static_cast<uint32_t>(playerIndex) + Player::Base_PlayerID,
                                         colour1, colour2, colour3, colour4, colour5, badge);
    }
}

void SetTeamColourByChapter(int playerIndex, const char* chapter)
{
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        // A string_view must not be built from a null pointer, so a missing chapter becomes an
        // empty name. The lookup below sees at most 255 characters; a longer name is cut, not
        // refused.
        const std::string_view name = chapter != nullptr ? chapter : "";
        colours->SetPlayerChapter(static_cast<uint32_t>(playerIndex) + Player::Base_PlayerID,
                                  colours->FindChapter(name.substr(0, 255)));
    }
}

// A value that is no number gives 0 (a cast of it would be undefined).
uint32_t ColourByte(float value)
{
    // Clamped first and then cut, not rounded: 300 gives 255, 127.9 gives 127 and -5 gives 0.
    return value > 0.0f ? static_cast<uint32_t>(std::min(value, 255.0f)) : 0u;
}
}  // namespace

uint32_t MakeSelectionBoundaryColour(float red, float green, float blue)
{
    // ColourByte returns at most 255, so the three parts cannot run into each other. The
    // components 300, 127.9 and -5 give 0xFF7F00.
    return (ColourByte(red) << 16) | (ColourByte(green) << 8) | ColourByte(blue);
}

void RegisterLuaUISelection(LuaUI& library, Velloc& state)
{
    // The function parameter is auto so that Bind sees the exact signature of each pointer;
    // changing the parameters of a bound function changes what scripts have to pass. The resulting
    // object is handed to the library for storage.
    auto bind = [&](const char* name, auto function)
    { library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    // The strings are the names scripts call, and several differ from the C++ name beside them.
    // Renaming a C++ function is harmless to scripts, changing a string is not.
    bind("UI_SetSelectionUIVisible", &SetSelectionUIVisible);
    bind("UI_CoverPreviewShow", &CoverPreviewShow);
    bind("UI_CoverPreviewHide", &CoverPreviewHide);
    bind("UI_ResetSquadDecorator", &ResetSquadDecorator);
    bind("UI_EnableSquadDecorator", &EnableSquadDecorator);
    bind("UI_EnableSquadMinimapIndicator", &EnableSquadMinimapIndicator);
    bind("Camera_SetInputEnabled", &CameraSetInputEnabled);
    bind("Misc_GetSelectedEntities", &GetSelectedEntities);
    bind("Misc_GetSelectedSquads", &GetSelectedSquads);
    bind("Misc_IsEntitySelected", &IsEntitySelected);
    bind("Misc_IsSquadSelected", &IsSquadSelected);
    bind("Misc_SetEntitySelectable", &SetEntitySelectable);
    bind("Misc_SetSquadSelectable", &SetSquadSelectable);
    bind("Misc_SelectSquad", &SelectSquad);
    bind("Misc_GetSquadControlGroup", &GetSquadControlGroup);
    bind("Misc_GetEmptyControlGroup", &GetEmptyControlGroup);
    bind("Misc_SetSquadControlGroup", &SetSquadControlGroup);
    bind("Misc_SetSelectionInputEnabled", &SetSelectionInputEnabled);
    bind("Misc_SetDefaultCommandsEnabled", &SetDefaultCommandsEnabled);
    bind("Misc_GetMouseOverEntity", &GetMouseOverEntity);
    bind("Misc_GetMouseOnTerrain", &GetMouseOnTerrain);
    bind("Misc_IsMouseOverEntity", &IsMouseOverEntity);
    bind("Misc_SetCursorPosition", &SetCursorPosition);
    bind("Misc_SetTeamColour", &SetTeamColour);
    bind("Misc_SetTeamColourByChapter", &SetTeamColourByChapter);
    bind("Misc_DoWeaponHitEffectOnEntity", &DoWeaponHitEffectOnEntity);
    bind("Misc_DoWeaponHitEffectOnPosition", &DoWeaponHitEffectOnPosition);
    bind("Misc_IsSquadOnScreen", &IsSquadOnScreen);
    bind("Misc_IsEntityOnScreen", &IsEntityOnScreen);
    bind("Misc_QuickTipsEnabled", &QuickTipsEnabled);
    bind("UI_SetAlliedBandBoxSelection", &SetAlliedBandBoxSelection);
    bind("UI_RestrictBuildingPlacement", &RestrictBuildingPlacement);
    bind("UI_UnrestrictBuildingPlacement", &UnrestrictBuildingPlacement);
    bind("UI_HideSquadControlGroupBindings", &HideSquadControlGroupBindings);
    bind("UI_ShowCoverOnNonSelectedUnits", &ShowCoverOnNonSelectedUnits);
    bind("Ghost_EnableSpotting", &GhostEnableSpotting);
    bind("Ghost_DisableSpotting", &GhostDisableSpotting);
    bind("UI_SetColourForSelectionBoundary", &SetColourForSelectionBoundary);
}
