// The set-up script's party functions: hosting the program's party, inviting a user into it by
// name (the user directory's, or a friend's ignoring letter case), joining the party a named
// host invited this machine into, party text, the party's
// state and leaving it. They work through the network manager's party and invitation objects;
// without them each answers false (or "none") and traces why. Party text that arrives is
// counted and traced while the script lives.

#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/game/src/app/lua/setupscriptcheck.h"
#include "game/game/src/app/voicechat.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "shared/network/core/event.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/invitationdetails.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/quickmatchevents.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

using SetupScriptCheck::Fail;

namespace
{
constexpr uint64_t kParty = Net::PartyInterface::kPartyID;
// Upper bound shared by PartyHost and QuickMatchStart, both of which accept 2 to 8 players.
constexpr int kMaxPartyPlayers = 8;

// Traces on each call that finds no service, so it suits single requests. PartyState and
// PartyMemberCount, which a script may poll, fetch the interface themselves and stay silent.
Net::PartyInterface* Party()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::PartyInterface* party = network != nullptr ? network->GetPartyInterface() : nullptr;
    if (party == nullptr)
    {
        dbTracef("SFE -- Party: no party service");
    }
    return party;
}

// The local build identity a party's joiners are checked against, as for a network match.
void RecordPartyBuild()
{
    if (GameApp* app = GameApp::Instance())
    {
        app->SetVersionInfo(1);
    }
}

// Null without a network manager and not traced; callers test the result and answer false.
Net::InvitationInterface* Invitations()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetInvitationInterface() : nullptr;
}

// A user's id by the name given: as the user directory knows it, else among the local user's
// friends by their names ignoring letter case (a script names users as they log in).
bool FindUser(const char* name, uint64_t& out)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::AccountInterface* account = network != nullptr ? network->GetAccountInterface() : nullptr;
    if (account == nullptr)
    {
        return false;
    }
    // An id of 0 counts as not found even when the directory reports success, and the search goes
    // on among the friends. The value in out means something only when this function returns true.
    if (account->GetUserIDByName(base::Utf8ToUtf16(name), out) && out != 0)
    {
        return true;
    }
    // The manager needs no second null test: account was obtained through it and is known to be
    // set here.
    Net::RelationshipInterface* friends = network->GetRelationshipInterface();
    std::vector<Net::RelationshipRecord> records;
    if (friends == nullptr ||
        !friends->GetRelationships(0, Net::RelationshipRecord::kFriend, records))
    {
        return false;
    }
    for (const Net::RelationshipRecord& record : records)
    {
        std::u16string known;
        // A friend whose name cannot be looked up is skipped rather than ending the search. With a
        // friend called "Anna", the script's "anna" finds her id.
        if (account->GetUserNameByID(record.otherId, known) &&
            base::EqualsNoCase(base::Utf16ToUtf8(known), name))
        {
            out = record.otherId;
            return true;
        }
    }
    return false;
}
// False for a friend who is not playing this game now (an invitation would be lost); true for
// anyone else.
bool MayHearInvitation(uint64_t userID)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::RelationshipInterface* friends =
        network != nullptr ? network->GetRelationshipInterface() : nullptr;
    std::vector<Net::RelationshipRecord> records;
    if (friends == nullptr ||
        !friends->GetRelationships(0, Net::RelationshipRecord::kFriend, records))
    {
        // Without a friends list nothing is known against the user, so the invitation may go out.
        return true;
    }
    for (const Net::RelationshipRecord& record : records)
    {
        if (record.otherId == userID)
        {
            // The first record for this user decides; any state other than 2 holds the invitation
            // back.
            return record.onlineState == 2;
        }
    }
    return true;
}
}  // namespace

// Hears the party's text and membership, and the quick match's start, while the set-up script
// lives.
class SetupScript::PartyWatch : public Net::PartyListener, public Net::QuickMatchListener
{
public:
    void OnQuickMatchEvent(const Net::QuickMatchEvent& event) override
    {
        // Only the first completed quick match is recorded and traced; repeats of the event are
        // ignored.
        if (event.type == Net::QuickMatchCompleteEvent::kType && !quickMatchStarted)
        {
            quickMatchStarted = true;
            dbTracef("SFE -- Quick match: the match found starts");
        }
    }

