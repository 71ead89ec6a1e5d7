/*
 * Checks the two ways the Steam kit hands back results: records that are queued and reach
 * registered listeners inside SteamAPI_RunCallbacks, and call results that the caller polls by
 * handle. The first test posts into a queue shared by the whole process, so its fixture empties
 * that queue before and after. The second works on a CallResults object of its own and takes one
 * handle each through success, a wrong type and a mass failure.
 */
#include "kits/steam/steamcallbacks.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class Listener
{
public:
    void OnEnter(LobbyEnter_t* record) { entered.push_back(record->m_ulSteamIDLobby); }
    void OnKicked(LobbyKicked_t* record) { kicked.push_back(record->m_ulSteamIDLobby); }

    std::vector<uint64_t> entered;
    std::vector<uint64_t> kicked;
};

class SteamCallbacksTest : public ::testing::Test
{
protected:
    // The queue outlives a test, so records left by an earlier one could otherwise reach this
    // test's listener.
    void SetUp() override { SteamKit::ClearQueuedCallbacks(); }
    void TearDown() override { SteamKit::ClearQueuedCallbacks(); }
};

TEST_F(SteamCallbacksTest, RecordsReachListenersOfTheirIdOnlyInsideRunCallbacks)
{
    // Declared outside the inner block so that it outlives both registrations made with its
    // address and can still be inspected once they are gone.
    Listener listener;
    {
        CCallback<Listener, LobbyEnter_t> enter(&listener, &Listener::OnEnter);
        CCallback<Listener, LobbyKicked_t> kicked(&listener, &Listener::OnKicked);
        LobbyEnter_t first;
        first.m_ulSteamIDLobby = 11;
        LobbyEnter_t second;
        second.m_ulSteamIDLobby = 12;
        LobbyKicked_t kick;
        kick.m_ulSteamIDLobby = 13;
        SteamKit::PostCallback(first);
        // Posted between the two lobby entries: a record of another id must not disturb their
        // order, 11 before 12.
        SteamKit::PostCallback(kick);
        SteamKit::PostCallback(second);
        EXPECT_TRUE(listener.entered.empty());  // nothing runs outside RunCallbacks

        SteamAPI_RunCallbacks();
        EXPECT_EQ(listener.entered, (std::vector<uint64_t>{11, 12}));
        EXPECT_EQ(listener.kicked, (std::vector<uint64_t>{13}));
        EXPECT_EQ(SteamKit::GetQueuedCallbackCount(), 0u);
    }
    // Unregistered by destruction: a later record reaches no one.
    LobbyEnter_t late;
    late.m_ulSteamIDLobby = 14;
    SteamKit::PostCallback(late);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.entered.size(), 2u);
}

TEST(SteamCallResultsTest, PollAnswersOnceAndChecksTheResultType)
{
    SteamKit::CallResults results;
    const SteamAPICall_t created = results.Begin(LobbyCreated_t::k_iCallback);
    const SteamAPICall_t listed = results.Begin(LobbyMatchList_t::k_iCallback);
    const SteamAPICall_t lost = results.Begin(LobbyEnter_t::k_iCallback);
    EXPECT_NE(created, k_uAPICallInvalid);
    EXPECT_NE(created, listed);

    LobbyCreated_t out;
    // Starts true so that the check after the good poll proves Poll cleared it.
    bool failed = true;
    EXPECT_FALSE(results.Poll(created, &out, sizeof(out), LobbyCreated_t::k_iCallback, failed));
    EXPECT_EQ(results.GetFailureReason(created), k_ESteamAPICallFailureNone);

    LobbyCreated_t answer;
    answer.m_eResult = k_EResultOK;
    answer.m_ulSteamIDLobby = 77;
    results.Complete(created, &answer, sizeof(answer));
    ASSERT_TRUE(results.Poll(created, &out, sizeof(out), LobbyCreated_t::k_iCallback, failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(out.m_ulSteamIDLobby, 77u);
    // The successful poll used up the answer, so the same handle yields nothing more.
    EXPECT_FALSE(results.Poll(created, &out, sizeof(out), LobbyCreated_t::k_iCallback, failed));

    // Polled as another type: ended, failed, mismatched.
    LobbyMatchList_t list;
    list.m_nLobbiesMatching = 3;
    results.Complete(listed, &list, sizeof(list));
    // The buffer fits the type asked for; the mismatch is with the id given to Begin. Poll still
    // returns true because the call has ended.
    ASSERT_TRUE(results.Poll(listed, &out, sizeof(out), LobbyCreated_t::k_iCallback, failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(results.GetFailureReason(listed), k_ESteamAPICallFailureMismatchedCallback);

    // Of the three handles only this last one is still waiting; the other two have already been
    // polled to their end.
    results.FailAll(k_ESteamAPICallFailureSteamGone);
    LobbyEnter_t enter;
    ASSERT_TRUE(results.Poll(lost, &enter, sizeof(enter), LobbyEnter_t::k_iCallback, failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(results.GetFailureReason(lost), k_ESteamAPICallFailureSteamGone);
    EXPECT_EQ(results.GetFailureReason(9999), k_ESteamAPICallFailureInvalidHandle);
}
}  // namespace
