// Values of the functional action language: each kind parsed, printed and converted, the typed
// readers and their substitutes, resolution against an environment, named-value assignment and
// the reserved names; the expressions over numbers, booleans and comparisons.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attributetree.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/expression.h"
#include "game/gamemod/simulation/actions/functional/value.h"
#include "support/contentcapture.h"

namespace
{
using namespace FunctionalActions;
using testsupport::ContentCapture;

// The value table "v" written in the text form, parsed with `read` (Value::Parse by default).
template <class Read>
ValuePtr ParseWith(const std::string& table, const Read& read)
{
    // The tree is local and gone when the value is returned, so callers depend on the value
    // holding its own data.
    AttributeTree tree;
    AttrReadError error;
    // The table argument is the complete entry, name included, so a test can also write "w = 1"
    // and leave "v" out. The check is not fatal, since a function that returns a value cannot use
    // the fatal form.
    EXPECT_TRUE(AttrText::Parse("attrib 1\nroot = { " + table + " }\n", tree, error))
        << error.message;
    // The name given here opens the messages of the reader, as in "actions\values: Missing table
    // (v).", so the expected texts below depend on it.
    AttributesInterface attributes(tree, "actions\\values");
    attributes.EnterTable("root");
    // Has to run between entering and leaving "root", where the entry "v" lies.
    ValuePtr value = read(attributes);
    attributes.LeaveTable();
    return value;
}
// Gives the value as parsed: an expression or key stays one until the test resolves it.
ValuePtr Parse(const std::string& table)
{
    return ParseWith(table, [](AttributesInterface& a) { return Value::Parse(a, "v"); });
}
// Prints the value as it stands, without resolving it, so a key shows its name and an expression
// its operands.
std::string Printed(const ValuePtr& value)
{
    std::string text;
    value->AppendDebugString(text);
    return text;
}
// Equal names give equal keys, which lets the tests index the environment and compare reserved
// keys by name.
Dictionary::Key KeyOf(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// Each constant kind: its kind number, printed form and the three conversions.
TEST(FunctionalValueTest, ConstantsParsePrintAndConvert)
{
    struct Case
    {
        const char* table;
        // Written as plain numbers, which ties the table to the numbering of the value kinds; the
        // reader messages tested further down quote the same numbers.
        int32_t kind;
        const char* printed;
        float asFloat;
        int32_t asInt;
        bool asBool;
    };
    // Conversion to an integer cuts towards zero, so -2.7 becomes -2. A number reads as true when
    // it is zero, and a boolean reads as the number 0 even when it is true. Type paths are matched
    // without regard to case. A bool table without a constant is false, and a key without a name
    // is "it".
    const Case cases[] = {
        {R"(v = <types\actions\value_constants\float> { constant = 2.5 })", 1, "2.50", 2.5f, 2,
         false},
        {R"(v = <types\actions\value_constants\float> { constant = -2.7 })", 1, "-2.70", -2.7f, -2,
         false},
        {R"(v = <types\actions\value_constants\float> { constant = 0 })", 1, "0.00", 0.0f, 0, true},
        {R"(v = <TYPES\Actions\Value_Constants\INT> { constant = 3 })", 2, "3", 3.0f, 3, false},
        {R"(v = <types\actions\value_constants\int> { constant = 0 })", 2, "0", 0.0f, 0, true},
        {R"(v = <types\actions\value_constants\int> { constant = -1 })", 2, "-1", -1.0f, -1, false},
        {R"(v = <types\actions\value_constants\bool> { constant = true })", 3, "true", 0.0f, 0,
         true},
        {R"(v = <types\actions\value_constants\bool> {})", 3, "false", 0.0f, 0, false},
        {R"(v = <types\actions\value_constants\string> { constant = "ash" })", 4, "\"ash\"", 0.0f,
         0, false},
        {R"(v = <types\actions\key> {})", 11, "Key:it", 0.0f, 0, false},
        {R"(v = <types\actions\key> { name = "_target" })", 11, "Key:_target", 0.0f, 0, false},
        {R"(v = <types\actions\value_expressions\targets\new_empty_entity_group> {})", 10,
         "Expression:[EmptyEntityGroup()]", 0.0f, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        // A new capture for each row, so a message is charged to the row that caused it.
        const ContentCapture capture;
        const ValuePtr value = Parse(c.table);
        EXPECT_EQ(value->GetKind(), c.kind);
        EXPECT_EQ(Printed(value), c.printed);
        EXPECT_EQ(value->GetFloat(), c.asFloat);
        EXPECT_EQ(value->GetInt(), c.asInt);
        EXPECT_EQ(value->GetBool(), c.asBool);
        EXPECT_EQ(capture.Size(), 0u);
    }
    // These values are built directly, because no constant table above yields them. Empty groups,
    // the invalid value and an expression without content must print as well.
    EXPECT_EQ(Printed(MakeValue(EntityGroup{})), "EntityGroup:<>");
    EXPECT_EQ(Printed(MakeValue(PositionsGroup{{1.0f, 2.0f, 3.0f}, {0.5f, 0.0f, -1.0f}})),
              "PositionsGroup:<<1.00,2.00,3.00>, <0.50,0.00,-1.00>>");
    EXPECT_EQ(Printed(MakeInvalid()), "<invalid>");
    EXPECT_EQ(Printed(MakeValue(ExpressionPtr())), "Expression:[<null>]");
}

// Missing tables and unknown templates are Invalid with their message; through a typed reader
// also the reader's message and its substitute.
TEST(FunctionalValueTest, BadTablesAreReportedAndSubstituted)
{
    {
        // Each block has its own capture, so the counts do not mix.
        const ContentCapture capture;
        EXPECT_EQ(Parse("other = 1")->GetKind(), Value::VK_Invalid);
        EXPECT_EQ(capture.Count("actions\\values: Missing table (v)."), 1u);
    }
    {
        const ContentCapture capture;
        // An unknown type does not stop the parser: the value is invalid, and the message quotes
        // the type path and the entry's name.
        EXPECT_EQ(Parse(R"(v = <types\actions\value_constants\double> {})")->GetKind(),
                  Value::VK_Invalid);
        EXPECT_EQ(capture.Count("Unsupported Value Type (types\\actions\\value_constants\\double) "
                                "for (v)."),
                  1u);
    }
    struct Case
    {
        const char* table;
        // A plain function pointer, so the lambdas in the table must not capture anything; a
        // reader that needs a default builds it inside its own body.
        ValuePtr (*read)(AttributesInterface&);
        const char* message;  // empty: accepted as it stands
        const char* printed;
    };
    // Shared by several rows, so one and the same table is seen accepted by one reader and refused
    // by another.
    const char* const boolTable = R"(v = <types\actions\value_constants\bool> { constant = true })";
    const char* const intTable = R"(v = <types\actions\value_constants\int> { constant = 4 })";
    const char* const keyTable = R"(v = <types\actions\key> { name = "zeal" })";
    // An accepted value keeps its kind: the integer 4 read as a float still prints "4", not
    // "4.00". A refused one is replaced by the reader's substitute: 0.00, 0, false, the default
    // key passed in, or the default target. An absent table reaches the typed reader as kind 0,
    // which is why that number appears in the message for "w = 1".
    const Case cases[] = {
        {boolTable, [](AttributesInterface& a) { return ReadFloatValue("v", a); },
         "Invalid Value type (3) for (v).  Expected Number, Key or Expression!", "0.00"},
        {intTable, [](AttributesInterface& a) { return ReadFloatValue("v", a); }, "", "4"},
        {"w = 1", [](AttributesInterface& a) { return ReadIntValue("v", a); },
         "Invalid Value type (0) for (v).  Expected Number, Key or Expression!", "0"},
        {R"(v = <types\actions\value_constants\string> {})",
         [](AttributesInterface& a) { return ReadBoolValue("v", a); },
         "Invalid Value type (4) for (v).  Expected Boolean, Key or Expression!", "false"},
        {intTable, [](AttributesInterface& a) { return ReadBoolValue("v", a); }, "", "4"},
        {intTable,
         [](AttributesInterface& a) { return ReadKeyOrExpression("v", a, KeyOf("_executer")); },
         "Invalid Value type (2) for (v).  Expected Key or Expression!", "Key:_executer"},
        {keyTable,
         [](AttributesInterface& a) { return ReadKeyOrExpression("v", a, KeyOf("_executer")); }, "",
         "Key:zeal"},
        {boolTable, [](AttributesInterface& a) { return ReadTargetValue("v", a, Target()); },
         "Invalid Value type (3) for (v).  Expected Target, Key or Expression!",
         "Target:Target: kind 0 id 0 position 0.000000 0.000000 0.000000\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        const ContentCapture capture;
        const ValuePtr value = ParseWith(c.table, c.read);
        EXPECT_EQ(Printed(value), c.printed);
        EXPECT_EQ(capture.Count(c.message), *c.message != '\0' ? 1u : 0u);
    }
    // A missing table: both messages.
    const ContentCapture capture;
    // The first message comes from the missing table, the second from the typed reader, which
    // finds an invalid value and replaces it.
    ParseWith("w = 1", [](AttributesInterface& a) { return ReadFloatValue("v", a); });
    EXPECT_EQ(capture.Size(), 2u);
}

// The getters resolve a key through the environment, convert by kind and return whether that
// worked; on failure the output variable keeps what it held.
TEST(FunctionalValueTest, GettersResolveAndConvertByKind)
{
    ContextMap environment;
    Target somewhere;
    somewhere.SetPosition({1.0f, 0.0f, 2.0f});
    // A negative fraction, so that cutting towards zero (-2) can be told from rounding down (-3).
    environment[KeyOf("zeal")] = MakeValue(-2.7f);
    environment[KeyOf("place")] = MakeValue(somewhere);
    const ValuePtr zeal = MakeValue(KeyOf("zeal"));
    const ValuePtr place = MakeValue(KeyOf("place"));
    const ValuePtr absent = MakeValue(KeyOf("absent"));

    // The two numbers start at 7, a value none of the conversions below produces, so an output
    // that was not written is noticed.
    float number = 7.0f;
    int32_t integer = 7;
    bool flag = false;
    Target target;
    EXPECT_TRUE(GetIntValue(zeal, environment, integer));
    EXPECT_EQ(integer, -2);
    // The source need not be a key: a constant is converted directly, here from an integer to a
    // float.
    EXPECT_TRUE(GetFloatValue(MakeValue(int32_t{3}), environment, number));
    EXPECT_EQ(number, 3.0f);
    EXPECT_TRUE(GetBoolValue(MakeValue(0.0f), environment, flag));
    EXPECT_TRUE(flag);  // a zero number is true
    EXPECT_TRUE(GetBoolValue(MakeValue(2.5f), environment, flag));
    EXPECT_FALSE(flag);
    // Set to true first, so that the check after the refused conversion can tell an untouched
    // output from one reset to false.
    flag = true;
    EXPECT_FALSE(GetBoolValue(place, environment, flag));  // a target: output untouched
    EXPECT_TRUE(flag);
    EXPECT_TRUE(GetTargetValue(place, environment, target));
    EXPECT_EQ(target, somewhere);
    // Restored because the successful conversion above left 3 in it.
    number = 7.0f;
    EXPECT_FALSE(GetFloatValue(absent, environment, number));
    EXPECT_EQ(number, 7.0f);
    EXPECT_EQ(ResolveValue(absent, environment)->GetKind(), Value::VK_Invalid);
    // An empty expression stands for itself.
    const ValuePtr empty = MakeValue(ExpressionPtr());
    // Compares the pointers: resolving an expression without content gives back the very same
    // value and not a copy.
    EXPECT_EQ(ResolveValue(empty, environment), empty);
}

// Assignments: later entries see earlier ones, a key of an absent variable is stored as the
// key, "nil" is evaluated but never stored; copies skip "nil" too.
TEST(FunctionalValueTest, NamedValuesAndReservedNames)
{
    // The reserved keys must be the ones the dictionary gives for these names, since tables refer
    // to them by name and code by these fields.
    const ReservedKeys& reserved = GetReservedKeys();
    EXPECT_EQ(reserved.nil, KeyOf("nil"));
    EXPECT_EQ(reserved.it, KeyOf("it"));
    EXPECT_EQ(reserved.executer, KeyOf("_executer"));
    EXPECT_EQ(reserved.target, KeyOf("_target"));
    EXPECT_EQ(reserved.direction, KeyOf("_direction"));
    EXPECT_EQ(reserved.targets, KeyOf("_targets"));

    ContextMap environment;
    // The order is part of the test: "second" refers to "first", so it gets 2.00 when the entries
    // are evaluated one after another. "nowhere" is never set, so "third" keeps the key itself.
    const NamedValueList list = {
        {KeyOf("first"), MakeValue(2.0f)},
        {KeyOf("second"), MakeValue(KeyOf("first"))},
        {KeyOf("third"), MakeValue(KeyOf("nowhere"))},
        {reserved.nil, MakeValue(5.0f)},
    };
    EvaluateNamedValues(list, environment);
    // Three of four entries, because "nil" is not stored. The size is checked before the lookups
    // below, as indexing a map inserts a missing name and would change it.
    EXPECT_EQ(environment.size(), 3u);
    EXPECT_EQ(Printed(environment[KeyOf("second")]), "2.00");
    EXPECT_EQ(Printed(environment[KeyOf("third")]), "Key:nowhere");
    EXPECT_EQ(environment.count(reserved.nil), 0u);

    ContextMap source = environment;
    // Put into the source by hand, since the evaluation above does not store it; otherwise the
    // copy would have nothing to skip.
    source[reserved.nil] = MakeValue(1.0f);
    ContextMap copy;
    // An entry that is already there, to show that copying overwrites: 9 becomes 2.00.
    copy[KeyOf("first")] = MakeValue(9.0f);
    CopyContextMap(copy, source);
    // "first" was replaced and "second" and "third" were added, which makes three without "nil".
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(Printed(copy[KeyOf("first")]), "2.00");
    EXPECT_NE(copy[KeyOf("first")], source[KeyOf("first")]);  // a deep copy
}

// The arithmetic, boolean and comparison expressions against a small environment.
TEST(FunctionalValueTest, OperatorExpressionsEvaluate)
{
    const auto num = [](const char* n) -> std::string
    { return std::string(R"(<types\actions\value_constants\float> { constant = )") + n + " }"; };
    const auto integer = [](const char* n) -> std::string
    { return std::string(R"(<types\actions\value_constants\int> { constant = )") + n + " }"; };
    // Returns the complete entry beginning with "v = ", ready for Parse. To nest such a text as an
    // operand, those four characters must be cut off first.
    const auto op = [](const char* name, const std::string& lhs, const std::string& rhs)
    {
        return std::string(R"(v = <types\actions\value_expressions\)") + name + "> { lhs = " + lhs +
               (rhs.empty() ? "" : ", rhs = " + rhs) + " }";
    };
    const std::string key = R"(<types\actions\key> { name = "zeal" })";
    const std::string text = R"(<types\actions\value_constants\string> { constant = "x" })";
    struct Case
    {
        std::string table;
        const char* result;
    };
    // With "zeal" at 4, the rows give 4 - 1 = 3, 1.5 * 4 = 6 and -4. A divisor closer to zero than
    // 0.000001 is replaced by that amount with its sign kept, so 2 / 0 gives 2000000 and 2 /
    // -0.0000001 gives -2000000. An absent variable counts as 0 for a number but as false for a
    // boolean: "or" of it and 3 is false.
    const Case cases[] = {
        {op("numeric\\add", integer("2"), num("0.5")), "2.50"},
        {op("numeric\\add", integer("2"), integer("3")), "5.00"},  // always a Float
        {op("numeric\\sub", key, num("1")), "3.00"},
        {op("numeric\\mult", num("1.5"), key), "6.00"},
        {op("numeric\\div", num("3"), num("2")), "1.50"},
        {op("numeric\\div", num("2"), num("0")), "2000000.00"},
        {op("numeric\\div", num("2"), num("-0.0000001")), "-2000000.00"},
        {op("numeric\\neg", key, ""), "-4.00"},
        {op("numeric\\min", num("1"), num("-1")), "-1.00"},
        {op("numeric\\max", num("1"), num("-1")), "1.00"},
        {op("numeric\\add", text, num("1")), "1.00"},  // a wrong operand is the Int 0
        {op("numeric\\add", R"(<types\actions\key> { name = "absent" })", num("1")), "1.00"},
        {op("boolean\\and", num("0"), integer("0")), "true"},  // zero numbers are true
        {op("boolean\\and", num("0"), num("1")), "false"},
        {op("boolean\\or", num("1"), R"(<types\actions\value_constants\bool> { constant = true })"),
         "true"},
        {op("boolean\\not", key, ""), "true"},
        {op("boolean\\or", R"(<types\actions\key> { name = "absent" })", num("3")), "false"},
        {op("comparison\\eq", integer("4"), key), "true"},
        {op("comparison\\gt", key, num("4")), "false"},
        {op("comparison\\gte", key, num("4")), "true"},
        {op("comparison\\lt", num("-1"), text), "true"},  // the string counts as 0
        {op("comparison\\lte", num("0.5"), num("0.25")), "false"},
    };
    ContextMap environment;
    // Stored as an integer, so the rows with "zeal" also cover operands of mixed kinds.
    environment[KeyOf("zeal")] = MakeValue(int32_t{4});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        const ValuePtr value = Parse(c.table);
        // Parsing must leave the operators unevaluated, because the variable is known only at
        // resolution.
        ASSERT_EQ(value->GetKind(), Value::VK_Expression);
        EXPECT_EQ(Printed(ResolveValue(value, environment)), c.result);
    }
    // An unresolved tree prints its operands as written: the integer without decimals and the key
    // by its name, not by the value 4.
    EXPECT_EQ(Printed(Parse(op("numeric\\max", integer("2"), key))),
              "Expression:[max(2, Key:zeal)]");
    // The substr(4) removes the leading "v = " from the inner text. An operand that is itself an
    // expression prints with its own "Expression:[...]" wrapper.
    EXPECT_EQ(Printed(Parse(
                  op("boolean\\not", op("comparison\\lt", integer("1"), num("2")).substr(4), ""))),
              "Expression:[Not(Expression:[<(1, 2.00)])]");
}

// The deepest value tree the blueprint reader accepts parses whole; the reader refuses deeper
// trees, so the parser's own bound is never passed through data.
TEST(FunctionalValueTest, DeepTreesParseWithinTheBound)
{
    // The count of levels includes the constant at the bottom, so n levels hold n - 1 negations;
    // both loops start at 1 for that reason and open and close the same number of tables.
    const auto nested = [](int levels)
    {
        std::string table = "v = ";
        for (int i = 1; i < levels; ++i)
        {
            table += R"(<types\actions\value_expressions\numeric\neg> { lhs = )";
        }
        table += R"(<types\actions\value_constants\int> { constant = 1 })";
        for (int i = 1; i < levels; ++i)
        {
            table += " }";
        }
        return table;
    };
    const ContentCapture capture;
    // "root" takes one level of the reader's 64.
    const ValuePtr value = Parse(nested(static_cast<int>(AttributeTree::kMaxDepth) - 1));
    ContextMap environment;
    EXPECT_EQ(Printed(ResolveValue(value, environment)), "1.00");  // an even count of negations
    // Nothing may be reported: the tree has to pass whole, with no part replaced.
    EXPECT_EQ(capture.Size(), 0u);
    AttributeTree tree;
    AttrReadError error;
    // 80 levels plus "root" exceed the limit, so the text is refused before the value parser sees
    // it.
    EXPECT_FALSE(AttrText::Parse("attrib 1\nroot = { " + nested(80) + " }\n", tree, error));
}

// Operator trees written in the text form, and the same arithmetic written in C++.
namespace trees
{
// std::to_string writes six decimals, so 0.5 becomes "0.500000". A constant needing more digits
// would reach the table changed and no longer match the C++ arithmetic it is compared with.
std::string Num(float value)
{
    return std::string(R"(<types\actions\value_constants\float> { constant = )") +
           std::to_string(value) + " }";
}
// Keeps the constant an integer in the table, so trees can mix both number kinds.
std::string Int(int value)
{
    return std::string(R"(<types\actions\value_constants\int> { constant = )") +
           std::to_string(value) + " }";
}
// Any name may be given; one that the environment lacks is resolved as an absent variable.
std::string Var(const char* name)
{
    return std::string(R"(<types\actions\key> { name = ")") + name + "\" }";
}
// Unlike the helper of the operator test, this one leaves out "v = ", so its result can be nested
// directly as an operand and the caller adds the entry name once. Without a second operand the rhs
// entry is omitted.
std::string Op(const char* name, const std::string& lhs, const std::string& rhs = "")
{
    return std::string(R"(<types\actions\value_expressions\)") + name + "> { lhs = " + lhs +
           (rhs.empty() ? "" : ", rhs = " + rhs) + " }";
}

// ((((a + 1) * 2 - b) / 3 + max(a, b)) * (a - 0.5) - min(b, 4)) / (b + 2) + a * b
std::string TwentyNodes(const char* a, const char* b)
{
    // Must mirror the steps of the C++ function below in the same order, since the two results are
    // compared exactly.
    const std::string first =
        Op("numeric\\sub", Op("numeric\\mult", Op("numeric\\add", Var(a), Num(1)), Num(2)), Var(b));
    const std::string second =
        Op("numeric\\add", Op("numeric\\div", first, Num(3)), Op("numeric\\max", Var(a), Var(b)));
    const std::string third =
        Op("numeric\\sub", Op("numeric\\mult", second, Op("numeric\\sub", Var(a), Num(0.5f))),
           Op("numeric\\min", Var(b), Num(4)));
    return Op("numeric\\add", Op("numeric\\div", third, Op("numeric\\add", Var(b), Num(2))),
              Op("numeric\\mult", Var(a), Var(b)));
}
// With a = 3 and b = 1.5 the steps are (3 + 1) * 2 - 1.5 = 6.5, then 6.5 / 3 + 3, about 5.167,
// then 5.167 * 2.5 - 1.5, about 11.417, and finally 11.417 / 3.5 + 4.5, about 7.762.
float TwentyNodesByHand(float a, float b)
{
    // The f suffixes matter: a double constant would move the step to double precision and could
    // change the last bits of the result.
    const float first = (a + 1.0f) * 2.0f - b;
    const float second = first / 3.0f + (b > a ? b : a);
    const float third = second * (a - 0.5f) - (b < 4.0f ? b : 4.0f);
    return third / (b + 2.0f) + a * b;
}
}  // namespace trees

// The operator trees run as compiled programs: each result is the bits the same arithmetic
// gives in C++, operands of the wrong kind read as the operators read them, booleans and
// numbers cross as the language converts them, and constants alone fold to the same value.
TEST(FunctionalValueTest, CompiledOperatorTreesGiveTheArithmeticsBits)
{
    using namespace trees;
    // One variable of each kind the operators have to cope with: floats, integers with and without
    // a zero value, a boolean and a string. "absent" is left out on purpose of the rows that name
    // it.
    ContextMap environment;
    environment[KeyOf("x")] = MakeValue(3.0f);
    environment[KeyOf("y")] = MakeValue(1.5f);
    environment[KeyOf("p")] = MakeValue(-7.3f);
    environment[KeyOf("q")] = MakeValue(0.2f);
    environment[KeyOf("n")] = MakeValue(int32_t{4});
    environment[KeyOf("z")] = MakeValue(int32_t{0});
    environment[KeyOf("flag")] = MakeValue(true);
    environment[KeyOf("s")] = MakeValue(std::string("x"));
    struct Case
    {
        std::string table;
        // Chooses the branch of checks below; the field of the other kind is a filler.
        bool boolean;  // the result's kind
        float number;  // a number result
        bool flag;     // a boolean result
    };
    // Some results traced: max(3, 4) is 4 and 3 / 1.5 is 2, so the minimum is 2. The sum 1 + -1 is
    // 0, which reads as true, and "not" makes it false. With z at 0, z reads as true but z + 1 as
    // false, so the "and" is false. 3 + 1 is not greater than 4 * 1.
    const Case cases[] = {
        {TwentyNodes("x", "y"), false, TwentyNodesByHand(3.0f, 1.5f), false},
        {TwentyNodes("p", "q"), false, TwentyNodesByHand(-7.3f, 0.2f), false},
        // Folded: the divisor 0 becomes 0.000001 at load as when run.
        {Op("numeric\\mult", Op("numeric\\div", Num(2), Num(0)), Var("x")), false,
         (2.0f / 0.000001f) * 3.0f, false},
        {Op("numeric\\neg", Op("numeric\\div", Var("x"), Op("numeric\\sub", Var("y"), Var("y")))),
         false, -(3.0f / 0.000001f), false},
        {Op("numeric\\min", Op("numeric\\max", Var("x"), Var("n")),
            Op("numeric\\div", Var("x"), Var("y"))),
         false, 2.0f, false},
        // A comparison read as a number is 0, as are a Bool, a string and an absent variable.
        {Op("numeric\\add", Op("comparison\\lt", Var("y"), Var("x")), Num(1)), false, 1.0f, false},
        {Op("numeric\\sub", Var("n"), Var("flag")), false, 4.0f, false},
        {Op("numeric\\add", Var("s"), Var("absent")), false, 0.0f, false},
        {Op("numeric\\add", Int(2), Op("boolean\\not", Num(1))), false, 2.0f, false},
        // Numbers read as booleans are true when zero; one variable read both ways.
        {Op("boolean\\and", Op("numeric\\sub", Var("x"), Var("x")), Op("boolean\\not", Var("y"))),
         true, 0.0f, true},
        {Op("boolean\\and", Var("z"), Op("numeric\\add", Var("z"), Num(1))), true, 0.0f, false},
        {Op("boolean\\or", Var("x"), Op("comparison\\gt", Var("x"), Num(2))), true, 0.0f, true},
        {Op("boolean\\or", Var("flag"), Var("absent")), true, 0.0f, true},
        {Op("boolean\\not", Op("numeric\\add", Num(1), Num(-1))), true, 0.0f, false},
        {Op("comparison\\eq", Op("numeric\\neg", Op("numeric\\neg", Var("p"))), Var("p")), true,
         0.0f, true},
        {Op("comparison\\gt", Op("numeric\\add", Var("x"), Num(1)),
            Op("numeric\\mult", Var("n"), Int(1))),
         true, 0.0f, false},
        {Op("comparison\\lte", Var("s"), Op("numeric\\neg", Var("z"))), true, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        const ValuePtr value = Parse("v = " + c.table);
        const ValuePtr result = ResolveValue(value, environment);
        float number = -1.0f;
        // In the boolean rows this is the opposite of the expected result, so a getter that leaves
        // it unwritten fails the comparison.
        bool flag = !c.flag;
        if (c.boolean)
        {
            ASSERT_EQ(result->GetKind(), Value::VK_Bool);
            EXPECT_EQ(result->GetBool(), c.flag);
            // A boolean result is refused as a float at the top, although the same boolean used as
            // an operand inside a numeric operator counts as 0.
            EXPECT_FALSE(GetFloatValue(value, environment, number));
            EXPECT_TRUE(GetBoolValue(value, environment, flag));
            EXPECT_EQ(flag, c.flag);
        }
        else
        {
            ASSERT_EQ(result->GetKind(), Value::VK_Float);
            // Exact on purpose: a compiled tree must not differ from the C++ arithmetic even in
            // rounding.
            EXPECT_EQ(result->GetFloat(), c.number);
            EXPECT_TRUE(GetFloatValue(value, environment, number));
            EXPECT_EQ(number, c.number);
            EXPECT_TRUE(GetBoolValue(value, environment, flag));
            // The same number read as a boolean is true when it is zero, as in the row that adds a
            // string to an absent variable.
            EXPECT_EQ(flag, c.number == 0.0f);
        }
    }
}

// A tree wider than one program's registers: its upper operators walk their operands, the
// sub-trees below run as programs, and the result is still the arithmetic's.
TEST(FunctionalValueTest, TreesBeyondOneProgramWalkTheirOperands)
{
    using namespace trees;
    // Indexed by depth % 4. The order must agree with the chain of conditions that computes the
    // value by hand below.
    const char* const kOps[] = {"numeric\\add", "numeric\\mult", "numeric\\sub", "numeric\\max"};
    ContextMap environment;
    environment[KeyOf("x")] = MakeValue(1.25f);
    environment[KeyOf("y")] = MakeValue(-0.75f);
    // Shared by all calls of the builder, so leaves are numbered from left to right over the whole
    // tree and not within one branch.
    int leaf = 0;
    // A full tree of 2^depth leaves: x, y and 0.5 in turn, an operator per level.
    const std::function<std::pair<std::string, float>(int)> build = [&](int depth)
    {
        if (depth == 0)
        {
            // Leaves 0, 1 and 2 are x, y and 0.5, and leaf 3 is x again.
            const int kind = leaf++ % 3;
            return kind == 0   ? std::make_pair(Var("x"), 1.25f)
                   : kind == 1 ? std::make_pair(Var("y"), -0.75f)
                               : std::make_pair(Num(0.5f), 0.5f);
        }
        // Two separate statements fix the order in which leaves are numbered; as arguments of a
        // single call the two sides could be built in either order.
        const auto lhs = build(depth - 1);
        const auto rhs = build(depth - 1);
        // The lowest operators, at depth 1, multiply: the first of them is 1.25 * -0.75 = -0.9375.
        // Depth 2 subtracts, 3 takes the maximum, 4 adds, and the top at depth 10 subtracts again.
        const int op = depth % 4;
        const float value = op == 0   ? lhs.second + rhs.second
                            : op == 1 ? lhs.second * rhs.second
                            : op == 2 ? lhs.second - rhs.second
                                      : (rhs.second > lhs.second ? rhs.second : lhs.second);
        return std::make_pair(Op(kOps[op], lhs.first, rhs.first), value);
    };
    // Ten levels give 2^10 = 1024 leaves joined by 1023 operators. The tree is wide but only
    // eleven tables deep, well within the reader's limit on nesting.
    const auto [table, expected] = build(10);  // 1023 operators
    float number = 0.0f;
    EXPECT_TRUE(GetFloatValue(Parse("v = " + table), environment, number));
    // Exact again: splitting the tree into several programs must not change the order or the
    // precision of the arithmetic.
    EXPECT_EQ(number, expected);
}
}  // namespace
