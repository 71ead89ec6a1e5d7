/*
 * Checks what two list senders put on a recorded movie: a list that draws its entries from a
 * callback given the current mode, and a survival list sent in one call. Both go out through a
 * form named _root.party, and the tests read back the argument array of its last
 * Receive_PopulateList call. That array is flat, so a field is found by its offset: ten arguments
 * per entry in the first list, seventeen in the second.
 */
#include "game/game/src/frontend/scaleformfrontend/partypanellists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formtestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"

namespace
{
using formtest::RecordedMovie;

class PartyPanelListsTest : public ::testing::Test
{
protected:
    void SetUp() override { form.SetNames("_root.party", "forms/party_panel.swf", "party_panel"); }
    const std::vector<GFxStoredValue>& List() const
    {
        // Dereferenced unchecked, so a list must have been sent before this is called.
        return *host.Recording().LastInvokeArgs("_root.party.Receive_PopulateList");
    }

    RecordedMovie host;
    // Declared after host, since its initializer takes the address of host.movie.
    BaseForm form{&host.movie};
};

TEST_F(PartyPanelListsTest, ModeSwitchRebuildsFromThatModesSource)
{
    std::vector<int32_t> asked;
    FEHelpers::PartyPanelList list(
        form,
        [&asked](int32_t mode, std::vector<FEHelpers::PartyPanelEntry>& out)
        {
            asked.push_back(mode);
            FEHelpers::PartyPanelEntry entry;
            entry.id = mode == 0 ? "friend" : "recent";
            entry.name = u"<i>Kael</i>";
            entry.image = mode == 0 ? "badges/star" : "";
            entry.value = 17;
            entry.rating = 84;
            out.push_back(entry);
        });
    list.Rebuild();
    ASSERT_EQ(List().size(), 10u);
    EXPECT_EQ(List()[0].GetString(), "friend");
    EXPECT_EQ(List()[1].GetStringW(), u"<i>Kael</i>");  // plain text, as it stands
    EXPECT_EQ(List()[3].GetString(), FEHelpers::MakeUITextureUrl("badges/star"));
    EXPECT_EQ(List()[8].GetNumber(), 17.0);
    EXPECT_EQ(List()[9].GetNumber(), 3.0);  // the bucket of 84

    // SetMode sends the new list by itself; asked ends as {0, 1}, one query per build.
    list.SetMode(1);
    EXPECT_EQ(list.GetMode(), 1);
    EXPECT_EQ(List()[0].GetString(), "recent");
    EXPECT_EQ(List()[3].GetString(), "");  // no picture: an empty url
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1}));
}

TEST_F(PartyPanelListsTest, SurvivalEntriesCarryTheirSevenSlots)
{
    std::vector<FEHelpers::SurvivalPartyEntry> entries(2);
    entries[1].id = "second";
    entries[1].slots[6] = "weapon_2";
    FEHelpers::SendSurvivalPartyList(form, entries);
    ASSERT_EQ(List().size(), 34u);
    // Entry 1 starts at 1 * 17, and its last slot closes the array at 33.
    EXPECT_EQ(List()[17].GetString(), "second");
    EXPECT_EQ(List()[33].GetString(), "weapon_2");
    FEHelpers::SendSurvivalPartyList(form, {});
    EXPECT_TRUE(List().empty());
}
}  // namespace
