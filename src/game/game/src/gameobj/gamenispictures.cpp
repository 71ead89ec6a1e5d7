/*
 * Walks a sorted list of times once, by the single index m_next, and turns the frame drawn at each
 * time into a PNG. LimitAdvance trims or holds the cinematic's step, PrepareFrame marks the frame
 * about to be drawn, and WriteFrame takes that frame's read-back. The index moves on when a
 * picture is written or left out, and both also clear the chosen mark and the held count, so each
 * picture starts fresh.
 */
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
    // Equal times stay in the list, and each gets its own picture of the same moment.
    std::sort(m_times.begin(), m_times.end());
}

bool GameNISPictures::NextTime(const GameNIS& nis, float& time) const
{
    // An empty m_name accepts whichever cinematic is playing. Because the times are sorted, one
    // beyond the length means that the later ones are beyond it too.
    if (m_next >= m_times.size() || nis.GetState() != GameNIS::kPlaying ||
        (!m_name.empty() && nis.GetCurrentName() != m_name) || m_times[m_next] > nis.GetLength())
    {
        return false;
    }
    time = m_times[m_next];
    return true;
}

float GameNISPictures::LimitAdvance(const GameNIS& nis, float advance)
{
    float time = 0.0f;
    // A step of zero passes through without counting as a held frame; the negated test lets a NaN
    // through as well.
    if (!NextTime(nis, time) || !(advance > 0.0f))
    {
        return advance;
    }
    // With a picture at 2.0 s, playback at 1.98 s and an advance of 0.033 s, 0.02 s is returned. A
    // time already passed gives a negative value, so playback holds until PrepareFrame seeks back.
    const float left = time - nis.GetTime();
    if (left > kReachSeconds)
    {
        return std::min(advance, left);
    }
    // At the time: held until its frame is drawn, for a while.
    if (++m_heldFrames > kMaxHeldFrames)
    {
        // Thirty calls return 0; the 31st gives the picture up.
        LeaveOut("its frame was not drawn");
        return advance;
    }
    return 0.0f;
}

bool GameNISPictures::PrepareFrame(GameNIS& nis)
{
    // A mark still set here means WriteFrame did not take the last chosen frame.
    if (m_chosen)
    {
        LeaveOut("its frame was not read back");
    }
    float time = 0.0f;
    if (!NextTime(nis, time))
    {
        return false;
    }
    const float now = nis.GetTime();
    if (now < time - kReachSeconds)
    {
        return false;
    }
    if (now > time + kReachSeconds)
    {
        nis.SetTime(time);
    }
    // From here on NextTime turns down cinematics of another name.
    m_name = nis.GetCurrentName();
    m_chosen = true;
    return true;
}

bool GameNISPictures::WriteFrame(const pm::Device::FrameGrab& grab)
{
    if (!m_chosen)
    {
        return false;
    }
    // The number follows the list, so a left-out second picture leaves _1 and _3.
    const std::string path = PicturePath(m_name, m_next + 1);
    if (!WriteFrameGrabPNG(grab, path))
    {
        LeaveOut("it could not be written");
        return false;
    }
    m_chosen = false;
    m_heldFrames = 0;
    ++m_next;
    m_written.push_back(path);
    return true;
}

void GameNISPictures::LeaveOut(const char* why)
{
    dbTracef("NIS: the picture %s is left out: %s.\n", PicturePath(m_name, m_next + 1).c_str(),
             why);
    m_chosen = false;
    m_heldFrames = 0;
    ++m_next;
}

std::string GameNISPictures::PicturePath(const std::string& name, size_t n)
{
    // The name came from a script: one that is not a plain file name does not go into a path.
    const char* shown = fs::FilePath::IsPlainFileName(name) ? name.c_str() : "cinematic";
    return db::Format("SCREEN:%s_%zu.png", shown, n);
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
        // PNG rows run from the top: with a height of 3, output row 0 copies source row 2.
        std::copy_n(grab.pixels.begin() +
                        static_cast<ptrdiff_t>(row * static_cast<size_t>(grab.height - 1 - y)),
                    row, topFirst.begin() + static_cast<ptrdiff_t>(row * static_cast<size_t>(y)));
    }
    return pm::WritePNG(path, topFirst.data(), grab.width, grab.height);
}
