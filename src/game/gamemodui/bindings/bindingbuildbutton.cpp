/*
 * Puts one structure blueprint on a command button and carries the player from the click to the
 * construction order. Update and Execute both rest on CanBuild, which finds a builder in the
 * selection and turns construction codes into feedback; a click then reports a refusal, orders at
 * once for automatic placement, or makes this binding the host's targeting binding. Targeting runs
 * from BeginTargeting through UpdateTargetCursor and OnTargetPicked to EndTargeting, with m_mode
 * deciding what a click means. Ghost visuals belong to the button until they are released or
 * handed over as planned structures. Structures that construct themselves (m_global) skip the
 * search for a builder.
 */
#include "game/gamemodui/bindings/bindingbuildbutton.h"

#include <algorithm>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/math/basis.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/gamemodui/hudqueries.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The two categories go to the requirement check in FindBuilder, so the builder found for showing
// the button or its range (kApplyCategory) may differ from the one that checks and takes the order
// (kBuilderCategory).
constexpr int32_t kBuilderCategory = 1;
constexpr int32_t kApplyCategory = 2;
// Used as a bit mask: a setup game type sharing a bit with it gets tooltip mode 2 in Bind, others
// mode 4.
constexpr int32_t kCampaignGameTypes = 0xa;
// The hint registry's list of structures to build.
constexpr int32_t kStructureHintType = 0;
// Construction codes that leave the button usable: costs, availability, resources, energy.
constexpr int32_t kNonBlockingCodes[] = {2, 6, 8, 9, 10, 11, 12};

// Null both for a null structure and for one without construction data, so callers need a single
// test.
const ConstructionExtInfo* Construction(const PropertyBagGroup* structure)
{
    return structure != nullptr ? QueryConstructionExtInfo(*structure) : nullptr;
}

// Also proves that the blueprint is not null, which UpdateTargetCursor relies on when it
// dereferences the blueprint of a builder from FindBuilder.
bool HasEngineer(const Entity* entity)
{
    return entity != nullptr && entity->GetBlueprint() != nullptr &&
           QueryEngineerExtInfo(*entity->GetBlueprint()) != nullptr;
}

// Null when no squad is active. The retreat test, the ownership test and the production progress
// look at this squad, which need not be the one holding the builder.
const Squad* FirstSubSelected(const BindingUpdateContext& context)
{
    const SquadGroupTemp& squads = context.GetActiveSquads();
    return squads.size() > 0 ? squads[0] : nullptr;
}

// Null for an entity without a squad as well as for a missing world or entity; callers then
// address the entity itself.
const Squad* SquadOf(const BindingUpdateContext& context, const Entity* entity)
{
    const World* world = context.GetWorld();
    if (world == nullptr || entity == nullptr || entity->GetSquadID() == Squad::InvalidID)
    {
        return nullptr;
    }
    return world->GetSquadFromID(entity->GetSquadID());
}

// An unrotated transform at the point, for placements whose facing is not chosen yet.
Math::Matrix43f At(const Math::Vector3f& position)
{
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation(position);
    return transform;
}

const char* const kNoAnimatorWarning =
    "Warning: trying to set a ghost placement with an non existant animator visual";
const char* const kDroppedPlanMessage =
    "Planned structures should not be removed on update.  They should only be removed "
    "OnPlannedStructureCancel.";
}  // namespace

// The path is the texture folder, a subfolder chosen by canSelfConstruct, and the icon name. With
// folder "a/" and name "b" a structure raised by a builder gives "a/icon_abilities/build/b". No
// separator is added after the texture folder. An empty result means there is no interface data or
// no icon name.
std::string MakeStructureIconPath(const PropertyBagGroup* structure)
{
    const UIExtInfo* ui = GetUIExtInfoOrNull(structure);
    if (ui == nullptr)
    {
        return {};
    }
    const ConstructionExtInfo* construction = QueryConstructionExtInfo(*structure);
    const bool self = construction != nullptr && construction->canSelfConstruct;
    // The nested interface entry wins; the outer icon name is the fallback when that one is empty.
    const std::string& name = !ui->ui.iconName.empty() ? ui->ui.iconName : ui->iconName;
    if (name.empty())
    {
        return {};
    }
    return ui->textureFolder + (self ? "icon_abilities/global/" : "icon_abilities/build/") + name;
}

// The pointer refers to the blueprint's own string, so it must not outlive the interface data. An
// empty name is returned as null, so callers have one case for "no hot key".
const char* GetStructureHotkeyName(const PropertyBagGroup* structure)
{
    const UIExtInfo* ui = GetUIExtInfoOrNull(structure);
    return ui != nullptr && !ui->ui.hotkeyName.empty() ? ui->ui.hotkeyName.c_str() : nullptr;
}

// Translates a construction code into the code the production feedback uses. Codes without a case
// share 15, so the result cannot be turned back: code 6 gives 15, just as an unknown code does.
// CanBuild therefore decides whether a reason blocks from the original code.
int32_t MapConstructionReasonToFeedback(int32_t constructionCode)
{
    switch (constructionCode)
    {
        case 1:
            return 3;
        case 2:
            return 4;
        case 3:
            return 17;
        case 7:
            return 13;
        case 8:
            return 5;
        case 9:
            return 6;
        case 10:
            return 7;
        case 11:
            return 8;
        case 12:
            return 9;
        default:
            return 15;
    }
}

