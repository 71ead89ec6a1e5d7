/*
 * Fills the tech tree of the selected building with its squads and upgrades, turns presses on the
 * tree into production orders, and tracks the headquarters that the tech button selects. Update
 * decides whether the tree is shown and, when a refresh is pending, runs FillSquadSlots and then
 * FillUpgrades, which store a blueprint on each button they fill. Button releases, slot hotkeys
 * and right-clicks are encoded as one press number and queued on the host; OnWidgetPressed decodes
 * it, reads the stored blueprint back and orders through the command proxy. IsActive keeps the
 * headquarters id current. Game state outside the binding context comes mostly through
 * BuildTechEnvironment, which a caller can replace.
 */
#include "game/gamemodui/bindings/bindingbuildtech.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string_view>

#include "engine/base/fastdelegate.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/keynames.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/prerequisites/upgradeprerequisite.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/prerequisiteextinfo.h"
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/automaticorders.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/productionblockedtext.h"
#include "game/gamemodui/uicreationcontext.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uiinterface.h"
#include "game/gamemodui/uiworld.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
// A mask tested with & against the game type: 0xA matches a type with bit 0x2 or bit 0x8 set.
constexpr uint32_t kCampaignTypes = 0xA;
// Also a mask: 0x60 matches bit 0x20 or bit 0x40. IsActive turns the binding off for these types.
constexpr uint32_t kSurvivalTypes = 0x60;
constexpr int32_t kTooltipKindTechButton = 2;
constexpr int32_t kTooltipKindTree = 4;
constexpr int32_t kSquadHintType = 2;
constexpr int32_t kUpgradeHintType = 1;

// The dictionary keys of the tree's clips, made once.
struct TreePaths
{
    Dictionary::Key techTree;
    Dictionary::Key techTreeButton;
    Dictionary::Key techTreeButtonHotkeyText;
    // Indexed by zero-based tier and slot, like the button arrays of the binding, so one pair of
    // indices reaches a key and its widget alike.
    Dictionary::Key slots[BindingBuildTech::kTiers][BindingBuildTech::kSlots];
    Dictionary::Key slotHotkeyTexts[BindingBuildTech::kTiers][BindingBuildTech::kSlots];
    Dictionary::Key autoProductionMarkers[BindingBuildTech::kTiers][BindingBuildTech::kSlots];
    Dictionary::Key hintMarkers[BindingBuildTech::kTiers][BindingBuildTech::kSlots];
    // These keys lead to the "button" child of an upgrade clip, while a slot key names the slot
    // clip itself.
    Dictionary::Key upgrades[BindingBuildTech::kTiers][BindingBuildTech::kUpgrades];

    TreePaths()
    {
        Dictionary& dictionary = Dictionary::Instance();
        techTree = dictionary.GetKey("/tech_tree");
        techTreeButton = dictionary.GetKey("/tech_tree_btn");
        techTreeButtonHotkeyText = dictionary.GetKey("/tech_tree_btn/hotkey/hotkey_text");
        char path[128];
        for (int32_t t = 0; t < BindingBuildTech::kTiers; ++t)
        {
            for (int32_t s = 0; s < BindingBuildTech::kSlots; ++s)
            {
                // Clip names count tiers from 1 but slots from 0: t = 0 and s = 3 give
                // "/tech_tree/tier1_slot03". The hotkey text and the two markers are children of
                // that path, which is why it is copied to a string before being extended.
                std::snprintf(path, sizeof(path), "/tech_tree/tier%01i_slot%02i", t + 1, s);
                const std::string slot = path;
                slots[t][s] = dictionary.GetKey(slot.c_str());
                slotHotkeyTexts[t][s] = dictionary.GetKey((slot + "/hotkey/hotkey_text").c_str());
                autoProductionMarkers[t][s] = dictionary.GetKey((slot + "/overwatch").c_str());
                hintMarkers[t][s] = dictionary.GetKey((slot + "/hint_mc").c_str());
            }
            for (int32_t u = 0; u < BindingBuildTech::kUpgrades; ++u)
            {
                std::snprintf(path, sizeof(path), "/tech_tree/tier%01i_upgrade%02i/button", t + 1,
                              u);
                upgrades[t][u] = dictionary.GetKey(path);
            }
        }
    }
};

// The keys are built on the first call, not during static initialization, so the dictionary is
// first asked when a binding really needs its widgets.
const TreePaths& Paths()
{
    static const TreePaths paths;
    return paths;
}

// A bag of the blueprint's own group type; null for a null blueprint, a blueprint of another
// type or one without the bag (the bag queries stop the program on a wrong type).
template <class Bag>
const Bag* FindBagOf(const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr || blueprint->GetType() != Bag::kGroupType)
    {
        return nullptr;
    }
    return static_cast<const Bag*>(blueprint->FindBag(Bag::kKey, Bag::kGroupType, false));
}

// True when at least one reported reason is among the codes. An empty list gives false, so an item
// asked about without a proxy counts as neither hidden nor disabled.
bool HasReason(const ProductionReasonList& reasons, std::initializer_list<int32_t> codes)
{
    return std::any_of(reasons.begin(), reasons.end(),
                       [codes](int32_t reason)
                       { return std::find(codes.begin(), codes.end(), reason) != codes.end(); });
}

// Tiers come from blueprint data and index the widget arrays directly, so they have to pass this
// check first.
bool ValidTier(int32_t tier)
{
    return tier >= 0 && tier < BindingBuildTech::kTiers;
}

