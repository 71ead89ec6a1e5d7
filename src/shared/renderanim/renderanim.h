#pragma once

// The render-animation resource loaders (mesh, mesh group, model, stub, matrix animation),
// registered with the resource inventory for a data root. Main thread.

#include <string>
#include <vector>

namespace RenderAnim
{
// False when already started or the root is empty.
bool Startup(const char* dataRoot);
void Shutdown();
bool IsStarted();
const std::string& GetDataRoot();
// The loaders registered while started, in registration order.
std::vector<std::string> GetLoaderNames();
}  // namespace RenderAnim
