#include "game/gameengine/atmosphereinterface.h"

#include "engine/numbrel/detmath.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"

Math::Matrix43f AtmosphereInterface::MakeObjectTransform(float scale, float heading)
{
    const float c = Numbrel::Cos(heading);
    const float s = Numbrel::Sin(heading);
    Math::Matrix43f transform;
    transform.SetRow(0, Math::Vector3f{c, 0.0f, -s} * scale);
    transform.SetRow(1, Math::Vector3f{0.0f, 1.0f, 0.0f} * scale);
    transform.SetRow(2, Math::Vector3f{s, 0.0f, c} * scale);
    transform.SetRow(3, Math::Vector3f{0.0f, 0.0f, 0.0f});
    return transform;
}

Viz::Object* AtmosphereInterface::CreateObject(const std::string& name, float scale, float heading)
{
    Viz::Manager* visuals = Viz::Manager::Instance();
    return visuals != nullptr ? visuals->CreateObject(name, MakeObjectTransform(scale, heading))
                              : nullptr;
}

void AtmosphereInterface::UpdateObject(Viz::Object* object)
{
    Viz::Manager* visuals = Viz::Manager::Instance();
    if (object != nullptr && visuals != nullptr)
    {
        visuals->QueueObjectUpdate(object);
    }
}

void AtmosphereInterface::SetObjectTransform(Viz::Object* object, const Math::Matrix43f& transform)
{
    if (object != nullptr)
    {
        object->SetTransform(transform);
    }
}

void AtmosphereInterface::SetObjectEnabled(Viz::Object* object, bool enabled)
{
    if (object != nullptr)
    {
        object->SetEnabled(enabled);
    }
}

bool AtmosphereInterface::IsObjectEnabled(const Viz::Object* object) const
{
    return object != nullptr && object->IsEnabled();
}

void AtmosphereInterface::SetObjectHidden(Viz::Object* object, bool hidden)
{
    if (object != nullptr)
    {
        object->SetRecordFlag(Viz::Object::kHiddenFlag, hidden);
        object->RefreshRenderMask();
    }
}
