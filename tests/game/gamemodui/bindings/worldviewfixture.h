#pragma once

// A world view's surroundings for the sub-machines' tests: a small simulation (players 1000,
// 1001 allied and 1002 the enemy, a 200 x 200 world) whose entities and squads the UI mirror
// copies by id, a selection that answers the pointer from hand-set values instead of a
// camera, the fixed key bindings, the order queue and a proxy that logs what a flush issues.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../selectiontestmirror.h"
#include "engine/corvane/target/target.h"
#include "engine/platform/input.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/bindings/worldviewactionmap.h"
#include "game/gamemodui/bindings/worldviewcontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/commandrequests.h"
#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/newmodentityfilter.h"
#include "game/gamemodui/newselectioncl.h"

namespace worldviewtest
{
// The pointer's unit, the box's catch and the ground under the cursor (100 world units per
// screen width, the screen's centre at the world's origin) are the test's to set.
class TestSelection : public NewSelectionCL
{
public:
    TestSelection(UIEntityFilter* filter, UIWorld* world, ControlGroups& ids)
        : NewSelectionCL(nullptr, nullptr, filter, world, ids)
    {
    }
    Visual* PickUnderCursor(int32_t /*mode*/) override { return pointed; }
    bool GroundPointUnderCursor(Math::Vector3f& point) override
    {
        float x = 0.0f;
        float y = 0.0f;
        Plat::Input::GetCursorPos(x, y);
        point = groundHit ? Math::Vector3f{(x - 0.5f) * 100.0f, 0.0f, (y - 0.5f) * 100.0f}
                          : Math::Vector3f{};
        return groundHit;
    }

    Visual* pointed = nullptr;
    bool groundHit = true;
    std::vector<Visual*> boxed;

protected:
    void CollectBoxVisuals(const Math::Rect2f& /*rect*/, VisualGroupTemp& out) override
    {
        out.Clear();
        for (Visual* visual : boxed)
        {
            out.Add(visual);
        }
    }
};

class NoSubmitter final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand>) override {}
};

// Logs the flushed orders: "target <ids> <target>", "move <ids> @x,z facing dx,dz [only]",
// "aim <ids> <target> <target>", "shoot <ids> <0|1>"; targets as @x,z, e<id>, s<id> or -.
class RecordingProxy final : public CommandProxy
{
public:
    RecordingProxy(const Player* player, CommandInterface& submitter)
        : CommandProxy(player, submitter)
    {
    }
    static std::string Ids(const std::vector<const Entity*>& entities)
    {
        std::string text;
        for (const Entity* entity : entities)
        {
            text += " " + std::to_string(entity->GetID());
        }
        return text;
    }
    static std::string Point(const Math::Vector3f& p)
    {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.z));
    }
    static std::string Of(const Target& target)
    {
        switch (target.GetKind())
        {
            case Target::TK_Position:
                return " @" + Point(target.GetPosition());
            case Target::TK_Entity:
                return " e" + std::to_string(target.GetObjectID());
            case Target::TK_Squad:
                return " s" + std::to_string(target.GetObjectID());
            default:
                return " -";
        }
    }
    int32_t IssueDefaultAction(const std::vector<const Entity*>& entities, const Target& target,
                               const Player*, bool) override
    {
        log.push_back("target" + Ids(entities) + Of(target));
        return 0;
    }
    int32_t IssueMove(const std::vector<const Entity*>& entities, const Math::Vector3f& to,
                      const Math::Vector3f& facing, const Player*, bool facingOnly, bool) override
    {
        const Math::Vector3f scaled = facing * 10.0f;
        log.push_back("move" + Ids(entities) + " @" + Point(to) + " facing " + Point(scaled) +
                      (facingOnly ? " only" : ""));
        return 0;
    }
    int32_t IssueDirectControlAim(const std::vector<const Entity*>& entities, const Target& point,
                                  const Target& entity, bool) override
    {
        log.push_back("aim" + Ids(entities) + Of(point) + Of(entity));
        return 0;
    }
    int32_t IssueDirectControlShoot(const std::vector<const Entity*>& entities, bool value,
                                    bool) override
    {
        log.push_back("shoot" + Ids(entities) + (value ? " 1" : " 0"));
        return 0;
    }

    std::vector<std::string> log;
};

class Fixture
{
public:
    static constexpr uint32_t kOwn = simtest::kPlayerA;
    static constexpr uint32_t kEnemy = simtest::kEnemy;

