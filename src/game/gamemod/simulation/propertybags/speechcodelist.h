#pragma once

// Speech codes pick the voice lines of the battle speech and the UI: up to three lower-case
// characters packed into 32 bits, the first character in the lowest byte, padded with zero
// bytes; -1 is no code. A SpeechCodeList holds its first code in place and the rest in a chain
// of nodes taken from the process-wide SpeechCodeNodePool, so a list of one code needs no node.
//
//   speech = { codes = { "atk", "mov" } }   -- read with ReadSpeechCodeList("speech", ...)

#include <cstddef>
#include <cstdint>
#include <string_view>

class AttributesInterface;

// -1 for an empty text, else its first three characters lower-cased.
int32_t ParseSpeechCode(std::string_view text);

class SpeechCodeList
{
public:
    struct Node
    {
        int32_t code = -1;
        Node* next = nullptr;
    };

    SpeechCodeList() = default;
    SpeechCodeList(const SpeechCodeList& other) { CopyFrom(other); }
    SpeechCodeList& operator=(const SpeechCodeList& other)
    {
        if (this != &other)
        {
            Assign(other);
        }
        return *this;
    }
    ~SpeechCodeList() { ReleaseTail(); }

    // Copies the first code and takes new nodes for the chain (the list must be empty).
    void CopyFrom(const SpeechCodeList& other);
    // Gives this list's chain back first, then copies.
    void Assign(const SpeechCodeList& other);
    // Gives the chain back to the pool; the first code stays.
    void ReleaseTail();
    void Clear();

    int32_t GetFirst() const { return m_first; }
    void SetFirst(int32_t code) { m_first = code; }
    // Adds a code at the end of the chain.
    void Append(int32_t code);
    // The first code and every code of the chain.
    size_t GetCount() const;
    int32_t GetCode(size_t index) const;

private:
    int32_t m_first = -1;
    Node* m_next = nullptr;
};

// Reads the list from the table "codes" inside the table `tableName`: entry 0 is the first
// code, later entries follow in order. A text longer than `maxLength` (2 or 3) is cut, with a
// content message unless the character after the cut is '_'; an entry that is no text is
// skipped (the first then stays -1).
void ReadSpeechCodeList(std::string_view tableName, AttributesInterface& attributes,
                        SpeechCodeList& out, size_t maxLength);
