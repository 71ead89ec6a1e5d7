/*
 * Gives the cinematics number handles for pooled sounds and passes music and layer volumes on to
 * the audio library. StartSound stores the pool's container in m_sounds under a new handle,
 * GetSoundCursor reads through it, and ReturnSound gives it back and forgets it. The library's
 * singletons are tested at the time of use, since they may be gone while handles are still held
 * here.
 */
#include "game/game/src/gameobj/gamenissound.h"

#include "engine/murmel/containerpool.h"
#include "engine/murmel/listener.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"

GameNISSound::~GameNISSound()
{
    // ReturnSound erases the entry whether or not the pool is still there, so this loop ends.
    // Taking the first entry anew each time avoids using an iterator that the erase made invalid.
    while (!m_sounds.empty())
    {
        ReturnSound(m_sounds.begin()->first, kStopAtOnce);
    }
}

bool GameNISSound::Precache(const std::string& name)
{
    return murmel::Singleton<murmel::ContainerPool>::valid() &&
           murmel::Singleton<murmel::ContainerPool>::instance().precache(name.c_str());
}

bool GameNISSound::HasSoundPool() const
{
    return murmel::Singleton<murmel::ContainerPool>::valid();
}

uint32_t GameNISSound::StartSound(const std::string& name, const std::string& group)
{
    // The result 0 stands for a sound that did not start, both here and when the pool refuses to
    // play it.
    if (!HasSoundPool())
    {
        return 0;
    }
    murmel::PooledHandle container;
    if (!murmel::Singleton<murmel::ContainerPool>::instance().play(name.c_str(), group.c_str(),
                                                                   container))
    {
        return 0;
    }
    const uint32_t handle = m_next++;
    // After handle 0xFFFFFFFF the counter wraps to 0 and is moved to 1, which keeps 0 free as the
    // failure value.
    if (m_next == 0)
    {
        m_next = 1;
    }
    m_sounds[handle] = std::move(container);
    return handle;
}

void GameNISSound::ReturnSound(uint32_t handle, int32_t stopMethod)
{
    const auto found = m_sounds.find(handle);
    if (found == m_sounds.end())
    {
        return;
    }
    // Without the pool there is nobody to give the container back to, so it is stopped directly;
    // an empty one is just forgotten.
    if (HasSoundPool())
    {
        murmel::Singleton<murmel::ContainerPool>::instance().release(found->second, stopMethod);
    }
    else if (found->second)
    {
        found->second->stop(stopMethod);
    }
    m_sounds.erase(found);
}

bool GameNISSound::GetSoundCursor(uint32_t handle, float& seconds) const
{
    const murmel::PooledHandle container = GetContainer(handle);
    // On false, `seconds` keeps the caller's value.
    if (!container || !container->active())
    {
        return false;
    }
    // The cursor is scaled from milliseconds: 1500 becomes 1.5 seconds.
    seconds = static_cast<float>(container->cursorTime()) * 0.001f;
    return true;
}

murmel::PooledHandle GameNISSound::GetContainer(uint32_t handle) const
{
    const auto found = m_sounds.find(handle);
    return found != m_sounds.end() ? found->second : murmel::PooledHandle();
}

bool GameNISSound::HasMusic() const
{
    return murmel::initialized();
}

bool GameNISSound::PlayMusic(const std::string& name, float fadeIn, float fadeOut)
{
    return murmel::playMusic(name.c_str(), fadeIn, fadeOut);
}

void GameNISSound::StopMusic(float fadeIn, float fadeOut)
{
    murmel::stopMusic(fadeIn, fadeOut);
}

bool GameNISSound::HasVolumes() const
{
    return murmel::Singleton<murmel::VolumeManager>::valid();
}

void GameNISSound::SetLayerVolume(const std::string& group, float level, float fade)
{
    if (HasVolumes())
    {
        murmel::Singleton<murmel::VolumeManager>::instance().set(NIS::kNISVolumeOwner,
                                                                 group.c_str(), level, fade, false);
    }
}

void GameNISSound::SetAllLayerVolumes(float level, float fade)
{
    if (HasVolumes())
    {
        murmel::Singleton<murmel::VolumeManager>::instance().setAll(NIS::kNISVolumeOwner, level,
                                                                    fade);
    }
}