BindingBuildButton::BindingBuildButton(int32_t slot, BindingHost* host, const char* format,
                                       const PropertyBagGroup* structure)
    : BindingBuildButton(slot, host, format, structure, nullptr)
{
}

BindingBuildButton::BindingBuildButton(int32_t slot, BindingHost* host, const char* format,
                                       const PropertyBagGroup* structure,
                                       std::unique_ptr<BuildPlacementEnvironment> environment)
    : BindingCommandButton(slot, host, format),
      m_structure(structure),
      m_environment(std::move(environment))
{
    // A null environment selects the default one, so the other methods use m_environment without
    // testing it.
    if (m_environment == nullptr)
    {
        m_environment = MakeDefaultBuildPlacementEnvironment(host, nullptr);
    }
    const ConstructionExtInfo* construction = Construction(m_structure);
    // Fixed for the button's life; it decides whether a builder is looked for and who owns the
    // order.
    m_global = construction != nullptr && construction->canSelfConstruct;
    m_icon = MakeStructureIconPath(m_structure);
    // A longer path is cut to 255 characters, not refused.
    if (m_icon.size() > 255)
    {
        m_icon.resize(255);
    }
}

// The ghosts are released through m_environment, which still exists here because members are
// destroyed after the destructor's body.
BindingBuildButton::~BindingBuildButton()
{
    ReleaseGhosts();
    ReleaseArcIndicator();
    ReleaseRangeIndicator();
}

const char* BindingBuildButton::GetHotkeyName() const
{
    return GetStructureHotkeyName(m_structure);
}

// ---------------------------------------------------------------------------------------------
// Builders and checks

const Entity* BindingBuildButton::FindBuilder(const BindingUpdateContext& context,
                                              int32_t category) const
{
    // A global structure has no builder by definition; callers must tell this null from a failed
    // search by testing m_global.
    if (m_global || m_structure == nullptr)
    {
        return nullptr;
    }
    // A selected engineer entity is taken at once, without the category's requirement check, and
    // comes before the members of the squad.
    if (const Entity* selected = context.GetSelectedEntity(); HasEngineer(selected))
    {
        return selected;
    }
    const Squad* squad = FirstSubSelected(context);
    const World* world = context.GetWorld();
    if (squad == nullptr || world == nullptr)
    {
        return nullptr;
    }
    // The first member that is an engineer and meets the structure's requirements wins, so the
    // result depends on the order of the squad's member list. A member id that no longer resolves
    // gives a null entity, which HasEngineer refuses.
    for (const uint32_t id : squad->GetMemberIDs())
    {
        const Entity* member = world->GetEntityFromID(id);
        if (HasEngineer(member) &&
            CheckEntityBlueprintRequirements(*m_structure, ConstOwnerPointer(member), category))
        {
            return member;
        }
    }
    return nullptr;
}

bool BindingBuildButton::IsApplicable(const BindingUpdateContext& context) const
{
    const ModPlayer* player = context.GetLocalPlayer();
    if (player == nullptr || m_structure == nullptr)
    {
        return false;
    }
    // Without a builder, the player stands as the owner for the requirements.
    if (m_global)
    {
        return CheckEntityBlueprintRequirements(*m_structure, ConstOwnerPointer(player),
                                                kApplyCategory);
    }
    if (FindBuilder(context, kApplyCategory) == nullptr)
    {
        return false;
    }
    // The selection's build flag: the local player may order the selection.
    return context.CanOrder();
}

// Answers whether construction may start, for whom, and why not. An early return keeps the
// BuildCheck's initial values with no feedback; the owner may already be filled in by then. Update
// uses the result to enable the button, Execute to go on or to refuse.
BindingBuildButton::BuildCheck BindingBuildButton::CanBuild(
    const BindingUpdateContext& context) const
{
    BuildCheck check;
    const ModPlayer* player = context.GetLocalPlayer();
    if (m_structure == nullptr || player == nullptr)
    {
        return check;
    }
    const Entity* builder = nullptr;
    if (m_global)
    {
        check.ownerIsPlayer = true;
    }
    else
    {
        builder = FindBuilder(context, kBuilderCategory);
        if (builder == nullptr)
        {
            return check;
        }
        // The owner is either the builder's squad or, for a builder without one, the entity
        // itself. ReportRefusal depends on this to address its message.
        check.ownerSquad = SquadOf(context, builder);
        if (check.ownerSquad == nullptr)
        {
            check.ownerEntity = builder;
        }
        else if (IsSquadRetreating(check.ownerSquad) || IsSquadInWorshipState(check.ownerSquad))
        {
            return check;
        }
    }
    std::vector<int32_t> reasons;
    // The builder is passed only when there is no squad, so the environment gets one owner or the
    // other; for a global structure both are null and the player alone counts.
    check.ok = m_environment->CheckConstruction(context.GetProxy(), player, check.ownerSquad,
                                                check.ownerSquad == nullptr ? builder : nullptr,
                                                *m_structure, reasons);
    // Blocking is worked out from the codes the check returned. Codes 8 and 9 give feedback 5 and
    // 6 and do not block, so the button stays clickable and the click explains the refusal. Codes
    // 2 and 3 give 4 and 17, and 3 blocks because it is not in kNonBlockingCodes.
    check.blocking = false;
    for (const int32_t code : reasons)
    {
        check.feedback.push_back(MapConstructionReasonToFeedback(code));
        if (std::find(std::begin(kNonBlockingCodes), std::end(kNonBlockingCodes), code) ==
            std::end(kNonBlockingCodes))
        {
            check.blocking = true;
        }
    }
    return check;
}

