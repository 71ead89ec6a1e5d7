#pragma once

// Makes the bytes of a model file (docs/formats/model.md) from a description: its materials
// (bound to the running device's shaders, their textures taken from the warehouse), one
// triangle mesh per part (skinned parts with their bones and blend data), per node of the main
// mesh group a mesh model group of one mesh model per detail level, and the attribute list; with
// animation the skeleton, markers, the animation data ('HAVA'), matrix animations, the
// data-condition-action data, the motion tree, events, start keys and mesh selectors (docs/
// formats/modelmake.md); then writes them through ra::WriteModelFile. Needs a running device
// (the null one will do) and ra::Startup. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "modeldescription.h"

namespace modelmake
{
// False with `error` naming the model and the field for a shader the device does not have, a
// variable or texture its shader lacks, a value of the wrong shape or a texture that does not
// load.
bool BuildModelFile(const ModelDescription& model, std::vector<uint8_t>& bytes, std::string& error);
// BuildModelFile, then writes <root>/<name>.model beside its old copy and renames it over it.
bool WriteModel(const std::string& root, const ModelDescription& model, std::string& error);
}  // namespace modelmake
