#pragma once

// The application's statistics-graph sinks: the on-screen graph (headless: it keeps what it
// would draw) and the file sink that writes every channel's newest sample, one line per
// rendered frame, while it is registered.

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/util/statgraph.h"

class StatGraphRenderSink : public StatGraph::Sink
{
public:
    void Render(const StatGraph::Channel* const* first, const StatGraph::Channel* const* end,
                bool visible) override;

    int32_t GetRenderCount() const { return m_renders; }
    size_t GetLastChannelCount() const { return m_lastChannels; }
    bool WasLastVisible() const { return m_lastVisible; }

private:
    int32_t m_renders = 0;
    size_t m_lastChannels = 0;
    bool m_lastVisible = false;
};

class StatGraphFileSink : public StatGraph::Sink
{
public:
    explicit StatGraphFileSink(std::string path);

    void Render(const StatGraph::Channel* const* first, const StatGraph::Channel* const* end,
                bool visible) override;
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    std::ofstream m_out;
};
