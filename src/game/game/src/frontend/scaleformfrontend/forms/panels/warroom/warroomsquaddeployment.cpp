/*
 * Runs the War Room panel where squads are set to go in as hero or support and, in a network
 * campaign, are given to a player. Showing the panel copies the campaign state into the rows, adds
 * up the population against its cap and enables the deploy button accordingly. Clicks and
 * drop-down events end in SetDeploymentMode or SetSquadOwner, which ask over the network first and
 * change the campaign state only when that request is not taken. The changed state is then
 * reported, and the affected widgets are redrawn from what was stored. The deploy button's text is
 * refreshed on every update.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomsquaddeployment.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroombuttonspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomviewport.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/warroomcalls.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/gfxvalue.h"

namespace
{
// The modifier that raises the deployment's population cap: squad target, kind 1, no
// sub-target.
constexpr int32_t kCapTargetFamily = 2;
constexpr uint32_t kCapModifierKind = 1;
// Requirement actions nest; deeper lists than this are content loops and are not walked.
constexpr int32_t kMaxActionDepth = 16;

const SquadUIExtInfo* SquadUI(const PropertyBagGroup* blueprint)
{
    return QueryOfGroupType<SquadUIExtInfo>(blueprint);
}

// Only the personnel part counts, as it does for the race's base cap in ComputePopulation.
int32_t SquadPopulation(const PropertyBagGroup* blueprint)
{
    PopulationPair population;
    GetSquadPopulation(population, blueprint, nullptr);
    return population.personnel;
}

// Changes cap in place, in list order, and the order matters: 100 with +20 and then x1.5 becomes
// 180, while the reverse order gives 170. Each step drops the fraction, so 25 x 1.1 is 27 before
// the next modifier sees it.
void ApplyCapModifiers(const ActionInfo* action, int32_t& cap, int32_t depth)
{
    // Actions directly in an upgrade's list have depth 0, so depths 0 to 16 are still walked.
    if (action == nullptr || depth > kMaxActionDepth)
    {
        return;
    }
    if (const auto* apply = dynamic_cast<const ApplyModifiersAction*>(action))
    {
        for (const Modifier* modifier : apply->modifiers)
        {
            // All of the conditions must hold; a modifier aimed at a named target type does not
            // touch the cap.
            if (modifier == nullptr || modifier->GetTargetFamily() != kCapTargetFamily ||
                modifier->GetKindIndex() != kCapModifierKind ||
                !modifier->GetDefinition().targetTypeName.empty())
            {
                continue;
            }
            if (modifier->GetUsageType() == Modifier::UT_Addition)
            {
                cap = static_cast<int32_t>(static_cast<float>(cap) + modifier->GetValue());
            }
            else if (modifier->GetUsageType() == Modifier::UT_Multiplication)
            {
                cap = static_cast<int32_t>(static_cast<float>(cap) * modifier->GetValue());
            }
        }
    }
    else if (const auto* requirement = dynamic_cast<const RequirementAction*>(action))
    {
        // The requirement itself is not evaluated here: its subactions count as if it were met.
        for (const ActionInfo* child : requirement->subactions)
        {
            ApplyCapModifiers(child, cap, depth + 1);
        }
    }
}

std::u16string Localised(uint32_t id)
{
    return Localizer::GetString(id).GetText();
}

// The name shown for an owner number: this machine's player for its own number, else the
// partner.
std::u16string OwnerName(int32_t owner)
{
    LocString name;
    // Owner numbers mean the same on both machines, whereas this index is relative: 0 is the
    // player here and 1 the partner.
    GetCoopPlayerName(name,
                      owner == GetCoopOwnerValue(0, CampaignManager::CurrentNetwork()) ? 0 : 1);
    return name.GetText();
}

// "<row>;<item>" with both numbers whole and nothing else around them.
bool ParseDropDownItem(const char* args, int32_t& row, int32_t& item)
{
    // "2;1" gives row 2 and item 1. "2;1x" fails because the number must reach the end of its
    // part, and "2;1;0" fails because the text is split at the first semicolon, leaving "1;0".
    // Negative numbers do parse, so the caller checks the ranges. On failure row may already be
    // written; the outputs count only when the result is true.
    if (args == nullptr)
    {
        return false;
    }
    const std::string_view text(args);
    const size_t separator = text.find(';');
    if (separator == std::string_view::npos)
    {
        return false;
    }
    const auto parse = [](std::string_view part, int32_t& out)
    {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
        return error == std::errc() && end == part.data() + part.size() && !part.empty();
    };
    return parse(text.substr(0, separator), row) && parse(text.substr(separator + 1), item);
}
}  // namespace

WarRoomSquadDeployment::WarRoomSquadDeployment() : SFMovie(kMovieName)
{
    CreateWidgets();
}

WarRoomSquadDeployment::WarRoomSquadDeployment(GFxMovieView* view) : SFMovie(view, kMovieName)
{
    CreateWidgets();
}

WarRoomSquadDeployment::~WarRoomSquadDeployment()
{
    // The slot is cleared only while it still holds this movie's id, so destroying an old panel
    // does not unregister one that took the slot after it.
    if (GetPanelMovieID(kPanelSlot) == GetMovieId())
    {
        ClearPanelMovieID(kPanelSlot);
    }
}

WarRoomSquadDeployment* WarRoomSquadDeployment::Find()
{
    return dynamic_cast<WarRoomSquadDeployment*>(FindPanelMovie(kPanelSlot));
}

// Both constructors end here. Row 0 is built differently from the others: it has one record
// without a button, and no traits. The rest of the code therefore checks the record count or a
// null traits widget, or starts its loop at row 1.
void WarRoomSquadDeployment::CreateWidgets()
{
    SetPanelMovieID(kPanelSlot, GetMovieId());
    char path[64];
    for (int32_t r = 0; r < kRowCount; ++r)
    {
        Row& row = m_rows[static_cast<size_t>(r)];
        std::snprintf(path, sizeof(path), "/player_dropdown_%02d_mc", r);
        row.dropDown = AddBoundWidget(new SFWidget(this, path));
        if (r == 0)
        {
            const FEHelpers::WarRoom::HeroSlotWidgets slot =
                FEHelpers::WarRoom::CreateHeroSlot(this, 0);
            row.clip = slot.slot;
            // The null is the button: row 0 offers no choice between hero and support, so nothing
            // in it is clickable except its drop-down.
            row.records.push_back({nullptr, slot.portrait, slot.name, slot.type, slot.info,
                                   slot.blueHighlight, slot.yellowHighlight});
            continue;
        }
        row.clip = AddBoundWidget(new SFWidget(this, FEHelpers::WarRoom::HeroSlotPath(r).c_str()));
        for (const char* name : kRecordNames)
        {
            row.records.push_back(CreateNamedRecord(r, name));
        }
        // Trait clips are numbered from the first row that has them, one behind the row number:
        // row 1 with trait 2 is "/traits_00/trait_02".
        std::snprintf(path, sizeof(path), "/traits_%02d", r - 1);
        row.traits = AddBoundWidget(new SFWidget(this, path));
        for (int32_t t = 0; t < kTraitCount; ++t)
        {
            std::snprintf(path, sizeof(path), "/traits_%02d/trait_%02d", r - 1, t);
            row.traitImages[static_cast<size_t>(t)] =
                static_cast<SFImage*>(AddBoundWidget(new SFImage(this, path)));
            const std::string mute = std::string(path) + "/mute";
            row.traitMutes[static_cast<size_t>(t)] =
                AddBoundWidget(new SFWidget(this, mute.c_str()));
        }
    }
    m_close = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/close_btn")));
    m_deploy = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/deploy_btn")));
    m_popcap = static_cast<SFText*>(AddBoundWidget(new SFText(this, "/popcap")));
    m_cheatUi = AddBoundWidget(new SFWidget(this, "/cheat_ui"));
    m_forceWin =
        static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/cheat_ui/force_win_btn")));
    m_forceLose =
        static_cast<SFButton*>(AddBoundWidget(new SFButton(this, "/cheat_ui/force_lose_btn")));
    // Both buttons share one handler with the slot buttons; OnButtonRelease tells them apart by
    // comparing widget pointers.
    for (SFButton* button : {m_close, m_deploy})
    {
        BindRollOver(button);
        button->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &WarRoomSquadDeployment::OnButtonRelease));
    }
    for (SFButton* button : {m_forceWin, m_forceLose})
    {
        BindRollOver(button);
        button->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &WarRoomSquadDeployment::OnCheatRelease));
    }
    AddCallback(Dictionary::Instance().GetKey(kDropDownEvent),
                fastdelegate::MakeDelegate(this, &WarRoomSquadDeployment::OnSelectDropDownItem));
}

// Makes one clickable slot of a row: the button is the named clip itself, and the portrait, texts
// and highlights are its children. The top and bottom records get the same handlers; which of them
// reacts to a click is settled in OnButtonRelease.
WarRoomSquadDeployment::SlotRecord WarRoomSquadDeployment::CreateNamedRecord(int32_t row,
                                                                             const char* name)
{
    const std::string path = FEHelpers::WarRoom::HeroSlotPath(row, name);
    const auto below = [&](const char* suffix) { return path + suffix; };
    SlotRecord record;
    record.button = static_cast<SFButton*>(AddBoundWidget(new SFButton(this, path.c_str())));
    BindRollOver(record.button);
    record.button->SetPressDelegate(
        SFWidget::Press_Release,
        fastdelegate::MakeDelegate(this, &WarRoomSquadDeployment::OnButtonRelease));
    record.portrait =
        static_cast<SFImage*>(AddBoundWidget(new SFImage(this, below("/portrait_mc").c_str())));
    record.name = static_cast<SFText*>(
        AddBoundWidget(new SFText(this, below("/squad_text/squad_name/hero_txt").c_str())));
    record.type = static_cast<SFText*>(
        AddBoundWidget(new SFText(this, below("/squad_text/squad_type/hero_txt").c_str())));
    record.info = static_cast<SFText*>(
        AddBoundWidget(new SFText(this, below("/squad_text/squad_info/hero_txt").c_str())));
    record.blue = AddBoundWidget(new SFWidget(this, below("/portrait_highlight/blue").c_str()));
    record.yellow = AddBoundWidget(new SFWidget(this, below("/portrait_highlight/yellow").c_str()));
    return record;
}

void WarRoomSquadDeployment::BindRollOver(SFWidget* widget)
{
    widget->SetHoverDelegate(SFWidget::Hover_RollOver,
                             fastdelegate::MakeDelegate(this, &WarRoomSquadDeployment::OnRollOver));
}

void WarRoomSquadDeployment::OnRollOver(SFWidget* /*widget*/)
{
    PlayFrontEndSound(WarRoomController::kSoundRollOver);
}

