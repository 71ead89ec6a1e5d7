#pragma once

// Small pieces shared by the corvane tests: an extension that logs what it hears, and
// entity and squad makers on a plain world.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"

namespace corvanetest
{
// Logs "<id>:<event code>" into a shared log; runs `onEvent` after logging when set.
class RecordingExt : public EntityExtension
{
public:
    RecordingExt(EntityController& controller, int32_t id, std::vector<std::string>& log,
                 uint32_t flags = EXTF_None)
        : EntityExtension(controller, flags), m_id(id), m_log(log)
    {
    }
    ~RecordingExt() override { m_log.push_back(std::to_string(m_id) + ":destroyed"); }

    int32_t GetExtensionID() const override { return m_id; }
    const char* GetName() const override { return "RecordingExt"; }
    void OnEvent(const SimEvent& event) override
    {
        m_log.push_back(std::to_string(m_id) + ":" + std::to_string(event.code));
        if (onEvent)
        {
            onEvent(event);
        }
    }
    bool PerformCommand(const WorldCommand& /*command*/) override { return takesCommands; }

    std::function<void(const SimEvent&)> onEvent;
    bool takesCommands = false;

private:
    int32_t m_id;
    std::vector<std::string>& m_log;
};

// A live entity of the world at the position, not spawned.
inline Entity* MakeEntity(World& world, const Math::Vector3f& at = {},
                          uint32_t owner = Player::Base_PlayerID)
{
    Entity* entity = world.CreateEntity(nullptr, owner, at);
    entity->SetEntityFlag(Entity::EF_Alive);
    return entity;
}
}  // namespace corvanetest
