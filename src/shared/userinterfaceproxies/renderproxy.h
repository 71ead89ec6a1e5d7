#pragma once

// The UI render proxy: the small drawing service through which the in-game user interface puts
// textured, coloured triangles into the world (ribbons over the ground, outlines, quads). Each
// request is either drawn at once through the render device's immediate draw or gathered with
// the consecutive requests of the same texture into one batch.
//
// Life: Init at UI start-up creates the process-wide state (Instance is null before and after);
// Shutdown at UI unload destroys it. Until the first Flush every request is drawn at once;
// from then on requests are gathered, a change of texture draws the pending batch, and each
// Flush (once per UI update) draws what is pending. Everything runs on the UI thread; the state
// has no lock. Every operation does nothing for a null state.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/prismel/devicetypes.h"
#include "engine/prismel/texture.h"
#include "engine/util/resource/refbase.h"
#include "shared/userinterfaceproxies/rptexture.h"

namespace RenderProxy
{
// The device's immediate vertex: x, y, z (x and z span the ground), colour 0xAARRGGBB, u, v.
using Vertex = pm::ImmediateVertex;
static_assert(sizeof(Vertex) == 24, "the immediate draw reads 24-byte vertices");

enum BatchKind : int32_t
{
    kBatchImmediate = 0,  // every request is drawn at once (from Init to the first Flush)
    kBatchIdle = 1,       // gathering, nothing pending
    kBatchPending = 2,    // gathering, a batch of batchTexture pending in vertices
};

struct Data
{
    // Scratch list of an immediate draw and pending list of a batch; emptied, never shrunk.
    std::vector<Vertex> vertices;
    int32_t batchKind = kBatchImmediate;
    const pm::Texture* batchTexture = nullptr;  // not owned; null draws untextured
};

// The process-wide state; null outside Init .. Shutdown.
Data* Instance();
// Creates the state (immediate, no vertices, no texture); a second Init keeps the first state.
void Init();
void Shutdown();

// Draws `count` vertices (a multiple of 3) as a triangle list; a null, invalid or unloaded
// texture reference draws untextured.
void DrawTriangles(const Inv::RefBase* texture, Data* state, const Vertex* vertices,
                   uint32_t count);
// Draws a ribbon of `width` along the points (their x, y, z, colour and u; v is ignored).
void DrawRibbon(Data* state, const Vertex* points, uint32_t count, float width,
                const Inv::RefBase& texture);
// Draws the pending batch, if any, and switches the proxy to gathering.
void Flush(Data* state);

// Makes the pending batch one of `texture`, drawing a pending batch of another texture first.
void BeginTextureBatch(Data* state, const pm::Texture* texture);
// Appends the ribbon's triangles (6 per segment) to `out`; false, with nothing appended, for
// fewer than two points or a first segment of no length in the ground plane. A later segment of
// no length adds one empty triangle and the next segment restarts the strip.
bool BuildRibbon(const Vertex* points, uint32_t count, float width, std::vector<Vertex>& out);
// The device texture of a request: null unless the reference is valid and loaded.
const pm::Texture* TextureOf(const Inv::RefBase* texture);
}  // namespace RenderProxy

// A warehouse reference to the UI texture of `name`, loading it when the warehouse does not
// hold it yet; an empty or null name gives an invalid reference.
Inv::RefBase MakeResourceRef(const char* name);
