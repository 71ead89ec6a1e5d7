#pragma once

// The data-condition-action actions a map places on its terrain (burning wrecks, smoke,
// birds): their definitions, one transform per action, the running action ids and the
// context they run in. Purely visual: nothing of it reaches the simulation or its checksums.
// It is updated once per rendered frame as an observer of the visual manager, when one
// exists. Saved as the "TACT" chunk (layout in docs/formats/scenario.md), which only older
// world saves carry.
//
// Every action has one record, keyed by its instance name; a record's index names the
// definition with the same key in the container. Main thread (the visual update's), except
// SetActionsVisible.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "game/gameengine/terrainactioninterface.h"
#include "game/viz/vizobserver.h"
#include "shared/dataconditionaction/legacydcacontext.h"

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
    // The context the actions run in: nested starts go through the manager, terrain
    // intersections ask the manager's terrain.
    class ActionContext : public dca::legacy::Context
    {
    public:
        explicit ActionContext(AmbientActionManager& manager) : m_manager(manager) {}
        std::pair<uint32_t, dca::Key> StartNestedAction(dca::Key key, bool attach, float delay,
                                                        const Math::Matrix43f* transform) override;
        void StopNestedAction(uint32_t actionId) override;
        const char* GetName() const override { return "AmbientActionManager"; }
        int32_t FindMarker(dca::Key) const override { return -1; }
        Math::Matrix43f GetMarkerTransform(int32_t) const override;
        bool IntersectTerrain(const Math::Vector3f& start, const Math::Vector3f& end,
                              Math::Vector3f& hit) const override;

    private:
        AmbientActionManager& m_manager;
    };

    // `terrain` may be null (no terrain intersections then).
    explicit AmbientActionManager(const SimTerrain* terrain);
    ~AmbientActionManager() override;
    AmbientActionManager(const AmbientActionManager&) = delete;
    AmbientActionManager& operator=(const AmbientActionManager&) = delete;

    // TerrainActionInterface
    bool GetActionDefinition(const char* name, dca::legacy::ActionDefinition& out) const override;
    bool AddAction(const dca::legacy::ActionDefinition& definition, const Math::Vector3f& position,
                   const Math::Matrix33f& rotation) override;
    void RemoveAction(const char* name) override;
    bool ReplaceAction(const dca::legacy::ActionDefinition& definition) override;
    void SetActionPosition(const char* name, const Math::Vector3f& position) override;
    void SetActionRotation(const char* name, const Math::Matrix33f& rotation) override;
    bool StartAction(const char* name) override;
    void StopAction(const char* name) override;
    void SetActionsVisible(bool visible) override;
    void StartAllActions() override;
    bool GetActionAt(size_t index, std::string& name, Math::Matrix33f& rotation,
                     Math::Vector3f& position) const override;
    bool GetActionInfo(const char* name, dca::legacy::ActionDefinition& definition,
                       Math::Matrix33f& rotation, Math::Vector3f& position) const override;
    std::string GenerateName() override;
    bool IsGeneratedName(const char* text) const override;
    void Save(fs::Chunky& chunky) const override;

    // Reads the "TACT" chunk into this (empty) manager. Below effects detail level 2 actions
    // that attach effects are dropped. Each action gets a fresh instance name. A damaged chunk
    // throws the chunk or stream exception.
    void Load(fs::Chunky& chunky);

    // Viz::Observer: applies a pending show or hide, then runs the context.
    void OnUpdate(float seconds) override;

    const dca::legacy::ActionContainer& GetActions() const { return m_actions; }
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
    // Starts the key in the context; the action id, or 0 on failure (the id is used up).
    uint32_t StartInContext(dca::Key key, bool attach, float delay,
                            const Math::Matrix43f* transform);
    void StopRecord(AmbientActionRecord& record);
    // Stops a running action around a change of its record and starts it again after.
    template <typename Change>
    void ChangeRecord(const char* name, Change change);

    const SimTerrain* m_terrain;
    dca::legacy::ActionContainer m_actions;
    std::map<dca::Key, AmbientActionRecord, KeyTextLess> m_records;
    std::unique_ptr<ActionContext> m_context;
    uint32_t m_nameCounter = 1;
    std::atomic<int32_t> m_pendingVisibility{kNoChange};
    uint32_t m_nextActionId = 1;
};
