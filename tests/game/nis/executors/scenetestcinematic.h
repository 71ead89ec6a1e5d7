/*
 * Builds a cinematic in memory and plays it against services that only record what they are told.
 * A test first adds streams and keys their sounds, then calls Start, which makes a player over the
 * same registry, hooks up the executors and begins playback. What the executors send ends up in
 * the recording members, where the test reads it back.
 */
#pragma once

// A cinematic for the sound, movie and atmosphere tests (8 frames per second), with a player
// that has the three executors over the recording services of scenetestservices.h.

#include <cstdint>
#include <memory>
#include <string>

#include "../scenetestservices.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/event.h"
#include "game/nis/executors/atmosphereexecutor.h"
#include "game/nis/executors/movieexecutor.h"
#include "game/nis/executors/soundexecutor.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/streamfactories.h"

namespace nistest
{
// The new event's id.
inline int32_t AddSound(NIS::StreamInfo& info, float time, const char* name,
                        bool stopWithFade = false)
{
    auto event = std::make_unique<NIS::EventSound>(NIS::EventIdCounter::Next(), time);
    event->soundName = name;
    event->stopWithFade = stopWithFade;
    // Read before the move below, which leaves the pointer empty.
    const int32_t id = event->GetId();
    // Controller 0 of a sound stream holds the sound events; controller 1 holds the volume.
    info.GetController(0)->GetChannel()->AddKey(std::move(event));
    return id;
}

struct SceneTestCinematic
{
    explicit SceneTestCinematic(float length = 4.0f)
    {
        NIS::RegisterStreamFactories(registry, nullptr);
        cinematic = std::make_unique<NIS::Cinematic>(&registry);
        NIS::CinematicHeader header;
        header.frameRate = 8;
        header.length = header.endTime = length;
        cinematic->SetHeader(header);
    }

    // A sound stream of the group with a constant "Volume".
    NIS::SoundStreamInfo& AddSoundStream(uint32_t id, const char* group, float volume = 1.0f,
                                         float fadeIn = 0.0f, float fadeOut = 0.0f)
    {
        auto info = NIS::SoundStreamInfo::CreateDefault(group, "sound", fadeIn, fadeOut);
        // The cast to a reference throws if controller 1 is not a float controller, so a changed
        // layout fails the test.
        dynamic_cast<NIS::FloatController&>(*info->GetController(1)).SetInitialValue(volume);
        // Taken before the stream gets the info; it stays valid as long as the cinematic keeps
        // that stream.
        NIS::SoundStreamInfo& kept = *info;
        cinematic->AddStream(std::make_unique<NIS::SoundStream>(id, std::move(info)));
        return kept;
    }

    // Starts the player on the cinematic.
    NIS::Player& Start()
    {
        player = std::make_unique<NIS::Player>(&registry);
        player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::Sound),
                                 std::make_unique<NIS::SoundExecutor>(*player, &sounds));
        player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::Atmosphere),
                                 std::make_unique<NIS::AtmosphereExecutor>(*player, &atmosphere));
        player->RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::Movie),
                                 std::make_unique<NIS::MovieExecutor>(*player, &movies));
        // The executors must be registered by now, because a master sound already starts within
        // Play.
        player->SetCinematic(cinematic.get());
        player->Play();
        return *player;
    }

    // Members are destroyed from the bottom up, so the player and its executors go before the
    // cinematic, services and registry they point to.
    NIS::StreamFactoryRegistry registry;
    RecordingSounds sounds;
    RecordingMovies movies;
    RecordingAtmosphere atmosphere;
    std::unique_ptr<NIS::Cinematic> cinematic;
    std::unique_ptr<NIS::Player> player;
};
}  // namespace nistest
