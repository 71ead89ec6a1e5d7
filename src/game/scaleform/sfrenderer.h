#pragma once

// The UI renderer: draws the display lists of the movies on the render device, in a screen
// view of the frame buffer's pixels.
//
// - Quads and glyphs are clipped on the CPU to their scissor rectangle, the viewport's scissor
//   and the buffer (the device has no scissor).
// - They are gathered into one batch per texture: a quad joins the last batch of its texture
//   when it overlaps nothing drawn by a later batch, so the picture is the one drawing in list
//   order would give.
// - Batches go through the UI render proxy (texture x vertex colour, the colour transform's
//   multipliers in the vertex colour), except pictures whose transform adds an offset or
//   multiplies beyond 0 .. 1: those are drawn with the shader "uicxform" (texture x vertex
//   colour x multipliers + offsets), one draw per batch of the same texture and transform. A
//   flat fill takes its whole transform into its vertex colour.
// - Pictures become device textures at their first draw, kept by their texture id; one not
//   drawn for kTextureKeepDraws draws is released. A picture that stands for a render texture
//   (SFRenderTextureRegistry) shows its own pixels (the checker) until the texture is filled,
//   then the texture.
//
// Main thread, inside a scene of the device. Without a usable device nothing is drawn.

#include <cstdint>
#include <memory>
#include <vector>

#include "kits/gfx/gfx.h"

class SFFontGlue;

namespace pm
{
class Texture;
}

class SFRenderer : public GFxRenderer
{
public:
    static constexpr uint32_t kTextureKeepDraws = 600;

    // What the last Draw did.
    struct DrawStats
    {
        int32_t quads = 0;        // quads drawn (partly or whole)
        int32_t glyphs = 0;       // glyph quads drawn
        int32_t culled = 0;       // quads and glyphs left out by their scissor
        int32_t batches = 0;      // draws through the render proxy
        int32_t offsetDraws = 0;  // draws with the colour-transform shader
    };

    // Draws glyph runs with the glyphs of `glyphs` (shared; null draws no text).
    explicit SFRenderer(SFFontGlue* glyphs);

    void Draw(const GFxDisplayList& list) override;

    const DrawStats& GetLastStats() const { return m_stats; }
    size_t GetTextureCount() const;

protected:
    ~SFRenderer() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
    GFxPtr<SFFontGlue> m_glyphs;
    DrawStats m_stats;
};
