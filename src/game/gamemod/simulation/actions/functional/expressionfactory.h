#pragma once

// The expression classes by the template name of their value table
// ("types\actions\value_expressions\..."), compared ignoring case.

#include <memory>
#include <string_view>

namespace FunctionalActions
{
class Expression;

// A new, unloaded expression of the template; null for a name that names none.
std::shared_ptr<Expression> CreateExpression(std::string_view templateName);
}  // namespace FunctionalActions