const Entity* BindingBuildButton::PlacementBuilder(const Entity* builder) const
{
    // A builder tied to another entity by its construction extension measures from that one.
    const ConstructionExt* construction =
        builder != nullptr ? GetEntityConstructionExt(*builder) : nullptr;
    // Falls back to the builder when nothing is tied; a null builder stays null, as for a global
    // structure.
    const Entity* tied = construction != nullptr ? construction->GetTiedEntity() : nullptr;
    return tied != nullptr ? tied : builder;
}

bool BindingBuildButton::PlacementTransform(const BindingUpdateContext& /*context*/,
                                            Math::Matrix43f& out) const
{
    Math::Vector3f cursor;
    // The range test depends on the order of the mode values: a mode before PM_Placing or after
    // PM_Facing has no transform.
    if (m_mode < PM_Placing || m_mode > PM_Facing)
    {
        return false;
    }
    // OnTargetPicked sets this for the length of one check, so the clicked point replaces the live
    // cursor.
    if (m_clickPosition != nullptr)
    {
        cursor = *m_clickPosition;
    }
    else if (!m_environment->GetCursorPosition(cursor))
    {
        return false;
    }
    if (m_mode == PM_Facing)
    {
        // The target takes the anchor's height, so the structure turns without tilting. With the
        // anchor at (10, 2, 10) and the cursor at (10, 5, 20) the target is (10, 2, 20), straight
        // ahead along z.
        const Math::Vector3f target{cursor.x, m_anchor.y, cursor.z};
        Math::Matrix43LookAt(target, out, m_anchor, Math::Vector3f{0.0f, 1.0f, 0.0f});
        return true;
    }
    out = At(cursor);
    return true;
}

// Judges the place where the ghost would stand now: the cursor or the click while placing, the
// anchor while facing. No usable point counts as invalid.
bool BindingBuildButton::IsPlacementValid(const BindingUpdateContext& context) const
{
    Math::Matrix43f transform;
    if (m_structure == nullptr || !PlacementTransform(context, transform))
    {
        return false;
    }
    const ModPlayer* player = context.GetLocalPlayer();
    // The fourth row holds the translation, so in facing mode this is the anchor and not the
    // cursor.
    const Math::Vector3f position = transform.Row(3);
    const bool revealed = m_environment->IsRevealed(player, position);
    // The builder may be null here, as it is for a global structure; CheckPlacement also gets
    // m_global to tell the cases apart.
    const Entity* builder = PlacementBuilder(FindBuilder(context, kBuilderCategory));
    // Zero is the code for an accepted placement; another value is a refusal.
    return m_environment->CheckPlacement(*m_structure, player, transform, m_global, revealed,
                                         builder) == 0;
}

bool BindingBuildButton::IsFirstSubSelectedRetreating(const BindingUpdateContext& context) const
{
    const Squad* squad = FirstSubSelected(context);
    return squad != nullptr && IsSquadRetreating(squad);
}

// Looks at the squad that would take the order, while IsFirstSubSelectedRetreating looks at the
// first active squad. A builder without a squad never counts as retreating.
bool BindingBuildButton::IsBuilderRetreating(const BindingUpdateContext& context) const
{
    const Squad* squad = SquadOf(context, FindBuilder(context, kBuilderCategory));
    return squad != nullptr && IsSquadRetreating(squad);
}

// Fills the two forms in which an order names its builder: the squad, or the entity id in
// alternative when the builder has no squad. Both stay empty for a global structure or when no
// builder is found, and the order is then sent with neither.
void BindingBuildButton::BuilderOrder(const BindingUpdateContext& context, const Squad*& squad,
                                      uint32_t& alternative) const
{
    squad = nullptr;
    alternative = 0;
    const Entity* builder = FindBuilder(context, kBuilderCategory);
    if (builder == nullptr)
    {
        return;
    }
    squad = SquadOf(context, builder);
    if (squad == nullptr)
    {
        alternative = builder->GetID();
    }
}

// ---------------------------------------------------------------------------------------------
// Button

bool BindingBuildButton::Bind()
{
    // The setup must succeed before GetButton is used below; on failure nothing else is touched.
    if (!SetupButton(m_icon.c_str()))
    {
        return false;
    }
    const UIExtInfo* ui = GetUIExtInfoOrNull(m_structure);
    SFButton* button = GetButton();
    if (ui != nullptr)
    {
        // Campaign games show the short tooltip.
        const int32_t mode = (HUDQueries::GetSetupGameType() & kCampaignGameTypes) != 0 ? 2 : 4;
        SFTooltipInfo& tooltip = button->GetTooltip();
        tooltip.SetText1(ui->ui.screenName.c_str());
        tooltip.SetText2(ui->ui.briefText.c_str());
        tooltip.SetText3(ui->ui.helpText.c_str());
        button->SetTooltipInfo(mode, ui->ui.screenName.c_str(), ui->ui.briefText.c_str(),
                               ui->ui.helpText.c_str(), nullptr);
    }
    // Must match the freshly bound button, since UpdateRequirements compares against this list to
    // decide whether to write the text.
    m_shownRequirements.clear();
    UpdateTooltipCost();
    return true;
}

