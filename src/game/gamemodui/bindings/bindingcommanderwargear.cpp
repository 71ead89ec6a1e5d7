/*
 * Fills the wargear panel for the current selection, either with plain upgrade buttons or with a
 * hero squad's wargear. IsActive notes a change of selection and raises a refresh flag, which Bind
 * raises too; the next Update then picks the mode, rebuilds the child buttons from the owner's
 * producible items and drives them. IsActive therefore has to run before Update, which relies on
 * the selection it remembered. The panel owns its children through two lists and passes updates,
 * input and hot-key refreshes on to them. Equipped slots and frames are set again on each Update,
 * with or without a refresh.
 */
#include "game/gamemodui/bindings/bindingcommanderwargear.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingupgradebutton.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hudqueries.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// Tested as bit masks, so one matching bit is enough: a game type of 0x8 counts as campaign.
constexpr int32_t kCampaignTypes = 0x2 | 0x8;
constexpr int32_t kBastionTypes = 0x20 | 0x40;

// The order matters: an upgrade's wargearKind is used directly as the index here, so 0 is the
// weapon, 1 the armour and 2 the accessory. The enemy paths must keep the same order.
const char* const kOwnEquippedPaths[BindingCommanderWargear::kEquippedSlots] = {
    "/wargear/panel/equipped_weapon", "/wargear/panel/equipped_armor",
    "/wargear/panel/equipped_accessory"};
const char* const kEnemyEquippedPaths[BindingCommanderWargear::kEquippedSlots] = {
    "/wargear/enemy_panel/equipped_weapon", "/wargear/enemy_panel/equipped_armor",
    "/wargear/enemy_panel/equipped_accessory"};

bool HasReason(const ProductionReasonList& reasons, int32_t reason)
{
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}

// The squad's members in the world, alive or not.
bool SquadHasUnitType(const World& world, const Squad& squad, const char* unitType)
{
    for (const uint32_t id : squad.GetMemberIDs())
    {
        // An id without an entity, or a blueprint without type info, is passed over and the search
        // goes on.
        const Entity* member = world.GetEntityFromID(id);
        const TypeExtInfo* type =
            member != nullptr ? GetTypeExtInfoOrNull(member->GetBlueprint()) : nullptr;
        if (type != nullptr && type->HasUnitType(unitType))
        {
            return true;
        }
    }
    return false;
}

// Whether the squad, or one of its members, has the upgrade.
bool HeroHasUpgrade(const World& world, const Squad& squad, const PropertyBagGroup* upgrade)
{
    // An upgrade may be recorded on the squad or on a single member, so both places are searched,
    // the squad first.
    if (const SquadUpgradeExt* ext = FindSquadUpgradeExt(&squad))
    {
        if (ext->GetUpgrades().CountUpgrade(upgrade) != 0)
        {
            return true;
        }
    }
    for (const uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = world.GetEntityFromID(id);
        const UpgradeExt* ext = member != nullptr ? UpgradeExt::Of(*member) : nullptr;
        if (ext != nullptr && ext->GetUpgrades().CountUpgrade(upgrade) != 0)
        {
            return true;
        }
    }
    return false;
}

// Panel parts are looked up without checking the result, so a missing one arrives here as null.
void SetVisible(SFWidget* widget, bool visible)
{
    if (widget != nullptr)
    {
        widget->SetVisible(visible);
    }
}
}  // namespace

// Both ids start invalid, so the first real selection counts as a change.
BindingCommanderWargear::BindingCommanderWargear(BindingHost* host,
                                                 CampaignUpgradesShown campaignUpgrades)
    : Binding(host),
      m_campaignUpgrades(std::move(campaignUpgrades)),
      m_shownHero(Squad::InvalidID),
      m_lastSelected(Entity::InvalidID)
{
    SetPanelSlot(kPanelSlot);
}

BindingCommanderWargear::~BindingCommanderWargear()
{
    // As the host deletes its bindings: without unbinding, the panels may be gone already.
    for (ButtonList* list : {&m_upgradeButtons, &m_wargearButtons})
    {
        for (BindingUpgradeButton* button : *list)
        {
            delete button;
        }
        list->clear();
    }
}

