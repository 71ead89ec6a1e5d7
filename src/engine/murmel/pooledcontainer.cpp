#include "engine/murmel/pooledcontainer.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "engine/murmel/murmel.h"

namespace murmel
{
namespace
{
std::atomic<int32_t> g_plays{0};
std::atomic<int32_t> g_frees{0};
std::atomic<float> g_playLength{0.0f};
// The containers that have played since the last update, for the virtual clock.
std::mutex g_playingMutex;
std::vector<std::weak_ptr<PooledContainer>> g_playing;
std::atomic<bool> g_paused{false};
// Sound name -> blueprint.
std::mutex g_blueprintMutex;
std::map<std::string, ContainerBP, std::less<>> g_blueprints;

ContainerBP BlueprintOf(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_blueprintMutex);
    const auto found = g_blueprints.find(name);
    return found != g_blueprints.end() ? found->second : ContainerBP{};
}
}  // namespace

bool Start(const char* name, const Vector3* position, bool streamed, PooledHandle& handle,
           int32_t priority)
{
    ++g_plays;
    if (!initialized() || name == nullptr || name[0] == '\0')
    {
        return false;
    }
    if (handle == nullptr)
    {
        handle = std::make_shared<PooledContainer>();
    }
    PooledContainer& container = *handle;
    container.m_active = true;
    container.m_name = name;
    container.m_group = "SFX";
    container.m_streamed = streamed;
    container.m_positioned = position != nullptr;
    container.m_position = position != nullptr ? *position : Vector3{};
    container.m_priority = priority;
    container.m_volume = 1.0f;
    container.m_elapsed = 0.0f;
    container.m_length = g_playLength.load();
    container.m_positionCalls.clear();
    container.m_velocity = Vector3{};
    container.m_forward = Vector3{};
    container.m_up = Vector3{};
    container.m_stops = 0;
    container.m_blueprint = BlueprintOf(container.m_name);
    container.m_controls = ControlSource();
    std::lock_guard<std::mutex> lock(g_playingMutex);
    std::erase_if(g_playing, [&](const std::weak_ptr<PooledContainer>& w)
                  { return w.expired() || w.lock() == handle; });
    g_playing.push_back(handle);
    return true;
}

bool play(const char* name, PooledHandle& handle, int32_t priority)
{
    return Start(name, nullptr, false, handle, priority);
}

bool play(const char* name, const Vector3& position, PooledHandle& handle, int32_t priority)
{
    return Start(name, &position, false, handle, priority);
}

bool playStreamed(const char* name, PooledHandle& handle, int32_t priority)
{
    return Start(name, nullptr, true, handle, priority);
}

bool playStreamed(const char* name, const Vector3& position, PooledHandle& handle, int32_t priority)
{
    return Start(name, &position, true, handle, priority);
}

void free(PooledHandle& handle, int32_t)
{
    if (handle == nullptr)
    {
        return;
    }
    ++g_frees;
    handle->m_active = false;
}

void PooledContainer::setPosition(const Vector3& position)
{
    // A long-playing sound keeps its latest calls: past the limit the older half goes.
    constexpr size_t kMaxRecorded = 4096;
    if (m_positionCalls.size() >= kMaxRecorded)
    {
        m_positionCalls.erase(m_positionCalls.begin(),
                              m_positionCalls.begin() + static_cast<ptrdiff_t>(kMaxRecorded / 2));
    }
    m_positionCalls.push_back(position);
    m_position = position;
    m_positioned = true;
}

void PooledContainer::setOrientation(const Vector3& forward, const Vector3& up)
{
    m_forward = forward;
    m_up = up;
}

void PooledContainer::stop(int32_t)
{
    ++m_stops;
    m_active = false;
}

void defineSound(const char* name, const ContainerBP& blueprint)
{
    if (name == nullptr || name[0] == '\0')
    {
        return;
    }
    std::lock_guard<std::mutex> lock(g_blueprintMutex);
    g_blueprints[name] = blueprint;
}

void clearSoundDefinitions()
{
    std::lock_guard<std::mutex> lock(g_blueprintMutex);
    g_blueprints.clear();
}

void pauseSounds(bool paused)
{
    g_paused.store(paused);
}

bool soundsPaused()
{
    return g_paused.load();
}

void setPlayLength(float seconds)
{
    g_playLength.store(seconds > 0.0f ? seconds : 0.0f);
}

int32_t PooledContainer::cursorTime() const
{
    constexpr float kMaxSeconds = 2000000.0f;  // keeps the milliseconds inside 32 bits
    const float seconds = m_elapsed < kMaxSeconds ? m_elapsed : kMaxSeconds;
    return static_cast<int32_t>(seconds * 1000.0f);
}

void AdvanceContainers(float dt)
{
    std::lock_guard<std::mutex> lock(g_playingMutex);
    for (auto& weak : g_playing)
    {
        const std::shared_ptr<PooledContainer> container = weak.lock();
        if (container == nullptr || !container->m_active)
        {
            weak.reset();
            continue;
        }
        container->m_elapsed += dt;
        if (container->m_length > 0.0f && container->m_elapsed >= container->m_length)
        {
            container->m_active = false;
            weak.reset();
        }
    }
    std::erase_if(g_playing, [](const std::weak_ptr<PooledContainer>& w) { return w.expired(); });
}

int32_t CountPlaying()
{
    std::lock_guard<std::mutex> lock(g_playingMutex);
    int32_t count = 0;
    for (const auto& weak : g_playing)
    {
        const std::shared_ptr<PooledContainer> container = weak.lock();
        count += container != nullptr && container->active() ? 1 : 0;
    }
    return count;
}

int32_t getPlayCount()
{
    return g_plays.load();
}

int32_t getFreeCount()
{
    return g_frees.load();
}
}  // namespace murmel