// Runs on each Update as well as at Bind, because the cost is asked for a particular player. A
// structure without population data shows 0 personnel, and one without cost data leaves the
// tooltip as it is.
void BindingBuildButton::UpdateTooltipCost()
{
    SFButton* button = GetButton();
    const CostExtInfo* cost = m_structure != nullptr ? QueryCostExtInfo(*m_structure) : nullptr;
    if (button == nullptr || cost == nullptr)
    {
        return;
    }
    const ResourceAmount amount = cost->GetCostForPlayer(*m_structure, m_player);
    const PopulationExtInfo* population = QueryPopulationExtInfo(*m_structure);
    const float personnel =
        population != nullptr ? static_cast<float>(population->personnelPop) : 0.0f;
    SFTooltipInfo& tooltip = button->GetTooltip();
    tooltip.SetCosts(amount.requisition, amount.power, personnel, amount.grakka);
    tooltip.SetNumber(static_cast<int32_t>(cost->energy));
}

void BindingBuildButton::UpdateRequirements(const BindingUpdateContext& context)
{
    SFButton* button = GetButton();
    const PrerequisiteExtInfo* requirements =
        m_structure != nullptr ? Query<PrerequisiteExtInfo>(*m_structure) : nullptr;
    // The requirements are judged for the most specific owner at hand: the builder, then the
    // selected entity, then the first active squad. With none of them the tooltip keeps its last
    // text.
    ConstOwnerPointer owner;
    if (const Entity* builder = FindBuilder(context, kBuilderCategory))
    {
        owner = ConstOwnerPointer(builder);
    }
    else if (const Entity* selected = context.GetSelectedEntity())
    {
        owner = ConstOwnerPointer(selected);
    }
    else if (const Squad* squad = FirstSubSelected(context))
    {
        owner = ConstOwnerPointer(squad);
    }
    if (button == nullptr || owner.GetKind() == OwnerPointer::OP_None)
    {
        return;
    }
    RequirementVector unmet;
    if (requirements != nullptr)
    {
        CollectUnmetRequirements(requirements->requirements, m_structure, owner, unmet, -1);
    }
    if (unmet.size() != m_shownRequirements.size())
    {
        LocString text;
        if (!unmet.empty())
        {
            BuildRequirementsText(unmet, text, owner);
        }
        button->GetTooltip().SetText4(text.c_str());
    }
    m_shownRequirements = std::move(unmet);
}

// Refreshes the whole button from one CanBuild result. The parts are first set to their plain
// state and then corrected for a retreat or running production, so the order of the steps matters.
void BindingBuildButton::Update(const BindingUpdateContext& context)
{
    SFButton* button = GetButton();
    if (button == nullptr)
    {
        return;
    }
    const BuildCheck check = CanBuild(context);
    // Compared with the mapped feedback and not with the original construction codes.
    const bool inProgress = std::find(check.feedback.begin(), check.feedback.end(),
                                      kInProgressFeedback) != check.feedback.end();
    ShowPart(button, true);
    // A button refused for non-blocking reasons stays enabled on purpose: its click reaches
    // Execute, which reports the reasons.
    button->SetEnabled(check.ok || !check.blocking);
    UpdateTooltipCost();

    ShowPart(GetCountClip(), false);
    ShowToggledClip(false);
    ShowPart(GetCastingClip(), false);
    ShowPart(GetProgressClip(), false);
    ShowPart(GetRechargeClip(), false);
    // Overrides the ShowPart above: a retreating squad hides the button altogether, unlike a
    // refusal that merely disables it. Global structures do not depend on the squad.
    if (!check.ok && !m_global && IsFirstSubSelectedRetreating(context))
    {
        ShowPart(button, false);
    }

    const Squad* first = FirstSubSelected(context);
    // The progress query belongs to CommandProxy, so another kind of proxy, or none, yields a
    // progress of 0.
    const auto* proxy = dynamic_cast<const CommandProxy*>(context.GetProxy());
    if (inProgress && first != nullptr)
    {
        float progress = proxy != nullptr
                             ? proxy->GetProductionProgress(ConstOwnerPointer(first), m_structure)
                             : 0.0f;
        progress = std::clamp(progress, 0.0f, 1.0f);
        button->SetDisabledProgress(progress);
        // Notes that progress is on display, which arms the branch below to run once when
        // production ends.
        SetProgressReset(false);
        ShowPart(GetRechargeClip(), false);
    }
    else if (!IsProgressReset())
    {
        SetProgressReset(true);
        button->SetDisabledProgress(0.0f);
        PlayRechargeClip();
    }
    UpdateRequirements(context);
    // Shows the hint for as long as the registry holds this structure; an accepted click in
    // Execute removes it.
    ShowPart(GetHintClip(),
             HintPointManager::Instance().HasBlueprintHint(kStructureHintType, m_structure));
}