// Unbinds what is still bound before deleting it, so a child does not go away while holding
// widgets. The list is emptied afterwards, which makes calls on an empty or already cleared list
// harmless.
void BindingCommanderWargear::DeleteButtons(ButtonList& buttons)
{
    for (BindingUpgradeButton* button : buttons)
    {
        if (button->IsBound())
        {
            BindingHost::ForceUnbind(*button);
        }
        delete button;
    }
    buttons.clear();
}

void BindingCommanderWargear::RefreshHotkeys()
{
    for (BindingUpgradeButton* button : m_upgradeButtons)
    {
        button->RefreshHotkeys();
    }
    for (BindingUpgradeButton* button : m_wargearButtons)
    {
        button->RefreshHotkeys();
    }
}

// Does more than answer: on success it stores the selected id and its kind, and raises the refresh
// flag when either differs from last time. The early exits leave the remembered selection
// untouched.
bool BindingCommanderWargear::IsActive(const BindingUpdateContext& context)
{
    if (context.GetLocalPlayer() == nullptr || HUDQueries::IsWatchingReplay() ||
        (HUDQueries::GetSetupGameType() & kBastionTypes) != 0)
    {
        return false;
    }
    uint32_t selected = Entity::InvalidID;
    if (const Entity* entity = context.GetSelectedEntity())
    {
        const TypeExtInfo* type = GetTypeExtInfoOrNull(entity->GetBlueprint());
        if (type != nullptr && type->IsHQ())
        {
            return false;
        }
        selected = entity->GetID();
    }
    else
    {
        const SquadGroupTemp& squads = context.GetActiveSquads();
        // Without a selected entity, exactly one squad with at least one member is needed; two
        // active squads hide the panel.
        if (squads.size() != 1 || squads[0] == nullptr || squads[0]->GetMemberIDs().empty())
        {
            return false;
        }
        selected = squads[0]->GetID();
    }
    // Entity and squad ids are counted apart: a squad and an entity may share one.
    const bool isEntity = context.GetSelectedEntity() != nullptr;
    // Going from squad 7 to entity 7 leaves the id equal, and only the second test notices the
    // change.
    if (selected != m_lastSelected || isEntity != m_lastSelectedIsEntity)
    {
        m_needsRefresh = true;
    }
    m_lastSelected = selected;
    m_lastSelectedIsEntity = isEntity;
    return true;
}

bool BindingCommanderWargear::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    for (int32_t slot = 0; slot < kEquippedSlots; ++slot)
    {
        // Missing buttons are tolerated; later code checks each pointer.
        FindButton(keys.GetKey(kOwnEquippedPaths[slot]), m_ownEquipped[slot]);
        FindButton(keys.GetKey(kEnemyEquippedPaths[slot]), m_enemyEquipped[slot]);
    }
    FindWidget(keys.GetKey("/wargear"), m_panelRoot);
    FindWidget(keys.GetKey("/wargear/frame"), m_frame);
    FindWidget(keys.GetKey("/wargear/frame2"), m_frame2);
    FindWidget(keys.GetKey("/wargear/enemy_frame"), m_enemyFrame);
    FindWidget(keys.GetKey("/wargear/enemy_frame2"), m_enemyFrame2);
    char path[96];
    for (int32_t index = 0; index < kButtons; ++index)
    {
        // Index 3 gives ".../button_wargear03/hotkey/hotkey_text". These indices are the same as
        // an upgrade's buttonIndex.
        std::snprintf(path, sizeof(path), "/wargear/panel/button_wargear%02i/hotkey/hotkey_text",
                      index);
        // The labels start blank because RefreshHeroWargear writes only to those whose button has
        // a key.
        if (FindText(keys.GetKey(path), m_hotkeyTexts[index]) && m_hotkeyTexts[index] != nullptr)
        {
            m_hotkeyTexts[index]->SetText(u"");
        }
    }
    // Newly found widgets carry no equipped items yet, so the panel must be filled even when the
    // selection is the same as before.
    m_needsRefresh = true;
    return true;
}

