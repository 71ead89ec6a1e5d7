/*
 * Runs one ability button from its display to the order it gives. Update picks a caster among the
 * owners, asks the command proxy why it cannot cast and shows the answer; Execute repeats that
 * choice and either issues the ability at once or makes this button the host's targeting binding.
 * Picks then move m_phase from choosing a target, through a direction when the ability wants one,
 * to issuing, while m_chosenCount rises and m_remaining falls. Reticules are posted to a queue
 * shared by the buttons; indicators 0, 1 and 2 are the minimum range ring, the maximum range ring
 * and the direction arrow.
 */
#include "game/gamemodui/bindings/bindingabilitybutton.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilities/abilityqueries.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindingcoreactions.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingmultiselectgroup.h"
#include "game/gamemodui/bindings/bindingportrait.h"
#include "game/gamemodui/bindings/bindingsquadtabs.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Serves as the smallest ring radius, as the range at or below which no ring is shown on roll
// over, and as the length below which a direction is not scaled.
constexpr float kSmallest = 1e-6f;
// The hint list of abilities.
constexpr int32_t kAbilityHintType = 0;
constexpr const char* kRefusedSound = "ui/fe/x_x_ui_no";
constexpr const char* kDefaultGoodCursor = "ablty";
constexpr const char* kDefaultBadCursor = "atk_mv_dsbld";
constexpr const char* kDirectionCursor = "ablty_dir";
constexpr const char* kProxyCastCursor = "ablty_tgt_proxycast";
// Indexed by the targets still to choose less one, not by the number already chosen; the direction
// cursors below follow the same order.
constexpr const char* kTargetCursors[] = {"ablty_tgt_1", "ablty_tgt_2", "ablty_tgt_3",
                                          "ablty_tgt_4", "ablty_tgt_5"};
constexpr const char* kDirectionCursors[] = {
    "ablty_tgt_dir_1", "ablty_tgt_dir_2", "ablty_tgt_dir_3", "ablty_tgt_dir_4", "ablty_tgt_dir_5"};

// Tooltip modes: campaign games show mode 2, the others 4.
constexpr int32_t kCampaignTooltipMode = 2;
constexpr int32_t kTooltipMode = 4;

bool IsCostReason(int32_t code)
{
    // Relies on the cost codes being numbered without a gap. Any code added between these two
    // would count as a cost, and Update would leave the button enabled for it.
    return code >= AR_CannotAfford && code <= AR_NeedGrakka;
}

// The position of an owner that stands in the world: a squad's mean member position, an
// entity's position; false for players and vanished owners.
bool GetOwnerPosition(const ConstOwnerPointer& owner, Math::Vector3f& out)
{
    if (const Entity* entity = owner.GetEntity())
    {
        out = entity->GetPosition();
        return true;
    }
    if (const Squad* squad = owner.GetSquad())
    {
        // An empty squad has no mean position, so the caller is told there is none and keeps its
        // own value.
        if (squad->GetMemberCount() == 0)
        {
            return false;
        }
        Target target;
        target.SetSquad(*squad);
        out = target.GetPosition();
        return true;
    }
    return false;
}

// One queue for the buttons, not owned here. It may be null, so each place that posts to it tests
// it first.
TerrainActorQueue* g_reticuleQueue = nullptr;

// A reticule's placement: at the point, turned about the vertical axis to the heading.
Math::Matrix43f ReticuleTransform(const Math::Vector3f& position,
                                  const Math::Vector3f& heading = {0.0f, 0.0f, 1.0f})
{
    return Entity::MakeTransform(position, heading, {0.0f, 1.0f, 0.0f});
}

bool SamePoint(const Math::Vector3f& a, const Math::Vector3f& b)
{
    // An exact comparison: a point that differs in the last digit of one coordinate already counts
    // as another point.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
}  // namespace

BindingAbilityButton::BindingAbilityButton(int32_t slot, BindingHost* host, const char* format)
    : BindingCommandButton(slot, host, format)
{
}

BindingAbilityButton::~BindingAbilityButton()
{
    // The ids are held only by this object; once it is gone nothing here could stop the actions
    // they name.
    StopReticules();
}

void BindingAbilityButton::SetReticuleQueue(TerrainActorQueue* queue)
{
    g_reticuleQueue = queue;
}

TerrainActorQueue* BindingAbilityButton::GetReticuleQueue()
{
    return g_reticuleQueue;
}

// Forgets the ids whether or not there is a queue to post to, so a second call posts nothing.
void BindingAbilityButton::StopReticules()
{
    TerrainActorQueue* queue = g_reticuleQueue;
    if (m_cursorReticule != 0 && queue != nullptr)
    {
        queue->PostStopAction(m_cursorReticule);
    }
    m_cursorReticule = 0;
    // Without this, the next targeting with the same action would find its key unchanged in
    // UpdateReticules and start no cursor reticule.
    m_cursorReticuleKey = dca::Key::INVALID;
    for (uint32_t& id : m_targetReticules)
    {
        if (id != 0 && queue != nullptr)
        {
            queue->PostStopAction(id);
        }
        id = 0;
    }
}

// Marks a chosen target on the ground. Target 0 has its own action in the bag and the later ones
// share another; a reticule already running in the slot is stopped first, so picking the slot
// again replaces it.
void BindingAbilityButton::StartTargetReticule(int32_t index, const Target& target)
{
    const AbilityBag* bag = GetBag();
    TerrainActorQueue* queue = g_reticuleQueue;
    uint32_t& slot = m_targetReticules[Clamp(index)];
    if (slot != 0 && queue != nullptr)
    {
        queue->PostStopAction(slot);
    }
    // Zeroed before the checks below, so a target that gets no reticule leaves a slot that
    // UpdateReticules skips.
    slot = 0;
    const Target::Kind kind = target.GetKind();
    // Only kinds that stand for a place in the world have a position to put the reticule at.
    const bool placed =
        kind == Target::TK_Position || kind == Target::TK_Entity || kind == Target::TK_Squad;
    const dca::Key key = bag == nullptr
                             ? dca::Key::INVALID
                             : (index == 0 ? bag->multiTargetAction0 : bag->multiTargetActions);
    if (queue != nullptr && placed && key.IsValid())
    {
        slot = queue->PostStartAction(key, ReticuleTransform(target.GetPosition()), 0, false,
                                      nullptr, 0.0f);
    }
}

// Lifts a point to the highest ground within the bag's radius and never lowers it: a point at
// height 3 goes to 5 when the highest ground is 5, and stays at 3 when it is 2.
Math::Vector3f BindingAbilityButton::RaisedToGround(const BindingUpdateContext& context,
                                                    const Math::Vector3f& point) const
{
    const AbilityBag* bag = GetBag();
    // Written as a negated comparison, so that a radius that is not a number also returns the
    // point as it came.
    if (bag == nullptr || !(bag->reticuleMaxHeightRadius > 0.0f))
    {
        return point;
    }
    Math::Vector3f raised = point;
    const float highest = HUDQueries::GetHighestGroundWithin(context.GetWorld(), point.x, point.z,
                                                             bag->reticuleMaxHeightRadius);
    if (highest > raised.y)
    {
        raised.y = highest;
    }
    return raised;
}

