#pragma once

// The cinematics' sound over the audio library: pooled sounds from its container pool, known
// to the cinematics by handles of this object; music through the library's music player; the
// "NIS" layer of its volume manager. Each part is there while the library runs. Main thread.

#include <cstdint>
#include <map>
#include <string>

#include "engine/murmel/pooledcontainer.h"
#include "game/nis/soundservices.h"

class GameNISSound final : public NIS::SoundServices
{
public:
    GameNISSound() = default;
    // Stops the sounds still held.
    ~GameNISSound() override;
    GameNISSound(const GameNISSound&) = delete;
    GameNISSound& operator=(const GameNISSound&) = delete;

    bool HasSoundPool() const override;
    uint32_t StartSound(const std::string& name, const std::string& group) override;
    void ReturnSound(uint32_t handle, int32_t stopMethod) override;
    bool GetSoundCursor(uint32_t handle, float& seconds) const override;

    bool HasMusic() const override;
    bool PlayMusic(const std::string& name, float fadeIn, float fadeOut) override;
    void StopMusic(float fadeIn, float fadeOut) override;

    bool HasVolumes() const override;
    void SetLayerVolume(const std::string& group, float level, float fade) override;
    void SetAllLayerVolumes(float level, float fade) override;

    // The library's sound behind a handle (empty for an unknown one).
    murmel::PooledHandle GetContainer(uint32_t handle) const;
    size_t GetHeldCount() const { return m_sounds.size(); }

private:
    std::map<uint32_t, murmel::PooledHandle> m_sounds;
    uint32_t m_next = 1;
};
