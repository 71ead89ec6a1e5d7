/*
 * Puts in-memory fakes in place of the network, monitor services and message boxes, so that
 * front-end panels run against real screen movies with no server. HistoryScreens owns the fakes as
 * members, and its SetUp publishes their addresses through global setters before the movies are
 * added. Tests seed the fakes' public tables and flags, drive a panel, then read the recorded
 * vectors or the movie journals through Calls. Leaderboard requests are only noted here; a test
 * delivers the answer itself, using the recorded id. TearDown inspects the views first, then
 * destroys the movies and clears the global pointers while the fakes still exist.
 */
#pragma once

// The game history screens on their own descriptions: the five screen movies loaded from the
// sample data into the movie manager, a leaderboard service that records its requests and
// answers from tables, an account that can be online, front-end services that record sounds
// and playback requests, the message boxes and the popup menu. Each fixture checks at its end
// that the screens were sent no call their movies do not answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/gfxjournal.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "support/tempfolder.h"

namespace historytest
{
// A name here is at once the file stem, the movie's name and the key into m_views, so the helpers
// below take exactly these spellings.
inline const char* const kScreens[] = {"gamehistory_tabs", "gamehistory_stats",
                                       "gamehistory_leaderboard", "gamehistory_replays",
                                       "leaderboard_frame"};

inline std::string ScreenPath(const std::string& formId)
{
    return std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/" + formId + ".uid";
}

// The leaderboard service: requests are recorded and get ids 100, 101, ...; the statistics
// of users are kept by name.
class FakeLeaderboard : public Net::LeaderboardInterface
{
public:
    // Filled by position in RequestLeaderboard. Four neighbouring fields share the type int32_t,
    // so reordering them would swap values without a compile error.
    struct BoardRequest
    {
        std::string name;
        int32_t details;
        int32_t first;
        int32_t last;
        int32_t type;
        Net::QueryId id;
    };

    void QueueStatWrite(uint64_t, uint64_t, uint64_t, int32_t) override {}
    Net::QueryId RequestLeaderboard(std::string_view name, int32_t detailCount, int32_t firstRank,
                                    int32_t lastRank, int32_t requestType) override
    {
        // The record takes m_next before the return below advances it, so the stored id equals the
        // returned one: the first request stores and returns 100 and leaves 101. Statistics
        // requests draw from the same counter, so ids stay distinct across both kinds.
        boards.push_back(
            {std::string(name), detailCount, firstRank, lastRank, requestType, m_next});
        return m_next++;
    }
    Net::QueryId UploadLeaderboardDetails(std::string_view, int32_t, int32_t, int32_t, int32_t,
                                          std::span<const int32_t>) override
    {
        return Net::kNoQuery;
    }
    Net::QueryId UploadLeaderboardScore(std::string_view, int32_t, int32_t,
                                        std::span<const int32_t>) override
    {
        return Net::kNoQuery;
    }
    Net::QueryId RequestUserStats(uint64_t userId) override
    {
        // statsRequests and statsRequestIds grow together: the same index gives a request's user
        // and its id.
        statsRequests.push_back(userId);
        statsRequestIds.push_back(m_next);
        return m_next++;
    }
    Net::QueryId StoreUserStats() override { return Net::kNoQuery; }
    bool GetUserStatFloat(uint64_t userId, std::string_view name, float& out) override
    {
        // A failed read leaves out untouched, so callers have to look at the return value.
        if (!statsArrived)
        {
            return false;
        }
        const auto found = floats.find({userId, std::string(name)});
        out = found != floats.end() ? found->second : 0.0f;
        return true;
    }
    bool GetUserStatInt(uint64_t userId, std::string_view name, int32_t& out) override
    {
        if (!statsArrived)
        {
            return false;
        }
        // A name that was never seeded reads as 0 with success, which is different from the
        // failure above. Tests therefore seed only the values that matter; the key must match user
        // and spelling exactly.
        const auto found = ints.find({userId, std::string(name)});
        out = found != ints.end() ? found->second : 0;
        return true;
    }
    bool UpdateAverageRateStat(std::string_view, float, double) override { return false; }
    bool SetStatFloat(std::string_view, float) override { return false; }
    bool SetStatInt(std::string_view, int32_t) override { return false; }
    std::unique_ptr<Net::LeaderboardQuery> CreateQuery(int32_t, int32_t) override
    {
        return nullptr;
    }
    void SubmitRequest(Net::OwnedRequest) override {}
    bool GetUserStats(uint64_t userId, int32_t, Net::UserStatsRecord& out) override
    {
        // Resetting first keeps a record reused by the caller from carrying over another user's
        // values. A user missing from names still succeeds, with the name left at its default.
        out = Net::UserStatsRecord();
        out.userID = userId;
        const auto found = names.find(userId);
        if (found != names.end())
        {
            out.name = found->second;
        }
        return true;
    }
    bool GetPartyStats(uint64_t, Net::PartyStatsRecord&) override { return false; }
    bool GetPartyStatsOfUser(uint64_t, std::vector<Net::PartyStatsRecord>&) override
    {
        return false;
    }
    Net::QueryId NewStatWriteKey() override { return Net::kNoQuery; }
    bool RemoveStatWrites(uint64_t) override { return false; }
    void QueueStatWriteText(uint64_t, const std::u16string&, int32_t, int32_t, int32_t, int32_t,
                            int32_t) override
    {
    }
    void QueueStatWriteList(uint64_t, const std::vector<std::u16string>&, int32_t, int32_t,
                            int32_t) override
    {
    }

