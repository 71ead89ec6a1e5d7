/*
 * Holds the handle checks that do not depend on the element type, so HandleList's template code
 * can share them.
 */
#include "engine/base/handlelist.h"

#include "engine/base/fatalstop.h"

namespace ast
{
namespace
{
constexpr uint16_t kHandedOutCheck = HandleList<int>::kCheckValue;
const HandleListHandle kNullHandle{};
}  // namespace

bool HandleListHandle::IsSet() const
{
    return !(*this == kNullHandle);
}

const HandleListHandle& NullHandle()
{
    return kNullHandle;
}

void CheckHandle(const HandleListHandle& handle)
{
    // The null handle's check is 0, not 222, so it must be exempted.
    if (handle.IsSet() && handle.check != kHandedOutCheck)
    {
        base::FatalStop(__FILE__, __LINE__, "HandleList -- Memory corruption in handle");
    }
}
}  // namespace ast
