/*
 * Draws the list of players that a viewer of a match or replay sees, together with details of the
 * selected unit. ObserverPlayerListServices copies the world and the selection into plain fact
 * structs, and BindingObserverPlayerList puts those facts on the movie's widgets. Bind has to find
 * the widgets first; Update then gathers the facts, picks the layout once and refreshes the
 * panel's parts in turn. Clicks and hot keys are turned into one number, queued, and decoded later
 * by OnWidgetPressed with a context at hand. Drawing records the squad and headquarters behind a
 * slot's buttons, and the press handling reads them back.
 */
#include "game/gamemodui/bindings/bindingobserverplayerlist.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/keynames.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/levelingext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "game/gamemodui/bindings/bindingbuildqueue.h"
#include "game/gamemodui/bindings/bindingcommanderwargear.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingreinforcement.h"
#include "game/gamemodui/bindings/bindingupgradebutton.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/decorators/decoratormanager.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/panels/observerplayerlistpanel.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sfprogressdial.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
using OL = BindingObserverPlayerList;

// Bind builds the widget paths by appending clip names to these two roots, so a rename in the
// movie has to be followed here.
constexpr const char* kListPath = "/player_list_mc";
constexpr const char* kUnitInfo = "/player_list_mc/unit_info_mc";
// Names of key bindings, not keys: OnInput asks the input binder which combination is bound to
// them at that moment.
constexpr const char* kNextKey = "next_primary_selection";
constexpr const char* kPreviousKey = "prev_primary_selection";

// Localizer text ids. The tooltips and kUnknownOwner are read as plain text; the others are format
// strings, where kRateFormat takes an already formatted number as a string and the rest take two
// integers through Format.
constexpr uint32_t kHealthTooltip = 9106072;
constexpr uint32_t kEnergyTooltip = 9106073;
constexpr uint32_t kXpTooltip = 9106083;
constexpr uint32_t kValueOfMaximum = 9044698;
constexpr uint32_t kLevelFormat = 9036325;
constexpr uint32_t kPortraitLevelFormat = 9086247;
constexpr uint32_t kUnknownOwner = 38100;
constexpr uint32_t kCountOfLimit = 38254;
constexpr uint32_t kRateFormat = 38257;
// Turns a per-tick income into a per-minute one: 600 ticks a minute means ten ticks a second, so
// 0.5 per tick is shown as 300.
constexpr float kTicksPerMinute = 600.0f;
constexpr uint32_t kEnergyModifier = 11;  // the squad's energy as modified

constexpr uint32_t kRequisitionColour = 0xFFFEA03Eu;
constexpr uint32_t kPowerColour = 0xFF5CA6FFu;
constexpr uint32_t kZealColour = 0xFFDE0005u;

// Widgets are looked up by dictionary key rather than by path string, so Bind passes its composed
// paths through here.
Dictionary::Key KeyOf(const std::string& path)
{
    return Dictionary::Instance().GetKey(path.c_str());
}

// Pads to the two-digit suffix the movie's clip names use: 3 gives "03", as in "/slot03" or
// "mini_portrait03".
std::string TwoDigits(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02d", static_cast<int>(value));
    return text;
}

// Progress widgets get a share between 0 and 1; a stock above the full mark, such as 1.4, is drawn
// as a full bar.
float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Does nothing for a null widget, so callers can pass the result of a lookup without testing it.
// It is a template because the button, text and bar types are passed as they are.
template <class Widget>
void Show(Widget* widget, bool visible)
{
    if (widget != nullptr)
    {
        widget->SetVisible(visible);
    }
}

void SetText(SFText* text, const std::u16string& value)
{
    if (text != nullptr)
    {
        text->SetText(value.c_str());
    }
}

// Drops the fraction instead of rounding, so 249.9 gives "249". The text holds only digits and a
// sign, which is why widening char by char to UTF-16 is enough.
std::u16string WholeNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}
// The first entry of the owner's predicted queue that has an item.
ObserverQueueHead QueueHeadOf(const BindingUpdateContext& context, const ConstOwnerPointer& owner,
                              const Squad* ownerSquad)
{
    // Returned untouched when there is no proxy or when no entry has an item; ShowQueueHead draws
    // nothing for a head that is not marked as shown.
    ObserverQueueHead head;
    CommandIssueProxy* proxy = context.GetProxy();
    if (proxy == nullptr)
    {
        return head;
    }
    CommandIssueProxy::PredictedQueue items;
    proxy->GetPredictedProductionQueue(owner, items);
    for (const ProductionQueueEntry& entry : items)
    {
        if (entry.item == nullptr)
        {
            continue;
        }
        // Cost and build time are asked for this particular owner, so the tooltip shows the
        // figures for the squad or building that produces the item.
        const ProductionOwner producer = ProductionOwner::Of(owner);
        const ProductionItemLook look = GetProductionItemLook(*entry.item, ownerSquad);
        head.shown = true;
        head.icon = look.icon;
        head.title = look.title != nullptr ? look.title->GetText() : std::u16string();
        head.text = look.text != nullptr ? look.text->GetText() : std::u16string();
        const ResourceAmount cost = entry.item->GetCost(producer);
        // The order matters: ShowQueueHead hands these four values to the tooltip by position.
        head.costs = {cost.requisition, cost.power, cost.popcap, cost.grakka};
        // The build time counts ticks; converting to float before dividing by the tick rate keeps
        // fractions of a second.
        head.seconds =
            static_cast<float>(entry.item->GetBuildTime(producer)) / SimManager::kTickRate;
        head.progress = entry.GetProgress();
        break;
    }
    return head;
}
// The completed upgrades of the squad as the wargear buttons show them: a hero's wargear
// (bound to its blueprint) by its slot, else each upgrade with an icon on the weapon button.
void FillWargear(const Squad& squad, bool hero, std::array<ObserverWargear, 3>& out)
{
    const SquadUpgradeExt* upgrades = FindSquadUpgradeExt(&squad);
    if (upgrades == nullptr)
    {
        return;
    }
    // Later upgrades overwrite earlier ones in the same slot, so when several completed upgrades
    // share a button the last one in the completed list is what the viewer sees.
    for (const PropertyBagGroup* upgrade : upgrades->GetUpgrades().GetCompleted())
    {
        const UpgradeBag* data = FindUpgradeData(upgrade);
        if (data == nullptr)
        {
            continue;
        }
        // Slot 0 is the weapon button. A squad without a hero stays on it, so its upgrades share
        // that one button.
        size_t slot = 0;
        if (hero)
        {
            // A hero shows an upgrade only if its usage is wargear or squad, it is bound to this
            // very blueprint, and its kind lies in 0 to 3. The range test must come before the
            // cast to an unsigned slot.
            if ((data->multiplayerUsage != UpgradeBag::MU_Wargear &&
                 data->multiplayerUsage != UpgradeBag::MU_Squad) ||
                data->heroBlueprint != squad.GetBlueprint() || data->wargearKind < 0 ||
                data->wargearKind > 3)
            {
                continue;
            }
            // There are three buttons for four kinds, so kinds 2 and 3 share the last one: min(3,
            // 2) is 2, while 0 and 1 keep their own button.
            slot = static_cast<size_t>(std::min(data->wargearKind, 2));
        }
        else if (data->iconFilePath.empty())
        {
            continue;
        }
        ObserverWargear& item = out[slot];
        item.shown = true;
        item.icon = data->iconFilePath;
        item.title = data->ui.screenName.GetText();
        item.text = data->ui.helpText.GetText();
    }
}
}  // namespace

// ObserverPlayerListServices

int32_t ObserverPlayerListServices::GetGameType() const
{
    return HUDQueries::GetSetupGameType();
}

bool ObserverPlayerListServices::HasCampaign() const
{
    return CampaignManager::Instance() != nullptr;
}

bool ObserverPlayerListServices::IsWatchingReplay() const
{
    return HUDQueries::IsWatchingReplay();
}

int32_t ObserverPlayerListServices::GetLocalMemberIndex() const
{
    return HUDQueries::GetLocalMatchSlotIndex();
}

// The level text's flash reads only whether this number is odd or even; without a world it stays
// 0, which gives the default colour.
int32_t ObserverPlayerListServices::GetTick(const BindingUpdateContext& context) const
{
    const World* world = context.GetWorld();
    return world != nullptr ? static_cast<int32_t>(world->GetTick()) : 0;
}