// Tells CollectCasters whether to try the whole selection or only the active squads. When the
// selection mode cannot be learned the answer is false, the narrower choice.
bool BindingAbilityButton::CastersFromWholeSelection() const
{
    bool subSelectionMode = false;
    if (m_subSelectionModeSource)
    {
        if (!m_subSelectionModeSource(subSelectionMode))
        {
            return false;
        }
    }
    else
    {
        const ModUI* ui = ModUI::Instance();
        const NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr;
        if (selection == nullptr)
        {
            return false;
        }
        subSelectionMode = selection->IsAdvancedSubSelection();
    }
    return !subSelectionMode;
}

bool BindingAbilityButton::CasterReaches(const Math::Vector3f& point) const
{
    const AbilityBag* bag = GetBag();
    // Range is tested for squads only; entity and player casters pass here and are left to the
    // proxy's own validation.
    if (m_chosenCaster.GetKind() != ConstOwnerPointer::OP_Squad)
    {
        return true;
    }
    return bag != nullptr && IsPositionInAbilityRange(m_chosenCaster.GetSquad(), *bag, point);
}

// Keeps one reticule under the cursor and one on each target chosen so far. The cursor's action
// changes only when the validity of the candidate selects another key; otherwise the running
// action is just moved.
void BindingAbilityButton::UpdateReticules(const BindingUpdateContext& context, bool valid)
{
    const AbilityBag* bag = GetBag();
    TerrainActorQueue* queue = g_reticuleQueue;
    if (bag == nullptr)
    {
        return;
    }
    const dca::Key key = valid ? bag->modalAction : bag->modalAltAction;
    if (key != m_cursorReticuleKey)
    {
        if (m_cursorReticule != 0 && queue != nullptr)
        {
            queue->PostStopAction(m_cursorReticule);
        }
        m_cursorReticule = 0;
        // Recorded even when no action starts, so an unchanged key is not tried again frame after
        // frame.
        m_cursorReticuleKey = key;
        if (key.IsValid() && queue != nullptr)
        {
            m_cursorReticule = queue->PostStartAction(key, ReticuleTransform(m_cursorPosition), 0,
                                                      false, nullptr, 0.0f);
        }
    }
    if (m_cursorReticule != 0 && queue != nullptr)
    {
        queue->PostSetActionTransform(m_cursorReticule,
                                      ReticuleTransform(RaisedToGround(context, m_cursorPosition)));
        queue->PostSetActionVisible(m_cursorReticule);
    }
    if (queue == nullptr)
    {
        return;
    }
    // A target waiting for its direction is stored at m_chosenCount but not counted yet. After the
    // first pick of a directional ability the count is 0, and the extra one makes its reticule
    // turn with the cursor. The minimum keeps the loop within the arrays.
    const int32_t shown =
        std::min(kMaxTargets, m_phase == Phase_ChooseDirection ? m_chosenCount + 1 : m_chosenCount);
    for (int32_t i = 0; i < shown; ++i)
    {
        const uint32_t id = m_targetReticules[static_cast<size_t>(i)];
        if (id == 0)
        {
            continue;
        }
        const Math::Vector3f at =
            RaisedToGround(context, m_targets[static_cast<size_t>(i)].GetPosition());
        Math::Vector3f heading{0.0f, 0.0f, 1.0f};
        // The first target of a proxy cast only holds a placeholder direction, so its reticule
        // keeps facing +z.
        if (IsDirectional() && !(IsProxyCast() && i == 0))
        {
            const Target& direction = m_directions[static_cast<size_t>(i)];
            // Until the direction is picked the reticule follows the cursor; afterwards it holds
            // the chosen point.
            const Math::Vector3f next =
                direction.GetKind() != Target::TK_None ? direction.GetPosition() : m_cursorPosition;
            // The angle runs from +z towards +x and ignores height: a point 2 units along +x gives
            // a quarter turn and the heading (1, 0, 0). A point straight above or on the target
            // gives angle 0, the +z heading.
            const float angle = std::atan2(next.x - at.x, next.z - at.z);
            heading = {std::sin(angle), 0.0f, std::cos(angle)};
        }
        queue->PostSetActionTransform(id, ReticuleTransform(at, heading));
    }
}

const AbilityBag* BindingAbilityButton::GetBag() const
{
    return m_ability != nullptr ? QueryOfGroupType<AbilityBag>(m_ability) : nullptr;
}

uint32_t BindingAbilityButton::GetSortKey() const
{
    const uint32_t number = m_ability != nullptr ? m_ability->GetID() : 0u;
    // The preferred slot fills the upper half and the low 16 bits of the id break ties: slot 2
    // with id 5 gives 0x00020005, which sorts before slot 3 with any id.
    return (static_cast<uint32_t>(GetPreferredSlot()) << 16) | (number & 0xFFFFu);
}

const char* BindingAbilityButton::GetHotkeyName() const
{
    const AbilityBag* bag = GetBag();
    // The pointer leads into the bag's own string, so it must not be kept beyond the bag.
    return bag != nullptr ? bag->ui.hotkeyName.c_str() : "";
}

void BindingAbilityButton::SetAbility(const PropertyBagGroup* ability)
{
    m_ability = ability;
}

void BindingAbilityButton::SetOwners(const Owners& owners)
{
    // The same owners again must leave the recharge display alone; resetting it on each call would
    // lose the note that a recharge was seen.
    if (owners == m_owners)
    {
        return;
    }
    m_owners = owners;
    m_playerOwned = std::any_of(m_owners.begin(), m_owners.end(),
                                [](const ConstOwnerPointer& owner)
                                { return owner.GetKind() == ConstOwnerPointer::OP_Player; });
    // A recharge seen on the former owners says nothing about the new ones. Marking it as reset
    // keeps Update from playing the recharge clip for a caster that never recharged.
    SetProgressReset(true);
    ShowPart(GetRechargeClip(), false);
}

bool BindingAbilityButton::IsTargeting() const
{
    return GetHost() != nullptr && GetHost()->GetTargetingBinding() == this;
}

bool BindingAbilityButton::IsProxyCast() const
{
    const AbilityBag* bag = GetBag();
    return bag != nullptr && bag->proxyCasterRange > 0.0f;
}

bool BindingAbilityButton::IsDirectional() const
{
    const AbilityBag* bag = GetBag();
    // Types 1 and 2 ask the player for a direction after the target. Types 3 and 4 also face
    // somewhere, but IssueCommands works that point out by itself.
    return bag != nullptr && (bag->directionalType == 1 || bag->directionalType == 2);
}

bool BindingAbilityButton::IsCasterValid() const
{
    // The kind alone is not enough: an owner can still name an entity or squad that has gone, so
    // the object itself is asked for.
    switch (m_chosenCaster.GetKind())
    {
        case ConstOwnerPointer::OP_Entity:
            return m_chosenCaster.GetEntity() != nullptr;
        case ConstOwnerPointer::OP_Squad:
            return m_chosenCaster.GetSquad() != nullptr;
        case ConstOwnerPointer::OP_Player:
            return m_chosenCaster.GetPlayer() != nullptr;
        default:
            return false;
    }
}