void BindingCommanderWargear::Unbind()
{
    for (int32_t slot = 0; slot < kEquippedSlots; ++slot)
    {
        ReleaseWidget(m_ownEquipped[slot]);
        ReleaseWidget(m_enemyEquipped[slot]);
    }
    ReleaseWidget(m_panelRoot);
    ReleaseWidget(m_frame);
    ReleaseWidget(m_frame2);
    ReleaseWidget(m_enemyFrame);
    ReleaseWidget(m_enemyFrame2);
    // The children are not kept for a later binding; the refresh that Bind asks for makes new
    // ones.
    DeleteButtons(m_upgradeButtons);
    DeleteButtons(m_wargearButtons);
    for (SFText*& text : m_hotkeyTexts)
    {
        ReleaseWidget(text);
    }
    Binding::Unbind();
}

bool BindingCommanderWargear::OnInput(const Plat::InputEvent* event)
{
    // The first button that takes the event ends the search. After a refresh at most one of the
    // two lists holds buttons, since each refresh path empties the other list.
    for (BindingUpgradeButton* button : m_upgradeButtons)
    {
        if (button->HandleInput(event))
        {
            return true;
        }
    }
    for (BindingUpgradeButton* button : m_wargearButtons)
    {
        if (button->HandleInput(event))
        {
            return true;
        }
    }
    return false;
}

void BindingCommanderWargear::RebuildHeroSquads(const BindingUpdateContext& context)
{
    // Covers the squads of all players, not just the local one, so a selected enemy hero is
    // recognised too. Ids are stored instead of pointers, and without a world the list stays
    // empty.
    m_heroSquads.clear();
    const World* world = context.GetWorld();
    if (world == nullptr)
    {
        return;
    }
    for (size_t index = 0; index < world->GetPlayerCount(); ++index)
    {
        const Player* player = world->GetPlayerAt(index);
        if (player == nullptr)
        {
            continue;
        }
        for (const uint32_t id : player->GetSquads())
        {
            const Squad* squad = world->GetSquadFromID(id);
            if (squad != nullptr && SquadHasUnitType(*world, *squad, "hero"))
            {
                m_heroSquads.push_back(id);
            }
        }
    }
}