// Takes a snapshot of the world's players, in the world's order. The result holds one entry per
// player index, and it is empty when the world is not a ModWorld.
std::vector<ObserverPlayerFacts> ObserverPlayerListServices::GetPlayers(
    const BindingUpdateContext& context) const
{
    std::vector<ObserverPlayerFacts> players;
    const auto* world = dynamic_cast<const ModWorld*>(context.GetWorld());
    if (world == nullptr)
    {
        return players;
    }
    const auto subselected = context.GetActiveSquads();
    for (size_t p = 0; p < world->GetPlayerCount(); ++p)
    {
        const auto* player = dynamic_cast<const ModPlayer*>(world->GetPlayerAt(p));
        ObserverPlayerFacts facts;
        if (player == nullptr)
        {
            // An entry that is not a ModPlayer is still added, with its facts unset, so that index
            // p in the result stays index p in the world.
            players.push_back(facts);
            continue;
        }
        facts.present = true;
        facts.id = player->GetID();
        facts.team = world->GetAlliance().GetGameTeamID(player->GetID());
        facts.name = player->GetName().GetText();
        const ResourceAmount amounts = player->GetResources();
        const ResourceAmount income = player->GetIncome();
        for (size_t k = 0; k < facts.resources.size(); ++k)
        {
            facts.resources[k] = amounts[k];
        }
        facts.requisitionPerTick = income[ResourceAmount::RK_Requisition];
        facts.powerPerTick = income[ResourceAmount::RK_Power];
        facts.population = player->GetCurrentPopulation().personnel;
        facts.populationCap = player->GetMaxPopulation().personnel;
        for (const uint32_t id : player->GetSquads())
        {
            // An id whose squad is gone still adds an entry. Entry i therefore belongs to the
            // player's i-th squad id, and UpdateSlotSquads can match entries to portraits by
            // index.
            ObserverSquadFacts squadFacts;
            const Squad* squad = world->GetSquadFromID(id);
            if (squad != nullptr)
            {
                squadFacts.id = id;
                squadFacts.memberCount = static_cast<int32_t>(squad->GetMemberCount());
                if (const SquadUIExtInfo* ui = GetSquadUIExtInfo(squad))
                {
                    squadFacts.allowTab = ui->allowSquadTab;
                    if (!ui->iconName.empty())
                    {
                        squadFacts.icon = ui->textureFolder + "icon_squads/" + ui->iconName;
                    }
                    LocString title;
                    // Despite the name of the query, its result serves as the title of the squad's
                    // portrait, whichever squad it is; without a name the title is left empty.
                    if (HUDQueries::GetForceCommanderName(squad->GetBlueprint(), title))
                    {
                        squadFacts.title = title.GetText();
                    }
                }
                if (const SquadLevelingExt* leveling = FindSquadLevelingExt(squad))
                {
                    squadFacts.level = static_cast<int32_t>(leveling->GetLevel());
                }
                // The return value tells whether the two totals may be used; UpdateSlotSquads
                // hides the health bar when they are not known.
                squadFacts.healthKnown =
                    GetSquadHealthTotals(squad, squadFacts.health, squadFacts.maxHealth);
                squadFacts.healthColour =
                    HUDQueries::GetTaskbarColour(player, context.GetLocalPlayer());
                // Marks squads in the active part of the selection by comparing pointers, so both
                // lists must come from the same world.
                squadFacts.highlighted =
                    std::find(subselected.begin(), subselected.end(), squad) != subselected.end();
            }
            facts.squads.push_back(squadFacts);
        }
        facts.hqEntity = HUDQueries::FindHQEntityId(player, false);
        // The rest of the code uses 0 for "no headquarters", so the engine's invalid id is
        // translated here, before the lookup below and before UpdateSlotHQ stores the id.
        if (facts.hqEntity == Entity::InvalidID)
        {
            facts.hqEntity = 0;
        }
        const Entity* hq = facts.hqEntity != 0 ? world->GetEntityFromID(facts.hqEntity) : nullptr;
        facts.hqTier = hq != nullptr
                           ? static_cast<int32_t>(BindingCommanderWargear::GetHQTier(hq, context))
                           : 0;
        // A headquarters that is dead or not yet spawned keeps its id and tier facts but reports
        // no queue.
        if (hq != nullptr && hq->IsAliveAndSpawned())
        {
            facts.hqQueue = QueueHeadOf(context, ConstOwnerPointer(hq), nullptr);
        }
        players.push_back(std::move(facts));
    }
    return players;
}

// Describes one selected thing. A selected entity takes precedence and returns early; otherwise
// the active squads are tried, and with no usable squad the facts stay as constructed, which
// UpdateUnitInfo draws as an empty selection.
ObserverUnitFacts ObserverPlayerListServices::GetUnitInfo(const BindingUpdateContext& context) const
{
    ObserverUnitFacts unit;
    const World* world = context.GetWorld();
    // Shared by the entity and squad paths. An owner that is out of the game counts as no owner,
    // so its name and colour are left unset.
    const auto ownerFacts = [&](uint32_t ownerId)
    {
        const auto* owner = world != nullptr
                                ? dynamic_cast<const ModPlayer*>(world->GetPlayerFromID(ownerId))
                                : nullptr;
        unit.hasOwner = owner != nullptr && !owner->IsOutOfGame();
        if (unit.hasOwner)
        {
            unit.ownerName = owner->GetName().GetText();
            unit.ownerColour = HUDQueries::GetTaskbarColour(owner, context.GetLocalPlayer());
        }
    };
    if (const Entity* entity = context.GetSelectedEntity())
    {
        unit.kind = ObserverUnitFacts::Kind::Entity;
        unit.id = entity->GetID();
        // The portrait path is the texture folder, a fixed subfolder and the icon name; without an
        // icon name it stays empty and UpdateUnitInfo puts in the missing-portrait image.
        if (const UIExtInfo* ui = QueryEntityUIExtInfo(entity))
        {
            if (!ui->iconName.empty())
            {
                unit.portrait = ui->textureFolder + "portraits/" + ui->iconName;
            }
            unit.name = ui->entityName.GetText();
            unit.type = ui->entityType.GetText();
        }
        if (const HealthExt* health = QueryEntityExt0(entity))
        {
            unit.hasHealth = true;
            unit.health = health->GetHealth();
            unit.maxHealth = health->GetMaxHealth();
        }
        if (const LevelingExt* leveling = FindLevelingExt(entity))
        {
            unit.hasLeveling = true;
            unit.levelProgress = leveling->GetLevelProgress();
            // The pointer serves as an identity: UpdateUnitInfo compares it with the last one to
            // tell whether the experience bar still shows the same thing.
            unit.levelingSource = leveling;
            unit.level = static_cast<int32_t>(leveling->GetLevel());
            // A member of a levelling squad shows the squad's level, not its own.
            const Squad* squad = world != nullptr && entity->GetSquadID() != Squad::InvalidID
                                     ? world->GetSquadFromID(entity->GetSquadID())
                                     : nullptr;
            unit.entityLevelShown = unit.level > 0 && FindSquadLevelingExt(squad) == nullptr;
        }
        ownerFacts(entity->GetOwnerID());
        // A hold whose first held squad the viewer does not see keeps its owner to itself.
        const HoldExt* hold = GetEntityHoldExt(entity);
        const std::vector<uint32_t>* held =
            hold != nullptr ? &hold->GetHold().GetSquadsHeld() : nullptr;
        // Follows hold, first held squad, its first member; a break in that chain ends in null,
        // and then nothing is hidden. Only the first held squad is tested, not the others in the
        // hold.
        const Squad* inside = held != nullptr && !held->empty() && world != nullptr
                                  ? world->GetSquadFromID(held->front())
                                  : nullptr;
        const Entity* first = inside != nullptr && inside->GetMemberCount() > 0
                                  ? world->GetEntityFromID(inside->GetMemberIDs().front())
                                  : nullptr;
        // An observer without a player of its own sees every side.
        unit.ownerHidden = first != nullptr && context.GetLocalPlayer() != nullptr &&
                           !IsEntityVisibleToPlayerUnlogged(context.GetLocalPlayer(), first);
        return unit;
    }
    const auto& squads = context.GetActiveSquads();
    // Several squads can share one description only when they have the same blueprint. The front
    // squad then stands for the group, so health, energy and level are its own and not sums.
    if (squads.empty() || (squads.size() > 1 && !context.AllSquadsShareBlueprint()))
    {
        return unit;
    }
    const Squad* squad = squads.front();
    unit.kind = ObserverUnitFacts::Kind::Squad;
    unit.id = squad->GetID();
    if (const SquadUIExtInfo* ui = GetSquadUIExtInfo(squad))
    {
        if (!ui->iconName.empty())
        {
            unit.portrait = ui->textureFolder + "portraits/" + ui->iconName;
        }
        unit.type = ui->squadType.GetText();
    }
    LocString name;
    if (HUDQueries::GetForceCommanderName(squad->GetBlueprint(), name))
    {
        unit.name = name.GetText();
    }
    unit.hasHealth = GetSquadHealthTotals(squad, unit.health, unit.maxHealth);
    if (const SquadEnergyExt* energy = GetSquadEnergyExt(squad))
    {
        unit.hasEnergy = true;
        unit.maxEnergy = energy->GetMaxEnergy();
        // The stored energy is passed through the squad's modifiers while the maximum is taken as
        // it is. The two can disagree, and UpdateUnitInfo limits the value to the range before
        // drawing it.
        unit.energy = ModifySquadValue(energy->GetEnergy(), squad, kEnergyModifier);
    }
    if (const SquadLevelingExt* leveling = FindSquadLevelingExt(squad))
    {
        unit.hasLeveling = true;
        unit.levelProgress = leveling->GetLevelProgress();
        unit.levelingSource = leveling;
        unit.level = static_cast<int32_t>(leveling->GetLevel());
        // Levels count from 0, so a highest level of 9 means ten levels. A squad with a highest
        // level of 0 has a count of 1, and UpdateUnitInfo shows no level text below 2.
        unit.levelCount = static_cast<int32_t>(leveling->GetMaxLevel()) + 1;
    }
    unit.queue = QueueHeadOf(context, ConstOwnerPointer(squad), squad);
    const SquadGroupTemp& selected = context.GetSelectedSquads();
    const Squad* hero = nullptr;
    // Searches the whole selection, not just the active squads, and keeps the last squad with a
    // hero.
    for (const Squad* candidate : selected)
    {
        if (HUDQueries::SquadHasHero(candidate))
        {
            hero = candidate;
        }
    }
    // Hero rules apply only if the squad described here is the hero squad found above; otherwise
    // its upgrades go to the weapon button.
    FillWargear(*squad, hero == squad, unit.wargear);
    CountSquadFill(world, *squad, unit.members, unit.memberLimit);
    ownerFacts(squad->GetOwnerID());
    return unit;
}

