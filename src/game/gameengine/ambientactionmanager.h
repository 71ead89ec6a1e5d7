#pragma once

// The data-condition-action actions a map places on its terrain (burning wrecks, smoke,
// birds): their actions, one transform per action, the running action ids (the owner tags of
// their instances) and the context they run in. Purely visual: nothing of it reaches the simulation
// or its checksums. It is updated once per rendered frame as an observer of the visual manager,
// when one exists. Saved as the "TACT" chunk (layout in docs/formats/scenario.md), which only older
// world saves carry.
//
// Every action has one record, keyed by its instance name; a record's index names the
// action with the same name in the container. Main thread (the visual update's), except
// SetActionsVisible.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "game/gameengine/terrainactioninterface.h"
#include "game/viz/vizobserver.h"
#include "shared/dataconditionaction/dcacontext.h"

class SimTerrain;

struct AmbientActionRecord
{
    int32_t index = 0;
    Math::Matrix43f transform;  // rotation rows, then the position
    uint32_t actionId = 0;      // 0 when stopped
};

class AmbientActionManager : public TerrainActionInterface, public Viz::Observer
{
public:
    // The context the actions run in: nested starts go through the manager (at the given
    // transform, else the executing action's), markers are the executing action's transform,
    // ray tests ask the manager's terrain, and the shown or hidden state is the manager's.
    class ActionContext : public dca::Context
    {
    public:
        explicit ActionContext(AmbientActionManager& manager) : m_manager(manager) {}
        ~ActionContext() override;
        dca::ActionHandle StartAction(dca::Key action, int32_t flag, float parameter,
                                      const Math::Matrix43f* transform) override;
        void StopAction(int32_t id, Dictionary::Key attachment) override;
        bool IsVisible() const override { return m_visible; }
        const char* GetName() const override { return "AmbientActionManager"; }
        int32_t FindMarker(const char*) const override { return -1; }
        bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override;
        // The segment from the ray's origin along its direction (the direction's length is
        // the segment's).
        bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const override;
        void SetVisible(bool visible) { m_visible = visible; }

    private:
        AmbientActionManager& m_manager;
        bool m_visible = true;
    };

    // `terrain` may be null (no terrain intersections then).
    explicit AmbientActionManager(const SimTerrain* terrain);
    ~AmbientActionManager() override;
    AmbientActionManager(const AmbientActionManager&) = delete;
    AmbientActionManager& operator=(const AmbientActionManager&) = delete;

    // TerrainActionInterface
    bool GetActionDefinition(const char* name, dca::Action& out) const override;
    bool AddAction(const dca::Action& definition, const Math::Vector3f& position,
                   const Math::Matrix33f& rotation) override;
    void RemoveAction(const char* name) override;
    bool ReplaceAction(const dca::Action& definition) override;
    void SetActionPosition(const char* name, const Math::Vector3f& position) override;
    void SetActionRotation(const char* name, const Math::Matrix33f& rotation) override;
    bool StartAction(const char* name) override;
    void StopAction(const char* name) override;
    void SetActionsVisible(bool visible) override;
    void StartAllActions() override;
    bool GetActionAt(size_t index, std::string& name, Math::Matrix33f& rotation,
                     Math::Vector3f& position) const override;
    bool GetActionInfo(const char* name, dca::Action& definition, Math::Matrix33f& rotation,
                       Math::Vector3f& position) const override;
    std::string GenerateName() override;
    bool IsGeneratedName(const char* text) const override;
    void Save(fs::Chunky& chunky) const override;

    // Reads the "TACT" chunk into this (empty) manager. Below effects detail level 2 actions
    // that attach effects are dropped. Each action gets a fresh instance name. A damaged chunk
    // throws the chunk or stream exception; nothing is kept then.
    void Load(fs::Chunky& chunky);

    // Viz::Observer: applies a pending show or hide, then runs the context.
    void OnUpdate(float seconds) override;

    const dca::ActionContainer& GetActions() const { return m_actions; }
    const ActionContext& GetContext() const { return *m_context; }
    // Null for an unknown name.
    const AmbientActionRecord* FindRecord(const char* name) const;

private:
    // Orders instance names by their text, so saves do not depend on the order in which
    // texts were first seen.
    struct KeyTextLess
    {
        bool operator()(dca::Key a, dca::Key b) const;
    };
    enum PendingVisibility : int32_t
    {
        kNoChange = 0,
        kShow = 1,
        kHide = 2,
    };

    AmbientActionRecord* FindRecord(dca::Key key);
    // Starts the name in the context under a new id (its owner tag); the id, or 0 on failure
    // (the id is used up).
    uint32_t StartInContext(dca::Key name, bool sustained, float delay,
                            const Math::Matrix43f* transform);
    void StopRecord(AmbientActionRecord& record);
    // Stops a running action around a change of its record and starts it again after.
    template <typename Change>
    void ChangeRecord(const char* name, Change change);

    const SimTerrain* m_terrain;
    dca::ActionContainer m_actions;
    std::map<dca::Key, AmbientActionRecord, KeyTextLess> m_records;
    std::unique_ptr<ActionContext> m_context;
    uint32_t m_nameCounter = 1;
    std::atomic<int32_t> m_pendingVisibility{kNoChange};
    uint32_t m_nextActionId = 1;
};
