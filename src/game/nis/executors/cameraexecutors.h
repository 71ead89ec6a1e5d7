#pragma once

// The executors of the camera, camera-cut and camera-fade kinds. The camera executor only
// ends the shadow overrides (the player moves its cinematic camera itself); the cut executor
// points the cinematic camera at the camera stream each cut names; the fade executor sets
// fade slot 0 of the game view's screen overlay and keeps the texture cards of its stream on
// it. The overlay is reached through `ScreenOverlay`, which the glue implements.

#include <cstdint>
#include <string>

#include "game/nis/executors/streamexecutor.h"
#include "game/nis/streams/kindstreams.h"

namespace NIS
{
struct CameraCard;
class CameraFadeInstance;
class Player;

// The game view's screen overlay as the fades see it: four colour-fade slots and a list of
// texture cards, each known by a handle (0 is none). Removing goes through the registry's
// `RemoveCard`.
class ScreenOverlay : public TextureCardRegistry
{
public:
    // `colour` 0xAARRGGBB reached over `seconds` on `slot` (0 to 3).
    virtual void SetFadeColourSlot(uint32_t colour, float seconds, int32_t slot) = 0;
    // The new card's handle, 0 when it could not be added.
    virtual uint32_t AddCard(const CameraCard& card) = 0;
    virtual bool UpdateCard(uint32_t handle, const CameraCard& card) = 0;
    virtual void RemoveAllCards() = 0;
    // The card's name; false for an unknown handle.
    virtual bool GetCardName(uint32_t handle, std::string& name) const = 0;
    // Both of the card's values at or below 0.
    virtual bool IsCardFaded(uint32_t handle) const = 0;
};

class CameraExecutor final : public StreamExecutor
{
public:
    explicit CameraExecutor(Player& player) : player_(player) {}
    void SetTime(float, StreamInstance&) override {}
    void Update(const UpdateInfo&, StreamInstance&) override {}
    void DoAtEnd(float time, StreamInstance& instance) override;
    void SkipToEnd(float from, float to, StreamInstance& instance) override;

private:
    Player& player_;
};

class CameraCutExecutor final : public StreamExecutor
{
public:
    explicit CameraCutExecutor(Player& player) : player_(player) {}
    // The cut target becomes the camera of the last cut at or before `time` (unchanged when
    // there is none).
    void SetTime(float time, StreamInstance& instance) override;
    // On a new frame, every cut of (previousFrameTime, frameTime] in order.
    void Update(const UpdateInfo& info, StreamInstance& instance) override;
    void SkipToEnd(float from, float to, StreamInstance& instance) override;

private:
    Player& player_;
};

class CameraFadeExecutor final : public StreamExecutor
{
public:
    explicit CameraFadeExecutor(ScreenOverlay* overlay) : overlay_(overlay) {}
    void SetTime(float time, StreamInstance& instance) override;
    // The first step clears fade slot 0 at once before the fade is applied.
    void Update(const UpdateInfo& info, StreamInstance& instance) override;
    void DoAtEnd(float time, StreamInstance& instance) override;
    void SkipToEnd(float from, float to, StreamInstance& instance) override;

    // The fades and cards of `instance` at `time`.
    void ApplyFade(float time, CameraFadeInstance& instance);

private:
    void RemoveAllCards(CameraFadeInstance& instance);

    ScreenOverlay* overlay_;
};

// The colour of a chain of fades at `time` (0xAARRGGBB; transparent black before the first).
uint32_t FadeColourAt(const Channel& fades, float time);

// The camera, camera-cut and camera-fade executors registered on `player`.
void RegisterCameraExecutors(Player& player, ScreenOverlay* overlay);
}  // namespace NIS