    Fixture()
    {
        Plat::Input::Shutdown();
        sim.world.GetCollisionSystem().SetPlayArea(200.0f, 200.0f);
        filter.SetLocalPlayer(mirror.own);
        context.selection = &selection;
        context.requests = &requests;
        context.uiWorld = &mirror.world;
        context.world = &sim.world;
        context.actions = &actions;
        context.localPlayer = sim.world.GetPlayerFromID(kOwn);
        context.outlines = &outlines;
        context.commandEntities = [this] { return selection.GetSelectedEntityIDs(); };
    }
    ~Fixture()
    {
        outlines.clear();
        Plat::Input::Shutdown();
    }

    // A squad of `count` members in the simulation and its mirror, owned by `owner`, the
    // members at x, x + 1, ...
    UISquad* Squad(uint32_t owner, int count, float x)
    {
        ::Squad* simSquad = sim.SpawnSquad(squadBlueprint, member, owner, count, x, 0.0f);
        UIPlayer* record = MirrorOwner(owner);
        std::vector<UIEntity*> members;
        for (uint32_t id : simSquad->GetMemberIDs())
        {
            members.push_back(mirror.Entity(id, selectable, record));
        }
        UISquad* squad = mirror.Squad(simSquad->GetID(), record, members);
        for (uint32_t slot = 0; slot < UISnapshotSlots::kSlotCount; ++slot)
        {
            squad->GetWriteStateAt(slot).mobile = 1;
        }
        return squad;
    }
    UIPlayer* MirrorOwner(uint32_t owner) const
    {
        return owner == kOwn ? mirror.own : owner == kEnemy ? mirror.enemy : mirror.ally;
    }
    Visual* VisualOf(const UISquad* squad, size_t member = 0) const
    {
        return mirror.VisualOf(squad->GetMembers()[member]);
    }
    std::vector<Visual*> VisualsOf(const UISquad* squad) const
    {
        std::vector<Visual*> out;
        for (const UIEntity* entity : squad->GetMembers())
        {
            out.push_back(mirror.VisualOf(entity));
        }
        return out;
    }
    static std::vector<uint32_t> IdsOf(const UISquad* squad)
    {
        std::vector<uint32_t> out;
        for (const UIEntity* entity : squad->GetMembers())
        {
            out.push_back(entity->GetID());
        }
        return out;
    }
    // Ascending.
    std::vector<uint32_t> Selected() const
    {
        std::vector<uint32_t> ids = selection.GetSelectedEntityIDs();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Input as the platform delivers it: the cursor moves with every mouse event, keys are
    // held from their press to their release.
    static Plat::InputEvent Event(Plat::InputEventType type, Plat::InputKey key, float x = 0.5f,
                                  float y = 0.5f)
    {
        Plat::InputEvent event;
        event.type = type;
        event.key = key;
        event.device = key == Plat::Key_Shift || key == Plat::Key_Escape
                           ? Plat::InputDevice_Keyboard
                           : Plat::InputDevice_Mouse;
        event.x = x;
        event.y = y;
        return event;
    }
    // Polls the event through the platform (which may add a drag-begin event) and hands what
    // comes out to `handler`; the answer of the last event handed.
    template <class Handler>
    bool Deliver(const Plat::InputEvent& event, Handler&& handler)
    {
        Plat::Input::PushEvent(event);
        Plat::Input::Poll();
        bool consumed = false;
        Plat::InputEvent polled;
        while (Plat::Input::PopEvent(polled))
        {
            consumed = handler(polled);
        }
        return consumed;
    }
    std::vector<std::string> Flush()
    {
        proxy.log.clear();
        requests.GetQueue().Flush(&sim.world, context.localPlayer, proxy);
        return proxy.log;
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* member = sim.blueprints.Make("trooper", {"moving_ext"});
    const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad\\line");
    selectiontest::Mirror mirror;
    const PropertyBagGroup* selectable = mirror.Blueprint(3);
    NewModEntityFilter filter{&mirror.world.GetLookup(), mirror.view};
    ControlGroups groupIds;
    TestSelection selection{&filter, &mirror.world, groupIds};
    WorldViewActionMap actions;
    CommandRequestContext requests;
    AreaOutlineList outlines;
    NoSubmitter submitter;
    RecordingProxy proxy{sim.world.GetPlayerFromID(kOwn), submitter};
    WorldViewContext context;
};
}  // namespace worldviewtest
