// The cancel-build button: shown while our selected structure is built, its progress and the
// refund its tooltip promises, and the destroy order of its press.
#include "game/gamemodui/bindings/bindingcancelbuildbutton.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "commandcardfixture.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

namespace
{
using commandcardtest::CommandCardFixture;

class CancelBuildButtonTest : public CommandCardFixture
{
protected:
    // A structure blueprint of 100 ticks costing 200 requisition, 80 power and 40 energy.
    PropertyBagGroup* Structure(const char* name, bool useRefund, float refundFraction)
    {
        auto* blueprint = const_cast<PropertyBagGroup*>(sim.blueprints.Make(name, {"cost_ext"}));
        sim.blueprints.SetValue(blueprint, "cost_ext", "time", 100.0f);
        auto construction = std::make_unique<ConstructionExtInfo>();
        construction->useRefundPercentage = useRefund;
        construction->cancelRefundPercentage = refundFraction;
        blueprint->AddBag(ConstructionExtInfo::kKey, std::move(construction));
        auto cost = std::make_unique<CostExtInfo>();
        cost->cost.requisition = 200.0f;
        cost->cost.power = 80.0f;
        cost->energy = 40.0f;
        blueprint->AddBag(CostExtInfo::kKey, std::move(cost));
        return blueprint;
    }
    // A structure of ours under construction with `left` of its 100 ticks to go.
    Entity* Construction(const PropertyBagGroup* blueprint, float left, uint32_t owner)
    {
        Entity* entity = MakeEntity(blueprint, 10.0f * static_cast<float>(++m_made), owner);
        ConstructionExt& construction = simtest::Install<ConstructionExt>(*entity->GetController());
        construction.SetConstructionEnabled(true);
        construction.SetConstructionLeft(left);
        return entity;
    }

    BindingCancelBuildButton button{0, &host, BindingCommandButton::kAbilityRowFormat};

private:
    int m_made = 0;
};

// At 25 % built with a refund of 50 %, cancelling gives back 0.75 x 0.5 of every cost; without
// the refund rule all of it; with a refund of 0 nothing.
TEST_F(CancelBuildButtonTest, TheTooltipShowsTheRefund)
{
    button.SetPanelSlot(SelectionPanel::kPanelSlot);
    struct Case
    {
        const char* what;
        bool useRefund;
        float fraction;
        float factor;
    };
    const Case cases[] = {
        {"half refunded", true, 0.5f, 0.75f * 0.5f},
        {"no refund rule", false, 0.5f, 1.0f},
        {"a refund of zero", true, 0.0f, 0.0f},
    };
    int made = 0;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        const std::string name = "hall" + std::to_string(++made);
        Entity* hall = Construction(Structure(name.c_str(), test.useRefund, test.fraction), 75.0f,
                                    commandcardtest::kLocal);
        Select({hall->GetID()});
        ASSERT_TRUE(button.IsActive(*context));
        ASSERT_TRUE(button.Bind());
        button.Update(*context);
        SFButton* widget = button.GetButton();
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->IsEnabled());
        EXPECT_FLOAT_EQ(widget->GetDisabledProgress(), 0.25f);
        const SFTooltipInfo& tooltip = widget->GetTooltip();
        EXPECT_FLOAT_EQ(tooltip.GetCost(0), 200.0f * test.factor);
        EXPECT_FLOAT_EQ(tooltip.GetCost(1), 80.0f * test.factor);
        EXPECT_EQ(tooltip.GetNumber(), static_cast<int32_t>(40.0f * test.factor));
        EXPECT_FALSE(button.GetCastingClip()->IsVisible());
        button.Unbind();
    }
}

// Only our own structure still being built shows the button; the press destroys it
// (command 2).
TEST_F(CancelBuildButtonTest, OurConstructionInProgressIsCancelled)
{
    const PropertyBagGroup* hall = Structure("hall", true, 0.5f);
    Entity* ours = Construction(hall, 50.0f, commandcardtest::kLocal);
    Entity* finished = Construction(hall, 0.0f, commandcardtest::kLocal);
    Entity* theirs = Construction(hall, 50.0f, simtest::kEnemy);
    struct Case
    {
        const char* what;
        const Entity* selected;
        bool active;
    };
    const Case cases[] = {
        {"ours, being built", ours, true},
        {"ours, finished", finished, false},
        {"another player's", theirs, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Select({test.selected->GetID()});
        EXPECT_EQ(button.IsActive(*context), test.active);
    }
    EXPECT_EQ(button.GetStructure(), hall);
    Select({finished->GetID()});
    button.Execute(*context);
    EXPECT_TRUE(recorded.commands.empty());
    Select({ours->GetID()});
    button.Execute(*context);
    EXPECT_EQ(recorded.Codes(), (std::vector<uint32_t>{2}));
}
}  // namespace
