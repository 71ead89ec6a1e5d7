#pragma once

// The interface's holders of mirror objects and visuals, which can vanish at any update:
//  - temporary groups (…GroupTemp): unique pointers in insertion order, for use within one call;
//  - observed groups (…GroupObs): the same, but each member is watched and leaves the group the
//    moment it is destroyed, so the group stays valid across frames;
//  - observed pointers: a single reference that clears itself when its object goes.
// Every holder stores const pointers; the writable forms hand them back writable (they were
// put in writable). Room for four members before the storage moves to the heap. Main thread.

#include <cstddef>
#include <cstdint>

#include "engine/base/observablecontainer.h"
#include "game/gamemodui/uiobservers.h"
#include "game/viz/visual.h"

class UIEntity;
class UISquad;

// The four-character tags of the holders' attachments (first letter in the highest byte).
namespace UIGroupTags
{
constexpr uint32_t Make(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(d));
}
inline constexpr uint32_t kEntityGroup = Make('U', 'I', 'E', 'G');
inline constexpr uint32_t kEntityGroupMember = Make('U', 'I', 'E', 'F');
inline constexpr uint32_t kSquadGroup = Make('U', 'S', 'G', 'O');
inline constexpr uint32_t kSquadGroupMember = Make('U', 'S', 'G', 'N');
inline constexpr uint32_t kVisualGroup = Make('C', 'V', 'S', 'G');
inline constexpr uint32_t kVisualGroupMember = Make('C', 'V', 'G', 'V');
inline constexpr uint32_t kEntityPointer = Make('U', 'I', 'E', 'P');
inline constexpr uint32_t kSquadPointer = Make('U', 'I', 'S', 'G');
inline constexpr uint32_t kVisualPointer = Make('C', 'V', 'P', 'T');
}  // namespace UIGroupTags

// A temporary read-only group.
template <class T>
class ConstGroupTemp : public ast::ObservableContainer<const T*>
{
public:
    ConstGroupTemp() = default;
    ConstGroupTemp(const ConstGroupTemp&) = delete;
    ConstGroupTemp& operator=(const ConstGroupTemp&) = delete;
    ~ConstGroupTemp() override = default;
};

// The writable form over a const group: the same members, handed back writable.
template <class Base, class T>
class WritableGroup : public Base
{
public:
    bool Add(T* element) { return Base::Add(element); }
    bool Remove(const T* element) { return Base::Remove(element); }
    T* operator[](size_t index) const { return const_cast<T*>(Base::operator[](index)); }
    T* const* begin() const { return const_cast<T* const*>(Base::begin()); }
    T* const* end() const { return const_cast<T* const*>(Base::end()); }
};

// An observed group: watches its own container (so that every way of adding or removing
// attaches to or detaches from the member) and every member (to drop it when it is destroyed).
template <class T, class ElementObserver>
class ConstGroupObs : public ConstGroupTemp<T>,
                      public ast::ContainerObserver<const T*>,
                      public ElementObserver
{
public:
    ConstGroupObs() { this->AttachObserver(static_cast<ast::ContainerObserver<const T*>*>(this)); }
    ~ConstGroupObs() override
    {
        // Still observing itself, so that clearing detaches from every member.
        this->Clear();
        this->DetachObserver(static_cast<ast::ContainerObserver<const T*>*>(this));
    }

    void OnElementAdded(const T* element) override
    {
        const_cast<T*>(element)->AttachObserver(static_cast<ElementObserver*>(this));
    }
    void OnElementRemoved(const T* element) override
    {
        const_cast<T*>(element)->DetachObserver(static_cast<ElementObserver*>(this));
    }

protected:
    // A member reports its destruction: it leaves the group (nothing when it is not there).
    void OnElementDestroyed(const T* element) { this->Remove(element); }
};