// The tooltip every filled slot and upgrade button carries.
void FillTooltip(SFWidget& widget, const LocString& title, const ProductionItem& item,
                 const ProductionOwner& producer, const ProductionReasonList& reasons,
                 const ConstOwnerPointer& owner)
{
    widget.SetTooltipNumber(kTooltipKindTree);
    SFTooltipInfo& tooltip = widget.GetTooltip();
    const UIInfoData* ui = item.GetUIInfo();
    tooltip.SetText1(title.c_str());
    tooltip.SetText2(ui != nullptr ? ui->briefText.c_str() : nullptr);
    tooltip.SetText3(ui != nullptr ? ui->helpText.c_str() : nullptr);
    // The population column is overwritten with the personnel part of the item's population cost,
    // whatever GetCost put there.
    ResourceAmount costs = item.GetCost(producer);
    costs.popcap = static_cast<float>(item.GetPopulationCost(producer).personnel);
    tooltip.SetCosts(costs.requisition, costs.power, costs.popcap, costs.grakka);
    tooltip.SetNumber(static_cast<int32_t>(item.GetEnergyCost(producer)));
    tooltip.SetTime(TicksToSeconds()(item.GetBuildTime(producer)));
    // The reasons that set the button's state also produce this text, so the tooltip explains the
    // same answer of the proxy that disabled the button.
    LocString requirement;
    GetProductionBlockedText(requirement, item,
                             std::span<const int32_t>(reasons.data(), reasons.size()), owner);
    tooltip.SetText4(requirement.c_str());
}

// The in-game interface's answers.
class ModUIBuildTechEnvironment final : public BuildTechEnvironment
{
public:
    const Player* GetLocalPlayer() const override
    {
        const ModUI* ui = ModUI::Instance();
        return ui != nullptr ? ui->GetLocalPlayer() : nullptr;
    }
    const World* GetWorld() const override { return ModWorld::Instance(); }
    // Without an interface or a game behind it the answer is false, which leaves orders and
    // activation to the other checks.
    bool IsPlayingReplay() const override
    {
        const ModUI* ui = ModUI::Instance();
        const UIInterface* game = ui != nullptr ? ui->GetCreationContext().gameUI : nullptr;
        return game != nullptr && game->IsPlayback();
    }
    bool IsHQ(const Entity& entity) const override { return HUDQueries::IsHQEntity(&entity); }
    bool IsSelected(const UIEntity& entity) const override
    {
        const NewSelectionCL* selection = Selection();
        return selection != nullptr && selection->IsIDSelected(entity.GetID());
    }
    // Selecting through a group that holds just this entity is what makes it the whole selection.
    // Without a selection object nothing happens.
    void SelectOnly(UIEntity& entity) override
    {
        if (NewSelectionCL* selection = Selection())
        {
            UIEntityGroupTemp group;
            group.Add(&entity);
            selection->SelectEntities(group);
        }
    }
    // Does nothing when there is no camera manager or no active controller.
    void MoveCameraTo(const Math::Vector3f& position) override
    {
        ra::CameraManager* cameras = ra::CameraManager::Instance();
        ra::CameraManager::CameraController* camera =
            cameras != nullptr ? cameras->GetActiveController() : nullptr;
        if (camera != nullptr)
        {
            camera->SetTargetPosition(position, true, 0.0f, false);
        }
    }
    AutomaticOrders* GetAutomaticOrders() override
    {
        ModUI* ui = ModUI::Instance();
        return ui != nullptr ? &ui->GetAutomaticOrders() : nullptr;
    }

private:
    // Looked up on each call instead of being kept, so no pointer to the selection outlives the
    // interface that owns it.
    static NewSelectionCL* Selection()
    {
        const ModUI* ui = ModUI::Instance();
        return ui != nullptr ? ui->GetSelection() : nullptr;
    }
};
}  // namespace

// The constructor falls back to this when it is given no environment.
std::unique_ptr<BuildTechEnvironment> BuildTechEnvironment::MakeDefault()
{
    return std::make_unique<ModUIBuildTechEnvironment>();
}

// ---------------------------------------------------------------------------------------------
// Life

BindingBuildTech::BindingBuildTech(BindingHost* host) : BindingBuildTech(host, nullptr) {}

// A null environment means the in-game one, so m_environment can be used without a null check
// everywhere else in the class.
BindingBuildTech::BindingBuildTech(BindingHost* host,
                                   std::unique_ptr<BuildTechEnvironment> environment)
    : Binding(host),
      m_environment(environment != nullptr ? std::move(environment)
                                           : BuildTechEnvironment::MakeDefault()),
      m_hqEntity(Entity::InvalidID),
      m_lastSelectedEntity(Entity::InvalidID)
{
    SetPanelSlot(kPanelSlot);
    SetHotkey("select_hq");
    // A slot counts as a squad slot until FillUpgrades puts an upgrade in it. The flag later
    // decides which kind of order a press gives.
    for (auto& tier : m_slotHoldsSquad)
    {
        tier.fill(true);
    }
}

BindingBuildTech::~BindingBuildTech() = default;

// Slot keys are looked up only while the tree is filled, so changed key bindings need a refill as
// well as the new panel hotkey.
void BindingBuildTech::RefreshHotkeys()
{
    SetHotkey("select_hq");
    m_needsRefresh = true;
}

// ---------------------------------------------------------------------------------------------
// Headquarters

const Entity* BindingBuildTech::FindLiveEntity(const World* world, uint32_t id) const
{
    // An entity that is dead or not yet spawned is treated like a missing one, so callers need
    // just one null check before they use its position or owner.
    if (world == nullptr || id == Entity::InvalidID)
    {
        return nullptr;
    }
    const Entity* entity = world->GetEntityFromID(id);
    return entity != nullptr && entity->IsAliveAndSpawned() ? entity : nullptr;
}

