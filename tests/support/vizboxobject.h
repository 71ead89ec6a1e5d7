#pragma once

// A viz object of the tests: a named box in the world view class, whose exact tests answer what
// the test set (a ray hit at a fixed distance, a frustum and a sphere answer), made by a factory
// that saves it in its own chunk and records the names it was asked to precache.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "game/viz/vizfactory.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"

namespace VizTest
{
class BoxObject : public Viz::Object
{
public:
    BoxObject(int32_t id, std::string name) : Viz::Object(id, false), m_name(std::move(name)) {}

    // In the world view (class 0) over its box, shown as its record says (a loaded object
    // keeps its saved state).
    void Initialise() override
    {
        Viz::Manager* manager = Viz::Manager::Instance();
        manager->SetViewMaskBits(GetId(), 0x1u, true);
        manager->SetObjectBounds(GetId(), box);
        manager->SetObjectVisible(this,
                                  (manager->GetRecord(GetId())->state & Viz::kStateShown) != 0);
    }
    void SetActive(bool /*atLoadEnd*/) override {}
    void Update(float /*elapsed*/, bool /*latent*/) override {}
    void Render(Viz::View* /*view*/, Viz::RenderContext* /*context*/,
                Dictionary::Key /*technique*/) override
    {
    }
    bool IsVisibleIn(const Math::Frustum& /*frustum*/) const override { return inFrustum; }
    bool IntersectsSphere(const Math::Spheref& /*sphere*/) const override { return inSphere; }
    bool IntersectRay(const Math::Rayf& /*ray*/, float& distance, bool /*precise*/) const override
    {
        distance = hitDistance;
        return hitDistance >= 0.0f;
    }
    const char* GetName() const override { return m_name.c_str(); }
    int32_t GetRenderClass(int32_t /*viewClass*/) const override { return 0; }
    void SetTransform(const Math::Matrix43f& transform) override { m_transform = transform; }
    Math::Matrix43f GetTransform() const override { return m_transform; }

    // What the exact tests answer; a negative distance misses.
    Math::AABBf box{{-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}};
    float hitDistance = 1.0f;
    bool inFrustum = true;
    bool inSphere = true;

private:
    std::string m_name;
    Math::Matrix43f m_transform = Math::Matrix43f::Identity();
};

// Makes BoxObjects for paths under its prefix; a path or saved name containing "broken" makes
// none. Saves the name, the box and the hit distance in chunk 'TBOX' v1.
class BoxFactory : public Viz::Factory
{
public:
    static constexpr fs::ChunkId kChunkId{"TBOX"};

    Viz::Object* CreateObject(const char* path, int32_t id, int32_t /*flags*/,
                              void* /*userData*/) override
    {
        const std::string name(path);
        return name.find("broken") == std::string::npos ? new BoxObject(id, name) : nullptr;
    }
    void DestroyObject(Viz::Object* object) override
    {
        ++destroyed;
        delete object;
    }
    fs::ChunkId GetChunkId() const override { return kChunkId; }
    Viz::Object* LoadObject(fs::Chunky& chunky, int32_t id) override
    {
        chunky.ReadDataChunk(kChunkId, 1);
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        std::string name;
        in.ReadString(name, 260);
        Math::AABBf box;
        for (Math::Vector3f* corner : {&box.minimum, &box.maximum})
        {
            corner->x = in.ReadFloat();
            corner->y = in.ReadFloat();
            corner->z = in.ReadFloat();
        }
        const float hitDistance = in.ReadFloat();
        chunky.PopChunk();
        if (name.find("broken") != std::string::npos)
        {
            return nullptr;
        }
        auto* object = new BoxObject(id, name);
        object->box = box;
        object->hitDistance = hitDistance;
        return object;
    }
    void SaveObject(fs::Chunky& chunky, Viz::Object* object) override
    {
        const auto& box = static_cast<const BoxObject&>(*object);
        chunky.WriteDataChunk(kChunkId, 1);
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        out.WriteString(std::string_view(box.GetName()));
        for (const Math::Vector3f& corner : {box.box.minimum, box.box.maximum})
        {
            out.WriteFloat(corner.x);
            out.WriteFloat(corner.y);
            out.WriteFloat(corner.z);
        }
        out.WriteFloat(box.hitDistance);
        chunky.PopChunk();
    }
    bool CanSave() const override { return true; }
    void PrecacheObject(const char* name) override { precached.emplace_back(name); }
    bool GetBlueprintName(Viz::Object* object, std::string& name) override
    {
        name = object->GetName();
        return true;
    }

    std::vector<std::string> precached;
    int32_t destroyed = 0;
};
}  // namespace VizTest
