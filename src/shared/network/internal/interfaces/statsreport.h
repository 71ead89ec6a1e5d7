#pragma once

// A statistics report: a self-describing record that the statistics object builds and the
// platform's statistics service posts. It holds the schema (a table name and version, the
// record kinds, each top-level or nested under another kind, and the typed fields of every
// kind) and the value tree (record instances, each with at most one value per field of its
// kind, and its nested instances). The schema's byte form is what the server receives as is;
// its CRC-32 is the schema's identity. The record form carries the filled instances beside it.
// docs/formats/statsreport.md gives both forms.
//
// Ids are positions: a field's id is its place among all fields (across kinds), a record
// kind's id its place among the kinds. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MessageBuffer;

namespace Net
{
struct StatsRecordNode;

struct StatsFieldDef
{
    int32_t id = -1;
    int32_t record = -1;
    std::string name;
    int32_t type = 6;  // StatsReport::kTypeReset after reset; its low 8 bits are written
};

struct StatsRecordDef
{
    int32_t id = -1;
    std::string name;
    int32_t parent = -1;  // -2 for a top-level kind
    std::vector<int32_t> fieldIds;
};

class StatsReport
{
public:
    // Value types of a field.
    static constexpr int32_t kTypeInt = 0;
    static constexpr int32_t kTypeUnsignedInt = 1;
    static constexpr int32_t kTypeFloat = 2;
    static constexpr int32_t kTypeString = 3;
    static constexpr int32_t kTypeInt64 = 4;
    static constexpr int32_t kTypeUnsignedInt64 = 5;
    static constexpr int32_t kTypeReset = 6;  // an entry after reset: no value class
    // The parent id of a top-level record kind.
    static constexpr int32_t kTopLevel = -2;
    // Every text and count of the schema form, and of a value's text.
    static constexpr size_t kMaxCount = 65535;
    // The largest record form the writer makes and the reader takes.
    static constexpr size_t kMaxRecordBytes = size_t{1024} * 1024;
    // The deepest nesting of record instances the reader takes.
    static constexpr int32_t kMaxDepth = 64;

    // One value of a record instance: the field it fills and the value, by type.
    class FieldValue
    {
    public:
        explicit FieldValue(int32_t field) : fieldId(field) {}
        virtual ~FieldValue() = default;
        // The wire form: false when too few bytes remain (nothing taken then).
        virtual bool Read(MessageBuffer& in) = 0;
        // Appends the wire form; the text value fails over kMaxCount bytes.
        virtual bool Write(MessageBuffer& out) const = 0;
        // Decimal text by standard stream formatting (the float with six significant digits);
        // the text as it is.
        virtual std::string ToString() const = 0;
        // Its value type (kTypeInt...).
        virtual int32_t GetType() const = 0;

        int32_t fieldId;
    };
    // The value classes, one a type; `value` holds the value.
    template <typename T, int32_t kType>
    class FieldValueOf : public FieldValue
    {
    public:
        explicit FieldValueOf(int32_t field, T initial = T()) : FieldValue(field), value(initial) {}
        bool Read(MessageBuffer& in) override;
        bool Write(MessageBuffer& out) const override;
        std::string ToString() const override;
        int32_t GetType() const override { return kType; }

        T value;
    };
    using FieldValueInt = FieldValueOf<int32_t, kTypeInt>;
    using FieldValueUnsignedInt = FieldValueOf<uint32_t, kTypeUnsignedInt>;
    using FieldValueFloat = FieldValueOf<float, kTypeFloat>;
    using FieldValueString = FieldValueOf<std::string, kTypeString>;
    using FieldValueInt64 = FieldValueOf<int64_t, kTypeInt64>;
    using FieldValueUnsignedInt64 = FieldValueOf<uint64_t, kTypeUnsignedInt64>;
    // A fresh value of `type` for `field`; null for a type without a value class.
    static std::unique_ptr<FieldValue> NewValue(int32_t type, int32_t field);

    using OwnedNode = std::unique_ptr<StatsRecordNode>;
    using NodeList = std::vector<OwnedNode>;

    // Schema
    // Empties the name, sets the version to 0 and drops every field and record kind (the
    // value tree is emptied by DeleteNodes).
    void Reset();
    // A new record kind under `parent` (kTopLevel or an existing kind); its id. An unknown
    // parent answers 0 and adds nothing, which is also the first kind's id: a caller tells the
    // two apart by GetRecordCount.
    int32_t AddRecord(int32_t parent, const std::string& name);
    // A new field of kind `record`; its id, or -1 (nothing added) for an unknown kind.
    int32_t AddField(int32_t record, const std::string& name, int32_t type);
    // Copies of an entry; false (out reset) for an id out of range.
    bool GetRecord(StatsRecordDef& out, int32_t id) const;
    bool GetField(int32_t id, StatsFieldDef& out) const;
    int32_t GetRecordCount() const { return static_cast<int32_t>(records.size()); }
    int32_t GetFieldCount() const { return static_cast<int32_t>(fields.size()); }

    // Value tree
    // A new instance of `record` appended to the children of `parent`, or to the roots when
    // there is none; the report keeps it.
    StatsRecordNode* NewNode(int32_t record, StatsRecordNode* parent);
    // Record -1, no parent, every value and child dropped.
    static void ClearNode(StatsRecordNode& node);
    // The first value of the node that fills `field`, or null.
    static FieldValue* FindValue(const StatsRecordNode& node, int32_t field);
    // Clears and frees every node of the list, then empties it.
    static void DeleteNodes(NodeList& list);

    std::string name;
    uint32_t version = 0;
    std::vector<StatsFieldDef> fields;
    std::vector<StatsRecordDef> records;
    NodeList roots;
};

// One record instance.
struct StatsRecordNode
{
    int32_t record = -1;
    StatsRecordNode* parent = nullptr;  // not owned; null for a root
    std::vector<std::unique_ptr<StatsReport::FieldValue>> values;
    StatsReport::NodeList children;
};

// The schema form appended to `out`; false when a text or count is over kMaxCount (a 0 is
// written in its place and the writing stops, the bytes so far left in `out`).
bool WriteSchema(MessageBuffer& out, const StatsReport& report);
// The record form of the report's roots appended to `out`; false when a value fails to write,
// a count is over kMaxCount or the form would exceed kMaxRecordBytes.
bool WriteRecord(MessageBuffer& out, const StatsReport& report);
// The readers of both forms, checking every id, count and length against the bytes left and
// the schema: ReadSchema fills the report's schema (Reset first), ReadRecord its roots from
// that schema (DeleteNodes first). On failure the part read stays empty. The whole input must
// be used.
bool ReadSchema(MessageBuffer& in, StatsReport& report);
bool ReadRecord(MessageBuffer& in, StatsReport& report);
}  // namespace Net