void WarRoomSquadDeployment::OnVisibilityChanged()
{
    if (IsVisible())
    {
        // Each showing starts with the cheat view off, whatever the last one left.
        SetCheatView(false);
        Populate();
        RecomputePopulation();
        return;
    }
    WarRoomButtonsPanel* buttons = WarRoomButtonsPanel::Find();
    // Hiding the panel calls off a running launch, so the countdown does not go on after the
    // player has left the deployment screen.
    if (buttons != nullptr && buttons->IsLaunchRunning())
    {
        buttons->CancelLaunch();
    }
}

void WarRoomSquadDeployment::OnUpdate(float dt)
{
    SFMovie::OnUpdate(dt);
    // Done on each update because the label carries the countdown while a launch is running.
    UpdateDeployButton();
}

void WarRoomSquadDeployment::AdjustViewport(int32_t width, int32_t height, float scale,
                                            int32_t& left, int32_t& top, int32_t& movieWidth,
                                            int32_t& movieHeight)
{
    FitWarRoomPanelCentred(width, height, scale, left, top, movieWidth, movieHeight);
}

void WarRoomSquadDeployment::ShowDeployButton(bool show)
{
    m_deploy->SetVisible(show);
}

bool WarRoomSquadDeployment::IsDeployButtonShown() const
{
    return m_deploy->IsVisible();
}

