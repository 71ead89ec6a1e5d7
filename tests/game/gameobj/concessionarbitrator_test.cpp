// The concession arbitrator: a concession decided alone and on receipt, a disagreement that
// cancels it, and forged agreements for another player or the other team.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/game/src/gameobj/arbitrators/concessionarbitrator.h"
#include "game/game/src/gameobj/messages/modmessage.h"
#include "shared/network/core/messageevent.h"

namespace
{
// Players 1001 (local, station 1) and 1002 (station 2) are team 0; 1003 (station 3) team 1.
class FakeHost : public ConcessionArbitrator::Host
{
public:
    uint32_t GetLocalPlayer() const override { return local; }
    // A station missing from `players` gives false and leaves `playerId` as it was. Station 9
    // takes this path in the forgery test.
    bool FindStationPlayer(uint64_t station, uint32_t& playerId) const override
    {
        const auto found = players.find(station);
        if (found == players.end())
        {
            return false;
        }
        playerId = found->second;
        return true;
    }
    // Two players are allies when both or neither are 1003, so 1001 and 1002 match while 1002 and
    // 1003 do not. An id outside the three would count as team 0.
    bool AreAllies(uint32_t a, uint32_t b) const override { return (a == 1003) == (b == 1003); }
    std::vector<uint32_t> GetPresentHumanAllies(uint32_t player) const override
    {
        if (player == 1003)
        {
            return {1003};
        }
        // The list includes the asking side's own player, so with `teammate` false it holds 1001
        // alone and that one agreement is already everybody's.
        return teammate ? std::vector<uint32_t>{1001, 1002} : std::vector<uint32_t>{1001};
    }
    // The two indices differ, so the 3 expected in `issued` also shows that the lookup was made
    // for a team 0 player.
    uint32_t FindEnemyIndex(uint32_t player) const override { return player == 1003 ? 1 : 3; }
    bool HasHumanTeammate() const override { return teammate; }
    void SendToAll(const ModMessage& message) override { sent.push_back(message.GetBody()); }
    void IssueConcession(uint32_t enemyIndex) override { issued.push_back(enemyIndex); }
    void ShowConcedeConfirmation(bool show) override { confirmations.push_back(show); }
    // Only the kind is kept; the player and the flag are dropped, so no test here can check them.
    void SendGameEvent(int32_t kind, uint32_t, bool) override { events.push_back(kind); }
    void OnConcessionPending() override { ++pending; }

    uint32_t local = 1001;
    bool teammate = true;
    std::map<uint64_t, uint32_t> players{{1, 1001}, {2, 1002}, {3, 1003}};
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint32_t> issued;
    std::vector<bool> confirmations;
    std::vector<int32_t> events;
    int pending = 0;
};

// Builds a received answer. The sending station and the player named in the body are set
// independently, which lets a test have station 3 speak for player 1002.
Net::MessageEvent Concede(uint64_t station, uint32_t player, bool agree)
{
    ModMessage message;
    message.WriteConcede({player, agree});
    Net::MessageEvent event;
    event.channel = kModChannel;
    event.sender = station;
    event.body = message.GetBody();
    return event;
}
}  // namespace

TEST(ConcessionArbitratorTest, AlonePlayerConcedesAtOnce)
{
    FakeHost host;
    host.teammate = false;
    ConcessionArbitrator arbitrator(host);
    arbitrator.Concede(1001, false);  // nothing pending: nothing happens
    EXPECT_EQ(host.pending, 0);
    // With nobody else to ask, the local agreement completes the concession within this call: no
    // message goes out and enemy index 3 is issued.
    arbitrator.Concede(1001, true);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.issued, std::vector<uint32_t>{3});
}

TEST(ConcessionArbitratorTest, TeamConcedesOnceTheAllyAgreesOnReceipt)
{
    FakeHost host;
    ConcessionArbitrator arbitrator(host);
    // The local agreement is announced in one message, but nothing is issued because 1002 is still
    // missing from the agreed players.
    arbitrator.Concede(1001, true);
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_TRUE(host.issued.empty());
    // Station 2 maps to 1002, so this answer counts and completes the pair 1001 and 1002.
    arbitrator.OnEvent(Concede(2, 1002, true));
    EXPECT_EQ(host.issued, std::vector<uint32_t>{3});
    EXPECT_EQ(host.events, std::vector<int32_t>{ConcessionArbitrator::kGameEventTeammateAnswer});

    // An ally that starts a concession asks the local player; a disagreement cancels it.
    FakeHost asked;
    ConcessionArbitrator other(asked);
    // No local concession is pending here, so the same message that completed the first case now
    // makes 1002 the initiator and only opens the question to the local player.
    other.OnEvent(Concede(2, 1002, true));
    EXPECT_EQ(other.GetInitiator(), 1002u);
    EXPECT_EQ(asked.confirmations, std::vector<bool>{true});
    other.OnEvent(Concede(2, 1002, false));
    EXPECT_EQ(other.GetInitiator(), 0u);
    EXPECT_TRUE(other.GetAgreed().empty());
    EXPECT_EQ(asked.confirmations.back(), false);
    EXPECT_TRUE(asked.issued.empty());
}

TEST(ConcessionArbitratorTest, ForgedAgreementsCountForNobody)
{
    FakeHost host;
    ConcessionArbitrator arbitrator(host);
    // Station 3 (the enemy) agrees in the name of 1002, then of 1001; a stranger for 1002.
    arbitrator.OnEvent(Concede(3, 1002, true));
    // Station 3 maps to 1003, so neither 1002 nor 1001 may be named by it; the local player's own
    // id gets no exception.
    arbitrator.OnEvent(Concede(3, 1001, true));
    arbitrator.OnEvent(Concede(9, 1002, true));
    EXPECT_EQ(arbitrator.GetInitiator(), 0u);
    arbitrator.Concede(1001, true);
    // The forgery is repeated now that 1001 has agreed. If it counted, the team would be complete
    // and index 3 would be issued at once.
    arbitrator.OnEvent(Concede(3, 1002, true));
    EXPECT_TRUE(host.issued.empty());  // 1002 never agreed
    EXPECT_EQ(arbitrator.GetAgreed(), std::vector<uint32_t>{1001});
    // The enemy cannot cancel the team's concession.
    arbitrator.OnEvent(Concede(3, 1003, false));
    EXPECT_EQ(arbitrator.GetInitiator(), 1001u);
    // The genuine answer still completes the concession, which shows that the refused messages
    // neither cancelled it nor used up 1002's turn.
    arbitrator.OnEvent(Concede(2, 1002, true));
    EXPECT_EQ(host.issued, std::vector<uint32_t>{3});
}