    void OnPartyEvent(const Net::PartyEvent& event) override
    {
        // The event's concrete class selects the branch, and kinds not named here pass without
        // effect. Only text adds to the line count; joins, departures and host changes are just
        // traced.
        if (const auto* text = dynamic_cast<const Net::ReceivedPartyTextEvent*>(&event))
        {
            ++lines;
            dbTracef("SFE -- Party: line from %s: %s", base::Utf16ToUtf8(text->senderName).c_str(),
                     base::Utf16ToUtf8(text->text).c_str());
        }
        else if (const auto* added = dynamic_cast<const Net::PartyMemberAddedEvent*>(&event))
        {
            dbTracef("SFE -- Party: %s joined", base::Utf16ToUtf8(added->member.name).c_str());
        }
        else if (const auto* removed = dynamic_cast<const Net::PartyMemberRemovedEvent*>(&event))
        {
            dbTracef("SFE -- Party: %s left", base::Utf16ToUtf8(removed->member.name).c_str());
        }
        else if (const auto* moved = dynamic_cast<const Net::PartyHostMigrationEvent*>(&event))
        {
            const std::vector<Net::PartyMemberInfo>& members = moved->newHostStation.members;
            // The first member listed is named as the new host, with a general phrase if the list
            // is empty. The converted string is a temporary that lives until the whole call has
            // finished, so its c_str() stays valid for the trace.
            dbTracef(
                "SFE -- Party: the party goes on under %s",
                members.empty() ? "a new host" : base::Utf16ToUtf8(members.front().name).c_str());
        }
    }

    // Text lines received since this watch was created; PartyLinesHeard reads it.
    int lines = 0;
    // Nothing in this class sets it back to false, so it stays true through later searches for as
    // long as the same watch lives.
    bool quickMatchStarted = false;
};

// Defined here because PartyWatch is complete only in this file; the owning pointer in the class
// can then work with a mere declaration.
void SetupScript::PartyWatchDeleter::operator()(PartyWatch* watch) const
{
    delete watch;
}

// Creates the watch on first use and keeps it afterwards, so repeated calls do not lose the line
// count. PartyHost, PartyJoin and QuickMatchStart call it before making their request, so that the
// events that follow find a listener.
void SetupScript::WatchParty()
{
    if (m_partyWatch == nullptr)
    {
        m_partyWatch.reset(new PartyWatch());
    }
}

bool SetupScript::OnlineReady()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::AccountInterface* account =
        network != nullptr ? network->GetAccountInterface() : nullptr;
    // Needed only as an output argument: having a local user id is the last condition, after being
    // connected and logged in, but the id itself is not used.
    uint64_t user = 0;
    return account != nullptr && account->IsConnected() && account->IsLoggedIn(0) &&
           account->GetLocalUserID(0, user);
}

bool SetupScript::PartyHost(int maxPlayers)
{
    // Rejects the count before the cast to unsigned below, where a negative number would turn into
    // a huge one.
    if (maxPlayers < 2 || maxPlayers > kMaxPartyPlayers)
    {
        Fail("a party holds 2 to %d players, not %d", kMaxPartyPlayers, maxPlayers);
    }
    WatchParty();
    // The build identity has to be in place before the party exists, since joiners are checked
    // against it.
    RecordPartyBuild();
    Net::PartyInterface* party = Party();
    if (party == nullptr || !party->HostParty(kParty, static_cast<uint32_t>(maxPlayers), false))
    {
        dbTracef("SFE -- Party: hosting refused");
        return false;
    }
    dbTracef("SFE -- Party: hosting for %d players", maxPlayers);
    // True means that the request was taken, not that the party is up; PartyState answers
    // "joining" until hosting has finished.
    return true;
}