// Returns the first headquarters in the player's own entity order. With wholeTeam it walks the
// world's players and calls itself with false for each teammate still in the game, stopping at the
// first hit; the local player is met in that walk too. Being alive and spawned is not tested here,
// which is why IsActive checks a stored id through FindLiveEntity.
uint32_t BindingBuildTech::FindPlayerHQ(const Player& player, const World& world,
                                        bool wholeTeam) const
{
    if (!wholeTeam)
    {
        for (const uint32_t id : player.GetEntities())
        {
            const Entity* entity = world.GetEntityFromID(id);
            if (entity != nullptr && m_environment->IsHQ(*entity))
            {
                return id;
            }
        }
        return Entity::InvalidID;
    }
    const int32_t team = GetPlayerTeamID(&player);
    // Players on the neutral team share a team id without being allies, so comparing ids would
    // wrongly join them.
    if (team == ModMatchRules::kTeamNeutral)
    {
        return Entity::InvalidID;
    }
    for (size_t index = 0; index < world.GetPlayerCount(); ++index)
    {
        const Player* mate = world.GetPlayerAt(index);
        if (mate == nullptr || mate->IsOutOfGame() || GetPlayerTeamID(mate) != team)
        {
            continue;
        }
        const uint32_t hq = FindPlayerHQ(*mate, world, false);
        if (hq != Entity::InvalidID)
        {
            return hq;
        }
    }
    return Entity::InvalidID;
}

// Rebuilds the team's list of live headquarters and makes its last entry the current one. The list
// is merged, not replaced, to keep its order: with {5, 9} stored and {9, 12, 7} found, 5 is
// erased, 12 and 7 are appended, and 7 becomes current. With no world, no local player or a
// neutral team nothing is found, so the list empties and the current id becomes invalid.
void BindingBuildTech::RefreshHQList(const BindingUpdateContext& context)
{
    const World* world = context.GetWorld();
    const Player* local = m_environment->GetLocalPlayer();
    std::vector<uint32_t> found;
    if (world != nullptr && local != nullptr)
    {
        const int32_t team = GetPlayerTeamID(local);
        // The team test sits in the loop condition, so a neutral local player gets no pass at all
        // and `found` stays empty.
        for (size_t index = 0;
             team != ModMatchRules::kTeamNeutral && index < world->GetPlayerCount(); ++index)
        {
            const Player* mate = world->GetPlayerAt(index);
            if (mate == nullptr || mate->IsOutOfGame() || GetPlayerTeamID(mate) != team)
            {
                continue;
            }
            for (const uint32_t id : mate->GetEntities())
            {
                const Entity* entity = world->GetEntityFromID(id);
                if (entity != nullptr && entity->IsAliveAndSpawned() &&
                    m_environment->IsHQ(*entity))
                {
                    found.push_back(id);
                }
            }
        }
    }
    // Those gone leave; the new ones join at the end; the others keep their order.
    m_hqIds.erase(
        std::remove_if(m_hqIds.begin(), m_hqIds.end(),
                       [&found](uint32_t id)
                       { return std::find(found.begin(), found.end(), id) == found.end(); }),
        m_hqIds.end());
    // Ids that survived the erase are skipped here, which keeps the list free of duplicates.
    for (const uint32_t id : found)
    {
        if (std::find(m_hqIds.begin(), m_hqIds.end(), id) == m_hqIds.end())
        {
            m_hqIds.push_back(id);
        }
    }
    m_hqEntity = m_hqIds.empty() ? Entity::InvalidID : m_hqIds.back();
    // The position changes only while the headquarters is alive; otherwise the last known one
    // stays.
    if (const Entity* hq = FindLiveEntity(world, m_hqEntity))
    {
        m_hqPosition = hq->GetPosition();
    }
}

// Adopts a headquarters from outside. An invalid id is ignored, so this cannot clear the current
// one. Ownership is not checked here; IsActive looks at the owner on its next call and searches
// again if it is not the local player.
void BindingBuildTech::SetHQ(uint32_t entityID)
{
    if (entityID == Entity::InvalidID)
    {
        return;
    }
    m_hqEntity = entityID;
    if (std::find(m_hqIds.begin(), m_hqIds.end(), entityID) == m_hqIds.end())
    {
        m_hqIds.push_back(entityID);
    }
    if (const Entity* hq = FindLiveEntity(m_environment->GetWorld(), entityID))
    {
        m_hqPosition = hq->GetPosition();
    }
}

// Besides answering, this keeps m_hqEntity up to date, and the binding is active exactly when one
// is known after that. Outside the campaign only the local player's own headquarters is searched
// for; in the campaign a teammate's counts as well.
bool BindingBuildTech::IsActive(const BindingUpdateContext& context)
{
    const Player* local = m_environment->GetLocalPlayer();
    const uint32_t gameType = ModMatchRules::Instance().GetGameType();
    if (local == nullptr || m_environment->IsPlayingReplay() || (gameType & kSurvivalTypes) != 0)
    {
        return false;
    }
    const bool campaign = (gameType & kCampaignTypes) != 0;
    const World* world = context.GetWorld();
    if (m_hqEntity == Entity::InvalidID)
    {
        if (campaign)
        {
            // The team search is a quick test that stops at the first hit. The full list is built
            // only after it succeeds.
            if (world != nullptr && FindPlayerHQ(*local, *world, true) != Entity::InvalidID)
            {
                RefreshHQList(context);
            }
        }
        else
        {
            m_hqEntity = world != nullptr ? FindPlayerHQ(*local, *world, false) : Entity::InvalidID;
        }
    }
    else
    {
        const Entity* hq = FindLiveEntity(world, m_hqEntity);
        // A headquarters that died or changed hands is looked for anew. In the campaign a
        // teammate's headquarters also meets this condition, so while one is current the list is
        // rebuilt on each call.
        if (hq == nullptr || hq->GetOwnerID() != local->GetID())
        {
            if (campaign)
            {
                RefreshHQList(context);
            }
            else
            {
                m_hqEntity =
                    world != nullptr ? FindPlayerHQ(*local, *world, false) : Entity::InvalidID;
            }
        }
    }
    return m_hqEntity != Entity::InvalidID;
}