void BindingCommanderWargear::Update(const BindingUpdateContext& context)
{
    // Must come before the selection is examined, because the hero test below searches this list.
    RebuildHeroSquads(context);
    const SquadGroupTemp& active = context.GetActiveSquads();
    bool hero = false;
    if (m_needsRefresh)
    {
        m_shownHero = Squad::InvalidID;
        const Squad* last = nullptr;
        if (context.GetLocalPlayer() != nullptr)
        {
            const SquadGroupTemp& selected = context.GetSelectedSquads();
            for (size_t index = 0; index < selected.size(); ++index)
            {
                const Squad* squad = selected[index];
                if (squad != nullptr && std::find(m_heroSquads.begin(), m_heroSquads.end(),
                                                  squad->GetID()) != m_heroSquads.end())
                {
                    // No break here, so the last hero in the selection wins: with hero A, a plain
                    // squad and hero B selected, B is kept.
                    last = squad;
                }
            }
        }
        if (last != nullptr)
        {
            m_shownHero = last->GetID();
            // The hero must also be the first active squad. Otherwise m_shownHero is set but the
            // panel stays in upgrade mode.
            hero = active.size() != 0 && active[0] == last;
        }
    }
    else
    {
        // Between refreshes the remembered selection answers the question. The kind is checked
        // first because an entity could carry the same id as the hero squad.
        hero = !m_lastSelectedIsEntity && m_lastSelected == m_shownHero;
    }

    const Entity* selectedEntity = context.GetSelectedEntity();
    // A selected entity takes precedence over any active squad, and with neither the owner stays
    // empty.
    const Squad* ownerSquad = selectedEntity == nullptr && active.size() != 0 ? active[0] : nullptr;
    const ConstOwnerPointer owner = selectedEntity != nullptr ? ConstOwnerPointer(selectedEntity)
                                    : ownerSquad != nullptr   ? ConstOwnerPointer(ownerSquad)
                                                              : ConstOwnerPointer();
    const bool campaign = (HUDQueries::GetSetupGameType() & kCampaignTypes) != 0;
    // Hero wargear needs both a hero and a non-campaign game; a hero selected in a campaign still
    // gets the upgrade buttons.
    const bool upgradeMode = campaign || !hero;

    if (m_needsRefresh)
    {
        // The user pointer marks an equipped slot as filled. Clearing all of them first keeps an
        // item of the previous selection from staying visible, and in upgrade mode nothing sets
        // them again.
        for (int32_t slot = 0; slot < kEquippedSlots; ++slot)
        {
            for (SFButton* button : {m_ownEquipped[slot], m_enemyEquipped[slot]})
            {
                if (button != nullptr)
                {
                    button->SetUserPointer(nullptr);
                }
            }
        }
        // The kind follows the owner: squad upgrades for a squad, plain upgrades for an entity or
        // no owner.
        if (upgradeMode || ownerSquad == nullptr)
        {
            RefreshUpgrades(context, owner,
                            ownerSquad != nullptr ? ProductionItem::PITEM_SquadUpgrade
                                                  : ProductionItem::PITEM_Upgrade);
        }
        else
        {
            RefreshHeroWargear(context, owner);
        }
        // Drives the new children within the same update, which is why the separate child-update
        // request can be dropped as well.
        DriveChildren(context);
        m_needsRefresh = false;
        m_needsChildUpdate = false;
    }
    else if (m_needsChildUpdate)
    {
        DriveChildren(context);
        m_needsChildUpdate = false;
    }

    // Runs on each update; only slots that ShowEquipped has marked become visible.
    for (int32_t slot = 0; slot < kEquippedSlots; ++slot)
    {
        for (SFButton* button : {m_ownEquipped[slot], m_enemyEquipped[slot]})
        {
            SetVisible(button, button != nullptr && button->GetUserPointer() != nullptr);
        }
    }
    // The two flags choose exactly one of the four frames. A shown hero the player cannot command
    // gets m_enemyFrame, while a commandable selection without a shown hero gets m_frame2.
    const bool heroShown = !upgradeMode && m_shownHero != Squad::InvalidID &&
                           ownerSquad != nullptr && ownerSquad->GetID() == m_shownHero;
    const bool control = context.CanCommand();
    SetVisible(m_frame, heroShown && control);
    SetVisible(m_frame2, !heroShown && control);
    SetVisible(m_enemyFrame, heroShown && !control);
    SetVisible(m_enemyFrame2, !heroShown && !control);
}

void BindingCommanderWargear::CollectShownItems(const BindingUpdateContext& context,
                                                const ConstOwnerPointer& owner,
                                                const ProductionQueue::ItemList* items,
                                                ItemList& out)
{
    const CommandIssueProxy* proxy = context.GetProxy();
    if (items == nullptr || proxy == nullptr)
    {
        return;
    }
    for (const auto& item : *items)
    {
        if (item == nullptr)
        {
            continue;
        }
        // Shown unless the owner's queue does not offer it at all (or the player lost it).
        ProductionReasonList reasons;
        // The return value is ignored and only the reasons count, so an item refused on other
        // grounds still gets into the list.
        proxy->CanProduce(owner, item->GetKind(), item->GetBlueprint(), reasons);
        if (!HasReason(reasons, PR_NotProducible))
        {
            // The raw pointers still belong to the queue's items, so the result is meant for use
            // within the current refresh and not for keeping.
            out.push_back(item.get());
        }
    }
}

// Works out the tier from the entity's upgrades: a tier upgrade that has reached its limit counts
// as obtained, and the highest such tier wins. With tiers 1, 2 and 3 on offer and the first two at
// their limit, the result is 2. It is 0 when none is, or without an entity, queue or proxy.
uint32_t BindingCommanderWargear::GetHQTier(const Entity* entity,
                                            const BindingUpdateContext& context)
{
    if (entity == nullptr)
    {
        return 0;
    }
    const ConstOwnerPointer owner(entity);
    const ProductionQueue* queue = GetOwnerProductionQueue(owner);
    const CommandIssueProxy* proxy = context.GetProxy();
    if (queue == nullptr || proxy == nullptr)
    {
        return 0;
    }
    uint32_t tier = 0;
    for (const auto& item : queue->GetProducible(ProductionItem::PITEM_Upgrade))
    {
        const UpgradeBag* data = item != nullptr ? FindUpgradeData(item->GetBlueprint()) : nullptr;
        // A negative tier marks an upgrade that does not count here. Skipping it also keeps the
        // unsigned cast below from turning -1 into a huge tier.
        if (data == nullptr || data->techTier < 0)
        {
            continue;
        }
        ProductionReasonList reasons;
        proxy->CanProduce(owner, ProductionItem::PITEM_Upgrade, item->GetBlueprint(), reasons);
        if (HasReason(reasons, PR_LimitReached))
        {
            tier = std::max(tier, static_cast<uint32_t>(data->techTier));
        }
    }
    return tier;
}