std::u16string ObserverPlayerListServices::GetText(uint32_t id) const
{
    return Localizer::GetString(id).GetText();
}

void ObserverPlayerListServices::CentreCameraOnSelection()
{
    if (ModUI* ui = ModUI::Instance())
    {
        ui->CentreCameraOnSelection();
    }
}

namespace
{
// Looked up at each use instead of being stored, because the UI and its selection may be absent;
// callers treat null as "nothing can be selected".
NewSelectionCL* Selection()
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? ui->GetSelection() : nullptr;
}
}  // namespace

bool ObserverPlayerListServices::IsEntitySelected(const BindingUpdateContext& /*context*/,
                                                  uint32_t entityId) const
{
    const NewSelectionCL* selection = Selection();
    return selection != nullptr && selection->IsIDSelected(entityId);
}

// The selection works on the UI's mirror of the world, so the simulation id is first resolved to
// its UIEntity. Returns false and leaves the selection alone when there is no such mirror entity.
bool ObserverPlayerListServices::SelectEntity(const BindingUpdateContext& context,
                                              uint32_t entityId)
{
    NewSelectionCL* selection = Selection();
    const UIWorld* mirror = context.GetUIWorld();
    const UIEntity* entity = mirror != nullptr ? mirror->FindUIEntity(entityId) : nullptr;
    if (selection == nullptr || entity == nullptr)
    {
        return false;
    }
    ConstUIEntityGroupTemp group;
    group.Add(entity);
    selection->SelectEntities(group);
    return true;
}

bool ObserverPlayerListServices::IsSquadSelected(const BindingUpdateContext& context,
                                                 uint32_t squadId) const
{
    const NewSelectionCL* selection = Selection();
    const UIWorld* mirror = context.GetUIWorld();
    const UISquad* squad = mirror != nullptr ? mirror->FindUISquad(squadId) : nullptr;
    return selection != nullptr && squad != nullptr && selection->IsSquadSelected(squad);
}

// Selects a squad by selecting its members in the UI mirror. A squad without mirrored members is
// refused, so the current selection is not replaced by an empty group.
bool ObserverPlayerListServices::SelectSquad(const BindingUpdateContext& context, uint32_t squadId)
{
    NewSelectionCL* selection = Selection();
    const UIWorld* mirror = context.GetUIWorld();
    const UISquad* squad = mirror != nullptr ? mirror->FindUISquad(squadId) : nullptr;
    if (selection == nullptr || squad == nullptr || squad->GetMembers().empty())
    {
        return false;
    }
    ConstUIEntityGroupTemp members;
    for (const UIEntity* member : squad->GetMembers())
    {
        members.Add(member);
    }
    selection->SelectEntities(members);
    return true;
}

// Called from Bind, so the usual selection panel gives way to the list's own unit details. The id
// test covers a panel slot that has no movie yet.
void ObserverPlayerListServices::HideSelectionPanel()
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(SelectionPanel::kPanelSlot);
    SFMovie* panel = movies != nullptr && id > 0 ? movies->FindMovie(id) : nullptr;
    if (panel != nullptr && panel->IsVisible())
    {
        panel->SetVisible(false);
    }
}

// BindingObserverPlayerList

BindingObserverPlayerList::BindingObserverPlayerList(BindingHost* host)
    : BindingObserverPlayerList(host, std::make_unique<ObserverPlayerListServices>())
{
}

// Takes ownership of the services. They are used from Bind onwards without a null test, so a null
// pointer must not be passed.
BindingObserverPlayerList::BindingObserverPlayerList(
    BindingHost* host, std::unique_ptr<ObserverPlayerListServices> services)
    : BindingButton(host), m_services(std::move(services))
{
}

BindingObserverPlayerList::~BindingObserverPlayerList() = default;

// Picks the index of the list's frame label from the match type. Free-for-all types go by the
// number of teams, where larger counts need a larger layout; other matches go by the size of the
// largest team.
int32_t BindingObserverPlayerList::ChooseLayout(uint32_t gameType, int32_t largestTeam,
                                                int32_t teamsWithPlayers)
{
    if ((gameType & kSoloFreeForAllTypes) != 0)
    {
        // With every player for himself, 2 teams give layout 1, 3 or 4 give layout 2, and 5 or
        // more give layout 3.
        return teamsWithPlayers < 3 ? 1 : (teamsWithPlayers < 5 ? 2 : 3);
    }
    if ((gameType & kTeamFreeForAllTypes) != 0)
    {
        // Teams in a free-for-all take more room than single players, so even two of them start at
        // layout 2.
        return teamsWithPlayers < 3 ? 2 : 3;
    }
    // In team games the largest team sets the layout: teams of 2 and 1 give 2. The clamp keeps a
    // team of 5 at 3, inside the label table, and an empty match at 0.
    return std::clamp(largestTeam, 0, 3);
}

// The portrait's user pointer carries a squad id in its bits, put there by UpdateSlotSquads. It
// points at nothing and must not be dereferenced.
uint32_t BindingObserverPlayerList::SquadOfPortrait(const SFWidget& portrait)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(portrait.GetUserPointer()));
}

// Counts the players that got a slot in the last UpdatePlayerSlots; the others are stored as -1.
int32_t BindingObserverPlayerList::GetShownPlayerCount() const
{
    return static_cast<int32_t>(std::count_if(m_playerSlots.begin(), m_playerSlots.end(),
                                              [](int32_t s) { return s >= 0; }));
}

// A campaign rules the list out. Otherwise it is for viewers without a player, and for replays,
// where a local player may exist although nobody plays.
bool BindingObserverPlayerList::IsActive(const BindingUpdateContext& context)
{
    return !m_services->HasCampaign() &&
           (context.GetLocalPlayer() == nullptr || m_services->IsWatchingReplay());
}

