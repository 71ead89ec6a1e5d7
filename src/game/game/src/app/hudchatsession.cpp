/*
 * Connects the in-game chat to the running match. The session object answers the chat's questions
 * from the match description and passes sent text to the match's chat, looking the game session up
 * afresh in each call that needs it, so it copes with none running. A separate conversion turns
 * incoming chat lines into the messages the chat shows.
 */
#include "game/game/src/app/hudchatsession.h"

#include <optional>
#include <string>
#include <vector>

#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/network/gameobjchat.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"

namespace
{
class HudChatSession : public InGameChatSession
{
public:
    // Keeps only a reference, so the application object must outlive this session.
    explicit HudChatSession(GameApp& app) : m_app(app) {}

    uint32_t GetGameType() const override
    {
        const GameObj* session = m_app.GetGameObj();
        // With no session the type is 0, which has no bit set and so matches no game-type mask.
        return session != nullptr ? session->GetMatchInfo().GetGameType() : 0;
    }
    bool IsNetworkCampaign() const override
    {
        const CampaignManager* campaign = CampaignManager::Instance();
        return campaign != nullptr && CampaignNetworkHasValidID(campaign->GetNetwork());
    }
    std::vector<Member> GetMembers() const override
    {
        std::vector<Member> members;
        const GameObj* session = m_app.GetGameObj();
        if (session == nullptr)
        {
            return members;
        }
        const GameInfo& info = session->GetMatchInfo();
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
            const bool local =
                slot.kind == GameInfo::LocalHuman || slot.kind == GameInfo::LocalObserver;
            const bool observer =
                slot.kind == GameInfo::LocalObserver || slot.kind == GameInfo::RemoteObserver;
            // Open, closed and computer slots are left out, so an index in the result is not a
            // slot number.
            if (local || observer || slot.kind == GameInfo::RemoteHuman)
            {
                // The referee mark counts only for observers; on a playing slot it is dropped.
                members.push_back(
                    {static_cast<int32_t>(slot.team), observer, observer && slot.referee, local});
            }
        }
        return members;
    }
    bool IsPushToTalkHeld() const override { return m_app.IsPushToTalkDown(); }
    // The chat filter decides by the sender's online user id in the match description.
    bool IsHiddenSender(uint32_t senderId, bool localPlays) const override
    {
        const GameObj* session = m_app.GetGameObj();
        const std::optional<uint64_t> userId =
            session != nullptr
                ? session->GetMatchInfo().GetPlayerSteamID(static_cast<int32_t>(senderId))
                : std::nullopt;
        // A sender without a known user id is not hidden, because the filter has nothing to decide
        // by.
        return userId.has_value() && FEHelper::ShouldHideChatFrom(*userId, localPlays);
    }
    void Send(bool teamOnly, const std::u16string& text) override
    {
        GameObj* session = m_app.GetGameObj();
        // Without a session or its chat the text is dropped silently.
        if (GameObjChat* chat = session != nullptr ? session->GetChat() : nullptr)
        {
            chat->SendInGameChat(teamOnly, text);
        }
    }

private:
    GameApp& m_app;
};
}  // namespace

std::unique_ptr<InGameChatSession> MakeHudChatSession(GameApp& app)
{
    return std::make_unique<HudChatSession>(app);
}

InGameChatMessage ToHudChatMessage(const ChatLine& line)
{
    InGameChatMessage message;
    message.text = line.text;
    // Only these two kinds fill in the sender fields. A player's line goes to channel 0, an
    // anonymous one to channel 1, and `flag` is 1 just when the line's own channel is 1.
    if (line.kind == ChatLine::kPlayer || line.kind == ChatLine::kAnonymous)
    {
        message.hasSender = true;
        message.senderId = static_cast<uint32_t>(line.senderId);
        message.senderName = line.senderName;
        message.channel = line.kind == ChatLine::kPlayer ? 0 : 1;
        message.flag = line.channel == 1 ? 1 : 0;
        return message;
    }
    message.channel = 2;
    // Other lines have no sender field to show, so a join or leave line gets the name put in
    // front: name "Player" and text "left" give "Player left".
    if (line.kind == ChatLine::kJoinLeave && !line.senderName.empty())
    {
        message.text = line.senderName + u" " + line.text;
    }
    return message;
}