// The check is made again at the click, as the state may have changed since the last Update drew
// the button.
void BindingBuildButton::Execute(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    if (m_structure == nullptr || player == nullptr)
    {
        return;
    }
    const Squad* first = FirstSubSelected(context);
    // A squad of another owner is ignored without feedback. A global structure acts for the
    // player, so the selection's owner does not matter.
    if (!m_global && first != nullptr && first->GetOwnerID() != player->GetID())
    {
        return;
    }
    const BuildCheck check = CanBuild(context);
    if (!check.ok)
    {
        ReportRefusal(context, check);
        return;
    }
    // Removed once the click is accepted, even if the placement is then refused or cancelled.
    HintPointManager::Instance().RemoveBlueprintHint(kStructureHintType, m_structure);
    const ConstructionExtInfo* construction = Construction(m_structure);
    // Automatic placement needs no target: the structure goes where the builder stands or, without
    // a builder, to the player's starting position. A refused place raises a cue, and the player
    // is not asked for another.
    if (construction != nullptr && construction->automaticPlacement)
    {
        const Entity* builder = FindBuilder(context, kBuilderCategory);
        Math::Vector3f position;
        if (builder != nullptr)
        {
            position = builder->GetPosition();
        }
        else
        {
            position = player->GetStartingPosition();
        }
        const bool revealed = m_environment->IsRevealed(player, position);
        if (m_environment->CheckPlacement(*m_structure, player, At(position), m_global, revealed,
                                          PlacementBuilder(builder)) != 0)
        {
            m_environment->RaiseEventCue(kRefusedPlacementCue);
            return;
        }
        const Squad* squad = nullptr;
        uint32_t alternative = 0;
        BuilderOrder(context, squad, alternative);
        if (CommandIssueProxy* proxy = context.GetProxy())
        {
            // The facing is given as a point, here one unit along x from the position, and the
            // order is queued.
            proxy->IssueConstructStructure(m_structure, position,
                                           position + Math::Vector3f{1.0f, 0.0f, 0.0f}, squad,
                                           alternative, true);
        }
        return;
    }
    if (GetHost() != nullptr)
    {
        // From here on the placement goes through the targeting methods below; no order has been
        // issued yet.
        GetHost()->SetTargetingBinding(this);
    }
}

void BindingBuildButton::ReportRefusal(const BindingUpdateContext& context,
                                       const BuildCheck& check) const
{
    // Reporting belongs to CommandProxy; with another proxy the refusal stays silent.
    auto* proxy = dynamic_cast<CommandProxy*>(context.GetProxy());
    if (proxy == nullptr)
    {
        return;
    }
    // Follows the owner CanBuild found: squad, entity or player. When it returned before finding
    // one, the report goes out with an empty owner.
    ConstOwnerPointer owner;
    if (check.ownerSquad != nullptr)
    {
        owner = ConstOwnerPointer(check.ownerSquad);
    }
    else if (check.ownerEntity != nullptr)
    {
        owner = ConstOwnerPointer(check.ownerEntity);
    }
    else if (check.ownerIsPlayer && context.GetLocalPlayer() != nullptr)
    {
        owner = ConstOwnerPointer(static_cast<const Player*>(context.GetLocalPlayer()));
    }
    ProductionReasonList reasons;
    for (const int32_t code : check.feedback)
    {
        reasons.push_back(code);
    }
    proxy->ReportProductionFailure(owner, reasons);
}

// ---------------------------------------------------------------------------------------------
// Ghosts

uint64_t BindingBuildButton::CreateGhost(const Math::Matrix43f& transform)
{
    if (m_structure == nullptr)
    {
        return 0;
    }
    // Zero stands for no visual, here and in the result; callers test for it and no entry is added
    // to m_ghosts.
    const uint64_t visual = m_environment->CreateGhostVisual(*m_structure);
    if (visual == 0)
    {
        return 0;
    }
    Ghost ghost;
    ghost.visual = visual;
    // Placed and coloured before it joins the list, so an entry in m_ghosts has its transform and
    // colour set. It starts as valid; the next UpdateTargetCursor corrects that.
    PlaceGhost(ghost, transform);
    ColourGhost(ghost, true);
    const ConstructionExtInfo* construction = Construction(m_structure);
    if (construction != nullptr && construction->stateMachineName.IsValid())
    {
        m_environment->SetGhostState(visual, *m_structure);
    }
    m_ghosts.push_back(ghost);
    return visual;
}

// Gives back the visuals of the ghosts still listed. A ghost that was handed over must have left
// m_ghosts before this, or its visual would be released while the planned structure uses it.
void BindingBuildButton::ReleaseGhosts()
{
    for (const Ghost& ghost : m_ghosts)
    {
        m_environment->ReleaseGhostVisual(ghost.visual);
    }
    m_ghosts.clear();
}

// The transform is kept in the ghost too, because HandOverGhost passes it on as the planned
// structure's place.
void BindingBuildButton::PlaceGhost(Ghost& ghost, const Math::Matrix43f& transform)
{
    ghost.transform = transform;
    m_environment->SetGhostTransform(ghost.visual, transform);
}

void BindingBuildButton::ColourGhost(Ghost& ghost, bool valid)
{
    ghost.colour = valid ? kValidColour : kInvalidColour;
    // A visual that cannot take a colour is only traced; the ghost stays in use with the colour
    // recorded.
    if (!m_environment->SetGhostColour(ghost.visual, ghost.colour))
    {
        dbTracef("%s", kNoAnimatorWarning);
    }
}

void BindingBuildButton::ShowGhost(Ghost& ghost, bool visible)
{
    // The flag is more than display state: when a fence is finished, it decides which ghosts
    // become planned structures.
    ghost.visible = visible;
    m_environment->SetGhostVisible(ghost.visual, visible);
}

