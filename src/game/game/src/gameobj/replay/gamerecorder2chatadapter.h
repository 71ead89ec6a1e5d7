#pragma once

// Records the lines of the match chat that the local player may see into the replay as
// recorded chat events; the others stay out of the file. Registers itself with the chat while it
// lives.

#include "game/game/src/gameobj/appchatinterface.h"

class GameRecorder;

class GameRecorder2ChatAdapter : public AppChatInterface::Observer
{
public:
    // Neither is owned; both outlive the adapter.
    GameRecorder2ChatAdapter(AppChatInterface& chat, GameRecorder& recorder);
    ~GameRecorder2ChatAdapter() override;
    GameRecorder2ChatAdapter(const GameRecorder2ChatAdapter&) = delete;
    GameRecorder2ChatAdapter& operator=(const GameRecorder2ChatAdapter&) = delete;

    void OnChatLine(const ChatLine& line, bool visible) override;

private:
    AppChatInterface& m_chat;
    GameRecorder& m_recorder;
};