    std::vector<BoardRequest> boards;
    std::vector<uint64_t> statsRequests;
    std::vector<Net::QueryId> statsRequestIds;
    std::map<uint64_t, std::u16string> names;
    std::map<std::pair<uint64_t, std::string>, int32_t> ints;
    std::map<std::pair<uint64_t, std::string>, float> floats;
    // Governs only the two single-value reads; GetUserStats succeeds whatever its state.
    bool statsArrived = true;

private:
    Net::QueryId m_next = 100;
};

// The local account, signed in as `localUser` (of limited access when `limited` is set),
// online when `online` is set.
class HistoryAccount : public Net::LocalAccount
{
public:
    explicit HistoryAccount(const std::filesystem::path& folder) : Net::LocalAccount(folder) {}
    bool IsConnected() const override { return online; }
    bool IsSignedIn(int32_t) const override { return localUser != 0; }
    // The record is filled even when nobody is signed in, with user id 0; only the return value
    // tells the two cases apart.
    bool GetLocalUser(int32_t, Net::ProfileInfo& out) const override
    {
        out = Net::ProfileInfo();
        out.userID = localUser;
        out.name = u"Local";
        out.secondFlag = limited;
        return localUser != 0;
    }

    bool online = false;
    bool limited = false;
    uint64_t localUser = 0;
};

// Hands out the two fakes through plain pointers and owns neither, so both must outlive it.
class HistoryNetwork : public Net::NetworkManager
{
public:
    HistoryNetwork(HistoryAccount& account, FakeLeaderboard& leaderboard)
        : m_account(&account), m_leaderboard(&leaderboard)
    {
    }
    Net::AccountInterface* GetAccountInterface() override { return m_account; }
    Net::LeaderboardInterface* GetLeaderboardInterface() override { return m_leaderboard; }

private:
    HistoryAccount* m_account;
    FakeLeaderboard* m_leaderboard;
};

// Sounds and playback requests, nothing else of the program's services.
class HistoryServices : public MonitorServicesImpl
{
public:
    void PlayFrontEndSound(int32_t index) override { sounds.push_back(index); }
    bool StartPlayback(const std::string& path) override
    {
        // Recorded before the result is returned, so a refused request shows up in played too.
        played.push_back(path);
        return playbackStarts;
    }
    void TransitionToScreen(const char* screen, const ScreenInitData*) override
    {
        // A null screen is stored as an empty string, because building a std::string from a null
        // pointer is undefined.
        screens.push_back(screen != nullptr ? screen : "");
    }

    std::vector<int32_t> sounds;
    std::vector<std::string> played;
    std::vector<std::string> screens;
    bool playbackStarts = true;
};

// The front end's message boxes without a movie: every box is kept until it is answered.
class RecordedBoxes : public MessageBoxManager
{
public:
    // Reports success without touching the result value, so box code carries on as though a movie
    // had taken the call.
    bool Invoke(const char*, GFxValue*, const GFxValue*, uint32_t) override { return true; }
    void RegisterCallback(const char*, EventDelegate) override {}

