/*
 * Keeps at most one model's visual per holder, created and released through a visualisation that
 * all holders share.
 */
#include "game/game/src/gameobj/frontendmodelholder.h"

namespace
{
FrontEndModelHolder::Visuals* s_visuals = nullptr;
}  // namespace

void FrontEndModelHolder::SetVisuals(Visuals* visuals)
{
    s_visuals = visuals;
}

FrontEndModelHolder::FrontEndModelHolder(void* owner) : m_owner(owner) {}

FrontEndModelHolder::~FrontEndModelHolder()
{
    formData.reset();
    Clear();
    firstList.clear();
    secondList.clear();
}

bool FrontEndModelHolder::Load(const std::string& name)
{
    // The old model goes first, so a failed load leaves none.
    Clear();
    Visual* visual = s_visuals != nullptr ? s_visuals->CreateObject(name) : nullptr;
    if (visual == nullptr)
    {
        return false;
    }
    m_name = name.substr(0, kNameCapacity);
    m_observer.Set(visual);
    return true;
}

void FrontEndModelHolder::Clear()
{
    m_name.clear();
    Visual* visual = m_observer.Get();
    if (visual != nullptr)
    {
        // Detached before the visual is queued, so its later destruction no longer calls this
        // holder.
        m_observer.Set(nullptr);
        if (s_visuals != nullptr)
        {
            s_visuals->QueueObjectUpdate(visual);
        }
    }
}
