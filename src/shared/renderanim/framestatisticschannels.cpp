/*
 * Keeps the single instance in a file-local owner, so it can be made again after Destroy.
 */
#include "shared/renderanim/framestatisticschannels.h"

#include <memory>

namespace
{
std::unique_ptr<FrameStatisticsChannels> g_channels;
}  // namespace

bool FrameStatisticsChannels::Create()
{
    if (g_channels == nullptr)
    {
        // std::make_unique could not reach the private constructor.
        g_channels.reset(new FrameStatisticsChannels());
    }
    return true;
}

void FrameStatisticsChannels::Destroy()
{
    g_channels.reset();
}

FrameStatisticsChannels* FrameStatisticsChannels::Instance()
{
    return g_channels.get();
}