bool BindingAbilityButton::CanUse(const BindingUpdateContext& context,
                                  const ConstOwnerPointer& owner, UseReasonList& reasons) const
{
    CommandIssueProxy* proxy = context.GetProxy();
    if (proxy == nullptr)
    {
        // Update and Execute read an empty list as no objection, so a refusal without a proxy must
        // leave a reason behind.
        reasons.push_back(AR_NotACaster);
        return false;
    }
    return proxy->ValidateAbility(owner, m_ability, reasons);
}

// Decides whether the button is on the card at all, not whether it can be pressed: one living
// owner with the ability available is enough, and Update greys the button out for the rest.
bool BindingAbilityButton::IsActive(const BindingUpdateContext& context)
{
    const AbilityBag* bag = GetBag();
    if (context.GetLocalPlayer() == nullptr || bag == nullptr)
    {
        return false;
    }
    // With abilities barred, a button without a player owner stays only in a bastion game, or when
    // the first active squad is retreating and the ability works in retreat.
    if (!context.CanUseAbilities() && !m_playerOwned)
    {
        const SquadGroupTemp& active = context.GetActiveSquads();
        const bool retreating = !active.empty() && IsSquadRetreating(active[0]);
        if (!IsBastionGameType() && !(retreating && bag->canWorkInRetreat))
        {
            return false;
        }
    }
    // Shown at all: the scenario has not taken the ability away from the local player.
    const ModPlayer* player = context.GetLocalPlayer();
    for (const ConstOwnerPointer& owner : m_owners)
    {
        if (owner.GetKind() == ConstOwnerPointer::OP_Squad &&
            (owner.GetSquad() == nullptr || !IsAnySquadMemberAlive(owner.GetSquad())))
        {
            continue;
        }
        if (owner.GetKind() == ConstOwnerPointer::OP_Entity)
        {
            const Entity* entity = owner.GetEntity();
            if (entity == nullptr || !entity->HasEntityFlag(Entity::EF_Alive))
            {
                continue;
            }
        }
        if (owner.GetKind() != ConstOwnerPointer::OP_None &&
            player->GetBlueprintAvailability(m_ability) != 0)
        {
            return true;
        }
    }
    return false;
}

bool BindingAbilityButton::Bind()
{
    m_toggledClipHeld = false;  // binding resets the button's clips
    const AbilityBag* bag = GetBag();
    if (!SetupButton(bag != nullptr ? bag->iconFilePath.c_str() : ""))
    {
        return false;
    }
    SFButton* button = GetButton();
    if (bag != nullptr && button != nullptr)
    {
        // The costs set here are the bag's plain figures; UpdateCosts writes the chosen caster's
        // over them at each update.
        SFTooltipInfo& tooltip = button->GetTooltip();
        tooltip.SetText1(bag->ui.screenName.c_str());
        tooltip.SetText2(bag->ui.briefText.c_str());
        tooltip.SetText3(bag->ui.helpText.c_str());
        tooltip.SetCosts(bag->cost.requisition, bag->cost.power, bag->cost.popcap,
                         bag->cost.grakka);
        button->SetTooltipInfo(IsCampaignGameType() ? kCampaignTooltipMode : kTooltipMode,
                               bag->ui.screenName.c_str(), bag->ui.briefText.c_str(),
                               bag->ui.helpText.c_str(), nullptr);
    }
    return true;
}

// Picks the caster the display stands for and leaves its refusals in the list. An empty list alone
// does not mean usable: when no owner suits, the list is empty as well and the caster stays
// OP_None, so Execute tests the kind too.
void BindingAbilityButton::ChooseCaster(const BindingUpdateContext& context, UseReasonList& reasons)
{
    m_chosenCaster = ConstOwnerPointer();
    reasons.clear();
    const SquadGroupTemp& active = context.GetActiveSquads();
    const Squad* firstActive = active.empty() ? nullptr : active[0];
    const Entity* selectedEntity = context.GetSelectedEntity();
    bool recorded = false;
    for (const ConstOwnerPointer& owner : m_owners)
    {
        switch (owner.GetKind())
        {
            case ConstOwnerPointer::OP_Player:
                m_chosenCaster = owner;
                CanUse(context, owner, reasons);
                return;
            case ConstOwnerPointer::OP_Squad:
            {
                const Squad* squad = owner.GetSquad();
                if (squad == nullptr)
                {
                    continue;  // gone since the manager listed it
                }
                // Of several squad owners only the first active squad is shown, or the first one
                // listed when m_bastion is set.
                if (m_bastion || squad == firstActive)
                {
                    m_chosenCaster = owner;
                    CanUse(context, owner, reasons);
                    return;
                }
                // With an entity selected, a squad owner that did not match above ends the search
                // with no caster chosen.
                if (selectedEntity != nullptr)
                {
                    return;
                }
                continue;
            }
            case ConstOwnerPointer::OP_Entity:
            {
                const Entity* entity = owner.GetEntity();
                if (entity == nullptr)
                {
                    continue;
                }
                if (selectedEntity != nullptr)
                {
                    m_chosenCaster = owner;
                    CanUse(context, owner, reasons);
                    return;
                }
                const Squad* squad = GetSquadById(entity->GetSquadID(), context.GetWorld());
                if (squad == nullptr || squad != firstActive)
                {
                    continue;
                }
                UseReasonList own;
                const bool usable = CanUse(context, owner, own);
                // Among entities of the first active squad the first usable one wins. If the first
                // is refused and the second can cast, the second replaces it with an empty list;
                // if neither can, the first keeps its place and its reasons.
                if (usable || !recorded)
                {
                    m_chosenCaster = owner;
                    reasons = own;
                    recorded = true;
                }
                if (usable)
                {
                    return;
                }
                continue;
            }
            default:
                continue;
        }
    }
}

// Lists the owners an order would go to, which may be more than the one caster shown. The list is
// built from the selection, not from m_owners, and the proxy's answer filters it.
void BindingAbilityButton::CollectCasters(const BindingUpdateContext& context)
{
    m_usableCasters.clear();
    UseReasonList reasons;
    if (const ModPlayer* player = context.GetLocalPlayer())
    {
        const ConstOwnerPointer owner(static_cast<const Player*>(player));
        if (CanUse(context, owner, reasons))
        {
            // A cast by the player needs no unit, so squads and entities are not looked at once it
            // is allowed.
            m_usableCasters.push_back(owner);
            return;
        }
    }
    const SquadGroupTemp& active =
        CastersFromWholeSelection() ? context.GetSelectedSquads() : context.GetActiveSquads();
    for (const Squad* squad : active)
    {
        if (squad == nullptr)
        {
            continue;
        }
        reasons.clear();
        const ConstOwnerPointer owner(squad);
        if (CanUse(context, owner, reasons))
        {
            m_usableCasters.push_back(owner);
        }
    }
    if (const Entity* entity = context.GetSelectedEntity())
    {
        reasons.clear();
        const ConstOwnerPointer owner(entity);
        if (CanUse(context, owner, reasons))
        {
            m_usableCasters.push_back(owner);
        }
    }
    if (IsBastionGameType())
    {
        const Squad* hero = FindLocalBastionHeroSquad(context);
        // The hero is added only when the list above did not hold it; otherwise the same squad
        // would get the order twice.
        if (hero != nullptr && std::find(active.begin(), active.end(), hero) == active.end())
        {
            reasons.clear();
            const ConstOwnerPointer owner(hero);
            if (CanUse(context, owner, reasons))
            {
                m_usableCasters.push_back(owner);
            }
        }
    }
}

