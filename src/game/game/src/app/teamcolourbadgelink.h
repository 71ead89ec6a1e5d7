#pragma once

// The team-colour manager's custom badges in the program: the services the manager's badges
// use (the network manager's match and its stations, the message family 'TMCB', the profile's
// option live.AllowCustomBadges, the slot records' reader and the PNG decoder), the listeners
// that hand the manager the 'TMCB' messages of the match's session and the match events, and
// the profile observer that loads the selected profile's chapters into the manager (so that
// the chapter a player fields, with its custom badge, reaches his slot's record). One link,
// installed with the manager by the "TeamColour Manager" step, which then lists the badge
// folder's custom badges. Main thread.

#include <cstdint>
#include <vector>

#include "game/game/src/app/profile/playerprofileman.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "shared/network/core/listener.h"

namespace Net
{
class MatchInfo;
}  // namespace Net

class TeamColourBadgeLink final : public TeamColourManager::BadgeServices,
                                  public Net::MessageListener,
                                  public Net::MatchListener,
                                  public PlayerProfileMan::Observer
{
public:
    // The program's link for the manager (replacing one there), then the custom badges and
    // the current profile's chapters; Remove detaches it from the manager.
    static void Install(TeamColourManager& manager);
    static void Remove();
    static TeamColourBadgeLink* Instance();

    explicit TeamColourBadgeLink(TeamColourManager& manager);
    ~TeamColourBadgeLink() override;
    TeamColourBadgeLink(const TeamColourBadgeLink&) = delete;
    TeamColourBadgeLink& operator=(const TeamColourBadgeLink&) = delete;

    // The manager's view of a match description.
    static MatchState ToMatchState(const Net::MatchInfo& info);

    // TeamColourManager::BadgeServices
    bool GetMatchInfo(MatchState& out) const override;
    bool GetLocalPlayerID(uint64_t& out) const override;
    bool IsMatchHost() const override;
    bool GetStationOfUser(uint64_t userID, uint64_t& stationID) const override;
    bool SendToStation(uint64_t stationID, const std::vector<uint8_t>& payload) override;
    bool AllowCustomBadges() const override;
    bool ParseColourRecord(const std::vector<uint8_t>& metaData, ArmyColours& out) const override;
    bool ReadPictureSize(const uint8_t* bytes, size_t size, int32_t& width,
                         int32_t& height) const override;
    std::vector<uint8_t> GetRaceIDs() const override;

    // Net::MessageListener: 'TMCB' of the match's session.
    void OnMessageEvent(const Net::MessageEvent& event) override;
    // Net::MatchListener: every match event, with the event's description when it has one.
    void OnMatchEvent(const Net::MatchEvent& event) override;

    // PlayerProfileMan::Observer: the selected profile's chapters and last used chapters.
    bool OnProfileSelected() override;
    void OnProfileReleasing() override {}
    void OnProfileCleared() override {}

private:
    // Creates 'TMCB' on the program's message object when it has none yet.
    void EnsureChannel();

    TeamColourManager& m_manager;
    bool m_ownsChannel = false;
    bool m_observingProfiles = false;
};
