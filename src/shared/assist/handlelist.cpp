/*
 * Holds the parts of the handle list that do not depend on the record type: the shared null
 * handle, the test against it and the two diagnostics.
 */
#include "shared/assist/handlelist.h"

#include "engine/base/fatalstop.h"
#include "engine/debug/trace.h"

namespace ast
{
namespace
{
const HandleListHandle kNullHandle{};
}  // namespace

bool HandleListHandle::IsNull() const
{
    return *this == kNullHandle;
}

const HandleListHandle& NullHandle()
{
    return kNullHandle;
}

namespace handlelist
{
void CorruptHandle()
{
    base::FatalStop(__FILE__, __LINE__, "HandleList -- Memory corruption in handle");
}

void TraceLeaks(uint32_t live)
{
    dbTracef("HandleList leaks: %d", static_cast<int>(live));
}
}  // namespace handlelist
}  // namespace ast