// Collects the widgets by path, hides those that wait for data and hooks up the buttons. It can
// run again after Unbind, so it also puts back a layout that was chosen earlier.
bool BindingObserverPlayerList::Bind()
{
    m_services->HideSelectionPanel();
    // One handler serves the list's buttons; PressArgumentOf tells them apart later by the
    // widget's address.
    const auto release = fastdelegate::MakeDelegate(this, &OL::OnListButtonReleased);
    if (FindWidget(KeyOf(kListPath), m_listClip))
    {
        // Label 0 is the list's frame until a layout is chosen, and the same label is used while
        // the list is minimised.
        m_listClip->SetFrameLabel(kLayoutLabels[0], false);
    }
    FindButton(KeyOf(std::string(kListPath) + "/minimize_btn"), m_minimizeButton);
    FindButton(KeyOf(std::string(kListPath) + "/info_toggle_btn"), m_infoToggleButton);
    // Both buttons are needed: minimising also hides the info toggle, so neither gets a handler
    // when one is missing.
    if (m_minimizeButton != nullptr && m_infoToggleButton != nullptr)
    {
        m_minimizeButton->SetPressDelegate(SFWidget::Press_Release, release);
        m_infoToggleButton->SetPressDelegate(SFWidget::Press_Release, release);
    }

    const std::string info = kUnitInfo;
    // The unit's portrait is the button of the BindingButton base, reached as m_button in
    // UpdateUnitInfo and Unbind.
    BindButton(KeyOf(info + "/portrait"));
    FindWidgetAs(KeyOf(info + "/status_bars/health"), m_healthBar);
    FindWidgetAs(KeyOf(info + "/status_bars/energy"), m_energyBar);
    FindText(KeyOf(info + "/status_bars/health/amount_txt"), m_healthText);
    FindText(KeyOf(info + "/status_bars/energy/amount_txt"), m_energyText);
    FindWidgetAs(KeyOf(info + "/xp_bar"), m_xpBar);
    FindWidgetAs(KeyOf(info + "/xp_bar2"), m_xpBar2);
    FindWidget(KeyOf(info + "/selection_text"), m_selectionTextClip);
    FindText(KeyOf(info + "/selection_text/unit_name"), m_unitName);
    FindText(KeyOf(info + "/selection_text/unit_type"), m_unitType);
    FindText(KeyOf(info + "/selection_text/unit_owner"), m_unitOwner);
    FindText(KeyOf(info + "/selection_text/unit_level"), m_unitLevel);
    FindWidget(KeyOf(info + "/squad_full"), m_squadFullClip);
    FindText(KeyOf(info + "/squad_full/text"), m_squadFullText);
    FindWidget(KeyOf(info + "/squad_partial"), m_squadPartialClip);
    FindText(KeyOf(info + "/squad_partial/text"), m_squadPartialText);
    FindWidget(KeyOf(info + "/tier_indicator"), m_tierIndicator);
    FindButton(KeyOf(info + "/unit_upgrade_queue"), m_queueButton);
    const char* wargear[] = {"/enemy_panel/equipped_weapon", "/enemy_panel/equipped_armor",
                             "/enemy_panel/equipped_accessory"};
    for (size_t i = 0; i < m_wargearButtons.size(); ++i)
    {
        FindButton(KeyOf(info + wargear[i]), m_wargearButtons[i]);
    }
    FindWidgetAs(KeyOf(info + "/unit_upgrade_queue/producing"), m_queueDial);
    // These texts do not depend on the selection, so they are set once here and not at each
    // update. Both experience bars carry the same one.
    const std::pair<SFWidget*, uint32_t> tooltips[] = {{m_healthBar, kHealthTooltip},
                                                       {m_energyBar, kEnergyTooltip},
                                                       {m_xpBar, kXpTooltip},
                                                       {m_xpBar2, kXpTooltip}};
    for (const auto& [widget, id] : tooltips)
    {
        if (widget != nullptr)
        {
            const std::u16string text = m_services->GetText(id);
            widget->SetTooltipInfo(2, text.c_str(), nullptr, nullptr, nullptr);
        }
    }
    // Kept hidden until UpdateUnitInfo or UpdateSelectionQueue has something to show, so the
    // movie's placeholder contents do not appear.
    for (SFWidget* hidden : std::initializer_list<SFWidget*>{
             m_healthText, m_energyText, m_selectionTextClip, m_unitName, m_unitType, m_unitOwner,
             m_unitLevel, m_tierIndicator})
    {
        Show(hidden, false);
    }

    // A slot has two views of the same player: the row with the portraits, and the resources box,
    // which the info toggle shows or hides. Backgrounds and tier marks exist once for each view
    // and are looked up in pairs.
    for (int32_t k = 0; k < kSlots; ++k)
    {
        Slot& slot = m_slots[static_cast<size_t>(k)];
        const std::string prefix = std::string(kListPath) + "/slot" + TwoDigits(k);
        FindWidget(KeyOf(prefix), slot.clip);
        if (FindButton(KeyOf(prefix + "/queue_btn00"), slot.queueButton))
        {
            slot.queueButton->SetVisible(false);
            slot.queueButton->SetPressDelegate(SFWidget::Press_Release, release);
        }
        FindWidgetAs(KeyOf(prefix + "/queue_btn00/producing"), slot.queueDial);
        FindText(KeyOf(prefix + "/unit_name"), slot.name);
        FindWidgetAs(KeyOf(prefix + "/resource_requisition"), slot.requisitionBar);
        FindWidgetAs(KeyOf(prefix + "/resource_power"), slot.powerBar);
        FindWidgetAs(KeyOf(prefix + "/resource_zeal"), slot.zealBar);
        FindWidget(KeyOf(prefix + "/bg_ally"), slot.allyBackground);
        FindWidget(KeyOf(prefix + "/bg_enemy"), slot.enemyBackground);
        FindWidget(KeyOf(prefix + "/tier_indicator"), slot.tierIndicator);
        const std::string box = prefix + "/resources";
        FindWidget(KeyOf(box), slot.resourcesClip);
        FindText(KeyOf(box + "/resources/requisition_text"), slot.requisitionText);
        FindText(KeyOf(box + "/resources/requisition_rate_text"), slot.requisitionRateText);
        FindText(KeyOf(box + "/resources/power_text"), slot.powerText);
        FindText(KeyOf(box + "/resources/power_rate_text"), slot.powerRateText);
        FindText(KeyOf(box + "/resources/pop_cap_text"), slot.popCapText);
        FindText(KeyOf(box + "/resources/grakka_text"), slot.grakkaText);
        FindWidget(KeyOf(box + "/bg_ally"), slot.resourcesAllyBackground);
        FindWidget(KeyOf(box + "/bg_enemy"), slot.resourcesEnemyBackground);
        FindWidget(KeyOf(box + "/tier_indicator"), slot.resourcesTierIndicator);
        for (SFWidget* hidden : {slot.allyBackground, slot.enemyBackground, slot.tierIndicator,
                                 slot.resourcesClip, slot.resourcesAllyBackground,
                                 slot.resourcesEnemyBackground, slot.resourcesTierIndicator})
        {
            Show(hidden, false);
        }
        for (int32_t i = 0; i < kMiniPortraits; ++i)
        {
            const size_t index = static_cast<size_t>(i);
            const std::string portrait = prefix + "/multi_select/mini_portrait" + TwoDigits(i);
            if (FindButton(KeyOf(portrait), slot.portraits[index]))
            {
                SFButton* button = slot.portraits[index];
                button->SetVisible(false);
                button->SetPressDelegate(SFWidget::Press_Release, release);
                button->SetHoverDelegate(SFWidget::Hover_RollOver,
                                         fastdelegate::MakeDelegate(this, &OL::OnPortraitRollOver));
                button->SetHoverDelegate(SFWidget::Hover_RollOut,
                                         fastdelegate::MakeDelegate(this, &OL::OnPortraitRollOut));
            }
            FindWidgetAs(KeyOf(portrait + "/health"), slot.portraitHealth[index]);
            FindWidget(KeyOf(portrait + "/selection_highlight"), slot.portraitHighlight[index]);
            if (slot.portraitHealth[index] != nullptr && slot.portraitHighlight[index] != nullptr)
            {
                slot.portraitHealth[index]->SetVisible(false);
                slot.portraitHighlight[index]->SetVisible(false);
            }
        }
        for (int32_t t = 0; t < kTeams; ++t)
        {
            const size_t team = static_cast<size_t>(t);
            FindWidget(KeyOf(prefix + "/bg_team" + TwoDigits(t)), slot.teamBackgrounds[team]);
            FindWidget(KeyOf(box + "/bg_team" + TwoDigits(t)), slot.resourcesTeamBackgrounds[team]);
            if (slot.teamBackgrounds[team] != nullptr &&
                slot.resourcesTeamBackgrounds[team] != nullptr)
            {
                slot.teamBackgrounds[team]->SetVisible(false);
                slot.resourcesTeamBackgrounds[team]->SetVisible(false);
            }
        }
    }
    // A layout chosen before keeps its label; the sides are marked again on the new widgets.
    if (m_layout >= 0 && m_listClip != nullptr)
    {
        m_listClip->SetFrameLabel(kLayoutLabels[m_minimized ? 0 : m_layout], false);
        m_sidesPending = true;
    }
    return true;
}

