/*
 * Mirrors one selected squad into a small button and turns clicks on it into target picks, unload
 * orders or selection changes. Update stores the squad's id and whether it can leave its hold; the
 * click, right-click and hover handlers run later and work from those two values, looking the
 * squad up again by id. OnInput only queues: the work is done in Execute or OnWidgetPressed once
 * the host supplies a context. The hovered index lives in the group and the hover cursor in the
 * host, both shared with the other portraits, so Unbind has to give them back.
 */
#include "game/gamemodui/bindings/bindingmultiselectportrait.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingmultiselectgroup.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"

namespace
{
// The tooltip layout of a mini portrait.
constexpr int32_t kTooltipMode = 2;
// Characters of a clip path or picture path, with its terminator.
constexpr size_t kPathCapacity = 256;
constexpr size_t kBasePathCapacity = 64;
// Characters of the level text and of its number.
constexpr size_t kLevelTextCapacity = 256;
constexpr size_t kNumberCapacity = 16;

// The cast yields null when the host has no such field binding or it is of another type, so
// callers test the result before they report a hover.
BindingMultiSelectGroup* GroupOf(BindingHost* host)
{
    return host != nullptr ? dynamic_cast<BindingMultiSelectGroup*>(
                                 host->GetFieldBinding(BindingHostField::MultiSelectGroup))
                           : nullptr;
}

Dictionary::Key KeyOf(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// The hold entity the squad sits in; null while it loads or unloads, or without one.
Entity* HoldOf(const Squad* squad)
{
    const SquadHoldableExt* holdable = squad != nullptr ? GetSquadHoldableExt(squad) : nullptr;
    if (holdable == nullptr || holdable->GetHoldableState() == SquadHoldableExt::HS_Loading ||
        holdable->GetHoldableState() == SquadHoldableExt::HS_Unloading)
    {
        return nullptr;
    }
    return holdable->GetHoldEntity();
}

// The squad of an entity (a transport or building may belong to one); null without.
const Squad* SquadOf(const Entity* entity, const World* world)
{
    return entity != nullptr && entity->GetSquadID() != Squad::InvalidID
               ? GetSquadById(entity->GetSquadID(), world)
               : nullptr;
}

// Whether the entity's blueprint is a hold the player may unload from the interface.
bool IsUnloadableHold(const Entity* entity)
{
    // The blueprint must have finished loading before its hold data is queried; until then the
    // entity does not count as a hold.
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    return blueprint != nullptr && blueprint->IsLoadComplete() &&
           QueryHoldExtInfo(*blueprint) != nullptr;
}

float Fraction(float current, float maximum)
{
    // A maximum of zero or less gives an empty bar instead of a division by zero. Otherwise 30 of
    // 120 gives 0.25, and 150 of 100 is cut to 1.
    const float fraction = maximum > 0.0f ? current / maximum : 0.0f;
    return std::clamp(fraction, 0.0f, 1.0f);
}

// The level a portrait shows: while the survival mode is active, that of the running match's
// hero record of the squad's blueprint (none when no record has it); otherwise that of the
// squad's levelling. False when there is none.
bool FindShownLevel(const Squad& squad, int32_t& level)
{
    const BastionManager* bastion = BastionManager::Instance();
    // Once the mode is active the squad's own levelling is never consulted, even when no hero
    // record matches; the portrait then shows no level.
    if (bastion != nullptr && bastion->IsActive())
    {
        const BastionState* state = BastionState::GetActive();
        if (state == nullptr || squad.GetBlueprint() == nullptr)
        {
            return false;
        }
        for (const BastionHeroRecord& record : state->GetPlayerHeroes())
        {
            // Records are matched by blueprint and the first hit wins, so two squads of one
            // blueprint show the same level.
            if (record.GetBlueprint() == squad.GetBlueprint())
            {
                level = record.GetLevel();
                return true;
            }
        }
        return false;
    }
    if (const SquadLevelingExt* leveling = FindSquadLevelingExt(&squad))
    {
        level = static_cast<int32_t>(leveling->GetLevel());
        return true;
    }
    return false;
}
}  // namespace

BindingMultiSelectPortrait::BindingMultiSelectPortrait(BindingHost* host, int32_t index)
    : BindingButton(host), m_index(index), m_squadID(Squad::InvalidID)
{
    // The format with any int fits the base path; the parts fit the full capacity after it.
    char path[kBasePathCapacity];
    // Index 3 gives "/main_panel/multi_select/mini_portrait03". The fixed part has 38 characters
    // and a 32-bit int adds at most 11, so with the terminator 50 of the 64 are used.
    std::snprintf(path, sizeof(path), kPathFormat, index);
    m_buttonPath = KeyOf(path);
    char part[kPathCapacity];
    std::snprintf(part, sizeof(part), "%s/health", path);
    m_healthPath = KeyOf(part);
    std::snprintf(part, sizeof(part), "%s/selection_highlight", path);
    m_highlightPath = KeyOf(part);
    // Execute picks the squad as a target only while targeting is still running, so the press
    // itself must not end it.
    m_keepsTargetingOnPress = true;
    SetPanelSlot(0);
}

NewSelectionCL* BindingMultiSelectPortrait::GetSelection() const
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetSelection() : nullptr;
}

