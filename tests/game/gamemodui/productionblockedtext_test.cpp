// The text of a production button that cannot be ordered: the unmet requirements first, else the
// text of the first refusal reason that has one.
#include "game/gamemodui/productionblockedtext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/production/productionitem.h"

namespace
{
// A requirement that is never met and whose failure text is its name, so the finished text shows
// which requirements were used and in what order.
class NamedRequirement final : public Prerequisite
{
public:
    explicit NamedRequirement(std::u16string name) : m_name(std::move(name)) {}
    bool IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                             std::vector<LocString>*) const override
    {
        return false;
    }
    bool IsSatisfiedByOwner(const ConstOwnerPointer&, const PropertyBagGroup*, int32_t,
                            PrerequisiteCaller) const override
    {
        return false;
    }
    uint32_t GetKindBit() const override { return PK_Health; }
    void GetFailureText(LocString& out, const ConstOwnerPointer&) const override
    {
        out = LocString(m_name);
    }

private:
    std::u16string m_name;
};

// An item whose unmet requirements are the given ones; it remembers the limit it was asked for.
class ItemWithRequirements final : public ProductionItem
{
public:
    Kind GetKind() const override { return PITEM_Upgrade; }
    int32_t GetBuildTime(const ProductionOwner&) const override { return 0; }
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    // The limit is recorded but not applied: every requirement is handed out. The pointers stay
    // owned by `unmet`, so they are valid only while the item lives and the list is unchanged.
    void CollectUnmetRequirements(const ProductionOwner&, RequirementVector& out,
                                  int32_t limit) const override
    {
        askedLimit = limit;
        for (const auto& requirement : unmet)
        {
            out.push_back(requirement.get());
        }
    }

    std::vector<std::shared_ptr<const Prerequisite>> unmet;
    // Mutable because it is written from the const CollectUnmetRequirements.
    mutable int32_t askedLimit = 0;
};

class ProductionBlockedTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // Each row is an id, a tab and the text. Row 38070 frames the requirement names at %1%,
        // and row 38071 is the separator between them. The rows from 38074 on are the texts for
        // refusal reasons.
        ASSERT_TRUE(
            loc::StringTableSource::Compile("38070\tNeeds: %1%\n"
                                            "38071\t,\n"
                                            "38072\t...\n"
                                            "38074\tpopulation\n"
                                            "38075\tmaximum\n"
                                            "38076\tunavailable\n"
                                            "38083\tout of range\n",
                                            bytes, &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "blockedtext", &error)) << error;
    }
    // The localizer is shared by the whole process, so the table is removed under the name it was
    // loaded with, before the next test loads its own.
    void TearDown() override { Localizer::ResUnload("blockedtext"); }

    std::u16string Text(const ProductionItem& item, const std::vector<int32_t>& reasons)
    {
        // Filled beforehand, so an expected empty text proves that the function clears its output
        // when it has nothing to say.
        LocString out(u"stale");
        GetProductionBlockedText(out, item, reasons, ConstOwnerPointer());
        return std::u16string(out.GetText());
    }
};

TEST_F(ProductionBlockedTextTest, UnmetRequirementsComeBeforeAnyReason)
{
    ItemWithRequirements item;
    item.unmet = {std::make_shared<NamedRequirement>(u"Forge"),
                  std::make_shared<NamedRequirement>(u"Shrine")};
    // "Forge" and "Shrine" are joined by "," and put in place of %1%. The population reason is
    // passed too, but its text does not appear.
    EXPECT_EQ(Text(item, {PR_PopulationCap}), u"Needs: Forge,Shrine");
    EXPECT_EQ(item.askedLimit, -1);  // every unmet requirement
}

TEST_F(ProductionBlockedTextTest, TheFirstReasonDecidesWhenAllRequirementsAreMet)
{
    // A reason without a text gives an empty result even when a later one has a text:
    // PR_CannotAfford before PR_PopulationCap yields nothing.
    const struct
    {
        std::vector<int32_t> reasons;
        std::u16string text;
    } cases[] = {
        {{PR_PopulationCap}, u"population"},
        {{PR_MaxCount}, u"maximum"},
        {{PR_OutOfReinforceRange}, u"out of range"},
        {{PR_NotAvailable, PR_PopulationCap}, u"unavailable"},
        {{PR_CannotAfford, PR_PopulationCap}, u""},  // only the first reason is looked at
        {{PR_QueueFull}, u""},
        {{PR_UsageRequirements}, u""},
        {{}, u""},
    };
    // Its `unmet` list is empty, which is what lets the reasons be looked at.
    const ItemWithRequirements item;
    for (const auto& c : cases)
    {
        // The failure message prints -1 for an empty list, because front() may not be called on
        // one.
        EXPECT_EQ(Text(item, c.reasons), c.text)
            << "first reason " << (c.reasons.empty() ? -1 : c.reasons.front());
    }
}
}  // namespace
