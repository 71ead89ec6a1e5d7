/*
 * Makes visual objects through the visual manager and steers them, by pointer for general objects
 * and by id for sky models. The sky calls that take an id look the object up anew each time
 * through FindSkyObject, so an id that finds nothing, or an absent manager, ends in a no-op or a
 * false result. Enabled marks are kept here, as a list of the cleared ones, and are not passed on
 * to the manager.
 */
#include "game/gameengine/atmosphereinterface.h"

#include <algorithm>

#include "engine/numbrel/detmath.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"

// Steps down only if this is still the host, so a host set since then stays in place.
AtmosphereInterface::~AtmosphereInterface()
{
    ra::Atmosphere* current = ra::Atmosphere::GetCurrent();
    if (current != nullptr && current->GetSkyHost() == this)
    {
        current->SetSkyHost(nullptr);
    }
}

// Rows carry the scaled axes. With scale 2 and a heading of a quarter turn, c is about 0 and s is
// 1, giving (0, 0, -2), (0, 2, 0) and (2, 0, 0).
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
    Viz::Object* object = visuals != nullptr && !name.empty()
                              ? visuals->CreateObject(name.c_str(), nullptr, 0)
                              : nullptr;
    if (object != nullptr)
    {
        object->SetTransform(MakeObjectTransform(scale, heading));
    }
    return object;
}

void AtmosphereInterface::UpdateObject(Viz::Object* object)
{
    Viz::Manager* visuals = Viz::Manager::Instance();
    if (object != nullptr && visuals != nullptr)
    {
        visuals->RequestUpdate(object->GetId());
    }
}

void AtmosphereInterface::SetObjectTransform(Viz::Object* object, const Math::Matrix43f& transform)
{
    if (object != nullptr)
    {
        object->SetTransform(transform);
    }
}

// Searching first keeps an object in the list at most once, so a single erase is enough to enable
// it again.
void AtmosphereInterface::SetObjectEnabled(Viz::Object* object, bool enabled)
{
    if (object == nullptr)
    {
        return;
    }
    const auto found = std::find(m_disabled.begin(), m_disabled.end(), object);
    if (enabled && found != m_disabled.end())
    {
        m_disabled.erase(found);
    }
    else if (!enabled && found == m_disabled.end())
    {
        m_disabled.push_back(object);
    }
}

// Null counts as not enabled; an object that was never marked counts as enabled.
bool AtmosphereInterface::IsObjectEnabled(const Viz::Object* object) const
{
    return object != nullptr &&
           std::find(m_disabled.begin(), m_disabled.end(), object) == m_disabled.end();
}

void AtmosphereInterface::SetObjectHidden(Viz::Object* object, bool hidden)
{
    Viz::Manager* visuals = Viz::Manager::Instance();
    if (object != nullptr && visuals != nullptr)
    {
        visuals->SetObjectVisible(object, !hidden);
    }
}

namespace
{
Viz::Object* FindSkyObject(ra::SkyModel model)
{
    Viz::Manager* visuals = Viz::Manager::Instance();
    return visuals != nullptr && model != ra::kNoSkyModel ? visuals->GetObject(model) : nullptr;
}
}  // namespace

ra::SkyModel AtmosphereInterface::CreateSkyModel(const std::string& name, float scale,
                                                 float rotation)
{
    Viz::Object* object = CreateObject(name, scale, rotation);
    return object != nullptr ? object->GetId() : ra::kNoSkyModel;
}

void AtmosphereInterface::ReleaseSkyModel(ra::SkyModel model)
{
    if (Viz::Object* object = FindSkyObject(model))
    {
        // Must come before the object is destroyed: the list compares addresses, and a new object
        // at the same address would otherwise start out disabled.
        SetObjectEnabled(object, true);  // forget its mark
        Viz::Manager::Instance()->DestroyObject(object);
    }
}

void AtmosphereInterface::SetSkyModelTransform(ra::SkyModel model, const Math::Matrix43f& transform)
{
    SetObjectTransform(FindSkyObject(model), transform);
}

void AtmosphereInterface::SetSkyModelPersistent(ra::SkyModel model, bool persistent)
{
    if (Viz::Object* object = FindSkyObject(model))
    {
        object->SetPersistent(persistent);
    }
}

bool AtmosphereInterface::IsSkyModelPersistent(ra::SkyModel model) const
{
    const Viz::Object* object = FindSkyObject(model);
    return object != nullptr && object->IsPersistent();
}

void AtmosphereInterface::SetSkyModelExtraView(ra::SkyModel model, bool set)
{
    if (FindSkyObject(model) != nullptr)
    {
        // The manager needs no null check here, since FindSkyObject finds an object only when
        // there is one.
        Viz::Manager::Instance()->SetViewMaskBits(model, kSkyExtraViewBit, set);
    }
}
