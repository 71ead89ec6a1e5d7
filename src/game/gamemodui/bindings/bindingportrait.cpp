/*
 * Fills the selection panel's portrait area: picture, health, energy and experience. Update picks
 * one of three cases, a selected entity, no single subject, or a squad (the local hero in a
 * survival game), and passes its values to helpers that cope with missing widgets. A path left
 * empty gets a fallback picture at the end. Execute turns a press into a target pick while a
 * targeting binding runs; otherwise it centres the camera, selecting the hero first in a survival
 * game. The last leveling shown is remembered between updates to tell progress from a change of
 * subject.
 */
#include "game/gamemodui/bindings/bindingportrait.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/levelingext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Indexes both kPathTexts and m_paths, so the order here must match the order of the texts below.
enum PathIndex : size_t
{
    Path_Button,
    Path_HealthBar,
    Path_EnergyBar,
    Path_HealthText,
    Path_EnergyText,
    Path_Unconscious,
    Path_XpBar,
    Path_XpBar2,
};

constexpr const char* kPathTexts[] = {
    "/portrait",
    "/status_bars/health",
    "/status_bars/energy",
    "/status_bars/health/amount_txt",
    "/status_bars/energy/amount_txt",
    "/portrait/unconscious_mc",
    "/xp_bar",
    "/xp_bar2",
};

// Picture paths are kept within this many characters.
constexpr size_t kMaxPicturePath = 255;
// Characters of a formatted amount text and of each of its numbers.
constexpr size_t kAmountTextCapacity = 4096;
constexpr size_t kNumberCapacity = 10;

uint32_t GameType()
{
    return ModMatchRules::Instance().GetGameType();
}

bool IsSurvivalGame()
{
    // The constant is a mask: one shared bit is enough.
    return (GameType() & BindingPortrait::kSurvivalGameTypes) != 0;
}

// The value truncated towards zero; 0 for NaN, the integer bounds beyond them.
int32_t Truncate(float value)
{
    // NaN has to go first: it would fail both range tests below and reach a cast that is undefined
    // for it.
    if (std::isnan(value))
    {
        return 0;
    }
    // As a float the integer maximum rounds up to 2147483648, so >= also catches that value, which
    // the cast could not hold.
    if (value >= static_cast<float>(std::numeric_limits<int32_t>::max()))
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<float>(std::numeric_limits<int32_t>::min()))
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Progress for a bar, kept within 0 to 1: 45 of 60 gives 0.75, 70 of 60 gives 1. A maximum of 0
// gives 0, and NaN fails both comparisons and also ends as 0.
float Fraction(float current, float maximum)
{
    const float fraction = maximum != 0.0f ? current / maximum : 0.0f;
    return fraction > 1.0f ? 1.0f : (fraction >= 0.0f ? fraction : 0.0f);
}

// The localised "current / maximum" text of two whole numbers.
void SetAmountText(SFText* text, int32_t current, int32_t maximum)
{
    if (text == nullptr)
    {
        return;
    }
    char16_t first[kNumberCapacity] = {};
    char16_t second[kNumberCapacity] = {};
    Localizer::ConvertNumber2Localized(current, first, kNumberCapacity);
    Localizer::ConvertNumber2Localized(maximum, second, kNumberCapacity);
    // Kept on the heap because of its size, and zero-filled so that it reads as an empty string if
    // nothing is written.
    std::vector<char16_t> formatted(kAmountTextCapacity, u'\0');
    Localizer::FormatText(formatted.data(), formatted.size(), BindingPortrait::kAmountTextID,
                          static_cast<const char16_t*>(first),
                          static_cast<const char16_t*>(second));
    text->SetText(formatted.data());
    // Bind hides the amount texts; the first amount written makes them visible.
    text->SetVisible(true);
}

// Adds as much of the part as still fits: a path of 250 characters takes 5 more. The size test
// also keeps the subtraction from wrapping.
void Append(std::string& path, std::string_view part)
{
    if (path.size() < kMaxPicturePath)
    {
        path.append(part.substr(0, kMaxPicturePath - path.size()));
    }
}