// Works out what a cast would cost now. The order counts: the caster's price comes first, then the
// population figure replaces the third cost, then the member count multiplies the lot.
void BindingAbilityButton::UpdateCosts(const BindingUpdateContext& context)
{
    const AbilityBag* bag = GetBag();
    SFButton* button = GetButton();
    if (bag == nullptr || button == nullptr || m_ability == nullptr)
    {
        return;
    }
    ResourceAmount cost = bag->GetCostForOwner(m_ability->GetID(), m_chosenCaster);
    {
        // The population the start-target actions would take is the third cost shown.
        const ScopedControlLogDisabler unlogged;
        PopulationPair population;
        GatherAllFromActionList(bag->startTargetActions, m_chosenCaster, AQ_Population,
                                &population);
        cost.popcap = static_cast<float>(population.personnel);
    }
    const SquadGroupTemp& active = context.GetActiveSquads();
    const Squad* squad = nullptr;
    if (!active.empty())
    {
        const Squad* hero = IsBastionGameType() ? FindLocalBastionHeroSquad(context) : nullptr;
        // In a bastion game the hero pays even when another squad is the active one.
        squad = hero != nullptr ? hero : active[0];
    }
    SFTooltipInfo& tooltip = button->GetTooltip();
    if (squad != nullptr)
    {
        float count = 1.0f;
        if (bag->isPerEntityCost)
        {
            // Every member pays for squad and all-entity casts; one member casts alone. For
            // any-entity casts the members able to cast pay; the live members stand for them.
            if (bag->squadCaster != AbilityBag::SC_OneEntity)
            {
                // With a cost of 10 per entity, a squad of four shows 40; a one-entity cast by the
                // same squad stays at 10.
                count = static_cast<float>(squad->GetMemberCount());
            }
            cost.requisition *= count;
            cost.power *= count;
            cost.popcap *= count;
            cost.grakka *= count;
        }
        // Converting to an integer cuts the fraction: 7.5 energy for three members is 22.5 and
        // shows as 22. With no active squad the number is left as it was.
        tooltip.SetNumber(static_cast<int32_t>(bag->GetEnergyCostForSquad(squad) * count));
    }
    tooltip.SetCosts(cost.requisition, cost.power, cost.popcap, cost.grakka);
}

bool BindingAbilityButton::IsToggledClipShown() const
{
    const SFButton* button = GetButton();
    // The clip can show in two ways, through the button's own toggled state or held visible by
    // UpdateToggled while the button is disabled.
    return button != nullptr && (button->IsToggledOn() || m_toggledClipHeld);
}

// Shows whether the chosen caster's toggled ability is running. A caster without a container, or a
// container without the ability, counts as off.
void BindingAbilityButton::UpdateToggled(bool enabled)
{
    const AbilityBag* bag = GetBag();
    SFButton* button = GetButton();
    if (bag == nullptr || button == nullptr || bag->activation != AbilityBag::AA_Toggled ||
        m_ability == nullptr)
    {
        return;
    }
    bool on = false;
    if (AbilityContainer* container = GetOwnerAbilityContainer(*m_ability, m_chosenCaster))
    {
        const Ability* ability = container->FindAbility(m_ability);
        on = ability != nullptr && ability->GetAbilityState() == Ability::kRunning;
    }
    // While enabled, or once the ability is off, the button's own state can carry the display and
    // a clip held by hand is given up.
    if (enabled || !on)
    {
        button->SetToggledOn(on);
        // The clip was shown directly, not through the button's state, so it has to be hidden the
        // same way when the ability has stopped.
        if (m_toggledClipHeld && !on)
        {
            SFCallSetVisible(button->GetStatePath(SFButton::State_ToggledOn), button, false);
        }
        m_toggledClipHeld = false;
        return;
    }
    // Disabled while on: the button refuses its own toggled state then (and dropped it when it
    // was disabled), but the toggled clip goes on showing that the ability runs.
    if (!button->IsToggledOn() && !m_toggledClipHeld)
    {
        SFCallSetVisible(button->GetStatePath(SFButton::State_ToggledOn), button, true);
        m_toggledClipHeld = true;
    }
}