const Squad* BindingMultiSelectPortrait::FindSquad(const BindingUpdateContext& context) const
{
    return m_squadID != Squad::InvalidID ? GetSquadById(m_squadID, context.GetWorld()) : nullptr;
}

bool BindingMultiSelectPortrait::IsActive(const BindingUpdateContext& context)
{
    const SquadGroupTemp& selected = context.GetSelectedSquads();
    if (m_index < 0 || static_cast<size_t>(m_index) >= selected.size())
    {
        return false;
    }
    const Squad* squad = selected[static_cast<size_t>(m_index)];
    // An empty slot within the selection still counts as active; Update then stores the invalid
    // id, and clicks find no squad.
    if (squad == nullptr)
    {
        return true;
    }
    const ModPlayer* player = context.GetLocalPlayer();
    for (const uint32_t memberID : squad->GetMemberIDs())
    {
        const Entity* member = GetLiveEntityById(memberID, context.GetWorld());
        // Dead members and the player's own are skipped, so only a foreign member with squads
        // inside hides the portrait. Without a local player no member counts as own and each live
        // one is checked.
        if (member == nullptr || (player != nullptr && member->GetOwnerID() == player->GetID()))
        {
            continue;
        }
        const HoldExt* hold = GetEntityHoldExt(member);
        if (hold != nullptr && hold->GetHold().HasSquadsHeld())
        {
            return false;
        }
    }
    return true;
}

bool BindingMultiSelectPortrait::Bind()
{
    // Only the button decides the result. The health bar and highlight may be missing, which is
    // why Update tests each pointer before use.
    const bool found = BindButton(m_buttonPath);
    FindWidgetAs(m_healthPath, m_healthBar);
    FindImage(m_highlightPath, m_highlight);
    return found;
}

void BindingMultiSelectPortrait::ClearCursorOverride()
{
    // The cursor belongs to the host and is shared, so it is reset only if this portrait set it.
    // The flag drops even without a host.
    if (m_cursorOverride && GetHost() != nullptr)
    {
        GetHost()->SetHoverCursorKey(Dictionary::Key::INVALID);
    }
    m_cursorOverride = false;
}

void BindingMultiSelectPortrait::Unbind()
{
    ReleaseWidget(m_healthBar);
    ReleaseWidget(m_highlight);
    ClearCursorOverride();
    if (BindingMultiSelectGroup* group = GroupOf(GetHost()))
    {
        group->SetHoveredIndex(-1);
    }
    BindingButton::Unbind();
}