// ---------------------------------------------------------------------------------------------
// Widgets

bool BindingBuildTech::Bind()
{
    // A clip absent from the movie does not fail the bind: the rest of the class tests its widget
    // pointers before using them, and the result is true regardless.
    const TreePaths& paths = Paths();
    FindWidget(paths.techTree, m_techTreeClip);
    if (FindText(paths.techTreeButtonHotkeyText, m_techTreeButtonHotkeyText))
    {
        m_techTreeButtonHotkeyText->SetText(GetPrimaryHotkey().displayText.c_str(), false);
    }
    if (FindButton(paths.techTreeButton, m_techTreeButton))
    {
        m_techTreeButton->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingBuildTech::OnTechTreeButtonReleased));
        m_techTreeButton->SetTooltipNumber(kTooltipKindTechButton);
        m_techTreeButton->GetTooltip().SetText3(Localizer::GetString(kTechButtonExtraText).c_str());
    }
    // One handler serves slots and upgrade buttons alike. It finds out which one was released by
    // comparing widget pointers in PressArgumentOf.
    const auto release = fastdelegate::MakeDelegate(this, &BindingBuildTech::OnTreeButtonReleased);
    for (int32_t t = 0; t < kTiers; ++t)
    {
        for (int32_t s = 0; s < kSlots; ++s)
        {
            if (FindButton(paths.slots[t][s], m_slotButtons[t][s]))
            {
                m_slotButtons[t][s]->SetPressDelegate(SFWidget::Press_Release, release);
                // Slots and their markers start hidden and texts empty, so nothing from the
                // movie's own layout shows before the first fill.
                m_slotButtons[t][s]->SetVisible(false);
            }
            if (FindText(paths.slotHotkeyTexts[t][s], m_slotHotkeyTexts[t][s]))
            {
                m_slotHotkeyTexts[t][s]->SetText(u"", false);
            }
            if (FindWidget(paths.autoProductionMarkers[t][s], m_autoProductionMarkers[t][s]))
            {
                m_autoProductionMarkers[t][s]->SetVisible(false);
            }
            if (FindWidget(paths.hintMarkers[t][s], m_hintMarkers[t][s]))
            {
                m_hintMarkers[t][s]->SetVisible(false);
            }
        }
        for (int32_t u = 0; u < kUpgrades; ++u)
        {
            if (FindButton(paths.upgrades[t][u], m_upgradeButtons[t][u]))
            {
                m_upgradeButtons[t][u]->SetVisible(true);
                m_upgradeButtons[t][u]->SetPressDelegate(SFWidget::Press_Release, release);
            }
        }
    }
    // The new widgets carry no blueprints yet. The request stays pending until Update finds the
    // tree shown.
    m_needsRefresh = true;
    return true;
}

// Only widgets are let go. This method leaves the headquarters ids, slot hotkeys and squad flags
// as they are, and the next Bind asks for a refill.
void BindingBuildTech::Unbind()
{
    Binding::Unbind();
    ReleaseWidget(m_techTreeClip);
    ReleaseWidget(m_techTreeButton);
    ReleaseWidget(m_techTreeButtonHotkeyText);
    for (int32_t t = 0; t < kTiers; ++t)
    {
        for (int32_t s = 0; s < kSlots; ++s)
        {
            ReleaseWidget(m_slotButtons[t][s]);
            ReleaseWidget(m_slotHotkeyTexts[t][s]);
            ReleaseWidget(m_autoProductionMarkers[t][s]);
            ReleaseWidget(m_hintMarkers[t][s]);
        }
        for (int32_t u = 0; u < kUpgrades; ++u)
        {
            ReleaseWidget(m_upgradeButtons[t][u]);
        }
    }
}

void BindingBuildTech::OnTechTreeButtonReleased(SFWidget* widget, const char* argument)
{
    if (widget == nullptr || widget != m_techTreeButton || !IsMovieEvent(widget, argument))
    {
        return;
    }
    // Targeting ends first, then the action is queued on the host instead of being run inside the
    // widget's callback; the work itself is in Execute.
    if (BindingHost* host = GetHost())
    {
        host->CancelTargeting();
        host->QueueExecute(this);
    }
}

void BindingBuildTech::OnTreeButtonReleased(SFWidget* widget, const char* argument)
{
    // A widget that is neither a slot nor an upgrade button gives -1 and is dropped here.
    const int32_t press = PressArgumentOf(widget);
    if (press >= 0)
    {
        QueueWidgetPressEndingTargeting(*this, widget, argument, press);
    }
}

// Packs kind, tier and position into one number, because a queued press carries a single integer.
// OnWidgetPressed undoes it with / and %, so both have to change together. If kSlots were 8, tier
// 2 and slot 3 would give kSlotPress + 19, and 19 / 8 = 2 and 19 % 8 = 3 lead back.
int32_t BindingBuildTech::PressArgumentOf(const SFWidget* widget) const
{
    if (widget == nullptr)
    {
        return -1;
    }
    for (int32_t t = 0; t < kTiers; ++t)
    {
        for (int32_t s = 0; s < kSlots; ++s)
        {
            if (widget == m_slotButtons[t][s])
            {
                return kSlotPress + t * kSlots + s;
            }
        }
        for (int32_t u = 0; u < kUpgrades; ++u)
        {
            if (widget == m_upgradeButtons[t][u])
            {
                return kUpgradePress + t * kUpgrades + u;
            }
        }
    }
    return -1;
}

