/*
 * Connects the team-colour manager to the network match, the mod setup and the player profile.
 * Calls run both ways: the manager asks this object for match facts and sends through it, while
 * incoming messages, match updates and profile selections are filtered here and passed on to the
 * manager. The network stack is fetched anew in each method that needs it, and a missing part
 * gives a false result or no action. The link holds a reference to the manager and calls it while
 * being destroyed, so the manager must outlive the link.
 */
#include "game/game/src/app/teamcolourbadgelink.h"

#include <memory>
#include <optional>

#include "engine/prismel/pngfile.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/gamemod/mod/custombadgemessage.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"
#include "shared/network/session/messageinternal.h"

// The game side and the network side each define this number; the build stops if they drift apart.
static_assert(CustomBadgeMessage::kFamily == Net::kCustomBadgeChannel);

namespace
{
std::unique_ptr<TeamColourBadgeLink> g_link;

// Passed to LoadProfile as the lookup from race name to ID; without a mod setup each name gives
// the unknown race.
uint8_t RaceOfName(std::string_view name)
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRaceIDByName(name) : TeamColourManager::kUnknownRace;
}
}  // namespace

void TeamColourBadgeLink::Install(TeamColourManager& manager)
{
    // The old link must go before the new one is built. Its destructor clears the manager's badge
    // services, which would otherwise wipe out the pointer the new constructor had just set.
    g_link.reset();
    g_link = std::make_unique<TeamColourBadgeLink>(manager);
    manager.LoadCustomBadges();
    // A profile selected before the link began observing would bring no notification, so the
    // current one is loaded by a direct call. With no profile this does nothing.
    g_link->OnProfileSelected();
}

void TeamColourBadgeLink::Remove()
{
    g_link.reset();
}

TeamColourBadgeLink* TeamColourBadgeLink::Instance()
{
    return g_link.get();
}

TeamColourBadgeLink::TeamColourBadgeLink(TeamColourManager& manager)
    : MessageListener(Net::kCustomBadgeChannel), m_manager(manager)
{
    m_manager.SetBadgeServices(this);
    EnsureChannel();
    if (PlayerProfileMan* profiles = PlayerProfileMan::Instance())
    {
        profiles->AddObserver(this);
        // Remembered so that the destructor removes the observer only if it was added.
        m_observingProfiles = true;
    }
}

TeamColourBadgeLink::~TeamColourBadgeLink()
{
    // Cleared first, so the manager no longer holds a pointer to this object while the rest is
    // taken down.
    m_manager.SetBadgeServices(nullptr);
    if (PlayerProfileMan* profiles = PlayerProfileMan::Instance();
        profiles != nullptr && m_observingProfiles)
    {
        profiles->RemoveObserver(this);
    }
    const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
    // A channel that was already there when the link looked for it belongs to someone else and is
    // left in place.
    if (m_ownsChannel && stack.messages != nullptr)
    {
        stack.messages->DestroyChannel(Net::kCustomBadgeChannel);
    }
}

// Called from the constructor, before each send and on each match event, so a message object that
// appears or is replaced after construction still gets its channel. When the channel exists,
// m_ownsChannel keeps its value.
void TeamColourBadgeLink::EnsureChannel()
{
    const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
    if (stack.messages != nullptr && !stack.messages->HasChannel(Net::kCustomBadgeChannel))
    {
        m_ownsChannel = stack.messages->CreateChannel(Net::kCustomBadgeChannel, true, true);
    }
}

TeamColourManager::BadgeServices::MatchState TeamColourBadgeLink::ToMatchState(
    const Net::MatchInfo& info)
{
    MatchState state;
    state.matchID = info.matchID;
    state.hostUserID = info.hostUserID;
    state.matchType = info.matchType;
    state.matchState = info.matchState;
    state.rated = info.isRanked;
    // Slots are copied in order, so a slot's index is the same in both descriptions.
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        state.slots.push_back({slot.status, slot.userID, slot.name, slot.metaData});
    }
    return state;
}

bool TeamColourBadgeLink::GetMatchInfo(MatchState& out) const
{
    const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
    const Net::MatchInfo* info = stack.match != nullptr ? stack.match->GetMatchInfo() : nullptr;
    if (info == nullptr)
    {
        return false;
    }
    out = ToMatchState(*info);
    return true;
}