// Refreshes the whole button for the frame. The caster and its reasons come first because costs,
// progress, requirement text and indicators below all read m_chosenCaster.
void BindingAbilityButton::Update(const BindingUpdateContext& context)
{
    SFButton* button = GetButton();
    const AbilityBag* bag = GetBag();
    if (button == nullptr || bag == nullptr)
    {
        return;
    }
    if (IsBastionGameType() && !context.CanUseAbilities() && !m_bastion)
    {
        button->SetEnabled(false);
        return;
    }
    UseReasonList reasons;
    ChooseCaster(context, reasons);
    if (IsCampaignGameType() && IsCasterValid())
    {
        // Campaign abilities may have a number of uses; a negative count is unlimited.
        const int32_t uses = GetAbilityAvailableUses(m_chosenCaster, *m_ability);
        // Zero uses still shows the count; only a negative number hides it.
        ShowPart(GetCountClip(), uses >= 0);
        if (uses >= 0)
        {
            SetCount(uses);
        }
    }
    UpdateCosts(context);
    // Made visible again before the reasons are read: the retreat case below hides it anew in each
    // update for as long as it lasts.
    if (!button->IsVisible())
    {
        button->SetVisible(true);
    }

    bool enabled = true;
    if (!reasons.empty())
    {
        // Cost reasons alone leave the button enabled, so a press reaches Execute, which reports
        // the shortage to the player. One reason of another sort disables it.
        enabled = std::all_of(reasons.begin(), reasons.end(), IsCostReason);
        // First: a change of the enabled state resets the button's cooldown display.
        button->SetEnabled(enabled);
        ShowPart(GetProgressClip(), false);
        button->SetDisabledProgress(0.0f);
        // The limit break fraction comes from CommandProxy only; with any other proxy the bar is
        // shown but its fill is not changed.
        CommandProxy* proxy = dynamic_cast<CommandProxy*>(context.GetProxy());
        bool keepTargeting = false;
        for (const int32_t code : reasons)
        {
            if (code == AR_NeedLimitBreakPoints)
            {
                ShowPart(GetProgressClip(), true);
                if (GetProgressBar() != nullptr && proxy != nullptr)
                {
                    GetProgressBar()->SetProgress(
                        proxy->GetLimitBreakFraction(m_chosenCaster, m_ability));
                }
            }
            else if (code == AR_Recharging || code == AR_InitialRecharge)
            {
                const float fraction =
                    context.GetProxy() != nullptr
                        ? context.GetProxy()->GetAbilityRecharge(m_chosenCaster, m_ability)
                        : 0.0f;
                button->SetDisabledProgress(std::clamp(fraction, 0.0f, 1.0f));
                // Notes that a recharge was seen, so that the first update in which the ability is
                // usable again plays the recharge clip, once.
                SetProgressReset(false);
                ShowPart(GetRechargeClip(), false);
            }
            else if (code == 18)
            {
                // Targeting outlives this code only; a list without it ends the targeting below.
                keepTargeting = true;
                button->SetDisabledProgress(0.0f);
            }
            else
            {
                button->SetDisabledProgress(0.0f);
            }
        }
        if (!enabled)
        {
            ReleaseIndicators();
        }
        const SquadGroupTemp& active = context.GetActiveSquads();
        // Hides the button altogether when the first active squad retreats and the ability does
        // not work in retreat. A player caster is exempt, since its cast does not hang on the
        // squad.
        if (!active.empty() && IsSquadRetreating(active[0]) && !bag->canWorkInRetreat &&
            m_chosenCaster.GetKind() != ConstOwnerPointer::OP_Player)
        {
            button->SetVisible(false);
            ReleaseIndicators();
        }
        // The caster can become unable to cast between the press and the pick, for instance when
        // another order starts a recharge; targeting must not go on then.
        if (IsTargeting() && !keepTargeting && GetHost() != nullptr)
        {
            GetHost()->CancelTargeting();
        }
    }
    else
    {
        ShowPart(GetProgressClip(), bag->limitBreakPointsCost > 0.0f);
        if (bag->limitBreakPointsCost > 0.0f && GetProgressBar() != nullptr)
        {
            GetProgressBar()->SetProgress(1.0f);
        }
        // Usable: no recharge runs any more, so nothing may stay greyed out by one.
        button->SetDisabledProgress(0.0f);
        button->SetEnabled(true);
        if (!IsProgressReset())
        {
            SetProgressReset(true);
            PlayRechargeClip();
        }
    }
    // Has to follow the SetEnabled calls, because disabling drops the button's toggled state and
    // this step then holds the clip in its place.
    UpdateToggled(enabled);
    ShowPart(GetCastingClip(), IsTargeting());
    UpdateRequirementText();
    ShowPart(GetHintClip(),
             HintPointManager::Instance().HasBlueprintHint(kAbilityHintType, m_ability));
    // The position only aims the direction arrow, so zero does no harm while nothing is being
    // targeted.
    UpdateIndicators(IsTargeting() ? m_cursorPosition : Math::Vector3f{});
}

void BindingAbilityButton::UpdateRequirementText()
{
    const AbilityBag* bag = GetBag();
    SFButton* button = GetButton();
    if (bag == nullptr || button == nullptr)
    {
        return;
    }
    std::vector<const Prerequisite*> unmet;
    CollectUnmetRequirements(bag->requirements, m_ability, m_chosenCaster, unmet, -1);
    SFTooltipInfo& tooltip = button->GetTooltip();
    // The text is built anew only when the number of unmet requirements changes or the tooltip has
    // lost its text. With none unmet after some were, the empty text clears the line.
    if (unmet.size() != m_shownRequirements.size() ||
        (!unmet.empty() && tooltip.GetText4().IsEmpty()))
    {
        LocString text;
        if (!unmet.empty())
        {
            BuildRequirementsText(unmet, text, m_chosenCaster);
        }
        tooltip.SetText4(text.c_str());
    }
    m_shownRequirements = std::move(unmet);
}

// Handles a press. The caster is chosen again rather than taken from the last update, and a
// refusal ends in a report instead of an order.
void BindingAbilityButton::Execute(const BindingUpdateContext& context)
{
    const AbilityBag* bag = GetBag();
    const ModPlayer* player = context.GetLocalPlayer();
    CommandIssueProxy* proxy = context.GetProxy();
    if (bag == nullptr || player == nullptr || proxy == nullptr)
    {
        return;
    }
    UseReasonList reasons;
    ChooseCaster(context, reasons);
    if (m_chosenCaster.GetKind() == ConstOwnerPointer::OP_None || !IsCasterValid())
    {
        return;
    }
    const bool casterIsPlayer = m_chosenCaster.GetKind() == ConstOwnerPointer::OP_Player &&
                                m_chosenCaster.GetID() == player->GetID();
    const SquadGroupTemp& active = context.GetActiveSquads();
    // When the first active squad belongs to another player the press does nothing, except in a
    // bastion game or when the local player is the caster.
    if (!casterIsPlayer && !IsBastionGameType() && !active.empty() && active[0] != nullptr &&
        active[0]->GetOwnerID() != player->GetID())
    {
        return;
    }
    if (!reasons.empty())
    {
        if (auto* commandProxy = dynamic_cast<CommandProxy*>(proxy))
        {
            commandProxy->ReportAbilityFailure(m_chosenCaster, reasons);
        }
        return;
    }
    HintPointManager::Instance().RemoveBlueprintHint(kAbilityHintType, m_ability);
    // For an ability without targets this is the flag the order carries; for a targeted one
    // OnTargetPicked replaces it with the state at the pick.
    m_queueAtPress = WasQueueHeldAtPress();
    CollectCasters(context);
    // A copy, so that nothing the loop calls can change the list while it is being walked.
    const std::vector<ConstOwnerPointer> casters = m_usableCasters;
    for (const ConstOwnerPointer& caster : casters)
    {
        if (!bag->speech.btnClickSpeech.empty())
        {
            PlaySound(bag->speech.btnClickSpeech.c_str());
        }
        // Inside the loop on purpose of order: targeting starts only when at least one caster is
        // usable, and it starts once. The casters are collected again when the targets are
        // complete.
        if (bag->activation == AbilityBag::AA_Targeted)
        {
            if (GetHost() != nullptr)
            {
                GetHost()->SetTargetingBinding(this);
            }
            return;
        }
        StopReticules();
        ReleaseIndicator(1);
        ReleaseIndicator(0);
        if (GetHost() != nullptr)
        {
            GetHost()->CancelTargeting();
        }
        proxy->IssueAbility(caster, m_ability, m_queueAtPress);
    }
}

void BindingAbilityButton::ResetTargets()
{
    m_chosenCount = 0;
    m_targets.fill(Target());
    m_directions.fill(Target());
}

void BindingAbilityButton::CreateRangeIndicators()
{
    const AbilityBag* bag = GetBag();
    if (bag == nullptr)
    {
        return;
    }
    CreateIndicator(1, bag->maxRangeIndicator);
    CreateIndicator(0, bag->minRangeIndicator);
}

// Starts a round from nothing: no targets, first phase, and the number of picks still needed. The
// caster is the one Execute has just chosen.
void BindingAbilityButton::BeginTargeting()
{
    const AbilityBag* bag = GetBag();
    ResetTargets();
    m_phase = Phase_ChooseTarget;
    // A bag asking for 0 targets still gets one pick, and a larger number is cut to what the
    // target arrays hold.
    m_remaining = bag != nullptr ? std::clamp(bag->numberOfTargets, 1, kMaxTargets) : 1;
    // A player has no position in the world for a ring to be centred on.
    if (IsCasterValid() && m_chosenCaster.GetKind() != ConstOwnerPointer::OP_Player)
    {
        CreateRangeIndicators();
    }
}