void Show(SFWidget* widget, bool visible)
{
    if (widget != nullptr)
    {
        widget->SetVisible(visible);
    }
}

// The tooltip of a bar: the kind with no texts, then the localised text as its content.
void SetBarTooltip(SFWidget* bar, uint32_t textID)
{
    if (bar == nullptr)
    {
        return;
    }
    bar->SetTooltipNumber(2);
    const LocString text = Localizer::GetString(textID);
    bar->GetTooltip().SetText1(text.c_str());
}

// The local player's hero squad in a survival game; null in any other game, for an observer
// or while the player has no hero.
const Squad* LocalSurvivalHeroSquad(const BindingUpdateContext& context)
{
    return IsSurvivalGame()
               ? HUDQueries::FindLocalHeroSquad(context.GetWorld(), context.GetLocalPlayer())
               : nullptr;
}

// More than one active squad, all of one blueprint.
bool HasUniformSubselection(const BindingUpdateContext& context)
{
    const SquadGroupTemp& squads = context.GetActiveSquads();
    if (squads.size() < 2)
    {
        return false;
    }
    const PropertyBagGroup* first = squads[0]->GetBlueprint();
    // Blueprints are compared by file name rather than by address. A squad without a blueprint
    // makes the selection count as mixed.
    return first != nullptr &&
           std::all_of(squads.begin(), squads.end(),
                       [first](const Squad* squad)
                       {
                           const PropertyBagGroup* blueprint = squad->GetBlueprint();
                           return blueprint != nullptr &&
                                  blueprint->GetFilename() == first->GetFilename();
                       });
}

// The chapter the squad's owner plays; empty without one.
std::u16string OwnerChapter(const Squad& squad, const World* world)
{
    TeamColourManager* colours = TeamColourManager::Instance();
    // The cast gives null for an owner that is not a ModPlayer, which then counts as having no
    // chapter.
    const auto* owner =
        world != nullptr
            ? dynamic_cast<const ModPlayer*>(world->GetPlayerFromID(squad.GetOwnerID()))
            : nullptr;
    if (colours == nullptr || owner == nullptr || !colours->HasPlayerChapter(owner->GetID()))
    {
        return std::u16string();
    }
    return colours->GetPlayerChapter(owner->GetID(), owner->GetRaceID()).keyName;
}

// Joins folder, "portraits/" and icon name. No separator is added after the folder, so its text
// has to end with one. The path stays empty without loaded UI data or an icon name, and Update
// then uses the missing picture.
std::string EntityPortraitPath(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const UIExtInfo* ui =
        blueprint != nullptr && blueprint->IsLoadComplete() ? QueryUIExtInfo(*blueprint) : nullptr;
    std::string path;
    if (ui != nullptr && !ui->iconName.empty())
    {
        Append(path, ui->textureFolder);
        Append(path, "portraits/");
        Append(path, ui->iconName);
    }
    return path;
}

std::string SquadPortraitPath(const Squad* squad, const World* world)
{
    const SquadUIExtInfo* ui = GetSquadUIExtInfo(squad);
    if (ui == nullptr)
    {
        return std::string();
    }
    std::string path = ui->GetPortraitPath(OwnerChapter(*squad, world));
    // The smaller of the two sizes is used, so this can shorten the path but never pad it.
    path.resize(std::min(path.size(), kMaxPicturePath));
    return path;
}
}  // namespace

BindingPortrait::BindingPortrait(BindingHost* host) : BindingButton(host)
{
    for (size_t i = 0; i < std::size(m_paths); ++i)
    {
        m_paths[i] = Dictionary::Instance().GetKey(kPathTexts[i]);
    }
    // Execute aims a running targeting binding at the portrait's squad, which needs targeting to
    // be still running when the press arrives.
    m_keepsTargetingOnPress = true;
    SetPanelSlot(SelectionPanel::kPanelSlot);
}