// Drops the widget pointers, so that nothing from this movie is used after the next Bind. Each
// kind of widget stored by Bind needs a release here.
void BindingObserverPlayerList::Unbind()
{
    // A panel destroyed while bound took its widgets with it: they are forgotten, not touched.
    SFMovieManager* movies = SFMovieManager::Instance();
    // The widgets can be given back only while the movie still exists under the id it was bound
    // with.
    const bool live = movies != nullptr && GetMovieId() > 0 && movies->FindMovie(GetMovieId());
    // Takes the pointer by reference so that it is cleared in place. Clearing happens in both
    // cases; only the call that touches the widget depends on the movie being alive.
    const auto release = [this, live](auto*& widget)
    {
        if (live)
        {
            ReleaseWidget(widget);
        }
        widget = nullptr;
    };
    for (SFWidget** widget :
         std::initializer_list<SFWidget**>{&m_listClip, &m_selectionTextClip, &m_squadFullClip,
                                           &m_squadPartialClip, &m_tierIndicator})
    {
        release(*widget);
    }
    release(m_minimizeButton);
    release(m_queueButton);
    for (SFButton*& button : m_wargearButtons)
    {
        release(button);
    }
    release(m_queueDial);
    release(m_infoToggleButton);
    release(m_healthBar);
    release(m_energyBar);
    release(m_xpBar);
    release(m_xpBar2);
    for (SFText** text : {&m_healthText, &m_energyText, &m_unitName, &m_unitType, &m_unitOwner,
                          &m_unitLevel, &m_squadFullText, &m_squadPartialText})
    {
        release(*text);
    }
    for (Slot& slot : m_slots)
    {
        for (SFWidget** widget : std::initializer_list<SFWidget**>{
                 &slot.clip, &slot.allyBackground, &slot.enemyBackground, &slot.tierIndicator,
                 &slot.resourcesClip, &slot.resourcesAllyBackground, &slot.resourcesEnemyBackground,
                 &slot.resourcesTierIndicator})
        {
            release(*widget);
        }
        release(slot.queueButton);
        release(slot.queueDial);
        for (SFText** text :
             {&slot.name, &slot.requisitionText, &slot.requisitionRateText, &slot.powerText,
              &slot.powerRateText, &slot.popCapText, &slot.grakkaText})
        {
            release(*text);
        }
        for (SFProgressBar** bar : {&slot.requisitionBar, &slot.powerBar, &slot.zealBar})
        {
            release(*bar);
        }
        for (size_t t = 0; t < slot.teamBackgrounds.size(); ++t)
        {
            release(slot.teamBackgrounds[t]);
            release(slot.resourcesTeamBackgrounds[t]);
        }
        for (size_t i = 0; i < slot.portraits.size(); ++i)
        {
            release(slot.portraits[i]);
            release(slot.portraitHealth[i]);
            release(slot.portraitHighlight[i]);
        }
    }
    // The next movie has a new owner text that never received a colour. Without this reset,
    // UpdateUnitInfo would take the remembered colour as already sent and skip it.
    m_ownerColourKnown = false;
    // The base class does its own clean-up on m_button, so the pointer to a dead widget must be
    // cleared before BindingButton::Unbind runs.
    if (!live)
    {
        m_button = nullptr;
    }
    BindingButton::Unbind();
}

// The order counts at the start: the layout step sets the flag that MarkSidesOnce reads and the
// team sizes that AssignPlayerSlot uses. Players and unit are read once and passed on, so the
// drawing steps of one update agree with each other.
void BindingObserverPlayerList::Update(const BindingUpdateContext& context)
{
    const std::vector<ObserverPlayerFacts> players = m_services->GetPlayers(context);
    ChooseLayoutOnce(players);
    MarkSidesOnce();
    const ObserverUnitFacts unit = m_services->GetUnitInfo(context);
    UpdateUnitInfo(context, unit);
    UpdateSelectionQueue(unit);
    UpdateHeroWargear(unit);
    UpdatePlayerSlots(players);
    UpdateSquadCount(unit);
}

// Acts only while m_layout is -1. The players present at that moment decide the layout, and later
// joins or defeats do not change it.
void BindingObserverPlayerList::ChooseLayoutOnce(const std::vector<ObserverPlayerFacts>& players)
{
    if (m_layout != -1)
    {
        return;
    }
    // Head count by game team. Absent players are left out, so teams of 3 and 1 give a largest
    // team of 3.
    std::map<int32_t, int32_t> perTeam;
    for (const ObserverPlayerFacts& player : players)
    {
        if (player.present)
        {
            ++perTeam[player.team];
        }
    }
    int32_t largest = 0;
    for (const auto& [team, count] : perTeam)
    {
        largest = std::max(largest, count);
    }
    const auto gameType = static_cast<uint32_t>(m_services->GetGameType());
    // The sizes are filled in for free-for-all types only; there AssignPlayerSlot uses them to
    // recognise a player who is alone in his team.
    m_teamCounts.fill(0);
    int32_t teams = 0;
    if ((gameType & kFreeForAllTypes) != 0)
    {
        for (const auto& [team, count] : perTeam)
        {
            // A team outside the table is neither stored nor counted, since it has no background
            // clip to show either.
            if (team >= 0 && team < kTeams)
            {
                m_teamCounts[static_cast<size_t>(team)] = count;
                ++teams;
            }
        }
    }
    m_layout = ChooseLayout(gameType, largest, teams);
    if (m_listClip != nullptr)
    {
        m_listClip->SetFrameLabel(kLayoutLabels[m_layout], false);
    }
    // Ally and enemy backgrounds belong to team games; a free-for-all marks its slots with team
    // backgrounds in AssignPlayerSlot instead.
    m_sidesPending = (gameType & kFreeForAllTypes) == 0;
}

// Runs once for each time the flag is set, because the sides do not change while the widgets live.
void BindingObserverPlayerList::MarkSidesOnce()
{
    if (!m_sidesPending)
    {
        return;
    }
    m_sidesPending = false;
    // A player of the second side who watches sees that side as the allies.
    const int32_t parity =
        !m_services->IsWatchingReplay() && m_services->GetLocalMemberIndex() >= 4 ? 1 : 0;
    for (int32_t k = 0; k < kSlots; ++k)
    {
        Slot& slot = m_slots[static_cast<size_t>(k)];
        // Slot parity equals the team number in team games: even slots hold team 0, odd slots team
        // 1. A watching player with member index 5 gets parity 1, so slots 1, 3 and 5 are marked
        // as allies; in a replay it is the even ones.
        const bool ally = (k % 2) == parity;
        Show(slot.allyBackground, ally);
        Show(slot.resourcesAllyBackground, ally);
        Show(slot.enemyBackground, !ally);
        Show(slot.resourcesEnemyBackground, !ally);
    }
}

