#pragma once

// How an atmosphere makes and controls its visual objects (sky, clouds and the like) in the
// visual manager. One per engine world. Every operation takes a null object calmly; without
// a visual manager no object is made. As the world atmosphere's sky host a sky model is the
// id of the visual object made from the model's name.

#include <string>
#include <vector>

#include "engine/math/matrix.h"
#include "shared/renderanim/atmospherestate.h"

namespace Viz
{
class Object;
}

class AtmosphereInterface : public ra::AtmosphereSkyHost
{
public:
    AtmosphereInterface() = default;
    // The current atmosphere's sky, when it is made here, goes first.
    ~AtmosphereInterface() override;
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

    // ra::AtmosphereSkyHost: a model is the object's id; an id the manager no longer knows is
    // taken calmly. Bit kSkyExtraViewBit of the view mask is the extra view flag.
    static constexpr uint32_t kSkyExtraViewBit = 1u << 3;
    ra::SkyModel CreateSkyModel(const std::string& name, float scale, float rotation) override;
    void ReleaseSkyModel(ra::SkyModel model) override;
    void SetSkyModelTransform(ra::SkyModel model, const Math::Matrix43f& transform) override;
    void SetSkyModelPersistent(ra::SkyModel model, bool persistent) override;
    bool IsSkyModelPersistent(ra::SkyModel model) const override;
    void SetSkyModelExtraView(ra::SkyModel model, bool set) override;

    // The transform CreateObject gives an object.
    static Math::Matrix43f MakeObjectTransform(float scale, float heading);

private:
    std::vector<const Viz::Object*> m_disabled;  // objects whose enabled mark is cleared
};
