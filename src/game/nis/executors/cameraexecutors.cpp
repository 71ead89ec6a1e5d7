/*
 * Carries out camera cuts, screen fades and texture cards for a cinematic, and clears the camera's
 * shadow overrides when it ends. Cuts are events: playback fires those of each frame's window,
 * while a seek or skip looks up the last one that applies. Fades and cards are instead worked out
 * afresh from their whole channels for the time asked, so playing, seeking and ending share one
 * routine. The only state kept from step to step is the list of card handles in the fade instance,
 * which is matched against the overlay by card name.
 */
#include "game/nis/executors/cameraexecutors.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/math/colourpacking.h"
#include "game/nis/cameracard.h"
#include "game/nis/channel.h"
#include "game/nis/cinematiccamera.h"
#include "game/nis/controller.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/stream.h"

namespace NIS
{
namespace
{
using Rgba = std::array<float, 4>;

Rgba Unpack(uint32_t colour)
{
    // Takes red, green, blue and alpha out of 0xAARRGGBB as fractions: 0x80FF0000 gives 1, 0, 0
    // and about 0.502.
    const auto byte = [colour](int shift)
    { return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f; };
    return {byte(16), byte(8), byte(0), byte(24)};
}

uint32_t Pack(const Rgba& c)
{
    return Math::MakeColour(c[0], c[1], c[2], c[3]).Packed();
}

const Channel* ChannelOf(const StreamInstance& instance, uint32_t slot)
{
    // Null stands for a missing stream, info or controller alike, so callers test the channel
    // only.
    const Stream* stream = instance.GetStream();
    if (stream == nullptr || stream->GetInfo() == nullptr)
    {
        return nullptr;
    }
    const Controller* controller = stream->GetInfo()->GetController(slot);
    return controller != nullptr ? controller->GetChannel() : nullptr;
}

// The camera of the last cut whose frame is not after `time`.
void CutTo(Player& player, const Channel& cuts, float time)
{
    const float rate = player.GetFrameRate();
    const EventCameraCut* kept = nullptr;
    for (size_t i = 0; i < cuts.GetKeyCount(); ++i)
    {
        const Event& event = cuts.KeyAt(i);
        // Stopping at the first later key relies on the channel being in time order. With cuts on
        // frames at 1, 3 and 6, a time of 4 keeps the one at 3.
        if (SnapToFrame(event.GetTime(), rate) > time)
        {
            break;
        }
        if (const auto* cut = dynamic_cast<const EventCameraCut*>(&event))
        {
            kept = cut;
        }
    }
    if (kept != nullptr)
    {
        player.GetCamera().SetCutTarget(kept->cameraName);
    }
}

struct CollectedCard
{
    CameraCard card;
    float value = 0.0f;
};
}  // namespace

uint32_t FadeColourAt(const Channel& fades, float time)
{
    // `previous` is the colour of the last finished fade, from which a running one starts; the
    // first starts from transparent black.
    Rgba previous{};
    Rgba current{};
    for (size_t i = 0; i < fades.GetKeyCount(); ++i)
    {
        const auto* fade = dynamic_cast<const EventCameraFade*>(&fades.KeyAt(i));
        if (fade == nullptr)
        {
            continue;
        }
        const float start = fade->GetTime();
        const Rgba target = Unpack(fade->colour);
        // A fade of duration 0 is finished as soon as its start is reached, so it lands here and
        // never gets to the division below.
        if (time >= start + fade->duration)
        {
            current = previous = target;
        }
        else if (time < start)
        {
            break;
        }
        else
        {
            // For a fade to opaque black that starts at 2 and lasts 4, time 3 gives an alpha of
            // 0.25, so the screen is a quarter covered.
            const float alpha = fade->duration > 0.0f ? (time - start) / fade->duration : 1.0f;
            for (size_t c = 0; c < 4; ++c)
            {
                current[c] = (1.0f - alpha) * previous[c] + alpha * target[c];
            }
        }
    }
    return Pack(current);
}

void CameraExecutor::DoAtEnd(float /*time*/, StreamInstance& instance)
{
    if (dynamic_cast<CameraInstance*>(&instance) != nullptr)
    {
        player_.GetCamera().ClearShadowOverrides();
    }
}

// A skip clears the overrides just as a normal end does, so neither way of finishing leaves them
// on the camera.
void CameraExecutor::SkipToEnd(float /*from*/, float /*to*/, StreamInstance& instance)
{
    if (dynamic_cast<CameraInstance*>(&instance) != nullptr)
    {
        player_.GetCamera().ClearShadowOverrides();
    }
}

void CameraCutExecutor::SetTime(float time, StreamInstance& instance)
{
    const Channel* cuts = ChannelOf(instance, 0);
    if (dynamic_cast<CameraCutInstance*>(&instance) != nullptr && cuts != nullptr)
    {
        CutTo(player_, *cuts, time);
    }
}

void CameraCutExecutor::Update(const UpdateInfo& info, StreamInstance& instance)
{
    const Channel* cuts = ChannelOf(instance, 0);
    if (dynamic_cast<CameraCutInstance*>(&instance) == nullptr || cuts == nullptr)
    {
        return;
    }
    int32_t cursor = -1;
    int32_t first = -1;
    int32_t last = -1;
    if (!FindStepEvents(*cuts, info, cursor, first, last))
    {
        return;
    }
    // Each cut of the window is set in turn, so the last one decides the target when several share
    // a step.
    for (int32_t i = first; i <= last; ++i)
    {
        if (const auto* cut = dynamic_cast<const EventCameraCut*>(cuts->GetKey(i)))
        {
            player_.GetCamera().SetCutTarget(cut->cameraName);
        }
    }
}

void CameraCutExecutor::SkipToEnd(float /*from*/, float to, StreamInstance& instance)
{
    // Only the last cut matters after a skip, so the lookup used for seeking is enough.
    SetTime(to, instance);
}

void CameraFadeExecutor::SetTime(float time, StreamInstance& instance)
{
    if (auto* fade = dynamic_cast<CameraFadeInstance*>(&instance))
    {
        ApplyFade(time, *fade);
    }
}

void CameraFadeExecutor::Update(const UpdateInfo& info, StreamInstance& instance)
{
    auto* fade = dynamic_cast<CameraFadeInstance*>(&instance);
    if (fade == nullptr)
    {
        return;
    }
    // A negative previous time marks the first step. The clear matters for a stream without a fade
    // channel, as `ApplyFade` then leaves the slot alone.
    if (info.previousTime < 0.0f && overlay_ != nullptr)
    {
        overlay_->SetFadeColourSlot(0, 0.0f, 0);
    }
    // Uses the running time, not the frame time, and does not wait for a new frame, so fades also
    // advance between frames.
    ApplyFade(info.time, *fade);
}

void CameraFadeExecutor::DoAtEnd(float time, StreamInstance& instance)
{
    if (auto* fade = dynamic_cast<CameraFadeInstance*>(&instance))
    {
        // The cards go first; `ApplyFade` then adds anew those whose value at the end time is
        // still above 0.
        RemoveAllCards(*fade);
        ApplyFade(time, *fade);
    }
}

void CameraFadeExecutor::SkipToEnd(float /*from*/, float to, StreamInstance& instance)
{
    DoAtEnd(to, instance);
}

void CameraFadeExecutor::RemoveAllCards(CameraFadeInstance& instance)
{
    if (overlay_ != nullptr)
    {
        overlay_->RemoveAllCards();
    }
    // The old handles no longer name a card; if kept, the next `ApplyFade` would ask the overlay
    // to remove them again.
    instance.cardHandles.clear();
}

void CameraFadeExecutor::ApplyFade(float time, CameraFadeInstance& instance)
{
    if (overlay_ == nullptr)
    {
        return;
    }
    if (const Channel* fades = ChannelOf(instance, 0))
    {
        overlay_->SetFadeColourSlot(FadeColourAt(*fades, time), 0.0f, 0);
    }
    const Channel* cardEvents = ChannelOf(instance, 1);
    if (cardEvents == nullptr || cardEvents->GetKeyCount() == 0)
    {
        return;
    }

    // Every card started before `time` at its ramped value; a later card of a name replaces
    // an earlier one.
    std::vector<CollectedCard> collected;
    collected.reserve(8);
    for (size_t i = 0; i < cardEvents->GetKeyCount(); ++i)
    {
        const auto* event = dynamic_cast<const EventCameraCard*>(&cardEvents->KeyAt(i));
        // The comparison is strict: a card starting exactly at `time` is not collected yet.
        if (event == nullptr || !(event->GetTime() < time))
        {
            continue;
        }
        const float start = event->GetTime();
        for (const CameraCard& card : event->cards)
        {
            const float from = card.startOpacity;
            const float to = card.endOpacity;
            const float ramp = card.fadeTime;
            // A card going from 0 to 1 over 4 seconds from time 2 has the value 0.25 at time 3. A
            // ramp that is not above 0 goes straight to the end value, which also avoids dividing
            // by zero.
            const float value = time >= start + ramp || !(ramp > 0.0f)
                                    ? to
                                    : from + (to - from) * (time - start) / ramp;
            CollectedCard entry{card, value};
            // The ramp is worked out here on each call, so the overlay gets a fixed value with no
            // fade of its own to run.
            entry.card.startOpacity = entry.card.endOpacity = value;
            entry.card.fadeTime = 0.0f;
            bool replaced = false;
            for (CollectedCard& held : collected)
            {
                if (SameNameIgnoringCase(held.card.name, card.name))
                {
                    // The later card takes over the earlier one's place in the list, so cards keep
                    // the order in which their names first appear.
                    held = entry;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
            {
                collected.push_back(entry);
            }
        }
    }

    // Onto the overlay: a card already shown under its name is updated, a new one added while
    // its value is above 0.
    std::vector<uint32_t> handles;
    handles.reserve(8);
    std::string shown;
    for (const CollectedCard& entry : collected)
    {
        uint32_t handle = 0;
        for (const uint32_t held : instance.cardHandles)
        {
            if (overlay_->GetCardName(held, shown) && SameNameIgnoringCase(shown, entry.card.name))
            {
                handle = held;
                break;
            }
        }
        if (handle != 0)
        {
            // A held card is updated even at 0, so that the overlay sees it as faded and the last
            // pass below can remove it.
            overlay_->UpdateCard(handle, entry.card);
        }
        else if (entry.value > 0.0f)
        {
            handle = overlay_->AddCard(entry.card);
        }
        // A card that could not be added has handle 0 and is not held, so the next call tries it
        // again.
        if (handle != 0)
        {
            handles.push_back(handle);
        }
    }
    // A held card that is no longer collected (a seek back before its start) would stay on
    // the screen with nobody holding it: it goes.
    for (const uint32_t held : instance.cardHandles)
    {
        if (std::find(handles.begin(), handles.end(), held) == handles.end())
        {
            overlay_->RemoveCard(held);
        }
    }
    // This must come after the loop above: with faded handles already gone from the list, that
    // loop would take them for uncollected and remove them a second time.
    std::erase_if(handles,
                  [this](uint32_t handle)
                  {
                      if (overlay_->IsCardFaded(handle))
                      {
                          overlay_->RemoveCard(handle);
                          return true;
                      }
                      return false;
                  });
    instance.cardHandles = std::move(handles);
}

void RegisterCameraExecutors(Player& player, ScreenOverlay* overlay)
{
    // The player takes ownership of the executors, which keep a reference back to it. The overlay
    // is held as a plain pointer and must outlive them; when it is null, fades and cards do
    // nothing.
    player.RegisterExecutor(StreamKindKey(StreamKind::Camera),
                            std::make_unique<CameraExecutor>(player));
    player.RegisterExecutor(StreamKindKey(StreamKind::CameraCut),
                            std::make_unique<CameraCutExecutor>(player));
    player.RegisterExecutor(StreamKindKey(StreamKind::CameraFade),
                            std::make_unique<CameraFadeExecutor>(overlay));
}
}  // namespace NIS