// Redraws the details of the selected unit. Texts are hidden first and shown again only where the
// facts support them, so nothing remains from the previous selection.
void BindingObserverPlayerList::UpdateUnitInfo(const BindingUpdateContext& context,
                                               const ObserverUnitFacts& unit)
{
    using Kind = ObserverUnitFacts::Kind;
    for (SFWidget* hidden : std::initializer_list<SFWidget*>{m_selectionTextClip, m_unitName,
                                                             m_unitType, m_unitOwner, m_unitLevel})
    {
        Show(hidden, false);
    }
    std::string portrait = unit.portrait;
    if (unit.kind == Kind::Nothing)
    {
        portrait = "portraits/no_selection";
        Show(m_healthBar, false);
        Show(m_energyBar, false);
        Show(m_xpBar, false);
        Show(m_xpBar2, false);
        // Forgets the experience source, so that the next selection counts as new to the bar even
        // if it is the same unit.
        m_xpSource = nullptr;
        if (m_button != nullptr)
        {
            m_button->SetEnabled(false);
        }
    }
    else
    {
        Show(m_selectionTextClip, true);
        if (unit.hasHealth && m_healthBar != nullptr)
        {
            ShowHealthValues(unit.health, unit.maxHealth);
        }
        else
        {
            Show(m_healthBar, false);
        }
        const float maxEnergy = unit.maxEnergy;
        if (unit.kind == Kind::Squad && unit.hasEnergy && maxEnergy > 0.0f)
        {
            // A modified energy of 130 with a maximum of 100 is drawn as a full bar reading 100,
            // and a negative one as empty.
            const float energy = std::clamp(unit.energy, 0.0f, maxEnergy);
            Show(m_energyBar, true);
            m_energyBar->SetProgress(Clamp01(energy / maxEnergy));
            if (m_energyText != nullptr)
            {
                m_energyText->SetText(Format(kValueOfMaximum, static_cast<int32_t>(energy),
                                             static_cast<int32_t>(maxEnergy))
                                          .c_str());
                m_energyText->SetVisible(true);
            }
        }
        else
        {
            Show(m_energyBar, false);
        }
        Show(m_xpBar, false);
        // The movie treats the two experience bars as one display, so they are shown together or
        // not at all.
        if (unit.hasLeveling && m_xpBar != nullptr && m_xpBar2 != nullptr)
        {
            auto* panel = dynamic_cast<ObserverPlayerListPanel*>(ResolveMovie());
            if (panel != nullptr)
            {
                // The second argument tells the panel whether the bar showed this same source at
                // the last update, so it can tell progress of one unit from a switch to another.
                // That is why m_xpSource is updated only after the call.
                panel->SetXpProgress(unit.levelProgress, unit.levelingSource == m_xpSource);
            }
            m_xpBar->SetVisible(true);
            m_xpBar2->SetVisible(true);
            m_xpSource = unit.levelingSource;
        }
        else
        {
            Show(m_xpBar2, false);
            m_xpSource = nullptr;
        }
        if (m_button != nullptr)
        {
            m_button->SetEnabled(true);
        }
        SetText(m_unitName, unit.name);
        SetText(m_unitType, unit.type);
        Show(m_unitName, true);
        Show(m_unitType, true);

        const auto levelText = [&] { return Format(kLevelFormat, unit.level, 0); };
        if (unit.kind == Kind::Entity)
        {
            // The flash memory is for squads. Clearing it here means that returning to a squad
            // after looking at an entity counts as a fresh selection and does not flash.
            m_levelShown = 0;
            m_levelSquad = 0;
            m_levelFlashFrames = kNoLevelFlash;
            if (unit.entityLevelShown && m_unitLevel != nullptr)
            {
                m_unitLevel->SetText(levelText().c_str());
                m_unitLevel->SetTextColor(kDefaultColour);
                m_unitLevel->SetVisible(true);
            }
        }
        else if (unit.hasLeveling)
        {
            // A flash starts only when the same squad reports another level. Going from squad 12
            // at level 2 to squad 15 at level 4 stops a running flash; squad 12 going from 2 to 3
            // sets the counter to 0 and starts one.
            if (unit.id != m_levelSquad)
            {
                m_levelFlashFrames = kNoLevelFlash;
            }
            else if (unit.level != m_levelShown)
            {
                m_levelFlashFrames = 0;
            }
            // A squad that has just one level gets no level text, as the number would tell
            // nothing.
            if (m_unitLevel != nullptr && unit.levelCount >= 2)
            {
                m_unitLevel->SetText(levelText().c_str());
                m_unitLevel->SetVisible(true);
            }
            uint32_t colour = kDefaultColour;
            // The counter advances once per update, and the flash ends when it reaches
            // kLevelFlashFrames. Within that time the colour alternates with the world's tick, odd
            // ticks taking the flash colour, so a paused world holds one colour.
            if (m_levelFlashFrames < kLevelFlashFrames)
            {
                ++m_levelFlashFrames;
                if ((m_services->GetTick(context) & 1) != 0)
                {
                    colour = kLevelFlashColour;
                }
            }
            if (m_unitLevel != nullptr)
            {
                m_unitLevel->SetTextColor(colour);
            }
            m_levelShown = unit.level;
            m_levelSquad = unit.id;
        }
        else
        {
            m_levelShown = 0;
            m_levelSquad = 0;
            m_levelFlashFrames = kNoLevelFlash;
        }
    }
    // This catches a selected unit without an icon; the empty selection has its own image from
    // above.
    if (portrait.empty())
    {
        portrait = "portraits/missing_portrait";
    }
    if (m_button != nullptr)
    {
        m_button->SetStateImage(0, portrait.c_str());
    }
    if (unit.kind == Kind::Nothing || m_unitOwner == nullptr)
    {
        return;
    }
    // A hidden owner reads the same as an unknown one, so the text does not give away who holds
    // the building.
    if (unit.ownerHidden || !unit.hasOwner)
    {
        SetText(m_unitOwner, m_services->GetText(kUnknownOwner));
    }
    else
    {
        SetText(m_unitOwner, unit.ownerName);
    }
    const uint32_t colour = unit.ownerHidden
                                ? HUDQueries::GetUIColourByCode(HUDQueries::Colour_Neutral)
                                : unit.ownerColour;
    // Sends the colour only when it changed or when this widget has not had one yet; the known
    // flag covers the first send, for which the remembered value means nothing.
    if (!m_ownerColourKnown || colour != m_ownerColourSent)
    {
        m_unitOwner->SetTextColor(colour);
        m_ownerColourSent = colour;
        m_ownerColourKnown = true;
    }
    m_unitOwner->SetVisible(true);
}

// The health bar must exist: the caller tests it, and this method uses it directly. The text is
// optional.
void BindingObserverPlayerList::ShowHealthValues(float current, float maximum)
{
    Show(m_healthBar, true);
    // A maximum of 0 gives an empty bar instead of a division by zero.
    m_healthBar->SetProgress(maximum > 0.0f ? Clamp01(current / maximum) : 0.0f);
    if (m_healthText != nullptr)
    {
        int32_t whole = static_cast<int32_t>(current);
        // Health between 0 and 1 would be cut to 0, which reads as dead. So 0.4 is shown as 1,
        // while 57.9 is cut to 57 as usual.
        if (current > 0.0f && current < 1.0f)
        {
            whole = 1;
        }
        m_healthText->SetText(
            Format(kValueOfMaximum, whole, static_cast<int32_t>(maximum)).c_str());
        m_healthText->SetVisible(true);
    }
}

// Shows the first queue item on a button and its progress on the dial. It only switches things on:
// the callers hide the button beforehand, which is how an emptied queue disappears.
void BindingObserverPlayerList::ShowQueueHead(SFButton* button, SFProgressDial* dial,
                                              const ObserverQueueHead& head)
{
    if (button == nullptr || !head.shown)
    {
        return;
    }
    button->SetVisible(true);
    button->SetEnabled(true);
    button->SetStateImage(0, head.icon.c_str());
    SFTooltipInfo& tooltip = button->GetTooltip();
    tooltip.SetCosts(head.costs[0], head.costs[1], head.costs[2], head.costs[3]);
    tooltip.SetTime(head.seconds);
    button->SetTooltipInfo(2, head.title.c_str(), head.text.c_str(), nullptr, nullptr);
    if (dial != nullptr)
    {
        dial->SetVisible(true);
        dial->SetEnabled(true);
        dial->SetProgress(Clamp01(head.progress));
    }
}

// Hides both widgets first, since a selection uses at most one of them: a squad the queue button,
// an entity the tier mark.
void BindingObserverPlayerList::UpdateSelectionQueue(const ObserverUnitFacts& unit)
{
    Show(m_queueButton, false);
    Show(m_tierIndicator, false);
    if (unit.kind == ObserverUnitFacts::Kind::Squad)
    {
        ShowQueueHead(m_queueButton, m_queueDial, unit.queue);
        return;
    }
    if (unit.kind == ObserverUnitFacts::Kind::Entity && unit.hqTier >= 1 &&
        m_tierIndicator != nullptr)
    {
        m_tierIndicator->SetVisible(true);
        m_tierIndicator->SetFrameLabel(unit.hqTier == 1 ? "tier_2" : "tier_3", false);
    }
}

// Finds the slot for the next player of this update and marks it as used; -1 means there is no
// room. Players get the same slots at each update because they are handed in by the same order,
// starting from an empty table.
int32_t BindingObserverPlayerList::AssignPlayerSlot(int32_t team)
{
    const auto gameType = static_cast<uint32_t>(m_services->GetGameType());
    const bool knownTeam = team >= 0 && team < kTeams;
    int32_t chosen = -1;
    if ((gameType & kFreeForAllTypes) != 0)
    {
        for (int32_t k = 0; k < kSlots && chosen < 0; ++k)
        {
            if (!m_slotUsed[static_cast<size_t>(k)])
            {
                chosen = k;
            }
        }
        if (chosen < 0)
        {
            return -1;
        }
        // A free-for-all ignores the team when choosing: the first free slot from the top is
        // taken, and the team shows only in the background.
        m_slotUsed[static_cast<size_t>(chosen)] = true;
        Slot& slot = m_slots[static_cast<size_t>(chosen)];
        if ((gameType & kSoloFreeForAllTypes) != 0)
        {
            ShowTeamBackgrounds(slot, team, true);
        }
        else
        {
            ShowTeamBackgrounds(slot, team, false);
            // A lone player of a team keeps the place beside it empty.
            if (knownTeam && m_teamCounts[static_cast<size_t>(team)] < 2 && chosen != kSlots - 1)
            {
                m_slotUsed[static_cast<size_t>(chosen + 1)] = true;
                ShowTeamBackgrounds(m_slots[static_cast<size_t>(chosen + 1)], team, false);
            }
        }
        return chosen;
    }
    // Team games: the team's column, slots team, team + 2 and team + 4. A team beyond the
    // columns has no slot.
    if (team < 0 || team >= 2)
    {
        return -1;
    }
    // Steps down the team's own column: for team 1 that is slot 1, then 3, then 5. When the column
    // is full the player is not shown, even if the other column has room.
    for (int32_t k = team; k < kSlots; k += 2)
    {
        if (!m_slotUsed[static_cast<size_t>(k)])
        {
            m_slotUsed[static_cast<size_t>(k)] = true;
            return k;
        }
    }
    return -1;
}

