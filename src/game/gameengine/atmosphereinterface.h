#pragma once

// How an atmosphere makes and controls its visual objects (sky, clouds and the like) in the
// visual manager. One per engine world. Every operation takes a null object calmly; without
// a visual manager no object is made.

#include <string>
#include <vector>

#include "engine/math/matrix.h"

namespace Viz
{
class Object;
}

class AtmosphereInterface
{
public:
    AtmosphereInterface() = default;
    virtual ~AtmosphereInterface() = default;
    AtmosphereInterface(const AtmosphereInterface&) = delete;
    AtmosphereInterface& operator=(const AtmosphereInterface&) = delete;

    // The named object, scaled uniformly and turned by `heading` radians about the vertical
    // axis, at the origin; null when the manager makes none.
    virtual Viz::Object* CreateObject(const std::string& name, float scale, float heading);
    // A forced update in the manager's next frame.
    virtual void UpdateObject(Viz::Object* object);
    virtual void SetObjectTransform(Viz::Object* object, const Math::Matrix43f& transform);
    // The enabled mark the atmosphere keeps for its objects (set at first).
    virtual void SetObjectEnabled(Viz::Object* object, bool enabled);
    virtual bool IsObjectEnabled(const Viz::Object* object) const;
    // Hiding clears the shown state of the object's record: views draw it no more and queries
    // do not find it.
    virtual void SetObjectHidden(Viz::Object* object, bool hidden);

    // The transform CreateObject gives an object.
    static Math::Matrix43f MakeObjectTransform(float scale, float heading);

private:
    std::vector<const Viz::Object*> m_disabled;  // objects whose enabled mark is cleared
};
