// The set-up script's news function: the items of the news feed as the network manager's news
// interface holds them. Reading starts the fetch; the arrival is heard through the news
// listeners and traced once.

#include <string>
#include <vector>

#include "engine/debug/trace.h"
#include "game/game/src/app/lua/setupscript.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/newsevents.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

class SetupScript::NewsWatch : public Net::NewsListener
{
public:
    void OnNewsEvent(const Net::NewsEvent& event) override
    {
        if (Net::EventAs<Net::GetNewsEvent>(event) != nullptr)
        {
            arrived = true;
        }
    }

    bool arrived = false;
    bool traced = false;
};

void SetupScript::NewsWatchDeleter::operator()(NewsWatch* watch) const
{
    delete watch;
}

int SetupScript::NewsItemsRead()
{
    if (m_newsWatch == nullptr)
    {
        m_newsWatch.reset(new NewsWatch());
    }
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::NewsInterface* news = network != nullptr ? network->GetNewsInterface() : nullptr;
    if (news == nullptr)
    {
        return -1;
    }
    std::vector<Net::NewsItem> items;
    std::u16string date;
    news->GetNews(items, date);
    if (!m_newsWatch->arrived)
    {
        return -1;
    }
    if (!m_newsWatch->traced)
    {
        m_newsWatch->traced = true;
        dbTracef("SFE -- News: %zu items from the service's feed", items.size());
    }
    return static_cast<int>(items.size());
}