void WarRoomSquadDeployment::SetCheatView(bool cheat)
{
    m_cheatView = cheat;
    m_cheatUi->SetVisible(cheat);
}

// Without a campaign state, or for a row without a squad, the row's widgets are hidden and its old
// contents stay unused. PopulateRow dereferences the squad without a check, so it may be called
// only for a shown row.
void WarRoomSquadDeployment::Populate()
{
    const CampaignState* state = CampaignManager::CurrentState();
    for (int32_t r = 0; r < kRowCount; ++r)
    {
        const bool shown = state != nullptr && state->GetSquad(r) != nullptr;
        Row& row = m_rows[static_cast<size_t>(r)];
        row.clip->SetVisible(shown);
        if (row.traits != nullptr)
        {
            row.traits->SetVisible(shown);
        }
        row.dropDown->SetVisible(shown && CampaignManager::IsNetworkCampaign());
        if (shown)
        {
            PopulateRow(r, *state);
        }
    }
}

void WarRoomSquadDeployment::SetRecordPortrait(Row& row, size_t record, const char* image)
{
    row.records[record].portrait->SetImage(image);
    // A row of four records shows each squad twice, once on top and once below, so the picture of
    // record 0 also goes to 2 and that of 1 to 3. Row 0 has a single record and no twin.
    if (record < 2 && record + 2 < row.records.size())
    {
        row.records[record + 2].portrait->SetImage(image);
    }
}

