#pragma once

// The objects read from one render-model file: two lists of resource references (the first
// holds the textures the material reader searches by name) and three object lists (materials,
// meshes, animations). Each object list has an active part and a retired part of entries
// {object, owned}; the bag deletes the owned objects of both parts when it is destroyed and
// never touches the others. Made empty by the model being read and destroyed with it. One
// thread at a time.

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/refbase.h"
#include "shared/renderanim/anim.h"
#include "shared/renderanim/mesh.h"

namespace ra
{
class Material;
struct MotionReference;

class ObjectBag
{
public:
    template <class T>
    struct Entry
    {
        T* object = nullptr;
        bool owned = false;
    };

    // One object family: entries are appended to the active part; retiring moves one to the
    // retired part, where it stays until the bag is destroyed.
    template <class T>
    class ObjectList
    {
    public:
        void Append(T* object, bool owned) { m_active.push_back({object, owned}); }
        // Moves the first active entry of the object to the retired part (order kept); nothing
        // happens when the object is not in the active part.
        void Retire(const T* object);
        // The first active entry whose name equals `name` without regard to case; null when
        // none.
        T* FindByName(std::string_view name) const;
        const std::vector<Entry<T>>& GetActive() const { return m_active; }
        const std::vector<Entry<T>>& GetRetired() const { return m_retired; }
        size_t GetCount() const { return m_active.size(); }

    private:
        friend class ObjectBag;
        // Deletes the owned objects, active part first, and empties both parts.
        void DestroyOwned();

        std::vector<Entry<T>> m_active;
        std::vector<Entry<T>> m_retired;
    };

    ObjectBag() = default;
    ~ObjectBag();
    ObjectBag(const ObjectBag&) = delete;
    ObjectBag& operator=(const ObjectBag&) = delete;

    // Resource references: the textures the materials name, and a second list for other uses.
    std::vector<Inv::RefBase>& GetTextureRefs() { return m_textureRefs; }
    std::vector<Inv::RefBase>& GetOtherRefs() { return m_otherRefs; }

    ObjectList<Material>& GetMaterials() { return m_materials; }
    ObjectList<Mesh>& GetMeshes() { return m_meshes; }
    ObjectList<Anim>& GetAnims() { return m_anims; }
    const ObjectList<Material>& GetMaterials() const { return m_materials; }
    const ObjectList<Mesh>& GetMeshes() const { return m_meshes; }
    const ObjectList<Anim>& GetAnims() const { return m_anims; }

    // Resolves what the motion plays. When the animation data (`animator`, a reference to a
    // Havok::HavokAnimator; any other or none holds nothing) holds the motion's key pair, or the
    // pair was invalid already: the length is that animation's (0 when unknown), the resolved
    // animation and kind are left as they were; true. Otherwise the pair becomes invalid and the
    // motion's name is looked up among this bag's animations (without regard to case): found,
    // the resolved animation becomes it, the kind 1 for a matrix animation and 2 for a
    // discontinuous one (others leave the kind), the length its Length(); true. Not found:
    // false.
    bool ResolveMotion(MotionReference& motion, const Inv::RefBase& animator) const;

private:
    std::vector<Inv::RefBase> m_textureRefs;
    std::vector<Inv::RefBase> m_otherRefs;
    ObjectList<Material> m_materials;
    ObjectList<Mesh> m_meshes;
    ObjectList<Anim> m_anims;
};
}  // namespace ra
