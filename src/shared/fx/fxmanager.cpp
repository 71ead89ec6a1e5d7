#include "shared/fx/fxmanager.h"

#include <memory>

namespace
{
constexpr const char* kStatChannels[FXManager::kStatChannelCount] = {
    "FX Object Count",  "FX Frame Updated",   "FX Frame Displayed", "FX Frame Meshes Displayed",
    "FX Frame Batches", "FX Frame Triangles", "FX Secondary Cull",  "FX Spawn Cull"};

std::unique_ptr<FXManager> g_manager;
int32_t g_detailLevel = 2;
bool g_ambientStart = false;
}  // namespace

void FXManager::SetDetailLevel(int32_t level)
{
    g_detailLevel = level;
}

int32_t FXManager::GetDetailLevel()
{
    return g_detailLevel;
}

void FXManager::SetAmbientStart(bool raised)
{
    g_ambientStart = raised;
}

bool FXManager::IsAmbientStart()
{
    return g_ambientStart;
}

bool FXManager::Create(const char* root)
{
    if (g_manager != nullptr || root == nullptr || *root == '\0')
    {
        return false;
    }
    g_manager.reset(new FXManager(root));
    return true;
}

void FXManager::Destroy()
{
    g_manager.reset();
}

FXManager* FXManager::Instance()
{
    return g_manager.get();
}

FXManager::FXManager(std::string root) : m_root(std::move(root))
{
    for (size_t i = 0; i < kStatChannelCount; ++i)
    {
        m_channels[i] = StatGraph::ChannelCreate(kStatChannels[i]);
    }
}

FXManager::~FXManager()
{
    for (const StatGraph::Handle channel : m_channels)
    {
        StatGraph::ChannelDestroy(channel);
    }
}

void FXManager::FrameStart()
{
    ++m_frames;
}

void FXManager::SubmitFrameStats()
{
    // No effect plays yet: every count is the number of live effects, 0.
    for (const StatGraph::Handle channel : m_channels)
    {
        StatGraph::ChannelSubmit(channel, static_cast<float>(m_objects));
    }
}