// Undoes what targeting set up, whether it ended with an order or was cancelled, so targets,
// rings, reticules and cursor do not leak into the next round.
void BindingAbilityButton::EndTargeting()
{
    // Read before m_phase turns idle below; the arrow exists only while a direction is being
    // chosen.
    const bool wasDirection = m_phase == Phase_ChooseDirection;
    ResetTargets();
    m_remaining = 0;
    ReleaseIndicator(1);
    ReleaseIndicator(0);
    if (wasDirection)
    {
        ReleaseIndicator(2);
    }
    m_phase = Phase_Idle;
    StopReticules();
    SetCursorKey(Dictionary::Key());
}

Target BindingAbilityButton::BuildTarget(const BindingUpdateContext& context,
                                         const Math::Vector3f& position, uint32_t entityId) const
{
    Target target;
    const AbilityBag* bag = GetBag();
    if (bag == nullptr)
    {
        return target;
    }
    // Held by id: an entity that went away since the pick simply counts as none.
    const Entity* entity =
        entityId != 0 ? GetLiveEntityById(entityId, context.GetWorld()) : nullptr;
    MakeAbilityTarget(entity, *bag, target, &position);
    return target;
}

// Asks the proxy about a target before it is stored, without changing the button's state.
bool BindingAbilityButton::AcceptsTarget(const BindingUpdateContext& context,
                                         const Target& candidate) const
{
    CommandIssueProxy* proxy = context.GetProxy();
    if (proxy == nullptr || !IsCasterValid())
    {
        return false;
    }
    CommandIssueProxy::TargetList list{};
    if (m_chosenCount > 0)
    {
        // Once anything is chosen, the candidate is checked next to the first target only: with
        // two targets chosen, the list is the first target and the candidate, and the second is
        // not passed.
        list[0] = m_targets[0];
        list[1] = candidate;
    }
    else
    {
        list[0] = candidate;
    }
    UseReasonList reasons;
    return proxy->ValidateAbilityTargets(m_chosenCaster, m_ability, list, reasons);
}

// Finds a squad the pointer rests on in the HUD itself. The three sources are asked in turn and a
// later one wins: the multi-select group over the tabs, the portrait over both.
const Squad* BindingAbilityButton::FindHoveredSquad(const BindingUpdateContext& context) const
{
    BindingHost* host = GetHost();
    if (host == nullptr)
    {
        return nullptr;
    }
    // Empty squads count as none, so a squad returned from here has a first member for
    // UpdateTargetCursor to take as its leader.
    const auto withMembers = [](const Squad* squad)
    { return squad != nullptr && squad->GetMemberCount() != 0 ? squad : nullptr; };
    const Squad* hovered = nullptr;
    if (const auto* tabs = dynamic_cast<const BindingSquadTabs*>(
            host->GetFieldBinding(BindingHostField::SquadTabs)))
    {
        if (const Squad* squad = withMembers(tabs->GetHoveredSquad()))
        {
            hovered = squad;
        }
    }
    if (const auto* group = dynamic_cast<const BindingMultiSelectGroup*>(
            host->GetFieldBinding(BindingHostField::MultiSelectGroup)))
    {
        if (const Squad* squad = withMembers(group->GetHoveredSquad()))
        {
            hovered = squad;
        }
    }
    if (const auto* portrait =
            dynamic_cast<const BindingPortrait*>(host->GetFieldBinding(BindingHostField::Portrait)))
    {
        if (portrait->IsHovered())
        {
            const SquadGroupTemp& active = context.GetActiveSquads();
            // Outside bastion games the portrait stands for a squad only when exactly one is
            // active.
            const Squad* squad = IsBastionGameType()  ? FindLocalBastionHeroSquad(context)
                                 : active.size() == 1 ? active[0]
                                                      : nullptr;
            if ((squad = withMembers(squad)) != nullptr)
            {
                hovered = squad;
            }
        }
    }
    return hovered;
}

void BindingAbilityButton::SetCursorName(const char* name)
{
    SetCursorKey(name != nullptr && name[0] != '\0' ? Dictionary::Instance().GetKey(name)
                                                    : Dictionary::Key());
}

void BindingAbilityButton::PlaySound(const char* name) const
{
    if (m_soundPlayer)
    {
        m_soundPlayer(name);
    }
    else
    {
        PlayHUDSound(name);
    }
}

// Runs while targeting: finds what lies under the pointer, judges it as the next target, and sets
// cursor, reticules and rings from that one verdict.
void BindingAbilityButton::UpdateTargetCursor(const BindingUpdateContext& context)
{
    const AbilityBag* bag = GetBag();
    if (bag == nullptr)
    {
        return;
    }
    Math::Vector3f position;
    uint32_t entityId = 0;
    bool known = false;
    if (m_hoverSource)
    {
        known = m_hoverSource(position, entityId);
    }
    else
    {
        known = GetCoreActionQueries().GetHoveredPosition(position);
    }
    // When the pointer is over no known spot, the last position is kept so that reticules do not
    // jump, but a squad caster then finds no valid target.
    if (known)
    {
        m_cursorPosition = position;
    }
    Target candidate = BuildTarget(context, m_cursorPosition, entityId);
    if (const Squad* hovered = FindHoveredSquad(context))
    {
        // A squad under the pointer on the HUD stands for the target, through its leader.
        const Entity* leader =
            GetLiveEntityById(hovered->GetMemberIDs().front(), context.GetWorld());
        if (leader != nullptr)
        {
            MakeAbilityTarget(leader, *bag, candidate, nullptr);
        }
    }
    const Target::Kind kind = candidate.GetKind();
    // The cheap tests on the kind come first and stop the chain, so the proxy is asked only about
    // a real candidate. A squad caster must also reach the cursor position itself, even when a
    // squad on the HUD supplied the target.
    const bool valid = kind != Target::TK_None && kind != Target::TK_Invalid &&
                       kind != Target::TK_Direction && IsCasterValid() &&
                       AcceptsTarget(context, candidate) &&
                       (m_chosenCaster.GetKind() != ConstOwnerPointer::OP_Squad ||
                        (known && CasterReaches(m_cursorPosition)));

    if (!valid)
    {
        const char* bad = dca::GetString(bag->cursorBad);
        SetCursorName(bad[0] != '\0' ? bad : kDefaultBadCursor);
    }
    else if (bag->numberOfTargets <= 1)
    {
        // A cursor named by the bag serves both phases; only the default differs between target
        // and direction.
        const char* good = dca::GetString(bag->cursorGood);
        if (good[0] != '\0')
        {
            SetCursorName(good);
        }
        else
        {
            SetCursorName(m_phase == Phase_ChooseDirection ? kDirectionCursor : kDefaultGoodCursor);
        }
    }
    else if (m_chosenCount == 0 && bag->proxyCasterRange > 0.0f && m_phase == Phase_ChooseTarget)
    {
        SetCursorName(kProxyCastCursor);
    }
    else
    {
        // With three targets left the index is 2, the third name in the table; with one left it is
        // 0. The clamp keeps the index inside the table.
        const size_t index = static_cast<size_t>(std::clamp(m_remaining, 1, kMaxTargets) - 1);
        SetCursorName(m_phase == Phase_ChooseDirection ? kDirectionCursors[index]
                                                       : kTargetCursors[index]);
    }
    CollectCasters(context);
    UpdateReticules(context, valid);
    UpdateIndicators(m_cursorPosition);
}