void BindingMultiSelectPortrait::Update(const BindingUpdateContext& context)
{
    const SquadGroupTemp& selected = context.GetSelectedSquads();
    const Squad* squad = m_index >= 0 && static_cast<size_t>(m_index) < selected.size()
                             ? selected[static_cast<size_t>(m_index)]
                             : nullptr;
    // The id is written before the early return below, so a slot that has lost its squad forgets
    // it and later clicks do nothing.
    m_squadID = squad != nullptr ? squad->GetID() : Squad::InvalidID;
    const SquadHoldableExt* holdable = squad != nullptr ? GetSquadHoldableExt(squad) : nullptr;
    // These are the conditions of HoldOf, kept as a flag because OnRollOver gets no context. A
    // squad that is just loading or unloading does not qualify.
    m_cursorQualified =
        holdable != nullptr && holdable->GetHoldableState() != SquadHoldableExt::HS_Loading &&
        holdable->GetHoldableState() != SquadHoldableExt::HS_Unloading && holdable->HasHoldEntity();
    if (squad == nullptr)
    {
        return;
    }

    // Only a squad blueprint is asked for squad data.
    const PropertyBagGroup* blueprint = squad->GetBlueprint();
    const SquadUIExtInfo* ui = blueprint != nullptr && blueprint->GetType() == BGT_Squad
                                   ? GetSquadUIExtInfo(squad)
                                   : nullptr;
    if (m_button != nullptr && ui != nullptr && !ui->iconName.empty())
    {
        char picture[kPathCapacity];
        // The folder runs straight into "icon_squads/", so any separator has to come with
        // textureFolder itself. A path beyond 255 characters is cut off.
        std::snprintf(picture, sizeof(picture), "%sicon_squads/%s", ui->textureFolder.c_str(),
                      ui->iconName.c_str());
        m_button->SetStateImage(SFButton::State_Up, picture);

        LocString title = ui->squadName;
        if (HUDQueries::IsSetupCampaignGame())
        {
            // The title goes in holding the squad's name, which stays in place if the query does
            // not replace it.
            HUDQueries::GetForceCommanderName(squad->GetBlueprint(), title);
        }
        LocString levelText;
        int32_t level = 0;
        if (FindShownLevel(*squad, level))
        {
            // The level is first turned into localized digits and then inserted into the text. If
            // there is no level or the formatting fails, levelText stays empty and the tooltip
            // shows the title alone.
            char16_t number[kNumberCapacity] = {};
            Localizer::ConvertNumber2Localized(level, number, kNumberCapacity);
            char16_t text[kLevelTextCapacity] = {};
            if (Localizer::FormatText(text, kLevelTextCapacity, kLevelTextID,
                                      static_cast<const char16_t*>(number)))
            {
                levelText = LocString(text);
            }
        }
        SFTooltipInfo& tooltip = m_button->GetTooltip();
        tooltip.SetText1(title.c_str());
        tooltip.SetText2(levelText.c_str());
        m_button->SetTooltipInfo(kTooltipMode, title.c_str(), levelText.c_str(), nullptr, nullptr);
    }

    if (m_healthBar != nullptr)
    {
        float current = 0.0f;
        float maximum = 0.0f;
        // A squad without health totals hides its bar rather than showing an empty one. The bar is
        // made visible again here because the slot may have held such a squad before.
        if (GetSquadHealthTotals(squad, current, maximum))
        {
            const World* world = context.GetWorld();
            const Player* owner =
                world != nullptr ? world->GetPlayerFromID(squad->GetOwnerID()) : nullptr;
            m_healthBar->SetVisible(true);
            m_healthBar->SetProgress(Fraction(current, maximum));
            m_healthBar->SetColour(HUDQueries::GetHealthbarColour(owner, context.GetLocalPlayer()));
        }
        else
        {
            m_healthBar->SetVisible(false);
        }
    }

    if (m_highlight != nullptr)
    {
        const SquadGroupTemp& active = context.GetActiveSquads();
        // The comparison is by squad pointer within one update. A squad that can leave its hold
        // gets no highlight, even when it is sub-selected.
        const bool subSelected = std::find(active.begin(), active.end(), squad) != active.end();
        m_highlight->SetVisible(subSelected && !m_cursorQualified);
    }
}

