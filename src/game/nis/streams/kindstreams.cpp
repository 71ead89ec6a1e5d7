/*
 * Holds the parts of the stream kinds that differ from the shared templates: precaching and the
 * release of what instances hold. Precache methods reach textures, sounds, blueprints and effects
 * through one set of callbacks shared by the whole program, which must be set beforehand to have
 * any effect. Executors store handles in the instances, and Release gives these back and resets
 * them, so that a repeated call finds nothing left to do.
 */
#include "game/nis/streams/kindstreams.h"

#include <utility>

#include "engine/debug/trace.h"
#include "game/nis/channel.h"
#include "game/nis/cinematicvisuallist.h"
#include "game/nis/nisevents.h"
#include "game/nis/player.h"
#include "game/nis/resourcenames.h"

namespace NIS
{
namespace
{
PrecacheServices& Services()
{
    // Built on first use, so it exists whenever the first setter or getter runs.
    static PrecacheServices services;
    return services;
}

// The channel of an info's event slot, or null.
const Channel* SlotChannel(const StreamInfo& info, uint32_t slot)
{
    const Controller* controller = info.GetController(slot);
    return controller != nullptr ? controller->GetChannel() : nullptr;
}
}  // namespace

void SetPrecacheServices(PrecacheServices services)
{
    Services() = std::move(services);
}

const PrecacheServices& GetPrecacheServices()
{
    return Services();
}

bool ActorStream::Precache()
{
    const PrecacheServices& services = GetPrecacheServices();
    // An unset service counts as a blueprint that cannot be had.
    return services.animatorBlueprint && services.animatorBlueprint(GetKindInfo()->blueprintName);
}

void CameraStream::SetTransformController(std::unique_ptr<TransformController>&& c)
{
    GetKindInfo()->SetTransformSlot(std::move(c));
}

int32_t CameraStream::GetOwnByteSize() const
{
    // The same 8 bytes the class passes to KindStream as its own size, with the info and key maps
    // added on top.
    return 8 + GetInfo()->GetByteSize() + GetKeyMaps()->GetByteSize();
}

bool CameraFadeStream::Precache()
{
    const Channel* channel = SlotChannel(*GetInfo(), 1);
    if (channel == nullptr)
    {
        return false;
    }
    const PrecacheServices& services = GetPrecacheServices();
    for (size_t i = 0; i < channel->GetKeyCount(); ++i)
    {
        const auto* event = dynamic_cast<const EventCameraCard*>(channel->GetKey(i));
        // Without a texture service the cards are skipped, yet the result is still true;
        // SoundStream answers false when its service is unset.
        if (event == nullptr || !services.texture)
        {
            continue;
        }
        for (const CameraCard& card : event->cards)
        {
            services.texture(card.name);
        }
    }
    return true;
}

bool EffectStream::Precache()
{
    const PrecacheServices& services = GetPrecacheServices();
    if (services.effect)
    {
        services.effect(GetKindInfo()->fxName);
    }
    return true;
}

bool SoundStream::Precache()
{
    const PrecacheServices& services = GetPrecacheServices();
    const Channel* channel = SlotChannel(*GetInfo(), 0);
    if (!services.sound || channel == nullptr)
    {
        return false;
    }
    for (size_t i = 0; i < channel->GetKeyCount(); ++i)
    {
        const auto* event = dynamic_cast<const EventSound*>(channel->GetKey(i));
        // Keys of another type and names that IsPlainSoundName refuses are passed over without
        // changing the result.
        if (event != nullptr && IsPlainSoundName(event->soundName))
        {
            services.sound(event->soundName);
        }
    }
    return true;
}

void ActorInstance::Release()
{
    if (visual != kNoVisual && visuals != nullptr)
    {
        // A borrowed visual belongs to an entity that goes on using it, so it loses its updater
        // and is shown again; destroying it would take it from its owner.
        if (designated)
        {
            visuals->SetUpdater(visual, nullptr);
            visuals->SetVisible(visual, true);
        }
        else
        {
            visuals->VisualDestroy(visual);
        }
    }
    visual = kNoVisual;
    designated = false;
    customAnimationMode = false;
}

CameraFadeInstance::CameraFadeInstance(Player* owner, Stream* stream, TextureCardRegistry* cards)
    : KindInstance(owner, stream), cards_(cards)
{
    cardHandles.reserve(8);
}

void CameraFadeInstance::Release()
{
    if (cards_ != nullptr)
    {
        for (const uint32_t handle : cardHandles)
        {
            cards_->RemoveCard(handle);
        }
    }
    cardHandles.clear();
}

void AnimationInstance::Release()
{
    if (visual == kNoVisual)
    {
        return;
    }
    if (GetOwner() != nullptr)
    {
        // Leaves the player's list before it is destroyed, so the list does not keep a handle to a
        // visual that is gone.
        GetOwner()->GetVisualList().Remove(visual);
    }
    if (visuals_ != nullptr)
    {
        visuals_->VisualDestroy(visual);
    }
    visual = kNoVisual;
}

void EffectInstance::SetEffect(size_t slot, EffectHandle handle, bool flag)
{
    if (slot >= kSlotCount)
    {
        return;
    }
    // The trace is written even if the old effect has already ended by itself; only the Stop
    // depends on its being alive.
    if (slots[slot].handle != kNoEffect)
    {
        if (effects_ != nullptr && effects_->IsAlive(slots[slot].handle))
        {
            effects_->Stop(slots[slot].handle);
        }
        const auto* stream = dynamic_cast<const EffectStream*>(GetStream());
        dbTracef("NISEffectInstance duplicate trigger for '%s', stopping original.",
                 stream != nullptr ? stream->GetKindInfo()->fxName.c_str() : "");
    }
    slots[slot] = Slot{handle, flag};
}

void EffectInstance::Release()
{
    for (Slot& slot : slots)
    {
        if (effects_ != nullptr && slot.handle != kNoEffect && effects_->IsAlive(slot.handle))
        {
            effects_->Stop(slot.handle);
        }
        // A default slot holds kNoEffect and a flag of true.
        slot = Slot{};
    }
}
}  // namespace NIS