// Reuses the old button made for the same item, or makes a new one; either way the caller takes
// ownership. The slot and mode matter only for a new button, as a reused one keeps its own.
BindingUpgradeButton* BindingCommanderWargear::TakeOrMake(ButtonList& old,
                                                          const ProductionItem& item, int32_t slot,
                                                          int32_t mode)
{
    const auto found =
        std::find_if(old.begin(), old.end(),
                     [&item](const BindingUpgradeButton* b) { return b->IsMadeFor(item); });
    if (found != old.end())
    {
        BindingUpgradeButton* button = *found;
        // Taking it out of the old list saves it from the DeleteButtons(old) at the end of the
        // refresh.
        old.erase(found);
        return button;
    }
    auto* button = new BindingUpgradeButton(slot, GetHost(), kButtonFormat, item, mode);
    // The keys are set at once because RefreshHeroWargear reads them right after this call.
    button->RefreshHotkeys();
    return button;
}

void BindingCommanderWargear::RefreshUpgrades(const BindingUpdateContext& context,
                                              const ConstOwnerPointer& owner, int32_t kind)
{
    // The two modes share the panel, so the other mode's buttons go before this one's are made.
    DeleteButtons(m_wargearButtons);
    ButtonList old = std::move(m_upgradeButtons);
    // A moved-from container may hold anything valid, so it is cleared before being filled again.
    m_upgradeButtons.clear();
    const bool campaign = (HUDQueries::GetSetupGameType() & kCampaignTypes) != 0;
    // In a campaign the callback must be set and return true; an unset one means no upgrades.
    // Outside a campaign it is not asked.
    if (!campaign || (m_campaignUpgrades && m_campaignUpgrades()))
    {
        const ProductionQueue* queue = owner.GetKind() != ConstOwnerPointer::OP_None
                                           ? GetOwnerProductionQueue(owner)
                                           : nullptr;
        ItemList items;
        if (queue != nullptr)
        {
            CollectShownItems(context, owner,
                              &queue->GetProducible(static_cast<ProductionItem::Kind>(kind)),
                              items);
        }
        for (const ProductionItem* item : items)
        {
            const UpgradeBag* data = FindUpgradeData(item->GetBlueprint());
            // The index picks the button clip, so a value outside 0 to kButtons - 1 has no place
            // on the panel.
            if (data == nullptr || data->buttonIndex < 0 || data->buttonIndex >= kButtons)
            {
                continue;
            }
            m_upgradeButtons.push_back(
                TakeOrMake(old, *item, data->buttonIndex, BindingUpgradeButton::kUpgradeMode));
        }
    }
    // What remains here belongs to items no longer shown; if nothing was collected, that is the
    // whole previous set.
    DeleteButtons(old);
}

// The caller must pass a slot type from 0 to kEquippedSlots - 1, as it indexes the arrays
// unchecked. If two owned items share a slot type, the later one replaces the earlier.
void BindingCommanderWargear::ShowEquipped(const BindingUpdateContext& context,
                                           const ProductionItem& item, int32_t slotType)
{
    SFButton* button = context.CanCommand() ? m_ownEquipped[slotType] : m_enemyEquipped[slotType];
    const UpgradeBag* data = FindUpgradeData(item.GetBlueprint());
    if (button == nullptr || data == nullptr)
    {
        return;
    }
    // Update reads this pointer only as a sign that the slot is filled, and hides the button while
    // it is null.
    button->SetUserPointer(const_cast<PropertyBagGroup*>(item.GetBlueprint()));
    button->SetStateImage(SFButton::State_Up, data->iconFilePath.c_str());
    button->SetEnabled(true);
    button->SetTooltipNumber(kEquippedTooltipKind);
    const UIInfoData* ui = item.GetUIInfo();
    button->GetTooltip().SetText1(ui != nullptr ? ui->screenName.c_str() : u"");
    button->GetTooltip().SetText3(ui != nullptr ? ui->helpText.c_str() : u"");
}

