#include "game/game/src/gameobj/gamenis.h"

#include <algorithm>
#include <cmath>

#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "game/nis/cinematic.h"

namespace
{
float NonNegative(float seconds)
{
    return std::isfinite(seconds) ? std::clamp(seconds, 0.0f, GameNIS::kMaxLength) : 0.0f;
}
}  // namespace

std::string GameNIS::MakePath(std::string_view name)
{
    if (!fs::FilePath::IsPlainFileName(name))
    {
        return {};
    }
    return fs::MakePath("data:", "Maps", name, "nis");
}

std::optional<float> GameNIS::ReadLength(const std::string& path)
{
    if (path.empty())
    {
        return std::nullopt;
    }
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        return std::nullopt;
    }
    return ReadLength(stream);
}

std::optional<float> GameNIS::ReadLength(fs::ByteStream& stream)
{
    try
    {
        float length = 0.0f;
        if (!NIS::ReadCinematicLength(stream, length) || length > kMaxLength)
        {
            return std::nullopt;
        }
        return length;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return std::nullopt;
    }
}

bool GameNIS::Load(const std::string& name)
{
    if (IsLoaded(name))
    {
        return true;
    }
    const std::optional<float> length = ReadLength(MakePath(name));
    if (!length)
    {
        dbTracef("NIS file '%s' could not be loaded\n", name.c_str());
        return false;
    }
    m_loaded[name] = *length;
    return true;
}

bool GameNIS::IsLoaded(const std::string& name) const
{
    return m_loaded.count(name) != 0;
}

bool GameNIS::Start(const std::string& name, bool ambient)
{
    if (!Load(name))
    {
        return false;
    }
    m_currentName = name;
    m_length = m_loaded[name];
    m_time = 0.0f;
    m_paused = false;
    m_skipped = false;
    m_state = ambient ? kPlayingAmbient : kStarting;
    return true;
}

bool GameNIS::Play(const std::string& name)
{
    m_queued.reset();
    return Start(name, false);
}

bool GameNIS::PlayAmbient(const std::string& name)
{
    m_queued.reset();
    return Start(name, true);
}

bool GameNIS::Play2(const std::string& first, const std::string& second)
{
    if (!Play(first))
    {
        return false;
    }
    m_queued = second;
    return true;
}

void GameNIS::Pause()
{
    if (IsPlaying())
    {
        m_paused = true;
    }
}

void GameNIS::Stop()
{
    if (IsPlaying())
    {
        m_queued.reset();
        m_state = kEnding;
    }
}

void GameNIS::Skip()
{
    if (m_state == kIdle || m_state == kEnding)
    {
        return;
    }
    m_skipped = true;
    m_time = m_length;
    m_state = kEnding;
}

void GameNIS::SetTime(float seconds)
{
    if (IsPlaying())
    {
        m_time = std::min(NonNegative(seconds), m_length);
    }
}

void GameNIS::SetInTransitionTime(float seconds)
{
    m_inTime = NonNegative(seconds);
}

void GameNIS::SetOutTransitionTime(float seconds)
{
    m_outTime = NonNegative(seconds);
}

bool GameNIS::SetOutTransitionNis(const std::string& name)
{
    if (!Load(name))
    {
        return false;
    }
    m_outNis = name;
    return true;
}

void GameNIS::Finish()
{
    m_state = kIdle;
    m_paused = false;
    m_currentName.clear();
    if (m_queued)
    {
        const std::string next = *m_queued;
        m_queued.reset();
        Start(next, false);
    }
}

void GameNIS::Update(float dt)
{
    const float step = NonNegative(dt);
    switch (m_state)
    {
        case kIdle:
            return;
        case kStarting:
            m_blendRemaining = m_inTime;
            m_state = m_inTime > 0.0f ? kBlendingIn : kPlaying;
            return;
        case kBlendingIn:
        case kBlendingOut:
            m_blendRemaining -= step;
            if (m_blendRemaining <= 0.0f)
            {
                m_state = m_state == kBlendingIn ? kPlaying : kEnding;
            }
            return;
        case kPlaying:
        case kPlayingAmbient:
            if (!m_paused)
            {
                m_time = std::min(m_time + step, m_length);
            }
            if (m_time >= m_length)
            {
                const bool blendOut = m_state == kPlaying && m_outTime > 0.0f;
                m_blendRemaining = m_outTime;
                m_state = blendOut ? kBlendingOut : kEnding;
            }
            return;
        case kEnding:
            Finish();
            return;
    }
}
