/*
 * Runs a text through the chat interface's filter and answers by event: VerifyStringAsync wraps
 * the text in a job, and that job's single Process step filters it and dispatches a
 * VerifyStringEvent.
 */
#include <memory>
#include <utility>

#include "engine/debug/trace.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/steam/steamaccountservice.h"

namespace Net
{
OwnedJob SteamAccountService::VerifyStringAsync(const std::u16string& text)
{
    return std::make_unique<SteamVerifyStringAsync>(text);
}

SteamVerifyStringAsync::SteamVerifyStringAsync(std::u16string text)
    : AsyncJob("SteamVerifyStringAsync"), m_text(std::move(text))
{
}

JobState SteamVerifyStringAsync::Process()
{
    bool flagged = false;
    NetworkManager* network = NetworkManager::Get();
    if (ChatInterface* chat = network != nullptr ? network->GetChatInterface() : nullptr)
    {
        std::u16string filtered;  // the masked copy is not handed on
        flagged = chat->FilterText(m_text, filtered);
    }
    // Dispatched even without a manager or chat interface; flagged is then still false, so the
    // text counts as unflagged.
    VerifyStringEvent event(m_text, flagged);
    ListenerRegistry::Instance().DispatchEvent(event);
    return kJobFinished;
}
}  // namespace Net