bool BindingPortrait::IsActive(const BindingUpdateContext& context)
{
    return context.GetLocalPlayer() != nullptr && (GameType() & kPlaybackGameType) == 0;
}

bool BindingPortrait::Bind()
{
    // The button alone decides whether the bind succeeded; the bars, texts and clip looked up
    // below are optional.
    const bool found = BindButton(m_paths[Path_Button]);
    FindWidgetAs(m_paths[Path_HealthBar], m_healthBar);
    FindWidgetAs(m_paths[Path_EnergyBar], m_energyBar);
    FindText(m_paths[Path_HealthText], m_healthText);
    FindText(m_paths[Path_EnergyText], m_energyText);
    FindWidget(m_paths[Path_Unconscious], m_unconsciousClip);
    FindWidgetAs(m_paths[Path_XpBar], m_xpBar);
    FindWidgetAs(m_paths[Path_XpBar2], m_xpBar2);
    SetBarTooltip(m_healthBar, kHealthTooltipID);
    SetBarTooltip(m_energyBar, kEnergyTooltipID);
    SetBarTooltip(m_xpBar, kExperienceTooltipID);
    SetBarTooltip(m_xpBar2, kExperienceTooltipID);
    // No amounts are known yet; SetAmountText shows each text along with its first values.
    Show(m_healthText, false);
    Show(m_energyText, false);
    return found;
}

void BindingPortrait::Unbind()
{
    BindingButton::Unbind();
    ReleaseWidget(m_healthBar);
    ReleaseWidget(m_energyBar);
    ReleaseWidget(m_healthText);
    ReleaseWidget(m_energyText);
    ReleaseWidget(m_unconsciousClip);
    ReleaseWidget(m_xpBar);
    ReleaseWidget(m_xpBar2);
}

void BindingPortrait::OnRollOver(SFWidget* /*widget*/)
{
    m_hovered = true;
}

void BindingPortrait::OnRollOut(SFWidget* /*widget*/)
{
    m_hovered = false;
}

// The bar uses the exact values while the text uses whole numbers, so 37.8 of 50 fills the bar to
// 0.756 and reads 37. A missing bar does not stop the text from being written, and the reverse.
void BindingPortrait::SetHealthBar(float current, float maximum, bool roundUp)
{
    if (m_healthBar != nullptr)
    {
        m_healthBar->SetVisible(true);
        m_healthBar->SetProgress(Fraction(current, maximum));
    }
    if (m_healthText == nullptr)
    {
        return;
    }
    int32_t shown = Truncate(current);
    // Rounding up matters only below one: 0.4 would read 0 for something still alive, so it is
    // shown as 1. Values from 1 upwards are truncated either way.
    if (roundUp && current > 0.0f && shown <= 0)
    {
        shown = 1;
    }
    SetAmountText(m_healthText, shown, Truncate(maximum));
}

// Needs both experience bars; with one missing, neither is touched. A null leveling hides them.
void BindingPortrait::ShowExperience(const Leveling::LevelingBase* leveling)
{
    if (m_xpBar == nullptr || m_xpBar2 == nullptr)
    {
        return;
    }
    if (leveling == nullptr)
    {
        HideExperience();
        return;
    }
    if (auto* panel = dynamic_cast<SelectionPanel*>(ResolveMovie()))
    {
        // The second argument says whether this is the leveling shown last time. It has to be
        // worked out before m_lastLevelingExt is overwritten below.
        panel->SetXpProgress(leveling->GetLevelProgress(), leveling == m_lastLevelingExt);
    }
    m_xpBar->SetVisible(true);
    m_xpBar2->SetVisible(true);
    // Kept for comparing addresses; the code here never reads through it.
    m_lastLevelingExt = leveling;
}

void BindingPortrait::HideExperience()
{
    // Forgotten, so the next leveling shown counts as a new one even if it is the same object.
    m_lastLevelingExt = nullptr;
    Show(m_xpBar, false);
    Show(m_xpBar2, false);
}