bool SetupScript::PartyInvite(const char* userName)
{
    if (userName == nullptr || *userName == '\0')
    {
        Fail("a user name is needed");
    }
    Net::PartyInterface* party = Party();
    Net::InvitationInterface* invitations = Invitations();
    uint64_t user = 0;
    Net::PartyInfo info;
    // The tests run in order and stop at the first failure, so both interfaces are known to exist
    // before they are used. The last one fills info, whose advertisement id tells the invited user
    // which party is meant.
    if (party == nullptr || invitations == nullptr || !FindUser(userName, user) ||
        !party->IsHost(kParty) || !party->GetPartyInfo(kParty, info))
    {
        dbTracef("SFE -- Party: %s not invited (unknown user, or no party hosted here)", userName);
        return false;
    }
    // Asked only once the user is known and this machine hosts, so the trace can give the exact
    // reason for the refusal.
    if (!MayHearInvitation(user))
    {
        dbTracef("SFE -- Party: %s is not in this game now, not invited", userName);
        return false;
    }
    invitations->ExtendInvitation(Net::InvitationDetails::kTypeParty,
                                  info.advertisement.advertisementID, user, u"");
    dbTracef("SFE -- Party: invited %s (user %llu)", userName,
             static_cast<unsigned long long>(user));
    return true;
}

bool SetupScript::PartyJoin(const char* hostName)
{
    if (hostName == nullptr || *hostName == '\0')
    {
        Fail("the party host's user name is needed");
    }
    WatchParty();
    Net::InvitationInterface* invitations = Invitations();
    std::vector<Net::InvitationDetails> received;
    // A false answer without a trace lets a script call this repeatedly until the invitation has
    // arrived.
    if (invitations == nullptr || !invitations->GetReceivedInvitations(0, 0, received))
    {
        return false;
    }
    uint64_t host = 0;
    // An unknown host is no failure, because the sender's name in the invitation can still match.
    const bool hostKnown = FindUser(hostName, host);
    for (const Net::InvitationDetails& invitation : received)
    {
        // The hostKnown test keeps the initial 0 in host from matching an invitation whose sender
        // id is 0. Otherwise the name decides, ignoring letter case.
        const bool fromHost =
            (hostKnown && invitation.sender == host) ||
            base::EqualsNoCase(base::Utf16ToUtf8(invitation.senderName), hostName);
        // Invitations of other types from the same sender are passed over, and the first party
        // invitation that fits is accepted.
        if (invitation.type == Net::InvitationDetails::kTypeParty && fromHost)
        {
            // Recorded before the reply, because accepting is what sets the joining in motion.
            RecordPartyBuild();
            invitations->ReplyToInvitation(invitation.type, invitation.group,
                                           Net::kInvitationAccept);
            dbTracef("SFE -- Party: joining %s's party", hostName);
            return true;
        }
    }
    return false;
}

void SetupScript::PartyText(const char* text)
{
    if (text == nullptr || *text == '\0')
    {
        Fail("party text is needed");
    }
    // Without a party service the line is dropped; Party() has already traced the reason, and the
    // script gets no error.
    if (Net::PartyInterface* party = Party())
    {
        party->SendPartyText(kParty, base::Utf8ToUtf16(text));
        dbTracef("SFE -- Party: sent a line");
    }
}

void SetupScript::PartyLeave()
{
    if (Net::PartyInterface* party = Party())
    {
        party->LeaveParty(kParty);
        dbTracef("SFE -- Party: leaving");
    }
}

// Returns string literals rather than m_text, so the result stays valid across other calls.
const char* SetupScript::PartyState()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::PartyInterface* party = network != nullptr ? network->GetPartyInterface() : nullptr;
    if (party == nullptr)
    {
        return "none";
    }
    // Asked first, so a party still being set up reads as "joining" even on the host; "hosting"
    // and "member" appear only once connected.
    if (party->IsHostingOrJoining(kParty))
    {
        return "joining";
    }
    if (party->IsConnected(kParty))
    {
        return party->IsHost(kParty) ? "hosting" : "member";
    }
    return party->IsLeaving(kParty) ? "leaving" : "idle";
}

int SetupScript::PartyMemberCount()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::PartyInterface* party = network != nullptr ? network->GetPartyInterface() : nullptr;
    std::vector<Net::PartyMemberInfo> members;
    // A missing service and a failed member query both give 0, the same as an empty party.
    return party != nullptr && party->GetMembers(kParty, members) ? static_cast<int>(members.size())
                                                                  : 0;
}

