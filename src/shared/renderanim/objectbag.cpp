/*
 * Implements the object lists of a bag and its teardown, which releases both sets of resource
 * references and then deletes the owned objects. Retiring only moves an entry, so a retired object
 * is no longer found by name but lives on until the bag goes.
 */
#include "shared/renderanim/objectbag.h"

#include <algorithm>

#include "engine/base/asciicase.h"
#include "shared/renderanim/material.h"

namespace ra
{
template <class T>
void ObjectBag::ObjectList<T>::Retire(const T* object)
{
    const auto it =
        std::find_if(m_active.begin(), m_active.end(),
                     [object](const Entry<T>& entry) { return entry.object == object; });
    if (it == m_active.end())
    {
        return;
    }
    // Copied before the erase, which invalidates the iterator; the owned flag goes along.
    m_retired.push_back(*it);
    m_active.erase(it);
}

template <class T>
T* ObjectBag::ObjectList<T>::FindByName(std::string_view name) const
{
    for (const Entry<T>& entry : m_active)
    {
        if (entry.object != nullptr && base::EqualsNoCase(entry.object->GetName(), name))
        {
            return entry.object;
        }
    }
    return nullptr;
}

template <class T>
void ObjectBag::ObjectList<T>::DestroyOwned()
{
    // An object may be marked owned in one entry only, because each owned entry deletes its
    // object.
    for (std::vector<Entry<T>>* part : {&m_active, &m_retired})
    {
        for (Entry<T>& entry : *part)
        {
            if (entry.owned)
            {
                delete entry.object;
                entry.object = nullptr;
            }
        }
    }
    m_active = {};
    m_retired = {};
}

template class ObjectBag::ObjectList<Material>;
template class ObjectBag::ObjectList<Mesh>;
template class ObjectBag::ObjectList<Anim>;

ObjectBag::~ObjectBag()
{
    for (Inv::RefBase& ref : m_textureRefs)
    {
        ref.Release();
    }
    for (Inv::RefBase& ref : m_otherRefs)
    {
        ref.Release();
    }
    m_materials.DestroyOwned();
    m_meshes.DestroyOwned();
    m_anims.DestroyOwned();
}
}  // namespace ra
