#pragma once

// The GL programs of shader techniques: compiled and linked on the context's thread at first
// use from the program files of the shader folder, then kept until ReleasePrograms. Binding a
// technique sets its draw state (depth, cull, blend), uses its program, uploads the material
// and instance values to their uniform blocks and binds the texture variables to units in
// declaration order. The device fills the transform block itself. What the bind before left
// bound (while the binding epoch of glcontext.h stays) is not set again, and values a block
// holds already are not sent again.
//
// Program interface every shader keeps to:
//   vertex inputs     location 0 position (vec3), 1 colour (vec4), 2 tex0 (vec2), 3 normal (vec3),
//                     4 blend indices (vec4 of 0 .. 255, the bytes in memory order), 5 blend
//                     weights (vec4 of 0 .. 1, packed as a colour: weight k in component k);
//                     a vertex without them reads indices 0 and weights (1, 0, 0, 0)
//   uniform blocks    binding 0 "Transform" { mat4 worldViewProj; mat4 world; }
//                     binding 1 "Material" (variables of mode 0, std140)
//                     binding 2 "Instance" (variables of mode 1, std140)
//                     binding 3 "Palette", binding 4 "Lighting" (a draw item's object blocks,
//                     each its buffer's own layout in std140; members not checked)
//   storage block     binding 3 "Palette" (std430) in place of the uniform block: the palette
//                     buffer's bytes as they are in memory (a Math::Matrix43f array is twelve
//                     floats a bone: `vec4 blendMatrix[]`, three a bone); a draw without a
//                     palette reads one identity bone
//   samplers          one sampler2D per texture variable, by the variable's name
// Matrices are the row-vector matrices of the math library, their rows stored as GLSL columns:
// a shader transforms with `worldViewProj * vec4(position, 1.0)`.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/prismel/rendersurface.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"

namespace pm
{
class Shader;

namespace gl
{
constexpr uint32_t kAttribPosition = 0;
constexpr uint32_t kAttribColour = 1;
constexpr uint32_t kAttribTexCoord0 = 2;
constexpr uint32_t kAttribNormal = 3;

constexpr uint32_t kTransformBinding = 0;
constexpr uint32_t kMaterialBinding = 1;
constexpr uint32_t kInstanceBinding = 2;
constexpr uint32_t kPaletteBinding = 3;
constexpr uint32_t kLightingBinding = 4;
constexpr uint32_t kTransformBlockSize = 128;  // two mat4

// Makes the technique current: its program (compiled at first use), draw state, blocks and
// textures. Each block takes the values of the shader's variables of its mode that the buffer
// has (same name, type and at least as many elements; see Buffer::WriteStd140), zero for the
// others and for a null buffer; a texture variable the buffers leave empty reads white. False
// (traced once per technique) when the shader has no such technique, a program file is
// missing, or the program does not compile, link or match the declared variables; then
// nothing is bound.
bool BindTechnique(const Shader& shader, Dictionary::Key technique,
                   const RunTimeStruct::Buffer* material, const RunTimeStruct::Buffer* instance);

// Uploads and binds the object blocks of a draw that the bound program reads (either may be
// null or not set up: that uniform block is left as it was, the palette storage block reads
// the identity palette). Call after BindTechnique.
void BindObjectBlocks(const RunTimeStruct::Buffer* palette, const RunTimeStruct::Buffer* lighting);

// The stencil state of techniques without their own ("stencil" in the manifest); applied now.
void SetDeviceStencil(const StencilState& state);

// Off during a depth pre-pass: the techniques bound then write no colour.
void SetColourWritesAllowed(bool allowed);

// The technique's linked program name (compiling it at first use); 0 on failure.
uint32_t GetProgram(const Shader& shader, Dictionary::Key technique);
// The compile or link log of the last failed program (tests).
const std::string& GetLastProgramError();

// Forgets every program; deletes their GL names when `deleteNames` (the context is current).
// The device calls it before its context goes.
void ReleasePrograms(bool deleteNames);
}  // namespace gl
}  // namespace pm
