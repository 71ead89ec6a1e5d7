/*
 * Appends one text line of name=value pairs per Render call, skipping disabled and empty channels.
 */
#include "game/game/src/app/console/statgraphsinks.h"

#include "engine/debug/format.h"

StatGraphFileSink::StatGraphFileSink(std::string path) : m_path(std::move(path)) {}

void StatGraphFileSink::Render(const StatGraph::Channel* const* first,
                               const StatGraph::Channel* const* end, bool)
{
    if (!m_out.is_open())
    {
        // Opened at the first Render, replacing an older file; after a failure the next call tries
        // again.
        m_out.open(m_path, std::ios::out | std::ios::trunc);
        if (!m_out)
        {
            return;
        }
    }
    std::string line;
    for (const StatGraph::Channel* const* it = first; it != end; ++it)
    {
        const StatGraph::Channel& channel = **it;
        if (!channel.enabled || channel.samples.empty())
        {
            continue;
        }
        // The newest sample sits just before writeIndex; adding the size first keeps index 0 from
        // going negative: (0 + 4 - 1) % 4 = 3.
        const size_t newest =
            (channel.writeIndex + channel.samples.size() - 1) % channel.samples.size();
        line += db::Format("%s=%.3f ", channel.name.c_str(),
                           static_cast<double>(channel.samples[newest]));
    }
    m_out << line << '\n';
}