// Moves the rings and the arrow that exist; it creates none, so a null or differently typed
// indicator is passed over.
void BindingAbilityButton::UpdateIndicators(const Math::Vector3f& position)
{
    const AbilityBag* bag = GetBag();
    if (bag == nullptr)
    {
        return;
    }
    float maxRadius = bag->range;
    if (IsCasterValid())
    {
        const float provided = GetSmallestProviderRange(m_chosenCaster, bag->startTargetActions);
        // The ring shows the tighter limit: a range of 30 with a provider range of 20 gives 20.
        // FLT_MAX is taken as no limit and leaves the bag's range.
        if (provided < FLT_MAX)
        {
            maxRadius = std::min(maxRadius, provided);
        }
    }
    float minRadius = bag->minRange;
    Math::Vector3f centre;
    bool haveCentre = false;
    // After the first pick of a proxy cast the reach is measured from that target and no longer
    // from the caster, with no minimum distance.
    if (IsProxyCast() && m_chosenCount > 0)
    {
        centre = m_targets[0].GetPosition();
        haveCentre = true;
        maxRadius = bag->proxyCasterRange;
        minRadius = 0.0f;
    }
    else
    {
        haveCentre = GetOwnerPosition(m_chosenCaster, centre);
    }
    // A range of 0 would give a ring of no size; the floor keeps both radii above zero.
    maxRadius = std::max(maxRadius, kSmallest);
    minRadius = std::max(minRadius, kSmallest);
    if (haveCentre)
    {
        if (auto* circle = dynamic_cast<AreaOutlineCircle*>(GetIndicator(1)))
        {
            circle->SetCentre(centre);
            circle->SetTargetRadius(maxRadius);
        }
        if (auto* circle = dynamic_cast<AreaOutlineCircle*>(GetIndicator(0)))
        {
            circle->SetCentre(centre);
            circle->SetTargetRadius(minRadius);
        }
    }
    if (m_phase == Phase_ChooseDirection)
    {
        if (auto* arrow = dynamic_cast<AreaOutlineArrow*>(GetIndicator(2)))
        {
            // The target waiting for its direction sits at m_chosenCount, since ChooseTarget
            // counts it only after the direction is picked.
            const Math::Vector3f origin = m_targets[Clamp(m_chosenCount)].GetPosition();
            Math::Vector3f direction{position.x - origin.x, position.y - origin.y,
                                     position.z - origin.z};
            const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                           direction.z * direction.z);
            if (bag->directionIndicatorLength > 0.0f && length > kSmallest)
            {
                // Scales the offset to the bag's length: an offset of (3, 0, 4) is 5 long, so a
                // length of 10 doubles it to (6, 0, 8).
                const float scale = bag->directionIndicatorLength / length;
                direction = {direction.x * scale, direction.y * scale, direction.z * scale};
            }
            arrow->SetOrigin(origin);
            arrow->SetDirection(direction);
        }
    }
}

// Feeds a pick to the current phase. True tells the host that targeting is over; false keeps it
// going for a further pick or after a refused one.
bool BindingAbilityButton::OnTargetPicked(const BindingUpdateContext& context,
                                          const BindingPick* pick, uint32_t entityId,
                                          uint8_t /*hitFlag*/, uint8_t queueHeld)
{
    if (pick == nullptr)
    {
        return false;
    }
    // Overwritten at each pick, so for several targets the modifier held at the last one decides
    // whether the order is queued.
    m_queueAtPress = queueHeld != 0;
    switch (m_phase)
    {
        case Phase_ChooseTarget:
            return ChooseTarget(context, pick->position, entityId);
        case Phase_ChooseDirection:
            // ChooseDirection returns false both when more picks are needed and when it was the
            // last one; only the phase tells them apart. After the last one the phase is
            // Phase_Issue and the same pick issues the order.
            return ChooseDirection(pick->position) ||
                   (m_phase == Phase_Issue && IssueCommands(context));
        case Phase_Issue:
            return IssueCommands(context);
        default:
            return true;
    }
}

// Checks and stores one target. Nothing is stored or counted until it is accepted, so a refused
// click can simply be repeated.
bool BindingAbilityButton::ChooseTarget(const BindingUpdateContext& context,
                                        const Math::Vector3f& clicked, uint32_t entityId)
{
    const AbilityBag* bag = GetBag();
    if (bag == nullptr || m_chosenCount >= kMaxTargets)
    {
        return true;
    }
    // Reach is measured at the point clicked, before it is lifted to the ground around it.
    if (m_chosenCaster.GetKind() == ConstOwnerPointer::OP_Squad && !CasterReaches(clicked))
    {
        return false;  // out of the squad's reach: targeting goes on
    }
    const Math::Vector3f position = RaisedToGround(context, clicked);
    // Only a live, spawned entity counts; one gone since the click is none.
    const Entity* entity =
        entityId != 0 ? GetLiveEntityById(entityId, context.GetWorld()) : nullptr;
    Target target = BuildTarget(context, position, entity != nullptr ? entityId : 0);
    // With the caster gone the target is taken unchecked; IssueCommands validates the targets
    // again for each caster it finds.
    if (IsCasterValid())
    {
        if (!AcceptsTarget(context, target))
        {
            const bool positionsAllowed = (bag->targetKinds & AbilityBag::kTargetPosition) != 0;
            // A refused unit gets a second chance as the bare ground beneath it, if the ability
            // takes positions. A target that was a position already would only be refused again.
            if (!positionsAllowed || target.GetKind() == Target::TK_Position)
            {
                PlaySound(kRefusedSound);
                return false;
            }
            target = Target();
            target.SetPosition(position);
            if (!AcceptsTarget(context, target))
            {
                PlaySound(kRefusedSound);
                return false;
            }
        }
    }
    ReleaseIndicator(1);
    ReleaseIndicator(0);
    m_targets[Clamp(m_chosenCount)] = target;
    StartTargetReticule(m_chosenCount, target);

    const bool firstOfProxyCast = IsProxyCast() && m_chosenCount == 0;
    if (IsDirectional())
    {
        if (!firstOfProxyCast)
        {
            m_phase = Phase_ChooseDirection;
            CreateIndicator2(bag->directionIndicator, 0, 0.0f, 0.0f, 0.0f);
            // Leaves before the counters move, so the direction picked next goes into the same
            // index as this target.
            return false;
        }
        // The first target of a proxy cast needs no direction from the player. A point one unit
        // along +x fills its place, apart from the target, so the two arrays stay in step.
        Math::Vector3f point = target.GetPosition();
        point.x += 1.0f;
        m_directions[0].SetPosition(point);
    }
    // For two targets the first pick leaves 1 to go and 1 chosen and targeting goes on; the second
    // reaches 0 and issues.
    --m_remaining;
    ++m_chosenCount;
    if (m_remaining <= 0)
    {
        m_phase = Phase_Issue;
        return IssueCommands(context);
    }
    if (IsCasterValid() &&
        (m_chosenCaster.GetKind() != ConstOwnerPointer::OP_Player || IsProxyCast()))
    {
        CreateRangeIndicators();
    }
    return false;
}

