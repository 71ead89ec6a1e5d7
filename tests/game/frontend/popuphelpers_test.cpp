// The popup-menu helpers the lobby lists share: items that keep their data alive while the
// menu shows, the guard that shows a built menu when it ends, a user's popup and the friend
// item, on a popup menu around a recording view.

#include "game/game/src/frontend/scaleformfrontend/fehelper/popuphelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "formtestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "popuptestsupport.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
using formtest::RecordedMovie;

// Needs more than 32 bits: cut to 32 bits it would become 9, so the id comparisons below also
// catch a narrowing on the way.
constexpr uint64_t kUser = 0x1100000009ull;

// Counts its copies alive, so a test sees when the menu lets its data go.
struct CountedItemData : PopupMenuInfo::ItemData
{
    // The counter is borrowed, so it has to outlive every item data built on it. One construction
    // adds 1 and the destructor takes it back.
    explicit CountedItemData(int* alive) : alive(alive) { ++*alive; }
    ~CountedItemData() override { --*alive; }
    int* alive;
};

struct Picks
{
    // Serves as the action of several items at once, so the index tells which one was chosen. The
    // cast of a null data pointer gives null, which records false for an item without data.
    int32_t OnItem(int32_t index, PopupMenuInfo::ItemData* data)
    {
        picked.push_back(index);
        counted.push_back(dynamic_cast<CountedItemData*>(data) != nullptr);
        return 1;
    }
    std::vector<int32_t> picked;
    std::vector<bool> counted;  // the item's data reached its action
};

using popuptest::FakeFriends;

class FriendsNetwork : public Net::NetworkManager
{
public:
    Net::RelationshipInterface* GetRelationshipInterface() override { return friends; }
    FakeFriends* friends = nullptr;
};

// Members are built in declaration order and destroyed in reverse: menuMovie has to come before
// menu, whose constructor takes its view.
class PopupHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint8_t> bytes;
        std::string error;
        // Each line of the table is an id, a tab and the text. The tests compare against these
        // texts, so a changed word here has to change there too.
        ASSERT_TRUE(loc::StringTableSource::Compile(
            "9150124\tProfile\n9101450\tStatistics\n9150125\tAdd friend\n9150126\tRemove friend\n",
            bytes, &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "popuptest", &error)) << error;
        network.friends = &friends;
        Net::NetworkManager::InstallForTests(&network);
    }
    void TearDown() override
    {
        // Uninstalls the network while the member still exists, so the global pointer does not
        // outlast the fixture.
        Net::NetworkManager::InstallForTests(nullptr);
        Localizer::ResUnload("popuptest");
    }

    std::vector<std::u16string> ShownTexts() const { return ShownTexts(menuMovie); }
    // Reads the arguments of the last activation only, so a menu shown later replaces the earlier
    // one. If the movie was never activated, args is null and the result is empty.
    static std::vector<std::u16string> ShownTexts(const RecordedMovie& movie)
    {
        std::vector<std::u16string> texts;
        const std::vector<GFxStoredValue>* args =
            movie.Recording().LastInvokeArgs("Receive_ActivatePopupMenu");
        for (size_t i = 0; args != nullptr && i < args->size(); ++i)
        {
            texts.push_back((*args)[i].GetStringW());
        }
        return texts;  // the title first
    }

    RecordedMovie menuMovie;
    PopupMenuManager menu{menuMovie.view.Get()};
    FakeFriends friends;
    FriendsNetwork network;
};

TEST_F(PopupHelpersTest, TheGuardShowsTheBuiltMenuWithItsDataOnceItEnds)
{
    int alive = 0;
    Picks picks;
    {
        // The inner scope matters: the menu is shown by the destructor, so the checks on the
        // unshown popup sit inside and those on the shown menu after it.
        FEHelpers::PopupMenuShower shower(&menu);
        PopupMenuInfo& popup = shower.GetPopup();
        popup.title = LocString(std::u16string_view(u"Title"));
        FEHelpers::AppendPopupItem(
            popup, FEHelpers::PopupMenuItem(LocString(std::u16string_view(u"plain")),
                                            fastdelegate::MakeDelegate(&picks, &Picks::OnItem)));
        FEHelpers::AppendPopupItem(
            popup, FEHelpers::PopupMenuItem(LocString(std::u16string_view(u"with data")),
                                            fastdelegate::MakeDelegate(&picks, &Picks::OnItem),
                                            std::make_unique<CountedItemData>(&alive)));
        EXPECT_FALSE(menu.IsShown());  // not before the guard ends
        EXPECT_EQ(popup.items[0].data, nullptr);
        // Two items but one owned entry: the plain item brings no data and adds nothing here.
        EXPECT_EQ(popup.ownedData.size(), 1u);
    }
    ASSERT_TRUE(menu.IsShown());
    EXPECT_EQ(ShownTexts(), (std::vector<std::u16string>{u"Title", u"plain", u"with data"}));
    EXPECT_EQ(alive, 1);  // the menu keeps the data while it shows

    // The index counts items from 0 without the title, so "1" is "with data", although that text
    // stands at position 2 in ShownTexts.
    menuMovie.Recording().RaiseFSCommand("OnClickItem", "1");
    ASSERT_EQ(picks.picked, std::vector<int32_t>{1});
    EXPECT_EQ(picks.counted, std::vector<bool>{true});
    EXPECT_FALSE(menu.IsShown());
    EXPECT_EQ(alive, 0);  // gone with the closed menu
}

