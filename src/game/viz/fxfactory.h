#pragma once

// The viz factory effect wrappers are registered with: it makes nothing from a path, loads and
// saves nothing (effects are not saved) and destroys the wrappers it is given.

#include "game/viz/vizfactory.h"

class FXFactory final : public Viz::Factory
{
public:
    // The prefix it is registered under; no path begins with it.
    static constexpr const char* kPathPrefix = "@@@fx";

    Viz::Object* CreateObject(const char* path, int32_t id, int32_t flags, void* userData) override;
    // Deletes the object when it is an effect wrapper (back into the wrapper pool).
    void DestroyObject(Viz::Object* object) override;
    fs::ChunkId GetChunkId() const override;
    Viz::Object* LoadObject(fs::Chunky& chunky, int32_t id) override;
    void SaveObject(fs::Chunky& chunky, Viz::Object* object) override;
    bool CanSave() const override;
};