// Hides the bar when the squad is null, has no energy or has a maximum that is not above 0.
void BindingPortrait::ShowEnergy(const Squad* squad)
{
    if (m_energyBar == nullptr)
    {
        return;
    }
    const SquadEnergyExt* energy = squad != nullptr ? GetSquadEnergyExt(squad) : nullptr;
    if (energy == nullptr)
    {
        m_energyBar->SetVisible(false);
        return;
    }
    const float maximum = energy->GetMaxEnergy();
    // The modifier applies to the current energy but not to the maximum, so the result can leave
    // the range and is clamped: 120 of 100 is shown as 100, and a negative value as 0.
    float current = std::max(0.0f, ModifySquadValue(energy->GetEnergy(), squad, kEnergyModifier));
    current = std::min(current, maximum);
    // Written as a negation so that a NaN maximum hides the bar too.
    if (!(maximum > 0.0f))
    {
        m_energyBar->SetVisible(false);
        return;
    }
    m_energyBar->SetVisible(true);
    m_energyBar->SetProgress(Fraction(current, maximum));
    SetAmountText(m_energyText, Truncate(current), Truncate(maximum));
}

void BindingPortrait::EnableButton(bool enabled)
{
    // Update asks for a state each time it runs; the widget is touched only when that state
    // differs.
    if (m_button != nullptr && m_button->IsEnabled() != enabled)
    {
        m_button->SetEnabled(enabled);
    }
}

// Each case sets or hides the bars itself, because what the previous update showed for another
// subject is still on the panel.
void BindingPortrait::Update(const BindingUpdateContext& context)
{
    // Only the squad case can show the clip again, so it is cleared for the others first.
    Show(m_unconsciousClip, false);
    std::string path;
    const bool survival = IsSurvivalGame();
    const Entity* entity = context.GetSelectedEntity();
    // A survival game ignores the selected entity and goes on to the hero's squad.
    if (!survival && entity != nullptr)
    {
        path = EntityPortraitPath(*entity);
        if (m_healthBar != nullptr)
        {
            const HealthExt* health = QueryEntityExt0(entity);
            if (health == nullptr)
            {
                m_healthBar->SetVisible(false);
            }
            else
            {
                // An invincible structure shows its hit points as they are, unless modifier 16
                // lets them round up like everything else's.
                const bool roundUp =
                    !(IsEntityStructure(entity) && health->GetInvulnerableMinCap() > 0.0f &&
                      !IsEntityModifierEnabled(entity, kRoundUpModifier, true));
                // The cached maximum may hold a marker for "not cached"; the maximum is then asked
                // for directly, so the marker never reaches the bar.
                const float cached = health->GetCachedMaxHealth();
                const float maximum =
                    cached != HealthExt::kMaxHealthNotCached ? cached : health->GetMaxHealth();
                SetHealthBar(health->GetHealth(), maximum, roundUp);
            }
        }
        Show(m_energyBar, false);
        // ShowExperience does nothing unless both bars are bound, so a first bar without its
        // partner is hidden here. With both bound, it shows them again if the entity has leveling.
        Show(m_xpBar, false);
        if (m_xpBar != nullptr && m_xpBar2 != nullptr)
        {
            ShowExperience(FindLevelingExt(entity));
        }
        EnableButton(true);
    }
    else if (!survival && context.GetActiveSquads().size() != 1 && !HasUniformSubselection(context))
    {
        // Reached with no active squad or with squads of different blueprints, where no single
        // portrait would fit. The button is disabled as well.
        path = kNoSelectionPicture;
        Show(m_healthBar, false);
        Show(m_energyBar, false);
        Show(m_xpBar, false);
        Show(m_xpBar2, false);
        // Selecting the same squad again later then starts its experience display afresh.
        m_lastLevelingExt = nullptr;
        EnableButton(false);
    }
    else
    {
        // Outside survival the test above leaves one squad or several of one blueprint, so element
        // 0 exists and stands for them all. In survival the hero may be null, which the steps
        // below check for.
        const Squad* squad =
            survival ? LocalSurvivalHeroSquad(context) : context.GetActiveSquads()[0];
        path = SquadPortraitPath(squad, context.GetWorld());
        // Traced only when the squad changes, not on each update.
        if (squad != nullptr && squad->GetID() != m_tracedSquad)
        {
            m_tracedSquad = squad->GetID();
            dbTracef("UI -- selection panel: squad %u of player %u", m_tracedSquad,
                     squad->GetOwnerID());
        }
        if (m_healthBar != nullptr)
        {
            float current = 0.0f;
            float maximum = 0.0f;
            if (squad != nullptr && GetSquadHealthTotals(squad, current, maximum))
            {
                // Squad totals always round up; the structure exception belongs to the entity
                // case.
                SetHealthBar(current, maximum, true);
            }
            else
            {
                m_healthBar->SetVisible(false);
            }
        }
        if (m_unconsciousClip != nullptr)
        {
            m_unconsciousClip->SetVisible(squad != nullptr &&
                                          SquadHasHunkeringUnconsciousMember(squad));
        }
        ShowEnergy(squad);
        if (m_xpBar != nullptr && m_xpBar2 != nullptr)
        {
            ShowExperience(squad != nullptr ? FindSquadLevelingExt(squad) : nullptr);
        }
        EnableButton(true);
    }
    // The entity and squad cases leave the path empty when there is no picture to name.
    if (path.empty())
    {
        path = kMissingPicture;
    }
    if (m_button != nullptr)
    {
        m_button->SetStateImage(SFButton::State_Up, path.c_str());
    }
}