// Fills the records from the squad's blueprints, then the traits, the owner's colour and the
// drop-down. The squad of row r must exist.
void WarRoomSquadDeployment::PopulateRow(int32_t r, const CampaignState& state)
{
    Row& row = m_rows[static_cast<size_t>(r)];
    const CampaignSquad& squad = *state.GetSquad(r);
    const std::vector<const PropertyBagGroup*> blueprints = squad.GetBlueprints();
    const auto fill =
        [&](size_t record, const PropertyBagGroup* blueprint, const std::u16string& type)
    {
        if (record >= row.records.size())
        {
            return;  // row 0 has the one record
        }
        const SquadUIExtInfo* ui = SquadUI(blueprint);
        SetRecordPortrait(row, record, ui != nullptr ? ui->GetPortraitPath(u"").c_str() : nullptr);
        const SlotRecord& slot = row.records[record];
        slot.name->SetText(ui != nullptr ? ui->ui.screenName.c_str() : nullptr);
        slot.type->SetText(type.c_str());
        slot.info->SetText(ui != nullptr ? ui->ui.helpText.c_str() : nullptr);
    };
    // With two blueprints, the first goes to record 0 and the second to record 1, both under the
    // variant type text. With a single one, record 0 shows the effective blueprint under the
    // single-squad text and the loop below puts the blueprint into record 1. With none, only
    // record 0 is filled.
    if (blueprints.size() < 2)
    {
        fill(0, squad.GetEffectiveBlueprint(), Localised(kSingleSquadTypeText));
    }
    for (size_t b = 0; b < blueprints.size(); ++b)
    {
        fill(blueprints.size() >= 2 && b == 0 ? 0 : 1, blueprints[b],
             Localised(kVariantSquadTypeText));
    }
    if (r >= 1)
    {
        ApplyRowState(r, squad.GetDeploymentMode());
        const bool single = blueprints.size() < 2;
        // Traits are listed only for squads with fewer than two blueprints.
        row.traits->SetVisible(single);
        if (single)
        {
            // All images are hidden first, as the row may have shown more traits before; the
            // leftovers would otherwise remain.
            for (SFImage* image : row.traitImages)
            {
                image->SetVisible(false);
            }
            const SquadUIExtInfo* ui = SquadUI(blueprints.empty() ? nullptr : blueprints[0]);
            const std::string folder = ui != nullptr ? ui->textureFolder : std::string();
            std::vector<const PropertyBagGroup*> upgrades;
            CollectSquadUnlockedUpgrades(upgrades, squad);
            size_t shown = 0;
            for (const PropertyBagGroup* group : upgrades)
            {
                const UpgradeBag* upgrade = QueryOfGroupType<UpgradeBag>(group);
                if (shown >= row.traitImages.size())
                {
                    break;
                }
                // An upgrade without help text takes no image: if the second of three has none,
                // the first and third land in images 0 and 1. Once the images run out, the
                // remaining upgrades are not listed.
                if (upgrade == nullptr || upgrade->ui.helpText.IsEmpty())
                {
                    continue;
                }
                SFImage* image = row.traitImages[shown++];
                // Folder and icon name are joined as they are, with no separator put between them.
                image->SetImage((folder + upgrade->ui.iconName).c_str());
                image->SetTooltipInfo(kTraitTooltipKind, upgrade->ui.screenName.c_str(),
                                      upgrade->ui.helpText.c_str(), nullptr, nullptr);
                image->SetVisible(true);
            }
        }
    }
    ApplyOwnerHighlight(r, squad.GetOwner());
    if (CampaignManager::IsNetworkCampaign() && HasMovieView())
    {
        const std::u16string empty;
        // Names for owners 1 and 2, the two numbers that OnSelectDropDownItem can pass on.
        const std::u16string first = OwnerName(1);
        const std::u16string second = OwnerName(2);
        SFCallInvoke(this, "Receive_PopulateDropDownList",
                     {GFxValue::MakeNumber(r), GFxValue::MakeStringW(empty.c_str()),
                      GFxValue::MakeStringW(first.c_str()), GFxValue::MakeStringW(second.c_str())});
        // Comes after the list is sent, so that the selection applies to the new entries.
        FEHelpers::WarRoom::SetDeploymentSelection(this, r, squad.GetOwner());
    }
}

