// The wargear panel's upgrade button: when it is on the card for the single selected owner,
// which production reasons disable or hide it, its grid keys, and what a press orders.
#include "game/gamemodui/bindings/bindingupgradebutton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../gamemod/simulation/fakerecords.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemodui/bindings/bindingcommanderwargear.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/scaleform/sfbutton.h"
#include "selectionpanelbindingfixture.h"

namespace
{
using panelbindingtest::kLocal;

// Gives fixed answers whatever owner asks, so two items differ only in the kind and blueprint
// passed in. The tests compare the button's tooltip and hotkey with the values set here.
class UpgradeItem final : public ProductionItem
{
public:
    UpgradeItem(Kind kind, const PropertyBagGroup* blueprint) : m_kind(kind), m_blueprint(blueprint)
    {
        m_ui.screenName = LocString(u"Iron plates");
        m_ui.hotkeyName = "upgrade_plates";
    }
    Kind GetKind() const override { return m_kind; }
    const PropertyBagGroup* GetBlueprint() const override { return m_blueprint; }
    // In ticks: the tooltip test expects this 50 to come out as 5.0, a tenth of it.
    int32_t GetBuildTime(const ProductionOwner&) const override { return 50; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    const UIInfoData* GetUIInfo() const override { return &m_ui; }
    ResourceAmount GetCost(const ProductionOwner&) const override
    {
        ResourceAmount cost;
        cost.requisition = 120.0f;
        cost.power = 30.0f;
        return cost;
    }

private:
    Kind m_kind;
    // Borrowed, not owned; the blueprint has to outlive the item.
    const PropertyBagGroup* m_blueprint;
    UIInfoData m_ui;
};

// The owner's production queue offers the items the test gives it.
class UpgradeShop final : public ProducibleListBuilder, public ProductionQueueLookup
{
public:
    // Constructing a shop is enough to install it: both lookups are global instances, and from
    // here on they answer from this object.
    UpgradeShop()
    {
        ProducibleListBuilder::SetInstance(this);
        ProductionQueueLookup::SetInstance(this);
    }
    // Clears both instances so that nothing reaches a destroyed shop. They go back to null rather
    // than to an earlier instance, so shops must not be nested: ending the inner one would
    // uninstall the outer one too.
    ~UpgradeShop() override
    {
        ProducibleListBuilder::SetInstance(nullptr);
        ProductionQueueLookup::SetInstance(nullptr);
    }
    // Builds new items on every call and hands them to the caller through the list. They share a
    // blueprint with the item a button was given but are different objects, so the two can't be
    // matched by address. The owner is ignored.
    void Build(ProductionItem::Kind kind, const ConstOwnerPointer&, ItemList& out) override
    {
        for (const PropertyBagGroup* blueprint : offered)
        {
            out.push_back(std::make_unique<UpgradeItem>(kind, blueprint));
        }
    }
    const ProductionQueue* GetOwnerProductionQueue(const ConstOwnerPointer& owner) const override
    {
        // The queue stays null until a test fills it, hence the check before the owner is
        // compared. Any owner other than the queue's own gets null.
        return queue != nullptr && queue->GetOwner() == owner ? queue.get() : nullptr;
    }
    std::vector<const PropertyBagGroup*> offered;
    std::unique_ptr<ProductionQueue> queue;
};

class UpgradeButtonTest : public panelbindingtest::SelectionPanelBindingTest
{
protected:
    const PropertyBagGroup* Upgrade(const char* name, int32_t usage)
    {
        // Make returns a const blueprint, but the bag has to be added to it, hence the cast.
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {}, BGT_Upgrade));
        auto bag = std::make_unique<UpgradeBag>();
        // The usage is what the tests vary: MU_None keeps an unqueued upgrade off the card, and
        // only MU_Wargear can show as purchased.
        bag->multiplayerUsage = usage;
        bag->iconFilePath = std::string("data:ui/textures/") + name;
        blueprint->AddBag(UpgradeBag::kKey, std::move(bag));
        return blueprint;
    }
    BindingUpgradeButton* Button(int32_t slot, const PropertyBagGroup* blueprint,
                                 int32_t mode = BindingUpgradeButton::kUpgradeMode)
    {
        // The button is given a reference to this item, so the fixture keeps the item alive.
        // Because the vector holds pointers, its growth on later calls does not move the items.
        // Items stand in call order: items[0] belongs to the first button made, items[1] to the
        // second.
        items.push_back(
            std::make_unique<UpgradeItem>(ProductionItem::PITEM_SquadUpgrade, blueprint));
        return Add(new BindingUpgradeButton(slot, &host, BindingCommanderWargear::kButtonFormat,
                                            *items.back(), mode));
    }
    // The predicted queue holds one order of the item.
    void Queue(const ProductionItem& item)
    {
        // Replaces the whole predicted queue instead of adding to it, so an earlier order is gone
        // after a second call. The entry is always made for the fixture's squad and keeps the
        // item's address.
        proxy.queue = CommandIssueProxy::PredictedQueue{
            ProductionQueueEntry(1, &item, ProductionOwner::Of(ConstOwnerPointer(squad)), nullptr)};
    }

