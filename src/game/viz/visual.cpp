/*
 * Keeps a transform and owns a behaviour and a UI attachment, each deleted when it is replaced and
 * in the destructor. Update only hands the elapsed time to the behaviour, and the marker and
 * intersection methods give the answers of a visual that has neither.
 */
#include "game/viz/visual.h"

Visual::Behaviour::~Behaviour() = default;

Visual::UI::~UI() = default;

Visual::Visual(int32_t id, bool orphan) : Viz::Object(id, orphan) {}

Visual::~Visual()
{
    delete m_behaviour;
    delete m_ui;
}

void Visual::Update(float elapsed, bool /*latent*/)
{
    if (m_behaviour != nullptr)
    {
        m_behaviour->Update(elapsed);
    }
}

void Visual::NotifyObservers()
{
    Notify([this](VisualObserver& observer) { observer.OnVisualDestroyed(this); });
}

void Visual::SetTransform(const Math::Matrix43f& transform)
{
    m_transform = transform;
}

Math::Matrix43f Visual::GetTransform() const
{
    return m_transform;
}

int32_t Visual::FindMarker(const char* /*name*/) const
{
    return -1;
}

bool Visual::GetMarkerTransform(int32_t /*marker*/, Math::Matrix43f& out) const
{
    // The caller gets the visual's own transform although no marker was found.
    out = GetTransform();
    return false;
}

bool Visual::IntersectSphereDetailed(const Math::Spheref& /*sphere*/, Math::Vector3f& /*hit*/) const
{
    return false;
}

bool Visual::IntersectRayDetailed(const Math::Rayf& /*ray*/, Math::Vector3f& /*hit*/,
                                  bool /*precise*/) const
{
    return false;
}

void Visual::SetBehaviour(Behaviour* behaviour)
{
    // Setting the behaviour already held must not delete it, or the member would keep a dead
    // pointer.
    if (behaviour == m_behaviour)
    {
        return;
    }
    delete m_behaviour;
    m_behaviour = behaviour;
    if (m_behaviour != nullptr)
    {
        m_behaviour->Attach(this);
    }
}

void Visual::SetUI(UI* ui)
{
    if (ui == m_ui)
    {
        return;
    }
    delete m_ui;
    m_ui = ui;
}
