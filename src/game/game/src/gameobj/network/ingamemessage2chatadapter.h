#pragma once

// Shows the visible lines of the match chat in the in-game chat display; lines the local
// player may not see are ignored. Registers itself with the chat while it lives.

#include <functional>

#include "game/game/src/gameobj/appchatinterface.h"

class InGameMessage2ChatAdapter : public AppChatInterface::Observer
{
public:
    // The in-game UI's chat-line display.
    using Display = std::function<void(const ChatLine& line)>;

    // The chat is not owned and outlives the adapter.
    InGameMessage2ChatAdapter(AppChatInterface& chat, Display display);
    ~InGameMessage2ChatAdapter() override;
    InGameMessage2ChatAdapter(const InGameMessage2ChatAdapter&) = delete;
    InGameMessage2ChatAdapter& operator=(const InGameMessage2ChatAdapter&) = delete;

    void OnChatLine(const ChatLine& line, bool visible) override;

private:
    AppChatInterface& m_chat;
    Display m_display;
};