void BindingBuildButton::HandOverGhost(const BindingUpdateContext& context, Ghost& ghost,
                                       bool& droppedNoted)
{
    const ModPlayer* player = context.GetLocalPlayer();
    // Without a player there is nobody to plan for, so the visual is released here. Either way the
    // caller must drop the ghost from its list without releasing it again.
    if (player == nullptr || m_structure == nullptr)
    {
        m_environment->ReleaseGhostVisual(ghost.visual);
        return;
    }
    if (m_environment->AreGhostsHidden())
    {
        ShowGhost(ghost, false);
    }
    // The call stands first in the condition so that it runs for each ghost; droppedNoted merely
    // keeps a fence with several dropped plans to one count and one trace per click.
    if (!m_environment->AddPlannedStructure(player->GetID(), *m_structure, ghost.visual,
                                            ghost.transform) &&
        !droppedNoted)
    {
        // The manager's own bookkeeping dropped the plan; the construction order stands and
        // the placement completes.
        droppedNoted = true;
        ++m_droppedPlans;
        dbTracef("%s", kDroppedPlanMessage);
    }
}

void BindingBuildButton::IssueConstruct(const BindingUpdateContext& context,
                                        const Math::Vector3f& position,
                                        const Math::Vector3f& facing, bool queue, bool fence)
{
    CommandIssueProxy* proxy = context.GetProxy();
    if (proxy == nullptr || m_structure == nullptr)
    {
        return;
    }
    // The builder is looked up at the moment of the order, so it is the one in the current
    // selection and not the one present when targeting began.
    const Squad* squad = nullptr;
    uint32_t alternative = 0;
    BuilderOrder(context, squad, alternative);
    // The developer's trace of a placement through the card, its points with every digit a
    // float holds, so that a script can give the same order.
    dbTracef(
        "UI -- command card: %s %s by squad %u (alternative %u) at <%.9g %.9g %.9g> facing "
        "<%.9g %.9g %.9g>%s at frame %u",
        fence ? "fence" : "structure", m_structure->GetFilename().c_str(),
        squad != nullptr ? squad->GetID() : 0u, alternative, static_cast<double>(position.x),
        static_cast<double>(position.y), static_cast<double>(position.z),
        static_cast<double>(facing.x), static_cast<double>(facing.y), static_cast<double>(facing.z),
        queue ? " queued" : "",
        context.GetWorld() != nullptr ? static_cast<unsigned>(context.GetWorld()->GetTick()) : 0u);
    // For a fence the two points are the ends of a segment; for a structure they are its position
    // and the point it faces.
    if (fence)
    {
        proxy->IssueConstructFence(m_structure, position, facing, squad, alternative, queue);
    }
    else
    {
        proxy->IssueConstructStructure(m_structure, position, facing, squad, alternative, queue);
    }
}

// ---------------------------------------------------------------------------------------------
// Placement

void BindingBuildButton::BeginTargeting()
{
    // Starts from a single ghost at the origin, which UpdateTargetCursor moves to the cursor.
    // Clearing the fence points keeps an abandoned line out of the new placement.
    ReleaseGhosts();
    CreateGhost(Math::Matrix43f::Identity());
    m_mode = PM_Placing;
    m_fencePoints.clear();
}

// The outline lives in the host's list, so it can be destroyed only through that list; the pointer
// is cleared in any case, so a second call does nothing.
void BindingBuildButton::ReleaseRangeIndicator()
{
    if (m_rangeIndicator != nullptr && GetHost() != nullptr && GetHost()->GetAreaOutlines())
    {
        DestroyAreaOutline(*GetHost()->GetAreaOutlines(), m_rangeIndicator);
    }
    m_rangeIndicator = nullptr;
}

void BindingBuildButton::ReleaseArcIndicator()
{
    if (m_arcIndicator != nullptr && GetHost() != nullptr && GetHost()->GetAreaOutlines())
    {
        DestroyAreaOutline(*GetHost()->GetAreaOutlines(), m_arcIndicator);
    }
    m_arcIndicator = nullptr;
}

