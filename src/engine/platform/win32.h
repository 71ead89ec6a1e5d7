#pragma once

// The module instance handle that the entry routine receives. There is no Windows here: the
// handle is an opaque value the program passes around.

namespace Plat::Win32
{
void SetHINSTANCE(void* instance);
void* GetHINSTANCE();
}  // namespace Plat::Win32