// Switches a team's background on in both views of the slot. Nothing here switches it off again;
// Bind starts with them hidden. Teams without a background clip are ignored.
void BindingObserverPlayerList::ShowTeamBackgrounds(Slot& slot, int32_t team, bool onlyWhenHidden)
{
    if (team < 0 || team >= kTeams)
    {
        return;
    }
    SFWidget* row = slot.teamBackgrounds[static_cast<size_t>(team)];
    SFWidget* box = slot.resourcesTeamBackgrounds[static_cast<size_t>(team)];
    // Leaves the slot as it is when either view is already marked, so repeated updates do not set
    // the same state again.
    if (onlyWhenHidden &&
        ((row != nullptr && row->IsVisible()) || (box != nullptr && box->IsVisible())))
    {
        return;
    }
    Show(row, true);
    Show(box, true);
}

// Gives players their slots and fills these in. The mapping is rebuilt at each update and read by
// GetShownPlayerCount.
void BindingObserverPlayerList::UpdatePlayerSlots(const std::vector<ObserverPlayerFacts>& players)
{
    m_playerSlots.assign(players.size(), -1);
    for (size_t p = 0; p < players.size(); ++p)
    {
        const ObserverPlayerFacts& player = players[p];
        const int32_t team = player.present ? player.team : kNoTeam;
        // Absent players go through this as well. In a free-for-all they use up a slot, so that
        // the players after them keep their places.
        const int32_t k = AssignPlayerSlot(team);
        if (k < 0 || !player.present)
        {
            continue;
        }
        m_playerSlots[p] = k;
        Slot& slot = m_slots[static_cast<size_t>(k)];
        SetText(slot.name, player.name);
        UpdateSlotSquads(slot, k, player);
        UpdateSlotResources(slot, player);
        UpdateSlotHQ(slot, player);
    }
    // The marks hold for one pass only. Left set, the next update would find the slots taken and
    // place nobody.
    m_slotUsed.fill(false);
}

// Fills the row of small portraits, one per squad by index. Squads beyond the number of portraits
// are not drawn, and portraits beyond the number of squads are hidden.
void BindingObserverPlayerList::UpdateSlotSquads(Slot& slot, int32_t slotIndex,
                                                 const ObserverPlayerFacts& player)
{
    const size_t shown = std::min(player.squads.size(), static_cast<size_t>(kMiniPortraits));
    for (size_t i = 0; i < shown; ++i)
    {
        const ObserverSquadFacts& squad = player.squads[i];
        if (squad.memberCount <= 0)
        {
            continue;
        }
        SFButton* portrait = slot.portraits[i];
        if (squad.allowTab && portrait != nullptr)
        {
            portrait->SetVisible(true);
            // Stores the squad id in the pointer itself; SquadOfPortrait reads it back when the
            // portrait is pressed. It has to be renewed here because squads move along the row as
            // others come and go.
            portrait->SetUserPointer(reinterpret_cast<void*>(static_cast<uintptr_t>(squad.id)));
            portrait->SetStateImage(0, squad.icon.c_str());
            std::u16string level;
            // A negative level stands for a squad that does not level; its tooltip then has a
            // title but no second line.
            if (squad.level >= 0)
            {
                level = Format(kPortraitLevelFormat, squad.level, 0);
            }
            portrait->SetTooltipInfo(2, squad.title.c_str(), level.c_str(), nullptr, nullptr);
        }
        if (SFProgressBar* health = slot.portraitHealth[i])
        {
            health->SetVisible(squad.healthKnown);
            if (squad.healthKnown)
            {
                health->SetProgress(squad.maxHealth > 0.0f ? Clamp01(squad.health / squad.maxHealth)
                                                           : 0.0f);
                health->SetColour(squad.healthColour);
            }
        }
        if (SFWidget* highlight = slot.portraitHighlight[i])
        {
            highlight->SetVisible(squad.highlighted);
        }
        // Remembers where the selection sits, so that the next and previous keys continue from it,
        // even when the unit was picked on the map. With several highlighted squads the last one
        // drawn counts.
        if (squad.highlighted)
        {
            m_lastPortraitSlot = slotIndex;
            m_lastPortraitIndex = static_cast<int32_t>(i);
        }
    }
    for (size_t i = shown; i < static_cast<size_t>(kMiniPortraits); ++i)
    {
        Show(slot.portraits[i], false);
        Show(slot.portraitHealth[i], false);
        Show(slot.portraitHighlight[i], false);
    }
}

// Fills the resource bars of the row and the numbers of the box, both from the same amounts.
void BindingObserverPlayerList::UpdateSlotResources(Slot& slot, const ObserverPlayerFacts& player)
{
    const auto rate = [&](float perTick)
    {
        const std::u16string number = WholeNumber(perTick * kTicksPerMinute);
        LocString out;
        Localizer::FormatText(out, kRateFormat, number.c_str());
        // If the format text is missing or empty, the bare number is shown, so the field is not
        // left blank.
        return out.GetText().empty() ? number : std::u16string(out.GetText());
    };
    if (slot.requisitionBar != nullptr && slot.requisitionText != nullptr)
    {
        // The bar is full at 1000: a stock of 250 fills a quarter of it. The text still shows the
        // real amount beyond that.
        slot.requisitionBar->SetProgress(Clamp01(player.resources[0] * 0.001f));
        slot.requisitionBar->SetColour(kRequisitionColour);
        slot.requisitionText->SetText(WholeNumber(player.resources[0]).c_str());
    }
    SetText(slot.requisitionRateText, rate(player.requisitionPerTick));
    if (slot.powerBar != nullptr)
    {
        // Power uses a finer scale and fills the bar at 500, so 250 is half.
        slot.powerBar->SetProgress(Clamp01(player.resources[1] * 0.002f));
        slot.powerBar->SetColour(kPowerColour);
    }
    SetText(slot.powerText, WholeNumber(player.resources[1]));
    SetText(slot.powerRateText, rate(player.powerPerTick));
    // The population comes from the player's own counts, not from the resource amounts, which is
    // why index 2 is not used in this method.
    SetText(slot.popCapText, Format(kCountOfLimit, player.population, player.populationCap));
    if (slot.zealBar != nullptr && slot.grakkaText != nullptr)
    {
        slot.grakkaText->SetText(WholeNumber(player.resources[3]).c_str());
        slot.zealBar->SetProgress(Clamp01(player.resources[3] * 0.001f));
        slot.zealBar->SetColour(kZealColour);
    }
}

// Shows the headquarters' current production and its tier. Everything is hidden first, and each
// later step returns early when there is nothing to add.
void BindingObserverPlayerList::UpdateSlotHQ(Slot& slot, const ObserverPlayerFacts& player)
{
    Show(slot.tierIndicator, false);
    Show(slot.resourcesTierIndicator, false);
    // Recovers the slot's index from its address, so the reference must be to an element of
    // m_slots and not to a copy.
    const size_t k = static_cast<size_t>(&slot - m_slots.data());
    // The first known headquarters id is kept for the slot. If the building is later reported as
    // 0, the stored id remains, and a press on the queue button still refers to it.
    if (m_slotHQ[k] == 0)
    {
        m_slotHQ[k] = player.hqEntity;
    }
    Show(slot.queueButton, false);
    if (m_slotHQ[k] == 0)
    {
        return;
    }
    ShowQueueHead(slot.queueButton, slot.queueDial, player.hqQueue);
    if (player.hqTier < 1)
    {
        return;
    }
    // The tier value counts from 0, and the base tier has no mark: 1 selects the "tier_2" frame,
    // higher values "tier_3".
    const char* label = player.hqTier == 1 ? "tier_2" : "tier_3";
    for (SFWidget* tier : {slot.tierIndicator, slot.resourcesTierIndicator})
    {
        if (tier != nullptr)
        {
            tier->SetVisible(true);
            tier->SetFrameLabel(label, false);
        }
    }
}