// With targeting running, the portrait stands for its squad in the world. If that squad cannot be
// resolved, the press falls through to selecting and centring.
void BindingPortrait::Execute(const BindingUpdateContext& context)
{
    BindingHost* host = GetHost();
    const Squad* hero = LocalSurvivalHeroSquad(context);
    UIWorld* mirror = context.GetUIWorld();
    if (host != nullptr && host->GetTargetingBinding() != nullptr)
    {
        // Targeting needs one definite squad. Several squads of one blueprint share a portrait in
        // Update but give null here.
        const Squad* squad = IsSurvivalGame()                        ? hero
                             : context.GetActiveSquads().size() == 1 ? context.GetActiveSquads()[0]
                                                                     : nullptr;
        // The pick works on the UI's mirror of the world, so the simulation squad is looked up
        // there by its ID.
        const UISquad* uiSquad =
            squad != nullptr && mirror != nullptr ? mirror->FindUISquad(squad->GetID()) : nullptr;
        if (uiSquad != nullptr)
        {
            const ConstUIEntityGroupObs& members = uiSquad->GetMembers();
            // The first member stands for the squad as the thing hit; a squad without members is
            // picked by position alone. The cast is needed because the group holds const pointers.
            UIEntity* hit = members.empty() ? nullptr : const_cast<UIEntity*>(members[0]);
            host->OnWorldPick(uiSquad->GetPosition(), hit, true);
            // The press is used up by the pick, so selection and camera stay as they are.
            return;
        }
    }
    ModUI* ui = ModUI::Instance();
    // The hero is null outside survival, so an ordinary press leaves the selection unchanged.
    if (hero != nullptr && mirror != nullptr)
    {
        NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr;
        const UISquad* uiSquad = mirror->FindUISquad(hero->GetID());
        if (selection != nullptr && uiSquad != nullptr)
        {
            // Cleared first, so that the hero's squad replaces the selection instead of joining
            // it.
            selection->ClearSelection();
            selection->AddSquad(uiSquad);
        }
    }
    if (ui != nullptr)
    {
        // Comes after the selection change, so that in survival the camera goes to the hero.
        ui->CentreCameraOnSelection();
    }
}
