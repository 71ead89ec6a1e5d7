#pragma once

// The statistics service as the application reports to it: a self-describing record, first a
// schema of named structures and typed fields, then one instance with the values, then a
// submission. This in-memory service keeps every submitted report on this machine (nothing
// leaves it); a submission can be made to fail, and a failed one may be submitted again.
//
// Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class StatsService
{
public:
    enum FieldType : int32_t
    {
        kInt = 0,
        kUnsignedInt = 1,
        kString = 3,
        kUnsignedInt64 = 5,
    };
    static constexpr int32_t kRoot = -2;
    using Value = std::variant<int32_t, uint32_t, std::string, uint64_t>;

    struct Field
    {
        std::string name;
        FieldType type = kInt;
        int32_t structure = 0;
    };
    struct Structure
    {
        std::string name;
        int32_t parent = kRoot;
    };
    // A submitted report: its schema and the values set, by structure and field name.
    struct Report
    {
        uint64_t id = 0;
        std::string title;
        uint32_t version = 0;
        std::vector<Structure> structures;
        std::vector<Field> fields;
        std::map<std::string, std::map<std::string, Value>> values;

        // The value of a field, null when it was not set.
        const Value* Find(const std::string& structure, const std::string& field) const;
    };

    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }

    // Schema: false when one is open already.
    bool OpenSchema(uint64_t id);
    void SetTitle(const std::string& title, uint32_t version);
    // -1 when no schema is open or the parent is unknown.
    int32_t AddStructure(const std::string& name, int32_t parent);
    int32_t AddField(int32_t structure, const std::string& name, FieldType type);
    // A checksum of the schema; false without an open schema.
    bool FinishSchema(uint32_t& checksum);
    // Instance: true when that structure comes next (in declaration order).
    bool BeginInstance(int32_t structure);
    // False for an unknown field or one declared with another type.
    bool SetValue(int32_t field, const Value& value);
    bool IsInstanceComplete() const;
    // False, the report kept for another try, when the service refuses it.
    bool Submit();

    void SetFailSubmissions(bool fail) { m_failSubmissions = fail; }
    const std::vector<Report>& GetSubmitted() const { return m_submitted; }
    int32_t GetFailedSubmissions() const { return m_failed; }

private:
    static FieldType TypeOf(const Value& value);

    int32_t m_level = 1;
    bool m_open = false;
    bool m_finished = false;
    int32_t m_next = 0;  // the structure whose instance comes next
    Report m_building;
    bool m_failSubmissions = false;
    int32_t m_failed = 0;
    std::vector<Report> m_submitted;
};