int SetupScript::PartyLinesHeard()
{
    // Before PartyHost, PartyJoin or QuickMatchStart has created the watch there is nothing to
    // count, hence 0.
    return m_partyWatch != nullptr ? m_partyWatch->lines : 0;
}

bool SetupScript::QuickMatchStart(int matchTypeID, int playersWanted)
{
    // kNoMatchType is an exclusive upper limit. The negative test matters because the id is cast
    // to unsigned below, where -1 would become 4294967295.
    if (matchTypeID < 0 || matchTypeID >= static_cast<int>(Net::QuickMatchInterface::kNoMatchType))
    {
        Fail("invalid quick-match type (%d)", matchTypeID);
    }
    if (playersWanted < 2 || playersWanted > kMaxPartyPlayers)
    {
        Fail("a quick match wants 2 to %d players, not %d", kMaxPartyPlayers, playersWanted);
    }
    WatchParty();
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::QuickMatchInterface* quick =
        network != nullptr ? network->GetQuickMatchInterface() : nullptr;
    GameApp* app = GameApp::Instance();
    if (quick == nullptr || app == nullptr)
    {
        dbTracef("SFE -- Quick match: no quick-match service");
        return false;
    }
    // Only the party's leader may search, and only one search at a time. If both reasons apply,
    // the trace names the running search.
    if (!quick->IsPartyLeader() || quick->IsPolling())
    {
        dbTracef("SFE -- Quick match: not started (%s)",
                 quick->IsPolling() ? "a search runs" : "not the party's leader");
        return false;
    }
    std::vector<Net::QuickMatchMap> maps;
    app->GetContentManager().GetQuickMatchMapList(static_cast<uint32_t>(matchTypeID), maps);
    // A search needs at least one map to offer, so a type without maps is refused before polling
    // starts.
    if (maps.empty())
    {
        dbTracef("SFE -- Quick match: type %d has no maps", matchTypeID);
        return false;
    }
    std::vector<std::u16string> players;
    std::vector<Net::PartyMemberInfo> members;
    // network is known to be set here, since quick was obtained through it.
    Net::PartyInterface* party = network->GetPartyInterface();
    // Without a party the player list stays empty and the search still starts; the trace then
    // reports a party of 0.
    if (party != nullptr && party->GetMembers(kParty, members))
    {
        for (const Net::PartyMemberInfo& member : members)
        {
            players.push_back(member.name);
        }
    }
    quick->StartPolling(static_cast<uint32_t>(matchTypeID), static_cast<uint32_t>(playersWanted),
                        maps, players);
    dbTracef("SFE -- Quick match: searching type %d for %d players (%zu maps, party of %zu)",
             matchTypeID, playersWanted, maps.size(), players.size());
    return true;
}

bool SetupScript::QuickMatchStarted()
{
    return m_partyWatch != nullptr && m_partyWatch->quickMatchStarted;
}

bool SetupScript::VoiceSource(const char* path)
{
    if (path == nullptr || *path == '\0')
    {
        Fail("a wave file is needed");
    }
    // Filled in by the loader and read only when it refuses the file.
    std::string error;
    if (!SetVoiceSourceFromFile(path, error))
    {
        dbTracef("SFE -- Voice: source %s not taken (%s)", path, error.c_str());
        return false;
    }
    dbTracef("SFE -- Voice: source %s", path);
    return true;
}

bool SetupScript::VoiceHeardFrom(const char* userName)
{
    if (userName == nullptr || *userName == '\0')
    {
        Fail("a user name is needed");
    }
    const VoiceChatPlayback* playback = VoiceChatPlayback::Instance();
    uint64_t user = 0;
    // False covers a missing playback, an unknown user and a user not heard so far, so a script
    // can poll this while it waits for sound.
    if (playback == nullptr || !FindUser(userName, user) || playback->GetHeardSamples(user) <= 0)
    {
        return false;
    }
    // One flag serves the whole script, not each user: after the first voice is traced, other
    // users still answer true but leave no trace.
    if (!m_voiceHeardTraced)
    {
        m_voiceHeardTraced = true;
        dbTracef("SFE -- Voice: heard %s (%lld samples)", userName,
                 static_cast<long long>(playback->GetHeardSamples(user)));
    }
    return true;
}