// The cast holds because the fill methods store nothing but blueprints or null as the user pointer
// of these buttons. Null means the button is empty.
const PropertyBagGroup* BindingBuildTech::StoredBlueprint(const SFWidget* widget)
{
    return widget != nullptr ? static_cast<const PropertyBagGroup*>(widget->GetUserPointer())
                             : nullptr;
}

std::string BindingBuildTech::BuildIconPath(std::initializer_list<std::string_view> pieces)
{
    // As a fixed buffer of kIconPathBuffer characters with its terminator would hold it.
    constexpr size_t kMaxLength = kIconPathBuffer - 1;
    std::string path;
    for (const std::string_view piece : pieces)
    {
        // The path never grows past kMaxLength, so this subtraction cannot wrap. With 5 characters
        // of room left, an 11-character piece adds its first 5 and later pieces add nothing.
        const size_t room = kMaxLength - path.size();
        path.append(piece.substr(0, std::min(room, piece.size())));
    }
    return path;
}

// ---------------------------------------------------------------------------------------------
// Frame

void BindingBuildTech::Update(const BindingUpdateContext& context)
{
    const Entity* selected = context.GetSelectedEntity();
    const SpawnerExtInfo* spawner =
        selected != nullptr ? FindBagOf<SpawnerExtInfo>(selected->GetBlueprint()) : nullptr;
    // The tree belongs to a single selected building that can spawn at least one squad, and shows
    // only while the player may give orders.
    const bool shown = spawner != nullptr && !spawner->squadTable.empty() && context.CanOrder();
    // OnInput reads this flag, so slot hotkeys work only while the tree is shown.
    m_techTreeShown = shown;
    // What the player may do with the selection changed: the buttons' states follow.
    if (context.CanCommandChanged())
    {
        m_needsRefresh = true;
    }
    if (selected != nullptr)
    {
        // Losing the selection resets the stored id in the other branch, so selecting the same
        // building again also counts as a change and refills the tree.
        if (selected->GetID() != m_lastSelectedEntity)
        {
            m_needsRefresh = true;
        }
        m_lastSelectedEntity = selected->GetID();
    }
    else
    {
        m_lastSelectedEntity = Entity::InvalidID;
    }
    // A request made while the tree is hidden is kept, not lost, and is served in the first frame
    // that shows it.
    if (m_needsRefresh && shown)
    {
        // Squads have to come first: FillSquadSlots clears the slots' blueprints and hides the
        // empty ones, and FillUpgrades then takes over the slots its upgrades need. In the other
        // order the upgrades would be wiped out.
        FillSquadSlots(context);
        FillUpgrades(context);
        m_needsRefresh = false;
    }
    if (m_techTreeClip != nullptr)
    {
        m_techTreeClip->SetVisible(shown);
    }
    // Served whether or not the tree is shown, since the headquarters does not depend on the
    // selection.
    if (m_refreshHQList)
    {
        RefreshHQList(context);
        m_refreshHQList = false;
    }
}

bool BindingBuildTech::FindFillHotkey(int32_t gridIndex, const ProductionItem& item,
                                      BindingHotkey& out) const
{
    const BindingHost* host = GetHost();
    const ModInputBinder* binder = host != nullptr ? host->GetInputBinder() : nullptr;
    if (binder == nullptr)
    {
        return false;
    }
    // With grid keys the key follows from the button's place in the tree; otherwise it is the one
    // named in the item's own interface data. An item without such data leaves the name null and
    // gets no key.
    const char* name = nullptr;
    if (binder->GetGridKeys())
    {
        name = ModInputBinder::GetGridKeyName(gridIndex, kGridKeyType, kGridKeyType);
    }
    else if (const UIInfoData* ui = item.GetUIInfo())
    {
        name = ui->hotkeyName.c_str();
    }
    if (name == nullptr || name[0] == '\0')
    {
        return false;
    }
    ModInputBinder::KeyBinding found;
    // Cleared before the lookup, so a failed search leaves an empty hotkey and not the caller's
    // old one.
    out.Reset();
    if (!binder->FindKey(name, found))
    {
        return false;
    }
    out.combo = found.combo;
    out.displayText = found.displayName;
    // A key without a display name counts as not found even though `out` has been written, so
    // callers must go by the return value.
    return !out.displayText.empty();
}

