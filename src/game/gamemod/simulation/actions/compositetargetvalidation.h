#pragma once

// The composite validations: "and" / "or" over a list of children ("binary_expr") and "not"
// over one child ("unary_expr"). Both own their children.
//
//   <types\targets\binary_expr> { operation = "and", targets = { <types\targets\enemy> {},
//                                                                <types\targets\is_moving> {} } }
//   <types\targets\unary_expr> { operation = "not", target = <types\targets\is_building> {} }

#include <cstddef>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/actions/targetvalidation.h"

class BinaryTargetValidation : public TargetValidation
{
public:
    enum Operation : int32_t
    {
        BO_And = 0,
        BO_Or = 1,
        BO_Invalid = 2,
    };
    // Children a node may list; those beyond are reported and left out.
    static constexpr size_t kMaxChildren = 256;

    // Operation BO_Invalid without children (the loader's empty node).
    BinaryTargetValidation();
    // "and" over the children, in order (other blueprint loaders build it so).
    explicit BinaryTargetValidation(std::vector<std::unique_ptr<TargetValidation>> children);

    // "and": every child passes (false for none); "or": some child passes (false for none);
    // BO_Invalid: false.
    bool Check(const ConstOwnerPointer& owner, const ConstTarget& target) const override;
    // "and": some child is restricted; "or": there are children and all are; BO_Invalid: false.
    bool IsRestrictedTo(const FilterFunctor& filter) const override;
    // "operation" (at most 31 bytes), then each child of "targets" in order.
    void Load(AttributesInterface& attributes, uint32_t depth) override;

    int32_t GetOperation() const { return m_operation; }
    size_t GetChildCount() const { return m_children.size(); }

private:
    int32_t m_operation = BO_Invalid;
    std::vector<std::unique_ptr<TargetValidation>> m_children;  // load order
};

class UnaryTargetValidation : public TargetValidation
{
public:
    enum Operation : int32_t
    {
        UO_Not = 0,
        UO_Invalid = 1,
    };

    UnaryTargetValidation();
    // The operation over the child (other blueprint loaders build it so).
    UnaryTargetValidation(Operation operation, std::unique_ptr<TargetValidation> child);

    // "not" with a child: the child's answer negated (the child's own kind test included, so
    // "not"(enemy) passes a target of kind none); otherwise false.
    bool Check(const ConstOwnerPointer& owner, const ConstTarget& target) const override;
    // Always false: a negation accepts everything outside a class.
    bool IsRestrictedTo(const FilterFunctor& filter) const override;
    // "operation" (at most 31 bytes), then the child table "target".
    void Load(AttributesInterface& attributes, uint32_t depth) override;

    int32_t GetOperation() const { return m_operation; }
    const TargetValidation* GetChild() const { return m_child.get(); }

private:
    int32_t m_operation = UO_Invalid;
    std::unique_ptr<TargetValidation> m_child;
};

// "and" 0, "or" 1 ignoring case; else the warning and BO_Invalid.
int32_t FindBinaryOperation(const AttributesInterface* attributes, std::string_view name);
// "not" 0 ignoring case; else the warning and UO_Invalid.
int32_t FindUnaryOperation(std::string_view name, const AttributesInterface* attributes);