// Shows two of the four records: the mode in force on top and the other one below, to be clicked.
// Mode 0 is support and shows records 1 and 2; any other mode is hero and shows records 0 and 3.
// Row 0 has no such pairs and is left alone.
void WarRoomSquadDeployment::ApplyRowState(int32_t r, int32_t mode)
{
    if (r < 1 || r >= kRowCount)
    {
        return;
    }
    Row& row = m_rows[static_cast<size_t>(r)];
    const int32_t support = mode == 0 ? 1 : 0;
    for (int32_t k = 0; k < 2; ++k)
    {
        const size_t top = static_cast<size_t>(k);
        row.records[top].button->SetVisible(support == k);
        row.records[top + 2].button->SetVisible(support != k);
    }
    row.clip->SetFrameLabel(support == 0 ? "hero" : "support", false);
    for (SFWidget* mute : row.traitMutes)
    {
        // The traits are muted while the hero goes in, which matches ComputePopulation: a hero
        // without a variant adds no upgrades to the cap.
        mute->SetVisible(support != 1);
    }
}

void WarRoomSquadDeployment::ApplyOwnerHighlight(int32_t r, int32_t owner)
{
    const bool local = owner == GetCoopOwnerValue(0, CampaignManager::CurrentNetwork());
    // Hidden records are coloured too, so ApplyRowState can swap them without setting the owner's
    // colour again.
    for (const SlotRecord& record : m_rows[static_cast<size_t>(r)].records)
    {
        record.blue->SetVisible(local);
        record.yellow->SetVisible(!local);
    }
}

// Adds up the personnel of the squads that count and lets their upgrades alter the cap. With a
// base cap of 30, a two-blueprint squad whose hero blueprint takes 10, a hero without a variant,
// and a single support squad of 6 with a +5 upgrade give 16 used of 35.
WarRoomSquadDeployment::Population WarRoomSquadDeployment::ComputePopulation(
    const CampaignState& state)
{
    Population population;
    if (const RaceBag* race = QueryOfGroupType<RaceBag>(state.GetRaceBlueprint()))
    {
        population.cap = race->campaignResourceInfo.basePopulationCap.personnel;
    }
    for (int32_t i = 0; i < state.GetSquadCount(); ++i)
    {
        const CampaignSquad* squad = state.GetSquad(i);
        if (squad == nullptr)
        {
            continue;
        }
        const std::vector<const PropertyBagGroup*> blueprints = squad->GetBlueprints();
        const bool hero = squad->GetDeploymentMode() != 0;
        // Skipped entirely: neither its personnel nor its cap upgrades count.
        if (hero && blueprints.size() < 2)
        {
            continue;  // a hero without a support variant goes in alone
        }
        if (blueprints.size() >= 2)
        {
            // Blueprint 0 is the hero form and blueprint 1 the support form, the same order in
            // which PopulateRow fills the records.
            population.used += SquadPopulation(hero ? blueprints[0] : blueprints[1]);
        }
        else if (!blueprints.empty())
        {
            population.used += SquadPopulation(blueprints[0]);
        }
        std::vector<const PropertyBagGroup*> upgrades;
        CollectSquadUnlockedUpgrades(upgrades, *squad);
        for (const PropertyBagGroup* group : upgrades)
        {
            if (const UpgradeBag* upgrade = QueryOfGroupType<UpgradeBag>(group))
            {
                // The cap carries over from squad to squad, so additions and multiplications
                // combine in squad order.
                population.cap = ApplyCapActions(upgrade->actions, population.cap);
            }
        }
    }
    return population;
}