void BindingBuildButton::UpdateTargetCursor(const BindingUpdateContext& context)
{
    // No ghost means that no placement is under way or that its visual could not be made; then
    // there is nothing to move.
    if (m_ghosts.empty())
    {
        return;
    }
    AreaOutlineList* outlines = GetHost() != nullptr ? GetHost()->GetAreaOutlines() : nullptr;
    const Entity* rangeBuilder = FindBuilder(context, kApplyCategory);
    const EngineerExtInfo* engineer =
        rangeBuilder != nullptr ? QueryEngineerExtInfo(*rangeBuilder->GetBlueprint()) : nullptr;
    if (engineer != nullptr && engineer->maxRangeIndicator != nullptr && outlines != nullptr)
    {
        // Created on first use and then moved with the builder on later calls, until EndTargeting
        // releases it.
        if (m_rangeIndicator == nullptr)
        {
            m_rangeIndicator =
                CreateAreaOutline(engineer->maxRangeIndicator, *outlines, 0, 0.0f, 0.0f, 0.0f);
        }
        if (auto* circle = dynamic_cast<AreaOutlineCircle*>(m_rangeIndicator))
        {
            // Keeps the radius above zero: a build radius of 0 becomes 0.000001.
            circle->SetTargetRadius(std::max(engineer->maxBuildRadius, 1e-6f));
            circle->SetCentre(rangeBuilder->GetPosition());
        }
    }
    if (!m_global && IsFirstSubSelectedRetreating(context))
    {
        // When the host is targeting with this binding, it must be told so that its own state ends
        // as well; otherwise the cleanup is done directly. The return is needed because the ghosts
        // may be gone afterwards.
        if (GetHost() != nullptr && GetHost()->GetTargetingBinding() == this)
        {
            GetHost()->CancelTargeting();
        }
        else
        {
            EndTargeting();
        }
        return;
    }
    Math::Vector3f cursor;
    const bool hasCursor = m_environment->GetCursorPosition(cursor);
    if (m_mode == PM_Placing || m_mode == PM_Facing)
    {
        Math::Matrix43f transform;
        if (PlacementTransform(context, transform))
        {
            PlaceGhost(m_ghosts.front(), transform);
        }
        // Without a cursor point the ghost keeps its last place and takes the invalid colour,
        // because IsPlacementValid fails as well.
        ColourGhost(m_ghosts.front(), IsPlacementValid(context));
        if (m_mode == PM_Facing)
        {
            if (auto* arrow = dynamic_cast<AreaOutlineArrow*>(m_arcIndicator))
            {
                arrow->SetOrigin(m_anchor);
                arrow->SetDirection(transform.Row(2));
            }
        }
    }
    else if (m_mode == PM_Fence && !m_fencePoints.empty() && hasCursor)
    {
        UpdateFenceGhosts(context, cursor);
    }
}

void BindingBuildButton::UpdateFenceGhosts(const BindingUpdateContext& context,
                                           const Math::Vector3f& cursor)
{
    // The points are read in pairs, each a separate segment, with the cursor as the last point.
    // One stored point A and cursor C give the segment A to C; A and B with C give the segment A
    // to B and a lone point C.
    std::vector<Math::Vector3f> path = m_fencePoints;
    path.push_back(cursor);
    size_t used = 0;
    // Hands out existing ghosts in order and creates one when they run out, which avoids remaking
    // visuals as the line changes. Creating can move the vector's storage, so a returned pointer
    // holds only until the following call.
    auto next = [&]() -> Ghost*
    {
        if (used == m_ghosts.size() && CreateGhost(Math::Matrix43f::Identity()) == 0)
        {
            return nullptr;
        }
        return &m_ghosts[used++];
    };
    for (size_t i = 0; i + 1 < path.size(); i += 2)
    {
        std::vector<BuildPlacementSpot> spots;
        m_environment->PlanLine(*m_structure, context.GetLocalPlayer(), path[i], path[i + 1],
                                spots);
        for (const BuildPlacementSpot& spot : spots)
        {
            Ghost* ghost = next();
            if (ghost == nullptr)
            {
                break;
            }
            PlaceGhost(*ghost, spot.transform);
            // A spot that cannot be built on is hidden, which also keeps it from becoming a
            // planned structure at the end.
            ShowGhost(*ghost, spot.ok);
            ColourGhost(*ghost, spot.ok);
        }
    }
    // An odd count means the cursor is not paired: it marks where the next segment would start,
    // with one ghost.
    if (path.size() % 2 == 1)
    {
        if (Ghost* ghost = next())
        {
            PlaceGhost(*ghost, At(cursor));
            ShowGhost(*ghost, true);
            ColourGhost(*ghost, true);
        }
    }
    // Ghosts left over from a longer line are hidden and kept for reuse; the final click or the
    // end of targeting releases them.
    for (size_t i = used; i < m_ghosts.size(); ++i)
    {
        ColourGhost(m_ghosts[i], false);
        ShowGhost(m_ghosts[i], false);
    }
}