bool TeamColourBadgeLink::GetLocalPlayerID(uint64_t& out) const
{
    Net::MatchPlayerInfo player;
    // A user ID of 0 counts as no player; `out` is then left untouched.
    if (!Net::FindProfilePlayerInMatch(0, player) || player.userID == 0)
    {
        return false;
    }
    out = player.userID;
    return true;
}

bool TeamColourBadgeLink::IsMatchHost() const
{
    const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
    return stack.match != nullptr && stack.match->IsHost();
}

bool TeamColourBadgeLink::GetStationOfUser(uint64_t userID, uint64_t& stationID) const
{
    const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
    Net::StationInfo station;
    // Fails both without a match and when the match knows no station for the user; `stationID` is
    // written only on success.
    if (stack.match == nullptr || !stack.match->GetStationOfPlayer(userID, station))
    {
        return false;
    }
    stationID = station.stationID;
    return true;
}

bool TeamColourBadgeLink::SendToStation(uint64_t stationID, const std::vector<uint8_t>& payload)
{
    EnsureChannel();
    return NetworkMatchSetup::SendOnChannel(NetworkMatchSetup::ProgramStack(),
                                            Net::kCustomBadgeChannel, stationID, payload);
}

bool TeamColourBadgeLink::AllowCustomBadges() const
{
    return ReadAllowCustomBadges();
}

bool TeamColourBadgeLink::ParseColourRecord(const std::vector<uint8_t>& metaData,
                                            ArmyColours& out) const
{
    MessageBuffer in(metaData);
    SlotMetaData record;
    // The whole slot record is read into a temporary, of which only the colours are handed out, so
    // a failed read leaves `out` as it was.
    if (!ReadSlotArmyColours(in, record))
    {
        return false;
    }
    out = record.colours;
    return true;
}

bool TeamColourBadgeLink::ReadPictureSize(const uint8_t* bytes, size_t size, int32_t& width,
                                          int32_t& height) const
{
    // The picture goes through the PNG reader and only its dimensions are kept. Data that does not
    // read as a PNG gives false, with width and height unchanged.
    const std::optional<pm::PNGImage> image = pm::ReadPNG(bytes, size);
    if (!image)
    {
        return false;
    }
    width = image->width;
    height = image->height;
    return true;
}

std::vector<uint8_t> TeamColourBadgeLink::GetRaceIDs() const
{
    // Stays empty while there is no mod setup.
    std::vector<uint8_t> races;
    if (const ModSetup* setup = ModSetup::Instance())
    {
        for (size_t index = 0; index < setup->GetRaceCount(); ++index)
        {
            races.push_back(setup->GetRaceIDAt(index));
        }
    }
    return races;
}

void TeamColourBadgeLink::OnMessageEvent(const Net::MessageEvent& event)
{
    const NetworkMatchSetup::Stack stack = NetworkMatchSetup::ProgramStack();
    // Drops messages of other channels, messages that arrive without a match, and those whose
    // origin is a session other than the match's. An event with no origin passes.
    if (event.channel != Net::kCustomBadgeChannel || stack.match == nullptr ||
        (event.origin != nullptr && event.origin != stack.match->GetSession()))
    {
        return;
    }
    m_manager.OnMessageEvent(event.sender, event.body);
}

void TeamColourBadgeLink::OnMatchEvent(const Net::MatchEvent& event)
{
    // Done before the type check, so events that are otherwise ignored also give the channel a
    // chance to be created.
    EnsureChannel();
    if (event.type != Net::kMatchEventMatchInfoUpdated)
    {
        return;
    }
    // The type code alone does not give access to the description; the cast must succeed too
    // before the manager is told.
    const auto* updated = dynamic_cast<const Net::MatchInfoUpdatedEvent*>(&event);
    if (updated != nullptr)
    {
        m_manager.OnMatchEvent(event.type, ToMatchState(updated->matchInfo));
    }
}

bool TeamColourBadgeLink::OnProfileSelected()
{
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    PlayerProfile* profile = profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
    if (profile == nullptr)
    {
        return false;
    }
    // Settings, name lookup and race list go in together, so the mod setup should be in place by
    // now: without it the list is empty and names resolve to the unknown race.
    m_manager.LoadProfile(profile->GetSettings(), &RaceOfName, GetRaceIDs());
    return true;
}
