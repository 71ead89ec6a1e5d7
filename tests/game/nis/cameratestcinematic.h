/*
 * Builds a small cinematic in memory and records what playing it does, so that tests can compare
 * results without a real screen. The free helpers fill stream infos through their numbered
 * controller slots, and the constructor of the fixture uses them to put the tracks together.
 * MakePlayer then ties a player to the fixture, so that fades, cards, shadow settings and camera
 * updates end up in its recorders. Players hold plain pointers into the fixture, so it must
 * outlive them and stay at one address.
 */
#pragma once

// A small cinematic for the camera tests, 4 s at 8 frames per second: camera "A" at the
// origin (FoV 30, near 0, far 500, near shadow distances 10 and 0.5), camera "B" at
// (10, 0, 0) (FoV 60, near 2, far 2, no shadow distances), a cut track (0 "A", 2.5 "b") and
// a fade track (black at once at 0, then clear over 1 s from 0; a card "Logo" ramping 0 to 1
// over 1 s from 1 s). The screen overlay and the shadow settings are recorded.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/math/camera.h"
#include "game/nis/cameracard.h"
#include "game/nis/channel.h"
#include "game/nis/cinematic.h"
#include "game/nis/cinematiccamera.h"
#include "game/nis/controller.h"
#include "game/nis/event.h"
#include "game/nis/executors/cameraexecutors.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"

namespace nistest
{
// Fades are kept as a log in call order, cards as current state: a removed card is gone from the
// map, and its handle is not given out again.
class RecordingOverlay final : public NIS::ScreenOverlay
{
public:
    struct FadeSet
    {
        uint32_t colour;
        float seconds;
        int32_t slot;
    };

    void SetFadeColourSlot(uint32_t colour, float seconds, int32_t slot) override
    {
        fades.push_back({colour, seconds, slot});
    }
    uint32_t AddCard(const NIS::CameraCard& card) override
    {
        // The counter starts at 1 and removal does not lower it: add two cards, remove the first,
        // and the next one gets handle 3.
        cards[nextHandle] = card;
        return nextHandle++;
    }
    bool UpdateCard(uint32_t handle, const NIS::CameraCard& card) override
    {
        // Looked up with find because operator[] would create a card for an unknown handle; such a
        // handle answers false and changes nothing.
        const auto it = cards.find(handle);
        if (it == cards.end())
        {
            return false;
        }
        it->second = card;
        return true;
    }
    void RemoveCard(uint32_t handle) override { cards.erase(handle); }
    void RemoveAllCards() override { cards.clear(); }
    bool GetCardName(uint32_t handle, std::string& name) const override
    {
        const auto it = cards.find(handle);
        if (it == cards.end())
        {
            return false;
        }
        name = it->second.name;
        return true;
    }
    // Both ends of the ramp must be at or below zero. A card going from 0 to 1 is not faded
    // although it starts unseen, and an unknown handle answers false.
    bool IsCardFaded(uint32_t handle) const override
    {
        const auto it = cards.find(handle);
        return it != cards.end() && it->second.startOpacity <= 0.0f &&
               it->second.endOpacity <= 0.0f;
    }

    // With no fade recorded the answer is 0xDEADBEEF and not 0, since 0x00000000 is the colour of
    // the clearing fade in this cinematic.
    uint32_t LastFade() const { return fades.empty() ? 0xDEADBEEFu : fades.back().colour; }