bool BindingBuildButton::OnTargetPicked(const BindingUpdateContext& context,
                                        const BindingPick* pick, uint32_t /*entityId*/,
                                        uint8_t /*hitFlag*/, uint8_t queueHeld)
{
    // The result tells whether the placement is finished. False covers a refused click as well as
    // a step that needs another click, and targeting goes on in both cases.
    if (pick == nullptr || m_structure == nullptr)
    {
        return false;
    }
    const Math::Vector3f click = pick->position;
    const bool queue = queueHeld != 0;
    // The click is where the cursor stands: the check answers for the clicked point.
    m_clickPosition = &click;
    const bool valid = IsPlacementValid(context);
    // The pointer refers to a local variable, so it is cleared right after the check and before a
    // return can leave it behind.
    m_clickPosition = nullptr;
    // A fence's later clicks skip this test, since PlanLine has judged the spots along the line;
    // its first click is still made in PM_Placing and must be valid.
    if (m_mode != PM_Fence && !valid)
    {
        return false;
    }
    if (!m_global && IsBuilderRetreating(context))
    {
        return false;
    }
    const ConstructionExtInfo* construction = Construction(m_structure);
    bool droppedNoted = false;
    if (m_mode == PM_Placing)
    {
        if (construction != nullptr && construction->placementType == ConstructionExtInfo::PT_Fence)
        {
            // The first click only fixes the start of the line. Its queue state is stored for the
            // first segment, because the order goes out at a later click.
            m_fencePoints.assign(1, click);
            m_firstSegmentQueue = queue;
            m_mode = PM_Fence;
            return false;
        }
        if (construction != nullptr && construction->canSetFacing)
        {
            // The position is settled here and the next click gives the direction.
            m_anchor = click;
            if (construction->buildingFacingArrow != nullptr)
            {
                const CombatExtInfo* combat = QueryCombatExtInfo(*m_structure);
                if (combat != nullptr)
                {
                    for (const CombatExtInfo::HardpointInfo& hardpoint : combat->hardpoints)
                    {
                        for (const CombatExtInfo::WeaponEntry& entry : hardpoint.weapons)
                        {
                            const WeaponBag* weapon = GetWeaponBagOrNull(entry.weapon);
                            if (weapon == nullptr)
                            {
                                continue;
                            }
                            // Gathers one arc that covers the weapons: the longest range, the
                            // lowest left limit and the highest right limit. From values of 0,
                            // weapons with range 30 and arc -45 to 45, and range 40 and arc -20 to
                            // 60, give range 40 and arc -45 to 60. Going over the same weapons
                            // again changes nothing.
                            m_arcRange = std::max(m_arcRange, weapon->rangeMax);
                            m_arcLeft = std::min(m_arcLeft, weapon->tracking.maxLeft);
                            m_arcRight = std::max(m_arcRight, weapon->tracking.maxRight);
                        }
                    }
                }
                AreaOutlineList* outlines =
                    GetHost() != nullptr ? GetHost()->GetAreaOutlines() : nullptr;
                // Without a weapon range no arrow is drawn, but the facing is still asked for.
                if (m_arcRange > 0.0f && outlines != nullptr)
                {
                    // An earlier arrow is destroyed before the pointer is overwritten, or it would
                    // stay in the host's list with nothing here to remove it.
                    ReleaseArcIndicator();
                    m_arcIndicator = CreateAreaOutline(construction->buildingFacingArrow, *outlines,
                                                       1, m_arcRange, m_arcLeft, m_arcRight);
                    if (auto* arrow = dynamic_cast<AreaOutlineArrow*>(m_arcIndicator))
                    {
                        arrow->SetOrigin(m_anchor);
                        arrow->SetDirection(Math::Vector3f{0.0f, 0.0f, 1.0f});
                    }
                }
            }
            m_mode = PM_Facing;
            return false;
        }
        // With no facing to choose, the structure faces a point one unit along z.
        IssueConstruct(context, click, click + Math::Vector3f{0.0f, 0.0f, 1.0f}, queue, false);
        if (!m_ghosts.empty())
        {
            // The hand-over and the erase belong together: an entry still listed at ReleaseGhosts
            // would lose the visual that the planned structure now uses.
            HandOverGhost(context, m_ghosts.front(), droppedNoted);
            m_ghosts.erase(m_ghosts.begin());
        }
        // The other ghosts (none while placing) and the button's hold on the first are gone.
        ReleaseGhosts();
        m_mode = PM_None;
        return true;
    }
    if (m_mode == PM_Fence)
    {
        // A click with the queue key adds a point and keeps the line open. Without it the click
        // closes the line and adds its point only when a segment lacks its end: A, B, C and a last
        // click D give A to B and C to D, while after A and B the click just finishes.
        if (m_fencePoints.size() % 2 == 1 || queue)
        {
            m_fencePoints.push_back(click);
        }
        if (queue)
        {
            return false;
        }
        // The first segment keeps the queue state of the first click; the following ones are
        // queued, so that they do not replace the orders issued before them.
        for (size_t i = 0; i + 1 < m_fencePoints.size(); i += 2)
        {
            IssueConstruct(context, m_fencePoints[i], m_fencePoints[i + 1],
                           i == 0 ? m_firstSegmentQueue : true, true);
        }
        for (Ghost& ghost : m_ghosts)
        {
            // Visible ghosts are the buildable spots last shown by UpdateFenceGhosts; the hidden
            // ones are released.
            if (ghost.visible)
            {
                HandOverGhost(context, ghost, droppedNoted);
            }
            else
            {
                m_environment->ReleaseGhostVisual(ghost.visual);
            }
        }
        // A plain clear and not ReleaseGhosts, because each visual was handed over or released in
        // the loop above.
        m_ghosts.clear();
        m_mode = PM_None;
        return true;
    }
    if (m_mode == PM_Facing)
    {
        // The order uses the stored anchor and takes only a direction from this click, held at the
        // anchor's height to match the ghost. The queue state is that of this second click.
        IssueConstruct(context, m_anchor, Math::Vector3f{click.x, m_anchor.y, click.z}, queue,
                       false);
        m_mode = PM_None;
        if (!m_ghosts.empty())
        {
            HandOverGhost(context, m_ghosts.front(), droppedNoted);
            m_ghosts.erase(m_ghosts.begin());
        }
        ReleaseGhosts();
        return true;
    }
    return false;
}

// Ends targeting whether or not something was placed. After a completed placement m_ghosts is
// already empty, so the planned structures keep their visuals, while the two outlines, which
// OnTargetPicked leaves standing when it finishes, are removed here.
void BindingBuildButton::EndTargeting()
{
    ReleaseGhosts();
    ReleaseArcIndicator();
    m_mode = PM_None;
    m_fencePoints.clear();
    ReleaseRangeIndicator();
}
