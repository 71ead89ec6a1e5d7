#pragma once

// The network manager's chat object: the words the chat filters out (the application hands
// over the table "Badwords" at start-up). No chat channel exists without a platform chat
// service.

#include <string>
#include <vector>

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class ChatInternal : public ChatInterface, public NetworkMemoryPool
{
public:
    void SetFilterWords(std::vector<std::u16string> words) override
    {
        m_filterWords = std::move(words);
    }
    const std::vector<std::u16string>& GetFilterWords() const override { return m_filterWords; }

private:
    std::vector<std::u16string> m_filterWords;
};
}  // namespace Net
