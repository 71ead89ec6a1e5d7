#pragma once

// The factory of animator visuals, registered with Viz::Manager under the prefix "Art": it
// makes an AnimatorVisual for an art name ("art/troops/soldier") from the animator blueprint of
// that name (the warehouse's default blueprint when it cannot be loaded), clones and destroys
// them, and saves each one in a data chunk "ANIM" of the world's presentation folder
// (docs/formats/animatorvisual.md).
//
// "ANIM" version 2, in order: the blueprint name (string, at most kMaxNameLength bytes), the
// transform (12 floats: X, Y, Z axis rows, then the translation), the handle id (u32), visible
// (u8), persist (u8). Version 1 (name, handle id, transform, half extents, persist, visible,
// variables and states) is still read; its half extents, variables and states are dropped (a
// visual's look lives in its attachments now). Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/filesystem/chunky.h"
#include "engine/math/matrix.h"
#include "game/viz/vizfactory.h"

class AnimatorVisual;
namespace Viz
{
class Object;
}

class AnimatorVisualFactory final : public Viz::Factory
{
public:
    static constexpr const char* kPrefix = "Art";
    static constexpr fs::ChunkId kChunkId = fs::ChunkId("ANIM");
    static constexpr uint32_t kChunkVersion = 2;
    static constexpr uint32_t kOldestChunkVersion = 1;
    static constexpr size_t kMaxNameLength = 260;

    // Whether the factory makes a visual of that name: a path whose first part is "art" (any
    // case, either separator) followed by at least one further part.
    static bool IsArtName(std::string_view name);

    // What the dispatch executor creates a visual with: the transform first, so a factory that
    // reads the data as a transform still finds it, then the dispatch handle id that seeds the
    // visual's own generator (its random model choice).
    struct CreateInfo
    {
        Math::Matrix43f transform = Math::Matrix43f::Identity();
        uint32_t handleID = 0;
    };
    static_assert(std::is_standard_layout_v<CreateInfo>);
    // The flag of CreateObject when `userData` is a const CreateInfo*.
    static constexpr int32_t kWithCreateInfo = 1;

    // `userData` is the transform (a const Math::Matrix43f*; null: the identity), or with
    // kWithCreateInfo in `flags` a const CreateInfo*. Null for a name that is no art name or
    // longer than kMaxNameLength.
    Viz::Object* CreateObject(const char* path, int32_t id, int32_t flags, void* userData) override;
    // Clone mode 2 (the copy takes over the source attachments' physics states) with `flag`
    // for its Visual part; null for a source that is no animator visual.
    Viz::Object* CloneObject(Viz::Object* source, int32_t id, int32_t flag) override;
    // Clone mode 1 (the copy's attachments keep no physics animators), flag 0.
    Viz::Object* CloneObject(Viz::Object* source, int32_t id) override;
    // Deletes an animator visual; anything else is left alone.
    void DestroyObject(Viz::Object* object) override;

    fs::ChunkId GetChunkId() const override { return kChunkId; }
    // Throws fs::Chunky::Exception on a damaged chunk; null for a name that is no art name.
    // A transform that is not orthonormal is traced ("AnimatorVisualFactory -- Loaded a
    // non-orthonormal matrix! Model: [%s] -- (normal: %d, orthogonal: %d)") and repaired.
    Viz::Object* LoadObject(fs::Chunky& chunky, int32_t id) override;
    // Fatal for an object that is no animator visual.
    void SaveObject(fs::Chunky& chunky, Viz::Object* object) override;
    bool CanSave() const override { return true; }
    // Loads the blueprint of the name (the warehouse keeps it) and lets the reference go.
    void PrecacheObject(const char* name) override;
    // The blueprint's name; fatal for an object that is no animator visual.
    bool GetBlueprintName(Viz::Object* object, std::string& out) override;

private:
    // A new visual of the blueprint of the name at the transform, its generator seeded from
    // the handle id (0: none yet).
    static AnimatorVisual* Make(const char* name, int32_t id, const Math::Matrix43f& transform,
                                uint32_t handleID);
    // LoadObject's reading; a short value throws fs::ByteStream::Exception.
    static AnimatorVisual* ReadObject(fs::Chunky& chunky, int32_t id);
};