    std::vector<std::unique_ptr<UpgradeItem>> items;
    const PropertyBagGroup* trooper = sim.blueprints.Make("ebps\\trooper", {});
    const PropertyBagGroup* line = sim.SquadBlueprint("sbps\\line");
    // Members are initialised in declaration order, so the two blueprints must stay declared above
    // the squad that is built from them.
    Squad* squad = MakeSquad(line, trooper, kLocal, 2, 0.0f);
    const PropertyBagGroup* plates = Upgrade("plates", UpgradeBag::MU_Tech);
};

TEST_F(UpgradeButtonTest, AQueuedUpgradeStaysWhateverTheCheckNowSays)
{
    BindingUpgradeButton* button = Button(0, plates);
    const PropertyBagGroup* unused = Upgrade("unused", UpgradeBag::MU_None);
    BindingUpgradeButton* unusable = Button(1, unused);
    struct Case
    {
        const char* what;
        bool queued;
        std::vector<int32_t> reasons;
        bool applies;
    };
    // Unmet display requirements and a reached limit take the button off the card, but an order
    // already in the queue outweighs both. Other reasons, such as PR_NotAvailable, leave it active
    // here; their effect on the widget is tested separately.
    const Case cases[] = {
        {"offered", false, {}, true},
        {"display requirements unmet", false, {PR_DisplayRequirements}, false},
        {"limit reached", false, {PR_LimitReached}, false},
        {"queued, display requirements unmet", true, {PR_DisplayRequirements}, true},
        {"queued, limit reached", true, {PR_LimitReached}, true},
        {"not available still applies", false, {PR_NotAvailable}, true},
        {"short of resources", false, {PR_CannotAfford, PR_NeedRequisition}, true},
    };
    Select({squad});
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        proxy.reasons = test.reasons;
        // Without this reset the order from a queued row would carry over and make the following
        // unqueued rows pass for the wrong reason.
        proxy.queue = CommandIssueProxy::PredictedQueue{};
        if (test.queued)
        {
            Queue(*items[0]);
        }
        EXPECT_EQ(button->IsActive(context), test.applies);
    }
    proxy.reasons = std::vector<int32_t>{};
    proxy.queue = CommandIssueProxy::PredictedQueue{};
    // The reasons are empty now, so the blueprint's usage alone keeps this button off.
    EXPECT_FALSE(unusable->IsActive(context)) << "no multiplayer usage";
    Queue(*items[1]);
    EXPECT_TRUE(unusable->IsActive(context)) << "queued all the same";

    // Only a single owner: two squads, or none, have none.
    proxy.queue = CommandIssueProxy::PredictedQueue{};
    // Reasons and queue are the same as in the "offered" row, so only the number of selected
    // squads can turn the button off.
    Squad* second = MakeSquad(line, trooper, kLocal, 1, 10.0f);
    Select({squad, second});
    EXPECT_FALSE(button->IsActive(context));
    Select({});
    EXPECT_FALSE(button->IsActive(context));
}