void BindingBuildTech::FillSquadSlots(const BindingUpdateContext& context)
{
    // A null blueprint marks a slot as not filled in this pass. The last loop hides the slots
    // still marked so, which is how squads that are no longer offered disappear.
    for (auto& tier : m_slotButtons)
    {
        for (SFButton* button : tier)
        {
            if (button != nullptr)
            {
                button->SetUserPointer(nullptr);
            }
        }
    }
    const Entity* selected = context.GetSelectedEntity();
    const ConstOwnerPointer owner(selected);
    // Without a selection or a queue the fill loop is skipped, and the last loop then hides every
    // slot.
    const ProductionQueue* queue = selected != nullptr ? GetOwnerProductionQueue(owner) : nullptr;
    CommandIssueProxy* proxy = context.GetProxy();
    AutomaticOrders* automatic = m_environment->GetAutomaticOrders();
    const ProductionOwner producer = ProductionOwner::Of(owner);
    if (queue != nullptr)
    {
        for (const auto& item : queue->GetProducible(ProductionItem::PITEM_Spawn))
        {
            const PropertyBagGroup* blueprint = item->GetBlueprint();
            ProductionReasonList reasons;
            if (proxy != nullptr)
            {
                // The returned verdict is not used here; only the reasons matter, as they separate
                // items to leave out from items to show disabled.
                proxy->CanProduce(owner, ProductionItem::PITEM_Spawn, blueprint, reasons);
            }
            if (HasReason(reasons, {PR_NotProducible, PR_DisplayRequirements, PR_NoValidOwner}))
            {
                continue;
            }
            // These reasons keep the squad visible but not clickable. A reason in neither list
            // leaves the button enabled; OrderSquad asks the proxy again on a press and reports
            // the failure then.
            const bool disabled = HasReason(
                reasons, {PR_UsageRequirements, PR_PopulationCap, PR_MaxCount, PR_NotAvailable});
            const SquadUIExtInfo* ui = FindBagOf<SquadUIExtInfo>(blueprint);
            // The index comes from blueprint data and is used on the arrays below, so a squad
            // without a valid place is left out.
            if (ui == nullptr || ui->buildButtonIndex < 0 || ui->buildButtonIndex >= kSlots)
            {
                continue;
            }
            const int32_t s = ui->buildButtonIndex;
            // The tier of the last tech upgrade among the squad's requirements.
            int32_t t = 0;
            // A squad without such a requirement stays in tier 0. The last match wins, not the
            // highest: upgrades of tier 2 and then tier 1 put the squad in tier 1. Requirements of
            // other kinds fail the cast and are passed over.
            if (const auto* requirements = FindBagOf<SquadPrerequisiteExtInfo>(blueprint))
            {
                for (const auto& requirement : requirements->requirements)
                {
                    const auto* upgrade =
                        dynamic_cast<const UpgradePrerequisite*>(requirement.get());
                    const UpgradeBag* bag =
                        upgrade != nullptr ? FindBagOf<UpgradeBag>(upgrade->upgrade) : nullptr;
                    if (bag != nullptr && ValidTier(bag->techTier))
                    {
                        t = bag->techTier;
                    }
                }
            }
            if (SFWidget* marker = m_autoProductionMarkers[t][s])
            {
                // `selected` cannot be null here, since a queue exists only for a selected entity.
                // The marker shows when this very squad is the one the building repeats.
                marker->SetVisible(automatic != nullptr &&
                                   automatic->GetRepeatProduction(selected->GetID()) == blueprint);
            }
            if (SFWidget* hint = m_hintMarkers[t][s])
            {
                hint->SetVisible(
                    HintPointManager::Instance().HasBlueprintHint(kSquadHintType, blueprint));
            }
            SFButton* button = m_slotButtons[t][s];
            if (button == nullptr)
            {
                continue;
            }
            // A squad without an icon name gets an empty path, not one that ends at the folder.
            const std::string icon =
                ui->iconName.empty()
                    ? std::string()
                    : BuildIconPath({ui->textureFolder, "icon_squads/", ui->iconName});
            BindingHotkey hotkey;
            if (FindFillHotkey(t * kSlots + s, *item, hotkey))
            {
                m_slotHotkeys[t][s] = hotkey;
                if (m_slotHotkeyTexts[t][s] != nullptr)
                {
                    m_slotHotkeyTexts[t][s]->SetText(hotkey.displayText.c_str(), false);
                }
            }
            button->SetVisible(true);
            button->SetEnabled(!disabled);
            button->SetStateImage(SFButton::State_Up, icon.c_str());
            // Marks the slot as filled for the loop below and gives OnWidgetPressed the blueprint
            // to order. The const_cast only fits the untyped user pointer; StoredBlueprint hands
            // it back as const. If two squads claim the same slot, the later one in the queue's
            // order stays.
            button->SetUserPointer(const_cast<PropertyBagGroup*>(blueprint));
            FillTooltip(*button, ui->squadName, *item, producer, reasons, owner);
        }
    }
    for (int32_t t = 0; t < kTiers; ++t)
    {
        for (int32_t s = 0; s < kSlots; ++s)
        {
            SFButton* button = m_slotButtons[t][s];
            if (button == nullptr || button->GetUserPointer() != nullptr)
            {
                continue;
            }
            button->SetVisible(false);
            if (m_autoProductionMarkers[t][s] != nullptr)
            {
                m_autoProductionMarkers[t][s]->SetVisible(false);
            }
            if (m_hintMarkers[t][s] != nullptr)
            {
                m_hintMarkers[t][s]->SetVisible(false);
            }
        }
    }
}

