#pragma once

// The environment of the functional action language: named variables, ordered by key index
// (the order only serves lookup). Environments are shared between the running states and the
// execution contexts that use them; the states that open one own a private copy, so
// assignments never reach the caller's environment. The key "nil" is never stored.

#include <map>
#include <memory>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/actions/core/environment.h"
#include "game/gamemod/simulation/actions/functional/value.h"

class AttributesInterface;

class ActionExecuteContext;

namespace FunctionalActions
{
// A variable assignment of blueprint data ("context", "arguments").
struct NamedValue
{
    Dictionary::Key key;
    ValuePtr value;
};
using NamedValueList = std::vector<NamedValue>;

// The reserved names, keys of the process-wide dictionary.
struct ReservedKeys
{
    Dictionary::Key nil;
    Dictionary::Key it;
    Dictionary::Key executer;
    Dictionary::Key target;
    Dictionary::Key direction;
    Dictionary::Key targets;
};
const ReservedKeys& GetReservedKeys();

// The stored value, or a new Invalid value when the key is absent.
ValuePtr Lookup(Dictionary::Key key, const ContextMap& environment);
// A Key value's variable, an Expression value's result (an empty expression stands for
// itself), any other value itself.
ValuePtr ResolveValue(const ValuePtr& value, const ContextMap& environment);

// Resolve, then convert; true (and `out` written) only for the kinds the type accepts:
// numbers for float and int, numbers and Bool for bool, Target for target.
bool GetFloatValue(const ValuePtr& value, const ContextMap& environment, float& out);
bool GetIntValue(const ValuePtr& value, const ContextMap& environment, int32_t& out);
bool GetBoolValue(const ValuePtr& value, const ContextMap& environment, bool& out);
bool GetTargetValue(const ValuePtr& value, const ContextMap& environment, Target& out);
// The getters against an environment that may be missing: false without one.
bool GetFloatValue(const ValuePtr& value, const ContextMap* environment, float& out);
bool GetBoolValue(const ValuePtr& value, const ContextMap* environment, bool& out);
bool GetTargetValue(const ValuePtr& value, const ContextMap* environment, Target& out);
// True (and `out` assigned) when the variable holds a Target value.
bool LookupEnvironmentTarget(Dictionary::Key key, const ContextMap& environment, Target& out);
// The run's direction: the context environment's target value "_direction", else the target
// ResolveContextTarget gives.
Target GetContextDirectionTarget(const ActionExecuteContext& context);

// Copies every entry of the source into the destination (replacing entries of the same key),
// except "nil".
void CopyContextMap(ContextMap& destination, const ContextMap& source);
// Assigns the list in order: each value is resolved (a key of an absent variable stays the key
// value) and stored before the next is resolved; "nil" is resolved but not stored.
void EvaluateNamedValues(const NamedValueList& list, ContextMap& environment);

// Typed readers: Value::Parse of the value table `name`, checked against the kinds the reader
// accepts (keys and non-empty expressions always); anything else is reported with its kind and
// replaced by the reader's substitute.
ValuePtr ReadKeyOrExpression(const char* name, AttributesInterface& attributes,
                             Dictionary::Key defaultKey);
ValuePtr ReadTargetValue(const char* name, AttributesInterface& attributes,
                         const Target& defaultTarget);
ValuePtr ReadFloatValue(const char* name, AttributesInterface& attributes);
ValuePtr ReadIntValue(const char* name, AttributesInterface& attributes);
ValuePtr ReadBoolValue(const char* name, AttributesInterface& attributes);
// Replaces the list by the "key"/"value" pairs of the current table's children.
void ReadNamedValueList(AttributesInterface& attributes, NamedValueList& list);
}  // namespace FunctionalActions