TEST_F(UpgradeButtonTest, ReasonsDisableTheButtonAndAFirstCodeThirteenHidesIt)
{
    BindingUpgradeButton* button = Button(0, plates);
    Select({squad});
    struct Case
    {
        std::vector<int32_t> reasons;
        bool enabled;
        bool visible;
    };
    // The last two rows show that position matters: PR_NotAvailable as the first reason disables
    // and hides, while behind PR_QueueFull it only disables. PR_QueueFull by itself leaves the
    // button enabled, so the disabling there comes from the second reason.
    const Case cases[] = {
        {{}, true, true},
        {{PR_NotProducible}, false, true},
        {{PR_UsageRequirements}, false, true},
        {{PR_CannotAfford, PR_NeedRequisition + 2}, true, true},
        {{PR_PopulationCap}, false, true},
        {{PR_MaxCount}, false, true},
        {{PR_QueueFull}, true, true},
        {{PR_OutOfReinforceRange}, true, true},
        {{PR_NoValidOwner}, false, true},
        {{16}, true, true},
        {{PR_NotAvailable}, false, false},
        {{PR_QueueFull, PR_NotAvailable}, false, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(test.reasons));
        proxy.reasons = test.reasons;
        // The frame binds the button and carries the new reasons to its widget, so the widget is
        // fetched only afterwards.
        Frame();
        ASSERT_TRUE(button->IsBound());
        SFButton* widget = button->GetButton();
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->IsEnabled(), test.enabled);
        EXPECT_EQ(widget->IsVisible(), test.visible);
        EXPECT_FALSE(button->IsPurchased());
    }
    EXPECT_EQ(button->GetButton()->GetTooltip().GetText1(), LocString(u"Iron plates"));
    // The item itself reports a build time of 50, yet no shop is installed in this test, so the
    // time stays at zero.
    EXPECT_FLOAT_EQ(button->GetButton()->GetTooltip().GetTime(), 0.0f)
        << "no queue offers the item, so no time";
}

TEST_F(UpgradeButtonTest, TheTooltipShowsTheQueuesItemCostsAndTime)
{
    UpgradeShop shop;
    shop.offered = {plates};
    // The queue's owner must be the selected squad, or the shop's lookup returns null and the
    // tooltip has no time.
    shop.queue = std::make_unique<ProductionQueue>(ConstOwnerPointer(squad));
    BindingUpgradeButton* button = Button(0, plates);
    proxy.reasons = std::vector<int32_t>{};
    Select({squad});
    Frame();
    ASSERT_NE(button->GetButton(), nullptr);
    const SFTooltipInfo& tooltip = button->GetButton()->GetTooltip();
    EXPECT_EQ(tooltip.GetText1(), LocString(u"Iron plates"));
    // Cost index 0 is requisition and index 1 is power.
    EXPECT_FLOAT_EQ(tooltip.GetCost(0), 120.0f);
    EXPECT_FLOAT_EQ(tooltip.GetCost(1), 30.0f);
    EXPECT_FLOAT_EQ(tooltip.GetTime(), 5.0f) << "50 ticks";
}

TEST_F(UpgradeButtonTest, GridKeysGoByRowForUpgradesAndByCellForHeroWargear)
{
    struct Case
    {
        int32_t slot;
        int32_t mode;
        const char* gridKey;
    };
    // In upgrade mode three slots share a row: slots 0 to 2 give row 0 and slot 3 gives row 1.
    // Hero wargear mode passes the slot itself, here 4. A mode that is neither, such as 7, has no
    // grid key.
    const Case cases[] = {
        {0, BindingUpgradeButton::kUpgradeMode, ModInputBinder::GetGridKeyName(0, 1, 1)},
        {1, BindingUpgradeButton::kUpgradeMode, ModInputBinder::GetGridKeyName(0, 1, 1)},
        {2, BindingUpgradeButton::kUpgradeMode, ModInputBinder::GetGridKeyName(0, 1, 1)},
        {3, BindingUpgradeButton::kUpgradeMode, ModInputBinder::GetGridKeyName(1, 1, 1)},
        {4, BindingUpgradeButton::kHeroWargearMode, ModInputBinder::GetGridKeyName(4, 2, 2)},
        {4, 7, nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.slot);
        BindingUpgradeButton* button = Button(test.slot, plates, test.mode);
        binder.SetGridKeys(true);
        const char* name = button->GetHotkeyName();
        // A std::string can't be built from a null pointer, so "-" stands for no name on both
        // sides.
        EXPECT_EQ(name != nullptr ? std::string(name) : std::string("-"),
                  test.gridKey != nullptr ? std::string(test.gridKey) : std::string("-"));
        binder.SetGridKeys(false);
        // With grid keys off the name comes from the item in every mode, even the one without a
        // grid key.
        EXPECT_STREQ(button->GetHotkeyName(), "upgrade_plates");
    }
    // If both rows had the same key name, the table above could not tell slot 2 from slot 3.
    EXPECT_STRNE(ModInputBinder::GetGridKeyName(0, 1, 1), ModInputBinder::GetGridKeyName(1, 1, 1));
}

