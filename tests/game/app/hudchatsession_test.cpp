// The session's chat lines as the HUD's chat takes them: a player's line and an observer's, to
// all or to the team, and notices as system text, each of the kind the chat list shows.
#include "game/game/src/app/hudchatsession.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs a table of chat lines through ToHudChatMessage and checks both the message and the kind
// that KindOf reads from it. Lines with a sender keep their text, and the sender's type together
// with the 0 or 1 after it selects one of four kinds. Notices come out without a sender and share
// the system kind.
TEST(HudChatSession, ChatLinesBecomeTheHudsMessagesOfTheirKind)
{
    struct Case
    {
        const char* what;
        ChatLine line;
        bool hasSender;
        int32_t kind;
        std::u16string text;
    };
    // The leave notice has its name folded into the text, "Ana" and "left" giving "Ana left",
    // because its message carries no sender.
    const Case cases[] = {
        {"a player's line to all",
         {u"Ana", 7, ChatLine::kPlayer, 0, u"gg"},
         true,
         BindingInGameChatPanelMP::kKindAll,
         u"gg"},
        {"a player's team line",
         {u"Ana", 7, ChatLine::kPlayer, 1, u"hold"},
         true,
         BindingInGameChatPanelMP::kKindTeam,
         u"hold"},
        {"an observer's line to all",
         {u"Obs", 0, ChatLine::kAnonymous, 0, u"nice"},
         true,
         BindingInGameChatPanelMP::kKindObserverAll,
         u"nice"},
        {"an observers' line",
         {u"Obs", 0, ChatLine::kAnonymous, 1, u"hm"},
         true,
         BindingInGameChatPanelMP::kKindObservers,
         u"hm"},
        {"a system notice",
         {u"", 0, ChatLine::kSystem, 2, u"paused"},
         false,
         BindingInGameChatPanelMP::kKindSystem,
         u"paused"},
        {"a leave notice",
         {u"Ana", 0, ChatLine::kJoinLeave, 3, u"left"},
         false,
         BindingInGameChatPanelMP::kKindSystem,
         u"Ana left"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const InGameChatMessage message = ToHudChatMessage(c.line);
        EXPECT_EQ(message.hasSender, c.hasSender);
        EXPECT_EQ(BindingInGameChatPanelMP::KindOf(message), c.kind);
        EXPECT_EQ(message.text, c.text);
        // Name and id are compared only where a sender is expected: the leave notice's line has a
        // name, but its message has no sender to match it.
        if (c.hasSender)
        {
            EXPECT_EQ(message.senderName, c.line.senderName);
            EXPECT_EQ(message.senderId, static_cast<uint32_t>(c.line.senderId));
        }
    }
}
}  // namespace