bool BindingMultiSelectPortrait::UnloadFromSelectedHold(const BindingUpdateContext& context,
                                                        const Squad& squad)
{
    const Entity* entity = context.GetSelectedEntity();
    CommandIssueProxy* proxy = context.GetProxy();
    // Without a proxy the answer is false although a hold may be selected; the callers then try
    // the squad's own hold, which needs the proxy as well.
    if (proxy == nullptr || !IsUnloadableHold(entity))
    {
        return false;
    }
    // A hold that belongs to a squad, such as a transport, is ordered through that squad; a
    // building without one is ordered as an entity. The result is true for any selected hold, so
    // the caller issues no second order.
    if (const Squad* owner = SquadOf(entity, context.GetWorld()))
    {
        proxy->IssueUnloadSquads({owner}, &squad, nullptr);
    }
    else if (GetEntityHoldExt(entity) != nullptr)
    {
        proxy->IssueEntityUnloadSquads(*entity, &squad, nullptr);
    }
    return true;
}

// The branches are tried in a fixed order and the first that applies ends the click: target pick,
// unload from the selected hold, unload from the squad's own hold, then selection.
void BindingMultiSelectPortrait::Execute(const BindingUpdateContext& context)
{
    const Squad* squad = FindSquad(context);
    if (squad == nullptr)
    {
        return;
    }
    BindingHost* host = GetHost();
    UIWorld* mirror = context.GetUIWorld();
    const UISquad* uiSquad = mirror != nullptr ? mirror->FindUISquad(squad->GetID()) : nullptr;

    // During targeting the click picks the squad, as a click on it in the world would.
    if (host != nullptr && host->GetTargetingBinding() != nullptr && uiSquad != nullptr)
    {
        const ConstUIEntityGroupObs& members = uiSquad->GetMembers();
        // The first member stands in for the entity that was hit, and null is passed when the
        // squad has none. The cast is needed because the mirror hands out const entities while the
        // pick takes a mutable one.
        UIEntity* hit = members.empty() ? nullptr : const_cast<UIEntity*>(members[0]);
        host->OnWorldPick(uiSquad->GetPosition(), hit, true);
        return;
    }

    // One unload order per click: the selected hold's, else the squad's own hold's.
    if (UnloadFromSelectedHold(context, *squad))
    {
        return;
    }
    // A squad inside a hold ends the click here even when no proxy can take the order, so it never
    // reaches the selection code below.
    if (Entity* hold = HoldOf(squad))
    {
        if (CommandIssueProxy* proxy = context.GetProxy())
        {
            if (const Squad* holdSquad = SquadOf(hold, context.GetWorld()))
            {
                proxy->IssueUnloadSquads({holdSquad}, squad, nullptr);
            }
            else
            {
                proxy->IssueEntityUnloadSquads(*hold, squad, nullptr);
            }
        }
        return;
    }

    NewSelectionCL* selection = GetSelection();
    if (uiSquad == nullptr || selection == nullptr)
    {
        return;
    }
    ConstUIEntityGroupTemp members;
    for (const UIEntity* member : uiSquad->GetMembers())
    {
        members.Add(member);
    }
    // The keys are read as they were at the press, because Execute can run later from the queue,
    // when they may already be released.
    if (WasQueueHeldAtPress() || WasKey132HeldAtPress())
    {
        ConstUIEntityGroupTemp rest;
        bool removed = false;
        for (const UIEntity* entity : selection->GetSelectedUIEntities())
        {
            if (members.Contains(entity))
            {
                removed = true;
            }
            else
            {
                rest.Add(entity);
            }
        }
        // The selection is rebuilt only if something was taken out. With four units of one squad
        // and five of another selected, a modified click on the first leaves the five; on a squad
        // that is not selected it changes nothing.
        if (removed)
        {
            selection->SelectEntities(rest);
        }
        return;
    }
    const SquadGroupTemp& active = context.GetActiveSquads();
    // This makes clicks work in two steps: the first brings the squad into the sub-selection, and
    // once it leads there, the next selects it alone and drops the other squads.
    if (!active.empty() && active[0] == squad)
    {
        selection->SelectEntities(members);
    }
    else
    {
        selection->SubSelectEntities(members);
    }
}