TEST_F(PopupHelpersTest, ACancelledGuardOrAMenuWithoutManagerShowsNothing)
{
    {
        FEHelpers::PopupMenuShower shower(&menu);
        FEHelpers::AddGamerCardItem(shower.GetPopup(), kUser);
        shower.Cancel();
    }
    EXPECT_FALSE(menu.IsShown());
    {
        FEHelpers::PopupMenuShower shower;  // the front end has no menu here
        FEHelpers::AddGamerCardItem(shower.GetPopup(), kUser);
    }
    EXPECT_FALSE(menu.IsShown());
    // The count covers both blocks above, the cancelled guard and the one without a menu.
    EXPECT_EQ(menuMovie.Recording().InvokeCount("Receive_ActivatePopupMenu"), 0u);
}

TEST_F(PopupHelpersTest, AUsersPopupOffersHisProfileAndStatisticsOnTheForm)
{
    SFMovieManager::Create();
    RecordedMovie frontEndMovie;
    // A second menu, registered with the movie manager, because ShowUserPopup is given a form and
    // no menu. The fixture's own menu plays no part in this test.
    auto* frontEndMenu = new PopupMenuManager(frontEndMovie.view.Get());
    SFMovieManager::Instance()->AddMovie(frontEndMenu, PopupMenuManager::kLayer);
    SFMovieManager::Instance()->Update(0.0f);
    RecordedMovie host;
    BaseForm form(&host.movie);
    form.SetNames("_root.party", "party_panel.swf", "party_panel");

    FEHelpers::ShowUserPopup(form, u"Oska", kUser, 4);
    ASSERT_TRUE(frontEndMenu->IsShown());
    EXPECT_EQ(ShownTexts(frontEndMovie),
              (std::vector<std::u16string>{u"Oska", u"Profile", u"Statistics"}));
    // The statistics item opens the statistics of that user on the form, page 4.
    frontEndMovie.Recording().RaiseFSCommand("OnClickItem", "1");
    // Stops the test here if the request is missing, since the next statement reads element 0.
    ASSERT_EQ(form.GetChildRequests().size(), 1u);
    const auto* data = dynamic_cast<const FEHelpers::PopupMenuHelper::PlayerStatsFrameData*>(
        form.GetChildRequests()[0].initData.get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->userId, kUser);
    EXPECT_EQ(data->mode, 4);
    SFMovieManager::Destroy();
}

TEST_F(PopupHelpersTest, TheFriendItemAsksOrEndsTheFriendshipAsItStandsWhenChosen)
{
    struct Case
    {
        uint64_t friendUser;
        const char16_t* text;
        bool added;
    };
    // With friendUser 0, kUser is no friend, so the item adds him; with friendUser equal to kUser
    // it removes him.
    for (const Case& c : {Case{0, u"Add friend", true}, Case{kUser, u"Remove friend", false}})
    {
        SCOPED_TRACE(std::string(c.added ? "add" : "remove"));
        // Assigns into the same object, so the pointer held by network stays valid while the
        // records of the previous round are dropped.
        friends = FakeFriends();
        friends.friendUser = c.friendUser;
        {
            FEHelpers::PopupMenuShower shower(&menu);
            FEHelpers::AddFriendItem(shower.GetPopup(), kUser);
        }
        // Position 0 is the title, so the only item's text is at 1, while its click index below is
        // 0.
        EXPECT_EQ(ShownTexts().at(1), c.text);
        menuMovie.Recording().RaiseFSCommand("OnClickItem", "0");
        EXPECT_EQ(friends.added, c.added ? std::vector<uint64_t>{kUser} : std::vector<uint64_t>{});
        EXPECT_EQ(friends.cleared,
                  c.added ? std::vector<uint64_t>{} : std::vector<uint64_t>{kUser});
    }
    // Without the relationship service there is no item.
    network.friends = nullptr;
    PopupMenuInfo popup;
    FEHelpers::AddFriendItem(popup, kUser);
    EXPECT_TRUE(popup.items.empty());
    // Calls the action directly, as a click would if the service went away while the menu was
    // showing: it returns 0 and copes with null data.
    EXPECT_EQ(FEHelpers::OnFriendItem(0, nullptr), 0);
}
}  // namespace