    // Presses button 1 or 2 of the newest box as the movie does: the reply hears the button's
    // kind, then the box closes.
    void Answer(int32_t button)
    {
        const std::vector<int32_t> ids = GetBoxIds();
        // Guards the back() call below, which is undefined on an empty vector. A failure here
        // leaves only this helper; the calling test goes on.
        ASSERT_FALSE(ids.empty());
        // Copied, because the button handler closes the box and a pointer into its own name could
        // dangle during the call.
        const std::string name = FindBox(ids.back())->name;
        if (button == 1)
        {
            OnButton1(name.c_str());
        }
        else
        {
            OnButton2(name.c_str());
        }
    }
};

// The five screen movies, the services, the boxes, the popup menu and the texts.
class HistoryScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Net::NetworkManager::InstallForTests(&m_network);
        MonitorServices::SetInstance(&services);
        MessageBoxManager::SetFrontEnd(&boxes);
        SFMovieManager::Create();
        for (const char* screen : kScreens)
        {
            GFxMovieData movie;
            std::string error;
            // A fatal failure here skips the test body, but GoogleTest still runs TearDown, which
            // then meets a partly filled m_views.
            ASSERT_TRUE(LoadUIDescriptionFile(ScreenPath(screen), movie, error)) << error;
            GFxPtr<GFxMovieDef> definition(GFxNew<GFxMovieDefImpl>(std::move(movie)));
            GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
            // Holding the view here keeps its journal reachable by screen name, apart from the
            // movie object the manager owns.
            m_views[screen] = view;
            SFMovieManager::Instance()->AddMovie(new FormScreenMovie(view.Get(), screen),
                                                 FormScreenMovie::kLayer);
        }
        m_popup = new PopupMenuManager(m_popupView.Get());
        SFMovieManager::Instance()->AddMovie(m_popup, PopupMenuManager::kLayer);
        SFMovieManager::Instance()->Update(0.0f);
        // The slot is cleared in TearDown before the manager is destroyed, so it never names a
        // movie that is gone.
        SetPanelMovieID(PanelMovieIDs::kPopupMenuManager, m_popup->GetMovieId());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(loc::StringTableSource::Compile(kTexts, bytes, &error)) << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "historytest", &error)) << error;
    }
    void TearDown() override
    {
        for (const auto& [screen, view] : m_views)
        {
            // EXPECT rather than ASSERT: the remaining views are still checked and the global
            // state below is still taken down.
            EXPECT_EQ(view->GetUnknownCallCount(), 0u)
                << screen << " was sent " << view->GetFirstUnknownCall();
        }
        Localizer::ResUnload("historytest");
        ClearPanelMovieID(PanelMovieIDs::kPopupMenuManager);
        SFMovieManager::Destroy();
        MessageBoxManager::SetFrontEnd(nullptr);
        MonitorServices::SetInstance(nullptr);
        Net::NetworkManager::InstallForTests(nullptr);
    }

    // The calls `function` of the screen got since the last ClearJournal, oldest first.
    std::vector<GFxJournalEntry> Calls(const std::string& screen, const char* function) const
    {
        std::vector<GFxJournalEntry> calls;
        const auto mark = m_marks.find(screen);
        // Without a mark the whole journal counts. With a mark of 12, an entry of sequence 12 is
        // kept and one of 11 is dropped.
        const uint64_t since = mark != m_marks.end() ? mark->second : 0;
        // at() throws for a screen that was not loaded, so a misspelt name does not pass as zero
        // calls.
        m_views.at(screen)->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == function &&
                    entry.sequence >= since)
                {
                    calls.push_back(entry);
                }
            });
        return calls;
    }
    size_t CallCount(const std::string& screen, const char* function) const
    {
        return Calls(screen, function).size();
    }
    void ClearJournal(const std::string& screen)
    {
        // Moves the mark and erases nothing, so the check for unknown calls in TearDown is not
        // reset.
        m_marks[screen] = m_views.at(screen)->GetJournal().TotalRecorded();
    }
    const PopupMenuManager& Popup() const { return *m_popup; }

    // One text a line: id, tab, template. Filling "%1% / %2%" with 2 and 0 gives "2 / 0".
    static constexpr const char* kTexts =
        "555101\tFree for all\n559052\t1 vs 1\n559053\t2 vs 2\n559054\t3 vs 3\n"
        "559055\t4 vs 4\n9101143\t%1% / %2%\n9089294\tLeaderboard\n9160103\tSurvival 1\n";

    // Declaration order matters from here on: the folder must exist before the account that takes
    // its path, and the account and leaderboard before the network pointing at them. Destruction
    // runs in reverse, so the folder goes last.
    testsupport::TempFolder m_accountFolder;
    HistoryAccount account{m_accountFolder.Path()};
    FakeLeaderboard leaderboard;
    HistoryNetwork m_network{account, leaderboard};
    HistoryServices services;
    RecordedBoxes boxes;
    std::map<std::string, GFxPtr<GFxMovieView>> m_views;
    std::map<std::string, uint64_t> m_marks;
    GFxPtr<RecordingMovieDef> m_popupDefinition{
        GFxNew<RecordingMovieDef>("popup_menu.uid", 400.0f, 300.0f)};
    // Its initializer calls the definition above, which therefore has to stay declared first.
    GFxPtr<GFxMovieView> m_popupView{m_popupDefinition->CreateInstance(true)};
    // Valid from SetUp until the manager is destroyed in TearDown; Popup() dereferences it
    // unchecked.
    PopupMenuManager* m_popup = nullptr;  // owned by the movie manager
};
}  // namespace historytest
