#include "game/game/src/gameobj/gamenispictures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/pngfile.h"
#include "game/game/src/gameobj/gamenis.h"

GameNISPictures::GameNISPictures(std::vector<float> times) : m_times(std::move(times))
{
    // Only finite times in increasing order can be reached one after the other.
    m_times.erase(std::remove_if(m_times.begin(), m_times.end(),
                                 [](float t) { return !std::isfinite(t) || t < 0.0f; }),
                  m_times.end());
    std::sort(m_times.begin(), m_times.end());
}

bool GameNISPictures::PrepareFrame(GameNIS& nis)
{
    m_chosen = false;
    if (m_next >= m_times.size() || nis.GetState() != GameNIS::kPlaying)
    {
        return false;
    }
    if (m_name.empty())
    {
        m_name = nis.GetCurrentName();
    }
    else if (nis.GetCurrentName() != m_name)
    {
        return false;
    }
    const float time = m_times[m_next];
    if (nis.GetTime() < time || time > nis.GetLength())
    {
        return false;
    }
    nis.SetTime(time);
    m_chosen = true;
    return true;
}

bool GameNISPictures::WriteFrame(const pm::Device::FrameGrab& grab)
{
    if (!m_chosen)
    {
        return false;
    }
    m_chosen = false;
    const std::string path = PicturePath(m_name, ++m_next);
    if (!WriteFrameGrabPNG(grab, path))
    {
        dbTracef("NIS: the picture %s could not be written.\n", path.c_str());
        return false;
    }
    m_written.push_back(path);
    return true;
}

std::string GameNISPictures::PicturePath(const std::string& name, size_t n)
{
    return db::Format("SCREEN:%s_%zu.png", name.c_str(), n);
}

bool WriteFrameGrabPNG(const pm::Device::FrameGrab& grab, const std::string& aliasPath)
{
    std::string path = aliasPath;
    if (grab.width < 1 || grab.height < 1 ||
        grab.pixels.size() != static_cast<size_t>(grab.width) * static_cast<size_t>(grab.height) ||
        !fs::FilePath::ConvertFromAlias(path, fs::ByteStream::ModeWrite))
    {
        return false;
    }
    std::vector<uint32_t> topFirst(grab.pixels.size());
    const auto row = static_cast<size_t>(grab.width);
    for (int32_t y = 0; y < grab.height; ++y)
    {
        std::copy_n(grab.pixels.begin() +
                        static_cast<ptrdiff_t>(row * static_cast<size_t>(grab.height - 1 - y)),
                    row, topFirst.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y)));
    }
    return pm::WritePNG(path, topFirst.data(), grab.width, grab.height);
}
