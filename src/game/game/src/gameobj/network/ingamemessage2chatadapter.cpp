/*
 * Forwards visible chat lines to the display callback, dropping them if it is empty; the
 * destructor unregisters so the chat keeps no dangling observer.
 */
#include "game/game/src/gameobj/network/ingamemessage2chatadapter.h"

#include <utility>

InGameMessage2ChatAdapter::InGameMessage2ChatAdapter(AppChatInterface& chat, Display display)
    : m_chat(chat), m_display(std::move(display))
{
    m_chat.AddObserver(this);
}

InGameMessage2ChatAdapter::~InGameMessage2ChatAdapter()
{
    m_chat.RemoveObserver(this);
}

void InGameMessage2ChatAdapter::OnChatLine(const ChatLine& line, bool visible)
{
    if (visible && m_display)
    {
        m_display(line);
    }
}
