/*
 * Translates the effect system's calls, made in terms of effects, into calls on their wrappers and
 * the visualisation manager. AddObject makes and registers a wrapper; later calls find it again
 * through FindWrapper and do nothing when there is none. Effects are therefore recognised by the
 * id stored in them, which must stay in step with the manager's records. A held m_ownedFactory
 * marks the state in which nothing can be registered.
 */
#include "game/viz/fxvizobjectmanager.h"

#include "game/viz/fxfactory.h"
#include "game/viz/fxvizobject.h"
#include "game/viz/fxvizobserver.h"
#include "game/viz/vizmanager.h"

FXVizObjectManager::FXVizObjectManager() : m_factory(new FXFactory)
{
    if (Viz::Manager* manager = Viz::Manager::Instance())
        manager->RegisterFactory(m_factory, FXFactory::kPathPrefix);
    else
        m_ownedFactory.reset(m_factory);
    // The effect manager's per-frame hooks run once a visualisation frame from here on.
    CreateFXVizObserver();
}

// The observer goes first, so no hooks run during the teardown. The wrappers go before the factory
// is unregistered, since RemoveAll names them by that factory. The qualified call makes plain that
// no override in a derived class is reached from here.
FXVizObjectManager::~FXVizObjectManager()
{
    DestroyFXVizObserver();
    FXVizObjectManager::RemoveAll();
    if (!m_ownedFactory)
    {
        // Gone already when the visualisation manager shut down first.
        if (Viz::Manager* manager = Viz::Manager::Instance())
            manager->UnregisterFactory(m_factory);
    }
}

FXVizObject* FXVizObjectManager::FindWrapper(const FXObject* object) const
{
    Viz::Manager* manager = Viz::Manager::Instance();
    if (object == nullptr || manager == nullptr)
        return nullptr;
    const Viz::ObjectRecord* record = manager->GetRecord(object->m_index);
    // The factory must match before the cast below, because an id may belong to another kind of
    // visual.
    if (record == nullptr || record->factory != m_factory)
        return nullptr;
    auto* wrapper = static_cast<FXVizObject*>(record->object);
    // Guards against an id that now belongs to a different effect.
    return wrapper->GetEffect() == object ? wrapper : nullptr;
}

void FXVizObjectManager::RefreshObject(FXObject* object)
{
    if (FXVizObject* wrapper = FindWrapper(object))
        wrapper->Update(0.0f, false);
}

void FXVizObjectManager::Update(float /*dt*/) {}

void FXVizObjectManager::Render(const Math::Frustum& /*frustum*/, const Math::Camera& /*camera*/) {}

// Takes over the effect whatever the outcome: after -1 for a non-null effect, the caller's pointer
// is dangling.
int32_t FXVizObjectManager::AddObject(FXObject* object, FXEnvironment* environment,
                                      bool reflectionOff)
{
    if (object == nullptr)
        return -1;
    auto* wrapper = new FXVizObject(object, environment, reflectionOff);
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager == nullptr || m_ownedFactory || manager->AddObject(wrapper, m_factory) == nullptr)
    {
        // Not registered (no manager, or it is shutting down): nothing would ever destroy the
        // wrapper, so it goes now, and the effect with it.
        delete wrapper;
        return -1;
    }
    // The id is read only after registering, and Initialise and the update priority both depend on
    // it.
    const int32_t id = wrapper->GetId();
    wrapper->Initialise();
    manager->SetUpdatePriority(id, FXVizObject::kUpdatePriority);
    return id;
}

void FXVizObjectManager::InitObject(FXObject* object)
{
    if (FXVizObject* wrapper = FindWrapper(object))
    {
        wrapper->RefreshBoundsAndVisibility();
        // FindWrapper returns a wrapper only when a manager exists, so the instance needs no check
        // here or in the similar calls below.
        Viz::Manager::Instance()->AddLateVisibility(wrapper);
    }
}

void FXVizObjectManager::OnObjectMoved(FXObject* object)
{
    if (FXVizObject* wrapper = FindWrapper(object))
        wrapper->RefreshBounds();
}

void FXVizObjectManager::StepObject(FXObject* object, float dt)
{
    if (FXVizObject* wrapper = FindWrapper(object))
        wrapper->AdvanceInSteps(dt);
}

void FXVizObjectManager::SetObjectTracked(FXObject* object, bool tracked)
{
    if (FXVizObject* wrapper = FindWrapper(object))
        Viz::Manager::Instance()->SetForceUpdate(wrapper->GetId(), tracked);
}

void FXVizObjectManager::RemoveObject(FXObject* object)
{
    if (FXVizObject* wrapper = FindWrapper(object))
        Viz::Manager::Instance()->DestroyObject(wrapper);
}

void FXVizObjectManager::RemoveAll()
{
    if (Viz::Manager* manager = Viz::Manager::Instance(); manager != nullptr && !m_ownedFactory)
        manager->DestroyObjectsOf(m_factory);
}

// Counts wrappers across the whole process, including those queued for destruction but not yet
// deleted.
int32_t FXVizObjectManager::GetObjectCount() const
{
    return FXVizObject::GetLiveCount();
}

void FXVizObjectManager::OnObjectStopped(FXObject* object)
{
    if (FXVizObject* wrapper = FindWrapper(object))
        wrapper->Stop();
}

void FXVizObjectManager::SetAttachment(Attachment* attachment)
{
    // Setting the kept object again must do nothing, as reset would delete it and keep the
    // dangling pointer.
    if (attachment != m_attachment.get())
        m_attachment.reset(attachment);
}

void FXVizObjectManager::AllowLatentUpdates(FXObject* object, bool allowed)
{
    if (FXVizObject* wrapper = FindWrapper(object))
        Viz::Manager::Instance()->SetLatentUpdates(wrapper->GetId(), allowed);
}
