#pragma once

// The application's statistics-graph file sink: it writes every channel's newest sample, one
// line per rendered frame, while it is registered. The on-screen graph is StatGraphRenderer.

#include <fstream>
#include <string>

#include "engine/util/statgraph.h"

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
