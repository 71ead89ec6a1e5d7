// Per-shader pixel statistics of the render device: between the begin and end of a block each
// draw's pixels are added to its shader's count (GL: a GL_SAMPLES_PASSED query around the draw,
// read when the block ends, waiting for the answer; null: the vertices drawn).

#include <cstring>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glbackend.h"
#include "engine/prismel/gl/glcontext.h"

namespace pm
{
int32_t Device::CreateStatisticsBlock()
{
    m_statisticsBlocks.emplace_back();
    return static_cast<int32_t>(m_statisticsBlocks.size());
}

bool Device::BeginStatisticsBlock(int32_t block)
{
    if (block < 1 || block > static_cast<int32_t>(m_statisticsBlocks.size()) ||
        m_openStatisticsBlock != 0 || (m_gl && !gl::IsContextThread()))
    {
        return false;
    }
    StatisticsBlock& record = m_statisticsBlocks[static_cast<size_t>(block - 1)];
    record.counts.clear();
    record.pendingQueries.clear();
    m_openStatisticsBlock = block;
    ++m_surfaceCounts.statisticsBlocks;
    return true;
}

bool Device::EndStatisticsBlock(int32_t block, std::vector<ShaderPixelCount>& out)
{
    if (block < 1 || block != m_openStatisticsBlock)
    {
        return false;
    }
    StatisticsBlock& record = m_statisticsBlocks[static_cast<size_t>(block - 1)];
    if (m_gl)
    {
        for (const auto& [index, query] : record.pendingQueries)
        {
            record.counts[index].pixels += m_gl->ReadSamplesQuery(query);
        }
        record.pendingQueries.clear();
    }
    m_openStatisticsBlock = 0;
    out = record.counts;
    return true;
}

void Device::BeginShaderStatistics(const char* /*shader*/)
{
    if (m_openStatisticsBlock != 0 && m_gl)
    {
        m_drawQuery = m_gl->BeginSamplesQuery();
    }
}

void Device::EndShaderStatistics(const char* shader, int32_t vertices)
{
    if (m_openStatisticsBlock == 0)
    {
        return;
    }
    StatisticsBlock& record = m_statisticsBlocks[static_cast<size_t>(m_openStatisticsBlock - 1)];
    size_t index = 0;
    while (index < record.counts.size() && record.counts[index].shader != shader)
    {
        ++index;
    }
    if (index == record.counts.size())
    {
        record.counts.push_back({shader, 0});
    }
    if (m_gl)
    {
        if (m_drawQuery != 0)
        {
            m_gl->EndSamplesQuery();
            record.pendingQueries.emplace_back(index, m_drawQuery);
            m_drawQuery = 0;
        }
        return;
    }
    record.counts[index].pixels += static_cast<uint32_t>(vertices);
}
}  // namespace pm
