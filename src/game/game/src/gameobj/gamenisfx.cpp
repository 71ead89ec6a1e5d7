/*
 * Maps a cinematic's effect numbers to effect manager handles and resolves them anew on each use.
 * CreateEffect makes the object and records its handle; the setters, Start and PreSimulate then go
 * through Find, which yields null once the effect has ended, so late calls do nothing. Stop uses
 * the stored handle directly. Entries of dead effects stay in the map until the next successful
 * creation sweeps them out.
 */
#include "game/game/src/gameobj/gamenisfx.h"

#include <algorithm>
#include <cmath>

#include "shared/fx/fxbase.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxobjectmanager.h"

namespace
{
// Null when there is no effect manager, so callers test one pointer for both cases.
FXObjectManagerInterface* ObjectManager()
{
    FXManager* manager = FXManager::Instance();
    return manager != nullptr ? manager->GetObjectManager() : nullptr;
}
}  // namespace

NIS::EffectHandle GameNISEffects::CreateEffect(const std::string& type,
                                               const Math::Matrix43f& transform)
{
    FXManager* manager = FXManager::Instance();
    if (manager == nullptr)
    {
        return NIS::kNoEffect;
    }
    const FXHandle handle = manager->CreateObject(type.c_str(), nullptr, transform, false);
    if (IsFXHandleDead(handle))
    {
        return NIS::kNoEffect;
    }
    // Effects that ended need no entry: their handles answer "not alive" without one.
    for (auto it = m_effects.begin(); it != m_effects.end();)
    {
        // Erasing returns the following iterator, which keeps the walk valid while entries are
        // removed.
        it = IsFXHandleDead(it->second) ? m_effects.erase(it) : std::next(it);
    }
    // The counter is unsigned and wraps after its largest value; the number reserved for "no
    // effect" must not be handed out.
    if (m_next == NIS::kNoEffect)
    {
        m_next = 1;  // after four billion effects the numbers start over
    }
    const NIS::EffectHandle made = m_next++;
    m_effects[made] = handle;
    return made;
}

// Null has two causes: a number that is not in the map, or a stored handle whose object is gone.
// Callers treat both alike, and should not keep the pointer beyond the call.
FXObject* GameNISEffects::Find(NIS::EffectHandle effect) const
{
    const auto it = m_effects.find(effect);
    return it != m_effects.end() ? FXHandleGet(it->second) : nullptr;
}

void GameNISEffects::Precache(const std::string& type)
{
    if (FXManager* manager = FXManager::Instance())
    {
        manager->PrecacheType(type.c_str());
    }
}

// Returns the stored handle without checking that it is alive, so an ended effect can still yield
// its old handle until it is swept out.
FXHandle GameNISEffects::GetFXHandle(NIS::EffectHandle effect) const
{
    const auto it = m_effects.find(effect);
    return it != m_effects.end() ? it->second : kInvalidFXHandle;
}

bool GameNISEffects::IsAlive(NIS::EffectHandle effect) const
{
    return Find(effect) != nullptr;
}

void GameNISEffects::SetTransform(NIS::EffectHandle effect, const Math::Matrix43f& transform)
{
    if (FXObject* object = Find(effect))
    {
        object->SetTransform(transform);
    }
}

void GameNISEffects::SetFirstParameter(NIS::EffectHandle effect, float value)
{
    if (FXObject* object = Find(effect))
    {
        object->SetScale(value);
    }
}

void GameNISEffects::SetSecondParameter(NIS::EffectHandle effect, float value)
{
    if (FXObject* object = Find(effect))
    {
        object->SetLength(value);
    }
}

void GameNISEffects::SetVisible(NIS::EffectHandle effect, bool visible)
{
    if (FXObject* object = Find(effect))
    {
        object->SetVisible(visible);
    }
}

void GameNISEffects::SetPerFrameUpdate(NIS::EffectHandle effect, bool on)
{
    FXObject* object = Find(effect);
    FXObjectManagerInterface* objects = ObjectManager();
    if (object != nullptr && objects != nullptr)
    {
        objects->SetObjectTracked(object, on);
    }
}

void GameNISEffects::Start(NIS::EffectHandle effect)
{
    FXObject* object = Find(effect);
    FXObjectManagerInterface* objects = ObjectManager();
    if (object != nullptr && objects != nullptr)
    {
        objects->InitObject(object);
    }
}

void GameNISEffects::PreSimulate(NIS::EffectHandle effect, float seconds)
{
    FXObjectManagerInterface* objects = ObjectManager();
    if (objects == nullptr || !std::isfinite(seconds) || seconds <= 0.0f)
    {
        return;
    }
    // Whole seconds (the longest step the object manager takes at once), then the rest; the
    // effect may end during any of them.
    float left = std::min(seconds, kMaxPreSimulateSeconds);
    while (left > 0.0f)
    {
        // Looked up again before each step, since the previous one may have ended the effect and
        // left an old pointer dangling.
        FXObject* object = Find(effect);
        if (object == nullptr)
        {
            return;
        }
        // For 2.5 seconds the steps are 1, 1 and 0.5.
        const float step = std::min(left, 1.0f);
        objects->StepObject(object, step);
        left -= step;
    }
}

// The entry is kept after stopping, so the effect still counts as alive for as long as its handle
// resolves.
void GameNISEffects::Stop(NIS::EffectHandle effect)
{
    const auto it = m_effects.find(effect);
    if (it != m_effects.end())
    {
        StopFXObject(it->second);
    }
}
