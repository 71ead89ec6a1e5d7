#pragma once

// A viz object with a world transform that other parts of the program may follow: it carries
// one behaviour that is updated with it, an owned UI attachment and observers told when it
// goes away, and marker and detailed intersection answers that derived kinds fill in.

#include <cstdint>

#include "engine/base/observable.h"
#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "game/viz/vizobject.h"

class Visual;

class VisualObserver
{
public:
    virtual ~VisualObserver() = default;
    // The visual is about to be destroyed.
    virtual void OnVisualDestroyed(Visual* visual) = 0;
};

class Visual : public Viz::Object, public ast::Observable<VisualObserver>
{
public:
    // What moves a visual between its updates (the simulation's interpolation); owned.
    class Behaviour
    {
    public:
        virtual ~Behaviour();
        virtual bool Update(float elapsed) = 0;
        virtual void Attach(Visual* visual) = 0;
    };

    // An attachment of the UI; owned.
    class UI
    {
    public:
        virtual ~UI();
    };

    Visual(int32_t id, bool orphan);
    ~Visual() override;

    // Updates the behaviour, when there is one, with elapsed.
    void Update(float elapsed, bool latent) override;
    // Every observer's OnVisualDestroyed.
    void NotifyObservers() override;
    void SetTransform(const Math::Matrix43f& transform) override;
    Math::Matrix43f GetTransform() const override;

    // No markers: -1.
    virtual int32_t FindMarker(const char* name) const;
    // Copies the transform into out and answers false.
    virtual bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) const;
    virtual bool IntersectSphereDetailed(const Math::Spheref& sphere, Math::Vector3f& hit) const;
    virtual bool IntersectRayDetailed(const Math::Rayf& ray, Math::Vector3f& hit,
                                      bool precise) const;

    // Deletes the current behaviour, keeps the new one and attaches it (when not null).
    void SetBehaviour(Behaviour* behaviour);
    Behaviour* GetBehaviour() const { return m_behaviour; }
    // Deletes the old attachment.
    void SetUI(UI* ui);
    UI* GetUI() const { return m_ui; }

private:
    Behaviour* m_behaviour = nullptr;
    UI* m_ui = nullptr;
    Math::Matrix43f m_transform;
};