// Runs the right-click in two independent parts: an unload order if one is possible, then the
// selection of the squad, which takes place whether or not an order went out.
void BindingMultiSelectPortrait::OnWidgetPressed(const BindingUpdateContext& context,
                                                 int32_t /*argument*/)
{
    const Squad* squad = FindSquad(context);
    if (squad == nullptr)
    {
        return;
    }
    if (!UnloadFromSelectedHold(context, *squad))
    {
        CommandIssueProxy* proxy = context.GetProxy();
        Entity* hold = HoldOf(squad);
        if (proxy != nullptr && hold != nullptr)
        {
            // The order goes to the hold as an entity without asking for its squad, because
            // OnInput sends the holds that belong to a squad to Execute instead.
            proxy->IssueEntityUnloadSquads(*hold, squad, nullptr);
        }
    }
    NewSelectionCL* selection = GetSelection();
    UIWorld* mirror = context.GetUIWorld();
    // The interface's mirror must know the squad before the old selection is given up; otherwise
    // the player keeps what was selected.
    if (selection != nullptr && mirror != nullptr && mirror->FindUISquad(squad->GetID()) != nullptr)
    {
        selection->ClearSelection();
        // The squad is passed by id after the clear, so the selection can stay empty until it is
        // ready.
        selection->SelectSquadWhenReady(squad->GetID());
    }
}

bool BindingMultiSelectPortrait::OnInput(const Plat::InputEvent* event)
{
    BindingHost* host = GetHost();
    // Anything but a right-button press with the pointer on a bound button is left for others to
    // handle.
    if (event == nullptr || host == nullptr || event->type != Plat::InputEvent_KeyPress ||
        event->key != Plat::Key_MouseRight || m_button == nullptr || !m_button->GetMouseOver())
    {
        return false;
    }
    // No context is passed to input handling, so the global world is used for the lookup, and the
    // action is queued because it needs a context to run.
    const Squad* squad = m_squadID != Squad::InvalidID ? GetSquadById(m_squadID, g_World) : nullptr;
    const Entity* hold = HoldOf(squad);
    if (hold != nullptr && SquadOf(hold, g_World) != nullptr)
    {
        host->QueueExecute(this);
    }
    else
    {
        host->QueueWidgetPress(this, 0);
    }
    // The press is consumed even when the portrait has no squad; the queued action then returns at
    // once.
    return true;
}

void BindingMultiSelectPortrait::OnRollOver(SFWidget* /*widget*/)
{
    BindingHost* host = GetHost();
    if (BindingMultiSelectGroup* group = GroupOf(host))
    {
        group->SetHoveredIndex(m_index);
    }
    // The flag is the one from the last Update. Setting m_cursorOverride records that the cursor
    // is this portrait's, which Unbind relies on to reset it.
    if (host != nullptr && m_cursorQualified)
    {
        host->SetHoverCursorKey(KeyOf(kUnloadCursor));
        m_cursorOverride = true;
    }
}

void BindingMultiSelectPortrait::OnRollOut(SFWidget* /*widget*/)
{
    BindingHost* host = GetHost();
    if (BindingMultiSelectGroup* group = GroupOf(host))
    {
        group->SetHoveredIndex(-1);
    }
    if (host != nullptr)
    {
        // Unlike ClearCursorOverride, this resets the cursor without asking whether this portrait
        // had set it.
        host->SetHoverCursorKey(Dictionary::Key::INVALID);
    }
    m_cursorOverride = false;
}
