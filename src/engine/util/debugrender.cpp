#include "engine/util/debugrender.h"

#include <map>
#include <mutex>

namespace
{
struct Channel
{
    bool displayed = false;
    bool autoClear = true;
    std::vector<DebugRender::Text2D> texts;
};

std::mutex g_mutex;  // guards g_channels
std::map<std::string, Channel, std::less<>> g_channels;

Channel& Find(std::string_view name)
{
    auto it = g_channels.find(name);
    if (it == g_channels.end())
    {
        it = g_channels.emplace(std::string(name), Channel()).first;
    }
    return it->second;
}
}  // namespace

namespace DebugRender
{
void SetDisplay(std::string_view channel, bool displayed)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Find(channel).displayed = displayed;
}

bool IsDisplayed(std::string_view channel)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_channels.find(channel);
    return it != g_channels.end() && it->second.displayed;
}

void SetAutoClear(std::string_view channel, bool autoClear)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Find(channel).autoClear = autoClear;
}

void Clear(std::string_view channel)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Find(channel).texts.clear();
}

void Draw(std::string_view channel, const Text2D& text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Find(channel).texts.push_back(text);
}

std::vector<Text2D> GetTexts(std::string_view channel)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_channels.find(channel);
    return it != g_channels.end() ? it->second.texts : std::vector<Text2D>();
}

void EndFrame()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [name, channel] : g_channels)
    {
        if (channel.autoClear)
        {
            channel.texts.clear();
        }
    }
}
}  // namespace DebugRender