TEST_F(UpgradeButtonTest, HeroWargearTheSquadOwnsShowsPurchasedAndAHintMarksTheButton)
{
    const PropertyBagGroup* sword = Upgrade("sword", UpgradeBag::MU_Wargear);
    BindingUpgradeButton* gear = Button(1, sword, BindingUpgradeButton::kHeroWargearMode);
    BindingUpgradeButton* tech = Button(2, plates, BindingUpgradeButton::kHeroWargearMode);
    auto& upgrades = simtest::Install<SquadUpgradeExt>(*squad->GetController());
    // The squad owns both upgrades and both buttons are in hero wargear mode, so the usage is the
    // only difference left to decide which shows as purchased.
    upgrades.GetUpgrades().ApplyUpgrade(sword);
    upgrades.GetUpgrades().ApplyUpgrade(plates);
    proxy.reasons = std::vector<int32_t>{};
    // The hint is set on the blueprint, not on a button, so it marks the button offering plates
    // and leaves the sword's alone. The manager is a shared instance, and the press below is what
    // removes the hint again.
    HintPointManager::Instance().SetBlueprintHint(BindingUpgradeButton::kUpgradeHintType, plates,
                                                  0.0f);
    Select({squad});
    Frame();
    ASSERT_TRUE(gear->IsBound());
    ASSERT_TRUE(tech->IsBound());
    EXPECT_TRUE(gear->IsPurchased());
    EXPECT_FALSE(tech->IsPurchased()) << "only wargear counts as purchased";
    ASSERT_NE(gear->GetPurchasedClip(), nullptr);
    EXPECT_TRUE(gear->GetPurchasedClip()->IsVisible());
    ASSERT_NE(tech->GetHintClip(), nullptr);
    EXPECT_TRUE(tech->GetHintClip()->IsVisible());
    EXPECT_FALSE(gear->GetHintClip()->IsVisible());

    // The press takes the hint away.
    host.QueueExecute(tech);
    // The queued press is carried out during this frame, which also refreshes the hint clip.
    Frame();
    EXPECT_FALSE(HintPointManager::Instance().HasBlueprintHint(
        BindingUpgradeButton::kUpgradeHintType, plates));
    EXPECT_FALSE(tech->GetHintClip()->IsVisible());
}

TEST_F(UpgradeButtonTest, APressOrdersTheUpgradeOnlyWhenTheCheckAllowsIt)
{
    BindingUpgradeButton* button = Button(0, plates);
    Select({squad});
    // Being short of resources leaves the button enabled, so the press does get through and it is
    // the check at that moment that stops the order.
    proxy.reasons = std::vector<int32_t>{PR_CannotAfford, PR_NeedRequisition};
    host.QueueExecute(button);
    Frame();
    EXPECT_TRUE(submitted.Codes().empty()) << "a refusal is reported, not sent";

    proxy.reasons = std::vector<int32_t>{};
    host.QueueExecute(button);
    Frame();
    // Exactly one code also proves that the refused press left nothing behind to be sent later.
    EXPECT_EQ(submitted.Codes(), (std::vector<uint32_t>{SCMD_Upgrade}));

    // Another player's squad shows the offer but orders nothing.
    Squad* theirs = MakeSquad(line, trooper, panelbindingtest::kOther, 1, 30.0f);
    Select({theirs});
    EXPECT_TRUE(button->IsActive(context));
    // The reasons are still empty, so only the squad's owner can hold the order back. The count
    // stays at the 1 left by the earlier press.
    button->Execute(context);
    EXPECT_EQ(submitted.Codes().size(), 1u);
}
}  // namespace