    std::vector<FadeSet> fades;
    std::map<uint32_t, NIS::CameraCard> cards;
    uint32_t nextHandle = 1;
};

class RecordingShadows final : public NIS::ShadowOverrides
{
public:
    struct Entry
    {
        bool on = false;
        float start = 0.0f;
        float end = 0.0f;
    };
    // Just the switch is dropped; start and end keep the values last set, so a test must look at
    // on before it trusts them.
    void ClearShadowOverride(int32_t entry) override { entries[entry].on = false; }
    void SetShadowOverride(int32_t entry, float start, float end) override
    {
        entries[entry] = {true, start, end};
    }
    // Indexed directly by the entry number, which must therefore be 0 or 1.
    Entry entries[2];
};

inline void SetFloat(NIS::StreamInfo& info, uint32_t slot, float value)
{
    // The cast is to a reference, so a slot holding another kind of controller throws
    // std::bad_cast at once.
    dynamic_cast<NIS::FloatController&>(*info.GetController(slot)).SetInitialValue(value);
}

inline std::unique_ptr<NIS::CameraStream> MakeCamera(uint32_t id, const char* name,
                                                     const Math::Vector3f& position, float fov,
                                                     float nearDistance, float farDistance)
{
    auto info = NIS::CameraStreamInfo::CreateDefault(name);
    Math::Matrix43f placed;
    // The position goes into row 3; the other rows stay as the default matrix has them.
    placed.SetRow(3, position);
    dynamic_cast<NIS::TransformController&>(*info->GetController(0)).SetInitialValue(placed);
    SetFloat(*info, 1, fov);
    SetFloat(*info, 2, nearDistance);
    SetFloat(*info, 3, farDistance);
    return std::make_unique<NIS::CameraStream>(id, std::move(info));
}

inline void AddCut(NIS::StreamInfo& info, float time, const char* camera)
{
    // The id comes from the shared counter because a channel refuses a key whose id it already
    // holds.
    auto cut = std::make_unique<NIS::EventCameraCut>(NIS::EventIdCounter::Next(), time);
    cut->cameraName = camera;
    info.GetController(0)->GetChannel()->AddKey(std::move(cut));
}

inline void AddFade(NIS::StreamInfo& info, float time, float duration, uint32_t colour)
{
    auto fade = std::make_unique<NIS::EventCameraFade>(NIS::EventIdCounter::Next(), time);
    fade->duration = duration;
    fade->colour = colour;
    info.GetController(0)->GetChannel()->AddKey(std::move(fade));
}

inline NIS::CameraCard Card(const char* name, float from, float to, float ramp)
{
    NIS::CameraCard card;
    card.name = name;
    card.startOpacity = from;
    card.endOpacity = to;
    card.fadeTime = ramp;
    return card;
}

inline void AddCards(NIS::StreamInfo& info, float time, std::vector<NIS::CameraCard> cards)
{
    auto event = std::make_unique<NIS::EventCameraCard>(NIS::EventIdCounter::Next(), time);
    event->cards = std::move(cards);
    // Cards go to controller 1 of the fade stream, while AddFade puts its keys on controller 0.
    // One event can carry several cards.
    info.GetController(1)->GetChannel()->AddKey(std::move(event));
}

struct CameraTestCinematic
{
    static constexpr uint32_t kCutId = 3;
    static constexpr uint32_t kFadeId = 4;

    CameraTestCinematic()
    {
        NIS::RegisterStreamFactories(registry, &overlay);
        cinematic = std::make_unique<NIS::Cinematic>(&registry);
        NIS::CinematicHeader header;
        header.frameRate = 8;
        header.length = header.endTime = 4.0f;
        cinematic->SetHeader(header);

        auto a = MakeCamera(1, "A", {0.0f, 0.0f, 0.0f}, 30.0f, 0.0f, 500.0f);
        // Slots 4 and 5 are optional and have to be added before SetFloat can reach their
        // controllers. Camera "B" goes without them.
        for (const int32_t slot : {4, 5})
        {
            a->GetInfo()->AddOptionalController(slot, 0);
        }
        SetFloat(*a->GetInfo(), 4, 10.0f);
        SetFloat(*a->GetInfo(), 5, 0.5f);
        cinematic->AddStream(std::move(a));
        cinematic->AddStream(MakeCamera(2, "B", {10.0f, 0.0f, 0.0f}, 60.0f, 2.0f, 2.0f));

        auto cuts = NIS::CameraCutStreamInfo::CreateDefault();
        AddCut(*cuts, 0.0f, "A");
        // Lower case against the camera's "B": this cut finds its camera only if names are matched
        // without regard to case.
        AddCut(*cuts, 2.5f, "b");
        cinematic->AddStream(std::make_unique<NIS::CameraCutStream>(kCutId, std::move(cuts)));

        auto fades = NIS::CameraFadeStreamInfo::CreateDefault();
        // A key goes in front of those of its time: the clearing fade is added first so that
        // it comes after the black one.
        AddFade(*fades, 0.0f, 1.0f, 0x00000000u);
        AddFade(*fades, 0.0f, 0.0f, 0xFF000000u);
        AddCards(*fades, 1.0f, {Card("Logo", 0.0f, 1.0f, 1.0f)});
        cinematic->AddStream(std::make_unique<NIS::CameraFadeStream>(kFadeId, std::move(fades)));
    }

    // A player with the camera executors, the recorders and the cinematic current.
    std::unique_ptr<NIS::Player> MakePlayer()
    {
        auto player = std::make_unique<NIS::Player>(&registry);
        NIS::RegisterCameraExecutors(*player, &overlay);
        // The recorders are attached before SetCinematic, so whatever the player does during that
        // call is recorded too.
        player->GetCamera().SetShadowOverrides(&shadows);
        player->GetCamera().SetUpdateListener(this, &CameraTestCinematic::Seen);
        player->SetCinematic(cinematic.get());
        return player;
    }

    static void Seen(void* object, const Math::Camera& camera)
    {
        // The pointer must be the one MakePlayer handed over as this. The camera is copied, so
        // later changes to it do not alter the record.
        static_cast<CameraTestCinematic*>(object)->seen.push_back(camera);
    }

    // Declared ahead of the cinematic, and so destroyed after it: the cinematic holds a pointer to
    // the registry, and the registered factories were given one to the overlay.
    NIS::StreamFactoryRegistry registry;
    RecordingOverlay overlay;
    RecordingShadows shadows;
    std::unique_ptr<NIS::Cinematic> cinematic;
    // Shared by all players made from one fixture and not cleared between them.
    std::vector<Math::Camera> seen;
};
}  // namespace nistest
