#pragma once

// The effect system's object manager when effects live as viz objects: each new top-level
// effect becomes an FXVizObject registered with the visualisation manager through the
// manager's FXFactory, which the visualisation manager then culls, updates (priority 20) and
// draws through the views' render lists. The frame update and the drawing of the effect
// manager's own loop are therefore empty here. The manager keeps no list of its wrappers (the
// visualisation manager's records are that list), so nothing grows with effects that have gone.
// Effects leave when they finish, when they are stopped and finish, or when they are removed. Main
// thread.

#include <cstdint>
#include <memory>

#include "shared/fx/fxobjectmanager.h"

class FXFactory;
class FXVizObject;

class FXVizObjectManager : public FXObjectManagerInterface
{
public:
    // Any object the manager is asked to keep.
    class Attachment
    {
    public:
        virtual ~Attachment() = default;
    };

    // Registers its factory with the visualisation manager (which owns it from then on; without
    // a manager no effect can be registered) and makes the effect viz observer.
    FXVizObjectManager();
    // Deletes the effect viz observer, destroys every wrapper and takes its factory out of the
    // visualisation manager.
    ~FXVizObjectManager() override;

    // The wrapper's update with no time passing.
    void RefreshObject(FXObject* object) override;
    // Nothing: the visualisation manager updates and draws the wrappers.
    void Update(float dt) override;
    void Render(const Math::Frustum& frustum, const Math::Camera& camera) override;
    // A wrapper for the effect, registered with the visualisation manager; its id, or -1 when
    // it could not be registered (then the effect is deleted with the wrapper).
    int32_t AddObject(FXObject* object, FXEnvironment* environment, bool reflectionOff) override;
    // Drawn in the frame it was made.
    void InitObject(FXObject* object) override;
    void OnObjectMoved(FXObject* object) override;
    // Catching up: see FXVizObject::AdvanceInSteps.
    void StepObject(FXObject* object, float dt) override;
    // On or off the visualisation manager's force-update list.
    void SetObjectTracked(FXObject* object, bool tracked) override;
    // Queued for destruction.
    void RemoveObject(FXObject* object) override;
    // Every wrapper destroyed at once.
    void RemoveAll() override;
    int32_t GetObjectCount() const override;
    // Stop: the effect finishes in its own time.
    void OnObjectStopped(FXObject* object) override;

    // The kept object; the previous one is deleted.
    void SetAttachment(Attachment* attachment);
    Attachment* GetAttachment() const { return m_attachment.get(); }
    // Whether latent (catch-up) updates may be run for the effect's wrapper.
    void AllowLatentUpdates(FXObject* object, bool allowed);

    // The wrapper of an effect made here, or null.
    FXVizObject* FindWrapper(const FXObject* object) const;
    FXFactory* GetFactory() const { return m_factory; }

private:
    FXFactory* m_factory;  // owned by the visualisation manager once registered
    // The factory while no visualisation manager took it (nothing is then registered).
    std::unique_ptr<FXFactory> m_ownedFactory;
    std::unique_ptr<Attachment> m_attachment;
};
