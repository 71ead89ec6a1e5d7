#pragma once

// The names of the functional language's environment types, for the headers that only pass an
// environment along (the execution context).

#include <map>
#include <memory>

#include "engine/util/dictionary.h"

namespace FunctionalActions
{
class Value;
using ValuePtr = std::shared_ptr<const Value>;
using ContextMap = std::map<Dictionary::Key, ValuePtr>;
using ContextMapPtr = std::shared_ptr<ContextMap>;
}  // namespace FunctionalActions
