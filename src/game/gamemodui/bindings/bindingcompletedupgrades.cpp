/*
 * Walks the upgrades in the selected owner's production queue and writes each completed wargear
 * upgrade onto one button of the wargear panel. IsActive filters by game kind and selection, Bind
 * looks up the two buttons, and Update chooses between them by whether the local player can
 * command the selection. Each match overwrites the one before it, so the queue's order decides
 * what stays on the button.
 */
#include "game/gamemodui/bindings/bindingcompletedupgrades.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemodui/bindings/bindingupgradebutton.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/hudqueries.h"
#include "game/scaleform/sfbutton.h"

namespace
{
// Whether the owner has completed the upgrade: a squad by its own upgrades, an entity by its
// upgrade extension's count.
bool OwnerHasUpgrade(const Entity* entity, const Squad* squad, const PropertyBagGroup* upgrade)
{
    // The entity decides when there is one, and the squad is not looked at. An owner without the
    // matching upgrade extension counts as having completed nothing.
    if (entity != nullptr)
    {
        const UpgradeExt* ext = UpgradeExt::Of(*entity);
        return ext != nullptr && ext->GetUpgrades().CountUpgrade(upgrade) != 0;
    }
    const SquadUpgradeExt* ext = FindSquadUpgradeExt(squad);
    return ext != nullptr && ext->GetUpgrades().CountUpgrade(upgrade) != 0;
}
}  // namespace

BindingCompletedUpgrades::BindingCompletedUpgrades(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingCompletedUpgrades::IsActive(const BindingUpdateContext& context)
{
    // These tests do not depend on the selection, so they come before the queries that search it.
    if (HUDQueries::IsSetupSurvivalGame() || context.GetLocalPlayer() == nullptr ||
        HUDQueries::IsWatchingReplay())
    {
        return false;
    }
    // One hero squad in the selection is enough to turn this binding off, which keeps it from
    // writing to buttons that the commander-wargear binding is filling.
    if (!context.IsSingleSelection() || SelectionKeys::FindHeroSquadInSelection(context) != nullptr)
    {
        return false;
    }
    const Entity* entity = context.GetSelectedEntity();
    // No entity at this point means the single selection is a squad, which passes.
    return entity == nullptr || !HUDQueries::IsHQEntity(entity);
}

bool BindingCompletedUpgrades::Bind()
{
    Dictionary& keys = Dictionary::Instance();
    // A button that is not found does not make Bind fail; Update checks both pointers itself.
    FindButton(keys.GetKey(kOwnButtonPath), m_ownButton);
    FindButton(keys.GetKey(kEnemyButtonPath), m_enemyButton);
    return true;
}

void BindingCompletedUpgrades::Unbind()
{
    ReleaseWidget(m_ownButton);
    ReleaseWidget(m_enemyButton);
    Binding::Unbind();
}

void BindingCompletedUpgrades::Update(const BindingUpdateContext& context)
{
    if (m_ownButton == nullptr || m_enemyButton == nullptr)
    {
        return;
    }
    const Entity* entity = context.GetSelectedEntity();
    const SquadGroupTemp& squads = context.GetSelectedSquads();
    // squads[0] is read only after the emptiness test, and a selected entity takes precedence over
    // any squad.
    const Squad* squad = entity == nullptr && !squads.empty() ? squads[0] : nullptr;
    if (entity == nullptr && squad == nullptr)
    {
        return;
    }
    const ConstOwnerPointer owner =
        entity != nullptr ? ConstOwnerPointer(entity) : ConstOwnerPointer(squad);
    const ProductionQueue* queue = GetOwnerProductionQueue(owner);
    if (queue == nullptr)
    {
        return;
    }
    // An entity offers its upgrades, a squad its squad upgrades.
    const ProductionItem::Kind kind =
        entity != nullptr ? ProductionItem::PITEM_Upgrade : ProductionItem::PITEM_SquadUpgrade;
    // The side is settled once, before the loop, so all matches of one pass land on the same
    // button.
    SFButton* button = context.CanCommand() ? m_ownButton : m_enemyButton;
    // If the queue lists A, B and C and the owner has completed A and C, the button first takes
    // A's icon, text and blueprint, then C's, and keeps C's.
    for (const auto& item : queue->GetProducible(kind))
    {
        if (item == nullptr || !OwnerHasUpgrade(entity, squad, item->GetBlueprint()))
        {
            continue;
        }
        // The wargear panel takes the upgrades whose multiplayer usage is wargear.
        const UpgradeBag* data = FindUpgradeData(item->GetBlueprint());
        if (data == nullptr || data->multiplayerUsage != UpgradeBag::MU_Wargear)
        {
            continue;
        }
        // The button carries the upgrade's blueprint, as the commander-wargear binding's
        // equipped items do: the item the tooltip is about, from which its UI data is read.
        button->SetUserPointer(const_cast<PropertyBagGroup*>(item->GetBlueprint()));
        button->SetStateImage(SFButton::State_Up, data->iconFilePath.c_str());
        button->SetVisible(true);
        button->SetTooltipNumber(kTooltipKind);
        const UIInfoData* ui = item->GetUIInfo();
        // Both texts are written even without UI info, so that an earlier match's text does not
        // stay beside this item's icon.
        button->GetTooltip().SetText1(ui != nullptr ? ui->screenName.c_str() : u"");
        button->GetTooltip().SetText3(ui != nullptr ? ui->helpText.c_str() : u"");
    }
}