void BindingCommanderWargear::RefreshHeroWargear(const BindingUpdateContext& context,
                                                 const ConstOwnerPointer& owner)
{
    DeleteButtons(m_upgradeButtons);
    ButtonList old = std::move(m_wargearButtons);
    m_wargearButtons.clear();
    const World* world = context.GetWorld();
    // The owner carries only an id, so the squad is looked up again; an entity owner gives no
    // hero.
    const Squad* hero = world != nullptr && owner.GetKind() == ConstOwnerPointer::OP_Squad
                            ? world->GetSquadFromID(owner.GetID())
                            : nullptr;
    // Without a hero there is no queue and so no items, which is why the loop below can use hero
    // and world without checking them.
    const ProductionQueue* queue = hero != nullptr ? GetOwnerProductionQueue(owner) : nullptr;
    ItemList items;
    if (queue != nullptr)
    {
        CollectShownItems(context, owner, &queue->GetProducible(ProductionItem::PITEM_SquadUpgrade),
                          items);
    }
    const CommandIssueProxy* proxy = context.GetProxy();
    for (const ProductionItem* item : items)
    {
        const UpgradeBag* data = FindUpgradeData(item->GetBlueprint());
        // Keeps only the two usage kinds meant for this panel, and of these only upgrades tied to
        // this hero's blueprint.
        if (data == nullptr ||
            (data->multiplayerUsage != UpgradeBag::MU_Wargear &&
             data->multiplayerUsage != UpgradeBag::MU_Squad) ||
            data->heroBlueprint != hero->GetBlueprint())
        {
            continue;
        }
        // An owned upgrade moves to its equipped slot and gets no purchase button, even if its
        // slot type has no place to show it.
        if (HeroHasUpgrade(*world, *hero, item->GetBlueprint()))
        {
            // Three equipped slots: weapon, armour, accessory; other slot types have none.
            if (data->wargearKind >= 0 && data->wargearKind < kEquippedSlots)
            {
                ShowEquipped(context, *item, data->wargearKind);
            }
            continue;
        }
        if (data->buttonIndex < 0 || data->buttonIndex >= kButtons)
        {
            continue;
        }
        ProductionReasonList reasons;
        if (proxy != nullptr)
        {
            proxy->CanProduce(owner, ProductionItem::PITEM_SquadUpgrade, item->GetBlueprint(),
                              reasons);
        }
        // Checked only for upgrades not yet owned, so equipped items stay visible whatever their
        // display requirements say.
        if (HasReason(reasons, PR_DisplayRequirements))
        {
            continue;
        }
        BindingUpgradeButton* button =
            TakeOrMake(old, *item, data->buttonIndex, BindingUpgradeButton::kHeroWargearMode);
        m_wargearButtons.push_back(button);
        // The conditional yields a copy in both cases, and binding it to a const reference keeps
        // that copy alive to the end of the loop body. A button without keys gives an empty
        // display text.
        const BindingHotkey& hotkey =
            button->GetHotkeys().empty() ? BindingHotkey() : button->GetHotkeys().front();
        // The range check on buttonIndex above makes this index valid.
        SFText* text = m_hotkeyTexts[data->buttonIndex];
        if (!hotkey.displayText.empty() && text != nullptr)
        {
            text->SetText(hotkey.displayText.c_str());
        }
    }
    DeleteButtons(old);
}

// Puts each child through the host's own activity step, so the buttons are handled there like
// other bindings.
void BindingCommanderWargear::DriveChildren(const BindingUpdateContext& context)
{
    for (BindingUpgradeButton* button : m_upgradeButtons)
    {
        BindingHost::UpdateActivity(*button, context);
    }
    for (BindingUpgradeButton* button : m_wargearButtons)
    {
        BindingHost::UpdateActivity(*button, context);
    }
}