int32_t WarRoomSquadDeployment::ApplyCapActions(const std::vector<ActionInfo*>& actions,
                                                int32_t cap)
{
    for (const ActionInfo* action : actions)
    {
        ApplyCapModifiers(action, cap, 0);
    }
    return cap;
}

void WarRoomSquadDeployment::RecomputePopulation()
{
    const CampaignState* state = CampaignManager::CurrentState();
    const Population population = state != nullptr ? ComputePopulation(*state) : Population{};
    // Stored before IsPopulationWithinCap is asked below, since that call is given no numbers.
    m_populationUsed = population.used;
    m_populationCap = population.cap;
    LocString text;
    Localizer::FormatText(text, kPopulationFormat, population.used, population.cap);
    m_popcap->SetText(text.c_str());
    // Must run after anything that changes a mode, because the button's enabled state is only set
    // here.
    m_deploy->SetEnabled(IsPopulationWithinCap());
}

void WarRoomSquadDeployment::SetDeploymentMode(int32_t row, int32_t mode)
{
    CampaignState* state = CampaignManager::CurrentState();
    CampaignSquad* squad = state != nullptr ? state->GetSquad(row) : nullptr;
    if (squad == nullptr || row < 0 || row >= kRowCount)
    {
        return;
    }
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    // True means the request was taken over the network, so the campaign state must not be changed
    // here.
    if (network != nullptr && network->SendDeploymentMode(row, mode, CampaignNetwork::kAskPolicy))
    {
        return;  // the host decides and reports back
    }
    squad->SetDeploymentMode(mode);
    if (network != nullptr)
    {
        // The mode is read back from the squad, so what is reported and shown is what was stored,
        // not what was asked for.
        network->SendDeploymentMode(row, squad->GetDeploymentMode(),
                                    CampaignNetwork::kReportPolicy);
    }
    ApplyRowState(row, squad->GetDeploymentMode());
    RecomputePopulation();
}

void WarRoomSquadDeployment::SetSquadOwner(int32_t row, int32_t owner, int32_t slot)
{
    CampaignState* state = CampaignManager::CurrentState();
    if (state == nullptr || row < 0 || row >= kRowCount || state->GetSquad(row) == nullptr)
    {
        return;
    }
    CampaignNetwork* network = CampaignManager::CurrentNetwork();
    if (network != nullptr &&
        network->SendSquadOwner(row, owner, slot, CampaignNetwork::kAskPolicy))
    {
        return;
    }
    // Tested only once the change is to be applied on this machine. Taking a squad away from its
    // owner is exempt, since it cannot exceed the limit.
    if (owner != CampaignSquad::OwnerNone &&
        state->CountSquadsOfOwner(owner) >= CampaignState::kMaxSquadsPerOwner)
    {
        return;  // a fifth counted squad: refused without a message
    }
    state->SetSquadOwner(row, owner, slot);
    // The report, the highlight and the drop-down all use the owner as stored, so they agree even
    // if it differs from the requested one.
    const int32_t stored = state->GetSquad(row)->GetOwner();
    if (network != nullptr)
    {
        network->SendSquadOwner(row, stored, slot, CampaignNetwork::kReportPolicy);
    }
    ApplyOwnerHighlight(row, stored);
    FEHelpers::WarRoom::SetDeploymentSelection(this, row, stored);
    // A change of owner calls off the launch in a network campaign, so a countdown begun under the
    // old assignment does not run out under the new one.
    if (CampaignManager::IsNetworkCampaign())
    {
        if (WarRoomButtonsPanel* buttons = WarRoomButtonsPanel::Find())
        {
            buttons->CancelLaunch();
        }
    }
}

void WarRoomSquadDeployment::OnSelectDropDownItem(const char* args)
{
    int32_t row = 0;
    int32_t item = 0;
    // A text that does not read as two whole numbers, or names no row or item, is ignored.
    if (!ParseDropDownItem(args, row, item) || row < 0 || row >= kRowCount || item < 0 || item > 1)
    {
        return;
    }
    // Items count from 0 and owners from 1: "3;0" gives the squad of row 3 to owner 1.
    SetSquadOwner(row, item + 1, -1);
}