// Completes the target stored at m_chosenCount with its direction and only then counts it, the
// step ChooseTarget left open.
bool BindingAbilityButton::ChooseDirection(const Math::Vector3f& position)
{
    const Target& current = m_targets[Clamp(m_chosenCount)];
    if (SamePoint(position, current.GetPosition()))
    {
        return false;  // a direction needs a point apart from its target
    }
    ReleaseIndicator(2);
    m_directions[Clamp(m_chosenCount)].SetPosition(position);
    ++m_chosenCount;
    --m_remaining;
    if (m_remaining <= 0)
    {
        m_phase = Phase_Issue;
        return false;  // the caller issues
    }
    if (!IsCasterValid() ||
        (m_chosenCaster.GetKind() == ConstOwnerPointer::OP_Player && !IsProxyCast()))
    {
        m_phase = Phase_Idle;
        return true;
    }
    m_phase = Phase_ChooseTarget;
    CreateRangeIndicators();
    return false;
}

namespace
{
// The developer's trace of a cast ordered through the card: who casts what on which first
// target, at which frame; the points with every digit a float holds, so that a script can give
// the same order.
void TraceCardCast(const BindingUpdateContext& context, const ConstOwnerPointer& caster,
                   const PropertyBagGroup* ability, const Target& first, bool queue)
{
    static const char* const kOwnerKinds[] = {"none", "entity", "squad", "player"};
    // The names are in the order of the kinds' numbers; the minimum keeps a higher number inside
    // the table, at its last entry.
    const char* owner = kOwnerKinds[std::min<size_t>(caster.GetKind(), 3)];
    char target[96];
    if (first.GetKind() == Target::TK_Position)
    {
        const Math::Vector3f p = first.GetPosition();
        // Nine significant digits bring a float back exactly when read again. A number takes at
        // most 15 characters, so three fit the buffer with room to spare.
        std::snprintf(target, sizeof(target), "<%.9g %.9g %.9g>", static_cast<double>(p.x),
                      static_cast<double>(p.y), static_cast<double>(p.z));
    }
    else
    {
        std::snprintf(target, sizeof(target), "target kind %d id %u",
                      static_cast<int>(first.GetKind()), first.GetObjectID());
    }
    dbTracef(
        "UI -- command card: ability %s by %s %u on %s%s at frame %u",
        ability != nullptr ? ability->GetFilename().c_str() : "?", owner, caster.GetID(), target,
        queue ? " queued" : "",
        context.GetWorld() != nullptr ? static_cast<unsigned>(context.GetWorld()->GetTick()) : 0u);
}
}  // namespace

// Gives the order to each usable caster that accepts the targets. It returns true on every path,
// so targeting ends even when no caster could take them.
bool BindingAbilityButton::IssueCommands(const BindingUpdateContext& context)
{
    const AbilityBag* bag = GetBag();
    CommandIssueProxy* proxy = context.GetProxy();
    if (bag == nullptr || proxy == nullptr)
    {
        return true;
    }
    // Time has passed since the press, so the casters are collected afresh and not taken from
    // Execute.
    CollectCasters(context);
    // Entries beyond the chosen count stay at default targets.
    CommandIssueProxy::TargetList targets{};
    CommandIssueProxy::TargetList directions{};
    const int32_t count = std::clamp(m_chosenCount, 0, kMaxTargets);
    for (int32_t i = 0; i < count; ++i)
    {
        targets[static_cast<size_t>(i)] = m_targets[static_cast<size_t>(i)];
        directions[static_cast<size_t>(i)] = m_directions[static_cast<size_t>(i)];
    }
    const std::vector<ConstOwnerPointer> casters = m_usableCasters;
    for (const ConstOwnerPointer& caster : casters)
    {
        UseReasonList reasons;
        // Only the first caster was asked while picking; another one may be unable to take the
        // same targets and is passed over without stopping the rest.
        if (!proxy->ValidateAbilityTargets(caster, m_ability, targets, reasons))
        {
            continue;  // this caster cannot take the targets (or went away)
        }
        const Target& first = targets[0];
        TraceCardCast(context, caster, m_ability, first, m_queueAtPress);
        switch (bag->directionalType)
        {
            case 0:
                if (count == 1)
                {
                    proxy->IssueAbilityOnTarget(caster, m_ability, first, m_queueAtPress);
                }
                else
                {
                    proxy->IssueAbilityOnTargets(caster, m_ability, targets, m_queueAtPress);
                }
                break;
            case 3:
            case 4:
            {
                const Math::Vector3f t = first.GetPosition();
                // Starts at the target, so a caster without a position, such as a player, faces
                // the target point itself under both types.
                Math::Vector3f c = t;
                GetOwnerPosition(caster, c);
                const Math::Vector3f point =
                    bag->directionalType == 3
                        ? Math::Vector3f{2.0f * t.x - c.x, 2.0f * t.y - c.y, 2.0f * t.z - c.z}
                        : c;
                proxy->IssueAbilityWithFacing(caster, m_ability, first, point, m_queueAtPress);
                break;
            }
            // Types 1 and 2 land here with the directions the player picked, as does any value
            // without a case of its own.
            default:
                if (count == 1)
                {
                    proxy->IssueAbilityWithFacing(caster, m_ability, first,
                                                  directions[0].GetPosition(), m_queueAtPress);
                }
                else
                {
                    proxy->IssueAbilityWithDirections(caster, m_ability, targets, directions,
                                                      m_queueAtPress);
                }
                break;
        }
    }
    return true;
}

void BindingAbilityButton::OnRollOver(SFWidget* /*widget*/)
{
    const AbilityBag* bag = GetBag();
    if (bag == nullptr || !IsCasterValid())
    {
        return;
    }
    // No ring where it would say nothing: a player has no position, a targeted ability shows its
    // rings while targeting, and the others have no range that counts.
    if (m_chosenCaster.GetKind() == ConstOwnerPointer::OP_Player ||
        bag->activation == AbilityBag::AA_Targeted || bag->rangeIgnore || bag->range <= kSmallest)
    {
        return;
    }
    CreateIndicator(1, bag->maxRangeIndicator);
    UpdateIndicators(Math::Vector3f{});
}

void BindingAbilityButton::OnRollOut(SFWidget* /*widget*/)
{
    // While this button is targeting, the rings belong to the targeting and must survive the
    // pointer leaving the button; EndTargeting releases them.
    if (!IsTargeting())
    {
        ReleaseIndicator(1);
        ReleaseIndicator(0);
    }
}