class ConstUIEntityGroupTemp : public ConstGroupTemp<UIEntity>
{
};
class UIEntityGroupTemp : public WritableGroup<ConstUIEntityGroupTemp, UIEntity>
{
};
class ConstUISquadGroupTemp : public ConstGroupTemp<UISquad>
{
};
class UISquadGroupTemp : public WritableGroup<ConstUISquadGroupTemp, UISquad>
{
};
class ConstVisualGroupTemp : public ConstGroupTemp<Visual>
{
};
class VisualGroupTemp : public WritableGroup<ConstVisualGroupTemp, Visual>
{
};

class ConstUIEntityGroupObs : public ConstGroupObs<UIEntity, IUIEntityObserver>
{
public:
    void OnUIEntityDestroyed(UIEntity* entity) override { OnElementDestroyed(entity); }
};
class UIEntityGroupObs : public WritableGroup<ConstUIEntityGroupObs, UIEntity>
{
};

class ConstUISquadGroupObs : public ConstGroupObs<UISquad, IUISquadObserver>
{
public:
    void OnUISquadDestroyed(UISquad* squad) override { OnElementDestroyed(squad); }
    void OnUIEntityLeftSquad(UISquad* /*squad*/, UIEntity* /*entity*/) override {}
};
class UISquadGroupObs : public WritableGroup<ConstUISquadGroupObs, UISquad>
{
};

class ConstVisualGroupObs : public ConstGroupObs<Visual, VisualObserver>
{
public:
    void OnVisualDestroyed(Visual* visual) override { OnElementDestroyed(visual); }
};
class VisualGroupObs : public WritableGroup<ConstVisualGroupObs, Visual>
{
};

// A single observed reference to a UI entity; null when empty or once the entity is gone.
class ConstUIEntityPointer : public IUIEntityObserver
{
public:
    ConstUIEntityPointer() = default;
    explicit ConstUIEntityPointer(const UIEntity* entity) { Set(entity); }
    ~ConstUIEntityPointer() override;
    ConstUIEntityPointer(const ConstUIEntityPointer&) = delete;
    ConstUIEntityPointer& operator=(const ConstUIEntityPointer&) = delete;

    // Observes `entity` (null: none) in place of the one held.
    void Set(const UIEntity* entity);
    const UIEntity* Get() const { return m_entity; }

    void OnUIEntityDestroyed(UIEntity* entity) override;

private:
    UIEntity* m_entity = nullptr;
};

// A single observed reference to a UI squad; null when empty or once the squad is gone.
class ConstUISquadPointer : public IUISquadObserver
{
public:
    ConstUISquadPointer() = default;
    explicit ConstUISquadPointer(const UISquad* squad) { Set(squad); }
    ~ConstUISquadPointer() override;
    ConstUISquadPointer(const ConstUISquadPointer&) = delete;
    ConstUISquadPointer& operator=(const ConstUISquadPointer&) = delete;

    void Set(const UISquad* squad);
    const UISquad* Get() const { return m_squad; }

    void OnUISquadDestroyed(UISquad* squad) override;
    void OnUIEntityLeftSquad(UISquad* /*squad*/, UIEntity* /*entity*/) override {}

private:
    UISquad* m_squad = nullptr;
};

// A pointer to a visual that clears itself when the visual goes away. VisualPointerObs gives
// writable access to the same pointer.
class ConstVisualPointerObs : public VisualObserver
{
public:
    ConstVisualPointerObs() = default;
    ~ConstVisualPointerObs() override;
    ConstVisualPointerObs(const ConstVisualPointerObs&) = delete;
    ConstVisualPointerObs& operator=(const ConstVisualPointerObs&) = delete;

    // Observes `visual` (null: none) in place of the one held; returns the one held before.
    const Visual* Set(const Visual* visual);
    const Visual* Get() const { return m_visual; }

    void OnVisualDestroyed(Visual* visual) override;

protected:
    Visual* m_visual = nullptr;
};

class VisualPointerObs : public ConstVisualPointerObs
{
public:
    VisualPointerObs() = default;
    explicit VisualPointerObs(Visual* visual);

    Visual* Get() const { return m_visual; }
};
