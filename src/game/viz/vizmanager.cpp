#include "game/viz/vizmanager.h"

#include <algorithm>

#include "game/viz/vizobject.h"
#include "game/viz/vizobserver.h"

namespace Viz
{
namespace
{
std::unique_ptr<Manager> g_manager;
}  // namespace

void Manager::Create()
{
    g_manager = std::make_unique<Manager>();
}

void Manager::Destroy()
{
    g_manager.reset();
}

Manager* Manager::Instance()
{
    return g_manager.get();
}

Manager::Manager() = default;
Manager::~Manager() = default;

void Manager::Advance(float seconds)
{
    m_time += seconds;
    for (const auto& object : m_objects)
    {
        object->RunUpdates();
    }
    // An observer may leave while it is told; walk a copy.
    const std::vector<Observer*> observers = m_observers;
    for (Observer* observer : observers)
    {
        if (HasObserver(observer))
        {
            observer->OnUpdate(seconds);
        }
    }
}

Object* Manager::CreateObject(const std::string& name, const Math::Matrix43f& transform)
{
    if (name.empty())
    {
        return nullptr;
    }
    m_objects.push_back(std::make_unique<Object>(m_nextObjectId++, name, transform));
    return m_objects.back().get();
}

void Manager::QueueObjectUpdate(Object* object)
{
    if (object != nullptr)
    {
        object->QueueUpdate();
    }
}

Object* Manager::FindObject(uint32_t id) const
{
    for (const auto& object : m_objects)
    {
        if (object->GetID() == id)
        {
            return object.get();
        }
    }
    return nullptr;
}

void Manager::DestroyAllObjects()
{
    const std::vector<Observer*> observers = m_observers;
    for (const auto& object : m_objects)
    {
        for (Observer* observer : observers)
        {
            observer->NotifyObject(object.get());
        }
    }
    m_objects.clear();
}

void Manager::AddObserver(Observer* observer)
{
    if (observer != nullptr && !HasObserver(observer))
    {
        m_observers.push_back(observer);
    }
}

void Manager::RemoveObserver(Observer* observer)
{
    const auto found = std::find(m_observers.begin(), m_observers.end(), observer);
    if (found != m_observers.end())
    {
        m_observers.erase(found);
    }
}

bool Manager::HasObserver(const Observer* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}
}  // namespace Viz