// Shows how full the squad is, on one of two clips that replace each other. Without a squad both
// are hidden.
void BindingObserverPlayerList::UpdateSquadCount(const ObserverUnitFacts& unit)
{
    if (unit.kind != ObserverUnitFacts::Kind::Squad)
    {
        if (m_squadFullClip != nullptr && m_squadPartialClip != nullptr)
        {
            m_squadFullClip->SetVisible(false);
            m_squadPartialClip->SetVisible(false);
        }
        return;
    }
    const bool partial = unit.members < unit.memberLimit;
    Show(m_squadPartialClip, partial);
    Show(m_squadPartialText, partial);
    Show(m_squadFullClip, !partial);
    Show(m_squadFullText, !partial);
    // A full squad is shown against its own size: 7 of 10 reads as 7 and 10, while 12 members with
    // a limit of 10 read as 12 and 12.
    SetText(partial ? m_squadPartialText : m_squadFullText,
            Format(kCountOfLimit, unit.members, partial ? unit.memberLimit : unit.members));
}

// Mirrors the three wargear facts onto the buttons by index, so the order of the paths in Bind
// must match the slots FillWargear uses.
void BindingObserverPlayerList::UpdateHeroWargear(const ObserverUnitFacts& unit)
{
    for (size_t i = 0; i < m_wargearButtons.size(); ++i)
    {
        SFButton* button = m_wargearButtons[i];
        if (button == nullptr)
        {
            continue;
        }
        const ObserverWargear& item = unit.wargear[i];
        button->SetUserPointer(nullptr);
        button->SetVisible(item.shown);
        if (item.shown)
        {
            button->SetStateImage(0, item.icon.c_str());
            button->SetTooltipInfo(2, item.title.c_str(), item.text.c_str(), nullptr, nullptr);
        }
    }
}

void BindingObserverPlayerList::Execute(const BindingUpdateContext& /*context*/)
{
    m_services->CentreCameraOnSelection();
}

// Translates a button into the number that OnWidgetPressed understands, or -1 for a foreign
// widget. The two methods must use the same numbering.
int32_t BindingObserverPlayerList::PressArgumentOf(const SFWidget* widget) const
{
    // Needed because buttons that were not found are null too: a null widget would match the first
    // of them and count as its press.
    if (widget == nullptr)
    {
        return -1;
    }
    if (widget == m_minimizeButton)
    {
        return kMinimizePress;
    }
    if (widget == m_infoToggleButton)
    {
        return kInfoTogglePress;
    }
    for (int32_t k = 0; k < kSlots; ++k)
    {
        const Slot& slot = m_slots[static_cast<size_t>(k)];
        // A slot owns a run of kPressesPerSlot numbers: the first is the queue button, then come
        // the portraits. Portrait 3 of slot 2 is kFirstSlotPress + 2 * kPressesPerSlot + 4.
        const int32_t first = kFirstSlotPress + k * kPressesPerSlot;
        if (widget == slot.queueButton)
        {
            return first;
        }
        for (int32_t i = 0; i < kMiniPortraits; ++i)
        {
            if (widget == slot.portraits[static_cast<size_t>(i)])
            {
                return first + 1 + i;
            }
        }
    }
    return -1;
}

// Runs inside the movie's callback, where no update context is at hand, so the press is only
// queued here and carried out in OnWidgetPressed.
void BindingObserverPlayerList::OnListButtonReleased(SFWidget* widget, const char* argument)
{
    const int32_t press = PressArgumentOf(widget);
    if (press >= 0)
    {
        QueueWidgetPressEndingTargeting(*this, widget, argument, press);
    }
}

// Carries out a queued press. Numbers outside the known ranges are ignored.
void BindingObserverPlayerList::OnWidgetPressed(const BindingUpdateContext& context,
                                                int32_t argument)
{
    if (argument == kInfoTogglePress)
    {
        m_resourcesShown = !m_resourcesShown;
        for (Slot& slot : m_slots)
        {
            Show(slot.resourcesClip, m_resourcesShown);
        }
        return;
    }
    if (argument == kMinimizePress)
    {
        if (m_listClip == nullptr || m_infoToggleButton == nullptr)
        {
            return;
        }
        m_minimized = !m_minimized;
        m_infoToggleButton->SetVisible(!m_minimized);
        // Before the first update m_layout is still -1, which would index in front of the table;
        // the maximum turns that into 0. Expanding the list again brings back the chosen layout.
        m_listClip->SetFrameLabel(kLayoutLabels[m_minimized ? 0 : std::max(m_layout, 0)], false);
        return;
    }
    // Undoes the numbering of PressArgumentOf: the quotient is the slot, the remainder the button
    // within it, with 0 for the queue button and i + 1 for portrait i.
    const int32_t relative = argument - kFirstSlotPress;
    if (relative < 0 || relative >= kSlots * kPressesPerSlot)
    {
        return;
    }
    const int32_t k = relative / kPressesPerSlot;
    const int32_t item = relative % kPressesPerSlot;
    Slot& slot = m_slots[static_cast<size_t>(k)];
    if (item == 0)
    {
        const uint32_t hq = m_slotHQ[static_cast<size_t>(k)];
        if (hq == 0)
        {
            return;
        }
        // The first press selects the headquarters and a second one, with it selected, moves the
        // camera there. Portraits below work the same way.
        if (m_services->IsEntitySelected(context, hq))
        {
            m_services->CentreCameraOnSelection();
        }
        else
        {
            m_services->SelectEntity(context, hq);
        }
        return;
    }
    const int32_t i = item - 1;
    // Stored before the portrait is looked at, so the next and previous keys continue from the
    // pressed one.
    m_lastPortraitSlot = k;
    m_lastPortraitIndex = i;
    const SFButton* portrait = slot.portraits[static_cast<size_t>(i)];
    if (portrait == nullptr)
    {
        return;
    }
    // The id is read at the time the press is carried out, not when the button was clicked, so it
    // is the squad the portrait shows now.
    const uint32_t squad = SquadOfPortrait(*portrait);
    if (m_services->IsSquadSelected(context, squad))
    {
        m_services->CentreCameraOnSelection();
    }
    else
    {
        m_services->SelectSquad(context, squad);
    }
}

// Steps through the visible portraits of the slot used last. Returns true when one of the two keys
// was pressed, even if there is nothing to step to, and false for other input.
bool BindingObserverPlayerList::OnInput(const Plat::InputEvent* event)
{
    const ModInputBinder* binder = GetHost() != nullptr ? GetHost()->GetInputBinder() : nullptr;
    if (binder == nullptr || event == nullptr)
    {
        return false;
    }
    const auto pressed = [&](const char* name)
    {
        ModInputBinder::KeyBinding key;
        // An action that the player has left without a key does not match anything.
        return binder->FindKey(name, key) && key.IsBound() &&
               Plat::Input::IsComboKeyPressed(key.combo, *event);
    };
    int32_t step = 0;
    if (pressed(kNextKey))
    {
        step = 1;
    }
    else if (pressed(kPreviousKey))
    {
        step = -1;
    }
    else
    {
        return false;
    }
    // No portrait was pressed or highlighted so far, so there is no row to step through; the key
    // still counts as handled.
    if (m_lastPortraitSlot < 0 || m_lastPortraitSlot >= kSlots || m_lastPortraitIndex < 0 ||
        m_lastPortraitIndex >= kMiniPortraits)
    {
        return true;
    }
    const Slot& slot = m_slots[static_cast<size_t>(m_lastPortraitSlot)];
    int32_t index = m_lastPortraitIndex;
    for (int32_t tries = 0; tries < 8; ++tries)
    {
        // Wraps around at both ends. The size is added first because a remainder in C++ can be
        // negative: from index 0, a step of -1 gives the last portrait instead of -1.
        index = (index + step + kMiniPortraits) % kMiniPortraits;
        const SFButton* portrait = slot.portraits[static_cast<size_t>(index)];
        if (portrait != nullptr && portrait->IsVisible())
        {
            // Queues the same number a click on that portrait would give, so the key selects the
            // squad by the same path and OnWidgetPressed records the new position.
            GetHost()->QueueWidgetPress(
                this, kFirstSlotPress + m_lastPortraitSlot * kPressesPerSlot + 1 + index);
            break;
        }
    }
    return true;
}

// Fills a localized format with two whole numbers. Callers with one value pass 0 as the second.
std::u16string BindingObserverPlayerList::Format(uint32_t formatId, int32_t first,
                                                 int32_t second) const
{
    LocString out;
    if (Localizer::FormatText(out, formatId, first, second) && !out.GetText().empty())
    {
        return std::u16string(out.GetText());
    }
    // When the format is missing or gives an empty text, only the first number is shown: a count
    // of 7 of 10 becomes "7".
    return WholeNumber(static_cast<float>(first));
}
