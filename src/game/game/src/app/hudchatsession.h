#pragma once

// The application's side of the HUD's match chat: what the chat binding reads of the running
// session (its game type, its people, push-to-talk) and where its lines go (the session's
// chat), and the chat lines of the session as the HUD's chat takes them.

#include <memory>

#include "game/game/src/gameobj/appchatinterface.h"
#include "game/gamemodui/bindings/bindingingamechatpanelmp.h"

class GameApp;

// Reads the app's current session on every call, so it stays right across sessions.
std::unique_ptr<InGameChatSession> MakeHudChatSession(GameApp& app);

// A chat line of the session for the HUD: a player's line on channel 0, an observer's (a line
// without a player) on channel 1, flag 1 for a team line; notices as system text.
InGameChatMessage ToHudChatMessage(const ChatLine& line);