void WarRoomSquadDeployment::OnButtonRelease(SFWidget* widget, const char* /*args*/)
{
    if (widget == m_close)
    {
        OnCloseRelease();
        return;
    }
    if (widget == m_deploy)
    {
        OnDeployRelease();
        return;
    }
    // Starts at row 1 because row 0 has a single record, and at record 2 because only the bottom
    // slots switch the mode. A click on a top slot matches nothing and has no effect.
    for (int32_t r = 1; r < kRowCount; ++r)
    {
        const Row& row = m_rows[static_cast<size_t>(r)];
        for (int32_t k = 2; k < kRecordCount; ++k)
        {
            if (row.records[static_cast<size_t>(k)].button == widget)
            {
                OnSlotClick(r, k);
                return;
            }
        }
    }
}

void WarRoomSquadDeployment::OnCheatRelease(SFWidget* /*widget*/, const char* /*args*/)
{
    // The cheat view's buttons have no action of their own.
}

// Record 2 asks for hero and record 3 for support, the reverse of what is on top while that button
// is visible.
void WarRoomSquadDeployment::OnSlotClick(int32_t row, int32_t record)
{
    if (row < 1 || row >= kRowCount || (record != 2 && record != 3))
    {
        return;  // only the bottom buttons switch the mode
    }
    PlayFrontEndSound(WarRoomController::kSoundClick);
    const int32_t mode = record == 2 ? CampaignSquad::kDeployHero : CampaignSquad::kDeploySupport;
    SetDeploymentMode(row, mode);
    // SetDeploymentMode returns early when the request goes over the network; the row is then
    // switched here at once, while the population still comes from the stored mode.
    ApplyRowState(row, mode);
    RecomputePopulation();
}

void WarRoomSquadDeployment::OnDeployRelease()
{
    if (!IsPopulationWithinCap())
    {
        return;  // over the cap the squads cannot deploy
    }
    const CampaignState* state = CampaignManager::CurrentState();
    WarRoomController* controller = WarRoomController::Instance();
    const CampaignMission* mission =
        state != nullptr && controller != nullptr
            ? state->GetActiveMission(controller->GetSelectedMissionIndex())
            : nullptr;
    const CampaignDescription* description =
        state != nullptr ? state->GetCampaignRecord() : nullptr;
    // An empty last-mission name matches no mission, and without a state, controller or
    // description the launch is treated as an ordinary one.
    const bool last = mission != nullptr && description != nullptr &&
                      *description->GetLastMission() != '\0' &&
                      base::EqualsNoCase(mission->GetId(), description->GetLastMission());
    if (!last)
    {
        WarRoomController::RunLaunchButton();
        return;
    }
    WarRoomButtonsPanel* buttons = WarRoomButtonsPanel::Find();
    // While the countdown for the last mission runs, another press cancels it instead of asking
    // for confirmation again.
    if (buttons != nullptr && buttons->IsLaunchRunning())
    {
        PlayFrontEndSound(WarRoomController::kSoundClick);
        buttons->CancelLaunch();
        return;
    }
    // The controller cannot be null here: last is true only with a mission, and the mission is
    // looked up only when a controller exists.
    controller->AskLaunchConfirmation();
}

void WarRoomSquadDeployment::OnCloseRelease()
{
    PlayFrontEndSound(WarRoomController::kSoundCancel);
    if (WarRoomController* controller = WarRoomController::Instance())
    {
        // Closing leads back to the briefing or to the star map, as ReturnsToBriefing decides;
        // without a controller only the sound plays.
        controller->SetMode(ReturnsToBriefing() ? WarRoomController::kModeBriefing
                                                : WarRoomController::kModeStarMap);
    }
}

void WarRoomSquadDeployment::UpdateDeployButton()
{
    if (!HasMovieView())
    {
        return;
    }
    const WarRoomButtonsPanel* buttons = WarRoomButtonsPanel::Find();
    // Both strings are declared outside the branches because the call at the end passes pointers
    // into them.
    std::u16string label;
    std::u16string hint;
    if (buttons != nullptr && buttons->IsLaunchRunning())
    {
        LocString text;
        Localizer::FormatText(text, kCountdownFormat, buttons->GetLaunchCountdown());
        label = text.GetText();
        hint = Localised(kCountdownHint);
    }
    else
    {
        label = Localised(kDeployText);
        hint = Localised(kDeployHint);
    }
    SFCallInvoke(this, "Receive_UpdateDeployButtonText",
                 {GFxValue::MakeStringW(label.c_str()), GFxValue::MakeStringW(hint.c_str())});
}