void BindingBuildTech::FillUpgrades(const BindingUpdateContext& context)
{
    const Entity* selected = context.GetSelectedEntity();
    const ConstOwnerPointer owner(selected);
    const ProductionQueue* queue = selected != nullptr ? GetOwnerProductionQueue(owner) : nullptr;
    CommandIssueProxy* proxy = context.GetProxy();
    const ProductionOwner producer = ProductionOwner::Of(owner);
    if (queue != nullptr)
    {
        for (const auto& item : queue->GetProducible(ProductionItem::PITEM_Upgrade))
        {
            const PropertyBagGroup* blueprint = item->GetBlueprint();
            const UpgradeBag* bag = FindBagOf<UpgradeBag>(blueprint);
            // Only tech upgrades with a valid tier and place belong in the tree. A single index
            // covers both rows of buttons, hence the limit of kSlots + kUpgrades.
            if (bag == nullptr || bag->multiplayerUsage != UpgradeBag::MU_Tech ||
                bag->buttonIndex < 0 || bag->buttonIndex >= kSlots + kUpgrades ||
                !ValidTier(bag->techTier))
            {
                continue;
            }
            const int32_t p = bag->buttonIndex;
            const int32_t t = bag->techTier;
            // Indices below kSlots share the squads' slots, the rest go to the upgrade buttons: an
            // index equal to kSlots is upgrade button 0 of its tier.
            const bool inSlot = p < kSlots;
            SFButton* button = inSlot ? m_slotButtons[t][p] : m_upgradeButtons[t][p - kSlots];
            if (button == nullptr)
            {
                continue;
            }
            ProductionReasonList reasons;
            if (proxy != nullptr)
            {
                proxy->CanProduce(owner, ProductionItem::PITEM_Upgrade, blueprint, reasons);
            }
            // Skipped before anything is touched, so a slot keeps the squad that FillSquadSlots
            // put there.
            if (HasReason(reasons, {PR_DisplayRequirements}))
            {
                continue;
            }
            // Unlike squads, upgrades that are not producible or have no valid owner stay visible
            // and are merely disabled.
            const bool disabled =
                HasReason(reasons, {PR_NotProducible, PR_UsageRequirements, PR_PopulationCap,
                                    PR_MaxCount, PR_NotAvailable, PR_NoValidOwner});
            // Reaching the limit is read as already researched. Such an upgrade button is hidden,
            // while a slot is left to its squad; if no squad filled it, the last loop hides it
            // after all.
            const bool researched = HasReason(reasons, {PR_LimitReached});
            button->SetVisible(true);
            if (researched)
            {
                if (!inSlot)
                {
                    button->SetVisible(false);
                }
                else if (!m_slotHoldsSquad[t][p])
                {
                    // The slot goes back to the squad placed there, without the upgrade's key.
                    m_slotHotkeys[t][p].Reset();
                    m_slotHoldsSquad[t][p] = true;
                }
                continue;
            }
            if (inSlot)
            {
                // From now on a press on this slot orders an upgrade, and a right-click on it no
                // longer toggles repeated production.
                m_slotHoldsSquad[t][p] = false;
            }
            button->SetEnabled(!disabled);
            button->SetStateImage(SFButton::State_Up, bag->iconFilePath.c_str());
            button->SetUserPointer(const_cast<PropertyBagGroup*>(blueprint));
            BindingHotkey hotkey;
            // Only an enabled upgrade in a slot stores its key. For an upgrade button the key that
            // was found is dropped, because OnInput looks at slot hotkeys alone.
            if (!disabled &&
                FindFillHotkey(t * kSlots + (inSlot ? p : p - kSlots), *item, hotkey) && inSlot)
            {
                m_slotHotkeys[t][p] = hotkey;
                if (m_slotHotkeyTexts[t][p] != nullptr)
                {
                    m_slotHotkeyTexts[t][p]->SetText(hotkey.displayText.c_str(), false);
                }
            }
            const UIInfoData* ui = item->GetUIInfo();
            FillTooltip(*button, ui != nullptr ? ui->screenName : LocString::EmptyString(), *item,
                        producer, reasons, owner);
        }
    }
    // Runs after both fills, so a slot left without a squad and without an upgrade ends up hidden,
    // even if it was made visible above for a researched upgrade.
    for (int32_t t = 0; t < kTiers; ++t)
    {
        for (SFButton* button : m_slotButtons[t])
        {
            if (button != nullptr && button->GetUserPointer() == nullptr)
            {
                button->SetVisible(false);
            }
        }
        for (SFButton* button : m_upgradeButtons[t])
        {
            if (button != nullptr && button->GetUserPointer() == nullptr)
            {
                button->SetVisible(false);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Orders

void BindingBuildTech::Execute(const BindingUpdateContext& context)
{
    // Selecting the headquarters and looking at it are two steps: a first press selects it, and a
    // press while it is selected moves the camera there. In a replay neither happens.
    if (m_environment->IsPlayingReplay())
    {
        return;
    }
    UIWorld* uiWorld = context.GetUIWorld();
    UIEntity* hq = uiWorld != nullptr ? uiWorld->FindUIEntity(m_hqEntity) : nullptr;
    if (hq == nullptr)
    {
        return;
    }
    if (m_environment->IsSelected(*hq))
    {
        m_environment->MoveCameraTo(hq->GetPosition());
    }
    else if (hq->GetAnimator() != nullptr)
    {
        // Set ahead of the next Update, so that OnInput already accepts slot hotkeys; Update then
        // works the flag out again from the real selection.
        m_techTreeShown = true;
        m_environment->SelectOnly(*hq);
    }
}

void BindingBuildTech::ReportFailure(const BindingUpdateContext& context,
                                     const ConstOwnerPointer& owner,
                                     const ProductionReasonList& reasons) const
{
    // Only a CommandProxy can report a failure. With another kind of proxy, or none, the refusal
    // stays silent.
    if (auto* proxy = dynamic_cast<CommandProxy*>(context.GetProxy()))
    {
        proxy->ReportProductionFailure(owner, reasons);
    }
}

void BindingBuildTech::OrderUpgrade(const BindingUpdateContext& context,
                                    const ConstOwnerPointer& owner,
                                    const PropertyBagGroup* blueprint)
{
    CommandIssueProxy* proxy = context.GetProxy();
    if (proxy == nullptr)
    {
        return;
    }
    ProductionReasonList reasons;
    // Asked again at the moment of the order, because the button's state dates from the last fill
    // and resources or limits may have changed since. On a refusal the fresh reasons are reported.
    if (proxy->CanProduce(owner, ProductionItem::PITEM_Upgrade, blueprint, reasons))
    {
        proxy->IssueUpgrade(owner, blueprint);
        // The hint has done its work once the order is issued; a refused order leaves it in place.
        HintPointManager::Instance().RemoveBlueprintHint(kUpgradeHintType, blueprint);
        m_needsRefresh = true;
    }
    else
    {
        ReportFailure(context, owner, reasons);
    }
}

void BindingBuildTech::OrderSquad(const BindingUpdateContext& context, const Entity& entity,
                                  const PropertyBagGroup* blueprint)
{
    // Works like OrderUpgrade, but takes the entity itself, which IssueBuildSquad needs besides
    // the owner used for the check. The caller has already made sure that an entity is selected.
    CommandIssueProxy* proxy = context.GetProxy();
    if (proxy == nullptr)
    {
        return;
    }
    const ConstOwnerPointer owner(&entity);
    ProductionReasonList reasons;
    if (proxy->CanProduce(owner, ProductionItem::PITEM_Spawn, blueprint, reasons))
    {
        proxy->IssueBuildSquad(entity, ProductionItem::PITEM_Spawn, blueprint);
        HintPointManager::Instance().RemoveBlueprintHint(kSquadHintType, blueprint);
        m_needsRefresh = true;
    }
    else
    {
        ReportFailure(context, owner, reasons);
    }
}

void BindingBuildTech::ToggleAutoProduction(const BindingUpdateContext& context, int32_t tier,
                                            int32_t slot)
{
    // The tier and slot index the buttons unchecked; OnWidgetPressed passes only values it decoded
    // from a range it has tested.
    const Entity* selected = context.GetSelectedEntity();
    const PropertyBagGroup* blueprint = StoredBlueprint(m_slotButtons[tier][slot]);
    AutomaticOrders* automatic = m_environment->GetAutomaticOrders();
    if (selected == nullptr || blueprint == nullptr || automatic == nullptr)
    {
        return;
    }
    // The same blueprint again switches repetition off; another one replaces it.
    automatic->ToggleRepeatProduction(selected->GetID(), blueprint);
    // The marker is redrawn by the next fill, which compares the repeated blueprint with the one
    // in the slot.
    m_needsRefresh = true;
}

void BindingBuildTech::OnWidgetPressed(const BindingUpdateContext& context, int32_t argument)
{
    // Checked when the queued press is handled, since the right to give orders may have been lost
    // after the click.
    if (m_environment->IsPlayingReplay() || !context.CanOrder())
    {
        return;
    }
    const Entity* selected = context.GetSelectedEntity();
    const ConstOwnerPointer owner(selected);
    // Each kind of press owns a block of numbers starting at its base, so the range tells the kind
    // and the offset tells the place.
    if (argument >= kUpgradePress && argument < kUpgradePress + kTiers * kUpgrades)
    {
        const int32_t index = argument - kUpgradePress;
        OrderUpgrade(context, owner,
                     StoredBlueprint(m_upgradeButtons[index / kUpgrades][index % kUpgrades]));
        return;
    }
    if (argument >= kSlotPress && argument < kSlotPress + kTiers * kSlots)
    {
        // Reverses the packing done in PressArgumentOf and OnInput: the quotient is the tier, the
        // remainder the slot.
        const int32_t t = (argument - kSlotPress) / kSlots;
        const int32_t s = (argument - kSlotPress) % kSlots;
        const PropertyBagGroup* blueprint = StoredBlueprint(m_slotButtons[t][s]);
        // A slot can hold a squad or an upgrade, and the stored blueprint alone does not say which
        // order to give; the flag set by FillUpgrades does.
        if (!m_slotHoldsSquad[t][s])
        {
            OrderUpgrade(context, owner, blueprint);
        }
        else if (selected != nullptr)
        {
            OrderSquad(context, *selected, blueprint);
        }
        return;
    }
    // These numbers come from right-clicks in OnInput, not from a widget's release handler.
    if (argument >= kAutoMarkerPress && argument < kAutoMarkerPress + kTiers * kSlots)
    {
        const int32_t index = argument - kAutoMarkerPress;
        ToggleAutoProduction(context, index / kSlots, index % kSlots);
    }
}

bool BindingBuildTech::OnInput(const Plat::InputEvent* event)
{
    BindingHost* host = GetHost();
    // Input is left to others while the tree is hidden. The loop below ends at the first slot that
    // matches, in order of tier and then slot, so if two slots share a key the earlier one gets
    // it.
    if (!m_techTreeShown || event == nullptr || host == nullptr)
    {
        return false;
    }
    for (int32_t t = 0; t < kTiers; ++t)
    {
        for (int32_t s = 0; s < kSlots; ++s)
        {
            const BindingHotkey& hotkey = m_slotHotkeys[t][s];
            if (hotkey.IsSet() && Plat::Input::IsComboKeyPressed(hotkey.combo, *event))
            {
                // Sends the same number as a click on the slot, so keyboard and mouse go through
                // the same checks in OnWidgetPressed. Returning true marks the event as used.
                host->QueueWidgetPress(this, kSlotPress + t * kSlots + s);
                return true;
            }
            SFButton* button = m_slotButtons[t][s];
            // Releasing the right button over a slot toggles repeated production. Slots that hold
            // an upgrade are left out, as only squads can be repeated.
            if (button != nullptr && m_slotHoldsSquad[t][s] &&
                event->type == Plat::InputEvent_KeyRelease && event->key == Plat::Key_MouseRight &&
                button->GetMouseOver())
            {
                host->QueueWidgetPress(this, kAutoMarkerPress + t * kSlots + s);
                return true;
            }
        }
    }
    return false;
}
