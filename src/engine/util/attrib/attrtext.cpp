/*
 * Reads attribute text into a tree and writes a tree back as text. Parser is a one-pass recursive
 * descent: its methods share the cursor m_pos, move it past what they accept and feed the builder
 * as they go. On an error Fail fills in the message and position and returns false, which each
 * caller passes straight up. The writer emits just the syntax the parser takes, so a change to
 * quoting, labels or references has to be made on both sides. The checks at the end apply the same
 * rules to single texts.
 */
#include "engine/util/attrib/attrtext.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/util/attrib/attrbuilder.h"

namespace
{
bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || IsDigit(c);
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The end of the number starting at `pos`: an optional '-', then hexadecimal digits after
// "0x", or decimal digits with an optional fraction and exponent. npos when there is none.
size_t ScanNumber(std::string_view text, size_t pos)
{
    // Reads past the end give NUL, which matches no digit, sign or letter, so the scan below needs
    // no other bounds checks.
    const auto at = [&text](size_t i) { return i < text.size() ? text[i] : '\0'; };
    if (at(pos) == '-')
    {
        ++pos;
    }
    bool digits = false;
    // Hexadecimal takes no fraction or exponent: "0x1F" ends after the F, and "0x" without digits
    // is no number.
    if (at(pos) == '0' && (at(pos + 1) == 'x' || at(pos + 1) == 'X'))
    {
        pos += 2;
        while (IsHexDigit(at(pos)))
        {
            ++pos;
            digits = true;
        }
        return digits ? pos : std::string_view::npos;
    }
    while (IsDigit(at(pos)))
    {
        ++pos;
        digits = true;
    }
    // The digits flag carries over from the whole part, so "5." and ".5" are both numbers while a
    // lone "." is not.
    if (at(pos) == '.')
    {
        ++pos;
        while (IsDigit(at(pos)))
        {
            ++pos;
            digits = true;
        }
    }
    if (digits && (at(pos) == 'e' || at(pos) == 'E'))
    {
        ++pos;
        if (at(pos) == '+' || at(pos) == '-')
        {
            ++pos;
        }
        // The exponent needs digits of its own: "1e5" passes, but "1e" and "1e+" give npos instead
        // of stopping after the 1.
        digits = false;
        while (IsDigit(at(pos)))
        {
            ++pos;
            digits = true;
        }
    }
    return digits ? pos : std::string_view::npos;
}

bool IsLocDigits(std::string_view digits)
{
    // Texts of equal length compare as their numbers do, so the 32-bit limit is checked without a
    // conversion that could overflow: "4294967295" passes and "4294967296" does not. Leading zeros
    // count towards the ten characters.
    if (digits.empty() || digits.size() > 10 ||
        (digits.size() == 10 && digits > std::string_view("4294967295")))
    {
        return false;
    }
    for (const char c : digits)
    {
        if (!IsDigit(c))
        {
            return false;
        }
    }
    return true;
}

class Parser
{
public:
    Parser(std::string_view text, AttrReadError& error) : m_text(text), m_error(error) {}

    bool Run(AttributeTree& tree)
    {
        if (m_text.size() > AttributeTree::kMaxFileBytes)
        {
            return Fail("the file is larger than 16 MiB");
        }
        SkipSpace();
        if (!ParseHeader())
        {
            return false;
        }
        for (;;)
        {
            SkipSpace();
            if (AtEnd())
            {
                break;
            }
            // At the top level entries need no separator between them; a ';' is skipped wherever
            // an entry could start, but a ',' is an error.
            if (Peek() == ';')
            {
                ++m_pos;
                continue;
            }
            std::string label;
            if (!ParseLabel(label) || !ExpectEquals(label) || !ParseValue(label))
            {
                return false;
            }
        }
        // The caller's tree is assigned only here, so a failed parse leaves it as it was.
        tree = m_builder.Finish();
        return true;
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }

    bool Fail(const std::string& message)
    {
        m_error.message = message;
        m_error.line = 1;
        m_error.column = 1;
        for (size_t i = 0; i < m_pos && i < m_text.size(); ++i)
        {
            if (m_text[i] == '\n')
            {
                ++m_error.line;
                m_error.column = 1;
            }
            else
            {
                ++m_error.column;
            }
        }
        return false;
    }

    bool FailUnexpected(const char* expected)
    {
        // Peek gives NUL both at the end and for a NUL byte in the text, so the end has to be
        // tested first.
        if (AtEnd())
        {
            return Fail(std::string("expected ") + expected + ", found the end of the file");
        }
        const char c = Peek();
        const std::string found = (c > ' ' && c < 127) ? std::string("'") + c + "'"
                                                       : "byte " + std::to_string(uint8_t(c));
        return Fail(std::string("expected ") + expected + ", found " + found);
    }

    // Blanks, line breaks and "--" comments up to the end of their line.
    void SkipSpace()
    {
        while (!AtEnd())
        {
            const char c = m_text[m_pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            {
                ++m_pos;
            }
            else if (c == '-' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '-')
            {
                // Stops on the line break, which the outer loop then skips as a blank. A single
                // '-' is not skipped, since it may start a number.
                while (!AtEnd() && m_text[m_pos] != '\n')
                {
                    ++m_pos;
                }
            }
            else
            {
                break;
            }
        }
    }

    // Does not check the first character, so callers test IsIdentStart before calling. The view
    // points into the input and stays valid when the cursor moves on.
    std::string_view TakeIdentifier()
    {
        const size_t start = m_pos;
        while (!AtEnd() && IsIdentChar(m_text[m_pos]))
        {
            ++m_pos;
        }
        return m_text.substr(start, m_pos - start);
    }

    bool ParseHeader()
    {
        // The whole word is compared, so "attrib1" without a blank is refused.
        if (!IsIdentStart(Peek()) || TakeIdentifier() != "attrib")
        {
            m_pos = 0;
            return Fail("the file does not start with 'attrib 1'");
        }
        SkipSpace();
        const size_t start = m_pos;
        while (!AtEnd() && IsDigit(m_text[m_pos]))
        {
            ++m_pos;
        }
        // The digits are compared as text, so "01" and "10" are both unknown versions.
        if (m_pos == start || m_text.substr(start, m_pos - start) != "1")
        {
            m_pos = start;
            return Fail("unknown attribute format version (this reader knows version 1)");
        }
        return true;
    }

    // A quoted text; the only escape is \" for a quote, every other backslash is itself.
    bool ParseQuoted(std::string& out)
    {
        ++m_pos;  // the opening quote
        out.clear();
        for (;;)
        {
            if (AtEnd())
            {
                return Fail("unterminated string");
            }
            const char c = m_text[m_pos];
            if (c == '"')
            {
                ++m_pos;
                return true;
            }
            // The cast to unsigned lets the bytes of UTF-8 characters through, which would be
            // negative where char is signed.
            if (c == '\n' || c == '\r' || (static_cast<uint8_t>(c) < 0x20 && c != '\t'))
            {
                return Fail("unterminated string (a line break or control character inside)");
            }
            // Both bytes are taken together so that the quote does not end the string. In "C:\dir"
            // the backslash is followed by no quote and is kept.
            if (c == '\\' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"')
            {
                out.push_back('"');
                m_pos += 2;
            }
            else
            {
                out.push_back(c);
                ++m_pos;
            }
            // Checked after each character, so an overlong string stops early instead of being
            // gathered whole; exactly 65535 bytes still pass.
            if (out.size() > AttributeTree::kMaxTextBytes)
            {
                return Fail("string longer than 65535 bytes");
            }
        }
    }

    bool ParseLabel(std::string& label)
    {
        if (IsIdentStart(Peek()))
        {
            label.assign(TakeIdentifier());
        }
        else if (Peek() == '[')
        {
            ++m_pos;
            SkipSpace();
            if (Peek() != '"')
            {
                return FailUnexpected("a quoted label");
            }
            if (!ParseQuoted(label))
            {
                return false;
            }
            SkipSpace();
            if (Peek() != ']')
            {
                return FailUnexpected("']'");
            }
            ++m_pos;
            // An empty label in the tree means a positional child, so [""] would silently lose its
            // meaning as a label.
            if (label.empty())
            {
                return Fail("empty label");
            }
        }
        else
        {
            return FailUnexpected("a label");
        }
        if (label.size() > AttributeTree::kMaxLabelBytes)
        {
            return Fail("label longer than 255 bytes");
        }
        return true;
    }

    bool ExpectEquals(const std::string& label)
    {
        SkipSpace();
        if (Peek() != '=')
        {
            return FailUnexpected(("'=' after '" + label + "'").c_str());
        }
        ++m_pos;
        SkipSpace();
        return true;
    }

    bool CheckNodeRoom()
    {
        if (m_builder.GetNodeCount() >= AttributeTree::kMaxNodes)
        {
            return Fail("more than 4194304 entries");
        }
        return true;
    }

    bool ParseNumber(std::string_view label)
    {
        // ScanNumber stops at the first character that does not fit, so what follows decides
        // whether the number is whole: "12abc" stops at the a and "1.2.3" at the second point, and
        // both are refused.
        const size_t end = ScanNumber(m_text, m_pos);
        if (end == std::string_view::npos ||
            (end < m_text.size() && (IsIdentChar(m_text[end]) || m_text[end] == '.')))
        {
            return Fail("malformed number");
        }
        if (end - m_pos > AttributeTree::kMaxTextBytes)
        {
            return Fail("number longer than 65535 bytes");
        }
        m_builder.Number(label, m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        return true;
    }

    bool ParseLoc(std::string_view label)
    {
        SkipSpace();
        if (Peek() != '(')
        {
            return FailUnexpected("'(' after loc");
        }
        ++m_pos;
        SkipSpace();
        const size_t start = m_pos;
        while (!AtEnd() && IsDigit(m_text[m_pos]))
        {
            ++m_pos;
        }
        const std::string_view digits = m_text.substr(start, m_pos - start);
        if (!IsLocDigits(digits))
        {
            // Moves back to the first digit so that the error points at the id, not behind it.
            m_pos = start;
            return Fail("loc() takes a text id from 0 to 4294967295");
        }
        SkipSpace();
        if (Peek() != ')')
        {
            return FailUnexpected("')'");
        }
        ++m_pos;
        m_builder.Leaf(AttrKind::Loc, label, digits);
        return true;
    }

    bool ParseTable(std::string_view label, const std::string* reference)
    {
        // Checked before going down a level, which also bounds the recursion through ParseEntry
        // and ParseValue on hostile nesting such as a long run of '{'.
        if (m_builder.GetDepth() >= AttributeTree::kMaxDepth)
        {
            return Fail("tables nested deeper than 64");
        }
        m_builder.BeginTable(label);
        // The reference goes in before any entry because AppendValue recognises it only as the
        // first child.
        if (reference != nullptr)
        {
            m_builder.Reference(*reference);
        }
        ++m_pos;  // '{'
        for (;;)
        {
            SkipSpace();
            // Testing for '}' before each entry allows both "{}" and a separator after the last
            // entry, as in "{1,}". A doubled separator fails, because ParseEntry then finds no
            // value.
            if (Peek() == '}')
            {
                ++m_pos;
                break;
            }
            if (!ParseEntry())
            {
                return false;
            }
            SkipSpace();
            if (Peek() == ',' || Peek() == ';')
            {
                ++m_pos;
            }
            else if (Peek() != '}')
            {
                return FailUnexpected("',' or '}'");
            }
        }
        m_builder.EndTable();
        return true;
    }

    bool ParseReference(std::string_view label)
    {
        ++m_pos;  // '<'
        const size_t start = m_pos;
        // The path is taken as written, with no escapes, so it cannot contain '>' or a line break.
        while (!AtEnd() && m_text[m_pos] != '>' && m_text[m_pos] != '\n')
        {
            ++m_pos;
        }
        if (Peek() != '>' || m_pos == start)
        {
            m_pos = start;
            return Fail("a template reference is written <path>");
        }
        const std::string path(m_text.substr(start, m_pos - start));
        if (!AttrText::IsValidText(path) || path.size() > AttributeTree::kMaxTextBytes)
        {
            m_pos = start;
            return Fail("malformed template reference");
        }
        ++m_pos;
        SkipSpace();
        if (Peek() == '{')
        {
            return ParseTable(label, &path);
        }
        // Makes the same builder calls as an empty body would, so "<path>" and "<path> {}" read as
        // equal tables.
        m_builder.BeginTable(label).Reference(path).EndTable();
        return true;
    }

    // The first character alone selects the kind of value. The cursor must already stand on it,
    // blanks skipped. An empty label adds a positional child.
    bool ParseValue(std::string_view label)
    {
        if (!CheckNodeRoom())
        {
            return false;
        }
        const char c = Peek();
        if (c == '"')
        {
            std::string value;
            if (!ParseQuoted(value))
            {
                return false;
            }
            m_builder.String(label, value);
            return true;
        }
        if (c == '{')
        {
            return ParseTable(label, nullptr);
        }
        if (c == '<')
        {
            return ParseReference(label);
        }
        if (c == '-' || c == '.' || IsDigit(c))
        {
            return ParseNumber(label);
        }
        if (IsIdentStart(c))
        {
            const size_t start = m_pos;
            // The whole word is taken before comparing, so "trueish" is an unknown word and not
            // true with something after it.
            const std::string_view word = TakeIdentifier();
            if (word == "true" || word == "false")
            {
                m_builder.Leaf(AttrKind::Bool, label, word);
                return true;
            }
            if (word == "nil")
            {
                // No node is added, so later positional entries move up: {1, nil, 3} has two
                // children, with 3 at position 1.
                return true;  // absent
            }
            if (word == "loc")
            {
                return ParseLoc(label);
            }
            m_pos = start;
            return Fail("unknown word '" + std::string(word) +
                        "' (values are strings, numbers, true, false, nil, loc(n) or tables)");
        }
        return FailUnexpected("a value");
    }

    // A labelled or positional entry of a table.
    bool ParseEntry()
    {
        // No value starts with '[', so a bracket always opens a label. An identifier may be a
        // label or a word such as true, and only the next character tells.
        if (Peek() == '[' || IsIdentStart(Peek()))
        {
            const size_t start = m_pos;
            std::string label;
            if (Peek() == '[')
            {
                if (!ParseLabel(label))
                {
                    return false;
                }
                return ExpectEquals(label) && ParseValue(label);
            }
            TakeIdentifier();
            SkipSpace();
            // Looks ahead past the word and then rewinds, so the entry is read again in full
            // either way: "{true}" holds a positional boolean, while "{true = 1}" holds a child
            // labelled "true".
            const bool labelled = Peek() == '=';
            m_pos = start;
            if (labelled)
            {
                return ParseLabel(label) && ExpectEquals(label) && ParseValue(label);
            }
        }
        return ParseValue({});
    }

    std::string_view m_text;
    AttrReadError& m_error;
    size_t m_pos = 0;
    AttrBuilder m_builder;
};

// The inverse of ParseQuoted: only quotes are escaped and backslashes go out as they are. The text
// must not end in a backslash, or the closing quote would read back as an escaped one.
void AppendQuoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (const char c : text)
    {
        if (c == '"')
        {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

// Labels that are not plain identifiers, such as "my key" or "2x", go out as a quoted text in
// brackets.
void AppendLabel(std::string& out, std::string_view label)
{
    if (AttrText::IsIdentifier(label))
    {
        out.append(label);
    }
    else
    {
        out.push_back('[');
        AppendQuoted(out, label);
        out.push_back(']');
    }
    out.append(" = ");
}

// Writes from the current place in the line, without a leading indent or a final line break; both
// are up to the caller. `depth` is the number of tabs before the closing brace, and entries get
// one more.
void AppendValue(const AttributeTree& tree, uint32_t index, size_t depth, std::string& out)
{
    const AttrNode& node = tree.GetNode(index);
    switch (node.kind)
    {
        case AttrKind::String:
            AppendQuoted(out, tree.GetValue(node));
            return;
        case AttrKind::Number:
        case AttrKind::Bool:
            out.append(tree.GetValue(node));
            return;
        case AttrKind::Loc:
            out.append("loc(").append(tree.GetValue(node)).push_back(')');
            return;
        case AttrKind::Table:
            break;
    }
    uint32_t first = 0;
    if (node.childCount > 0)
    {
        const AttrNode& head = tree.GetNode(tree.GetChild(node, 0));
        // The reference is written in its own form and then skipped by `first`, so it does not
        // appear a second time as an ordinary entry.
        if (head.kind == AttrKind::String && tree.GetLabel(head) == "$ref")
        {
            out.push_back('<');
            out.append(tree.GetValue(head));
            out.append("> ");
            first = 1;
        }
    }
    // Covers an empty table as well as one that holds nothing but its reference.
    if (first == node.childCount)
    {
        out.append("{}");
        return;
    }
    out.append("{\n");
    for (uint32_t i = first; i < node.childCount; ++i)
    {
        const uint32_t child = tree.GetChild(node, i);
        out.append(depth + 1, '\t');
        const std::string_view label = tree.GetLabel(tree.GetNode(child));
        if (!label.empty())
        {
            AppendLabel(out, label);
        }
        AppendValue(tree, child, depth + 1, out);
        out.append(",\n");
    }
    out.append(depth, '\t');
    out.push_back('}');
}
}  // namespace

bool AttrText::Parse(std::string_view text, AttributeTree& tree, AttrReadError& error)
{
    return Parser(text, error).Run(tree);
}

std::string AttrText::Write(const AttributeTree& tree)
{
    std::string out = "attrib 1\n";
    const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
    // The root has no braces of its own: its entries follow the header one after another without
    // separators, as Run expects them.
    for (uint32_t i = 0; i < root.childCount; ++i)
    {
        const uint32_t child = tree.GetChild(root, i);
        const std::string_view label = tree.GetLabel(tree.GetNode(child));
        // A positional entry at the top has no text form of its own; the binary reader does
        // not produce one.
        AppendLabel(out, label.empty() ? std::string_view("_") : label);
        AppendValue(tree, child, 0, out);
        out.push_back('\n');
    }
    return out;
}

bool AttrText::IsIdentifier(std::string_view label)
{
    if (label.empty() || !IsIdentStart(label.front()))
    {
        return false;
    }
    for (const char c : label)
    {
        if (!IsIdentChar(c))
        {
            return false;
        }
    }
    return true;
}

bool AttrText::IsValidText(std::string_view text)
{
    // With the readable end at the end of the text, a tail shorter than eight bytes is checked
    // byte by byte and nothing beyond the text is read.
    return IsValidTextIn(text, text.data() + text.size());
}

// `readableEnd` must not lie before the end of the text, and all memory up to it must be readable,
// because the last word may be loaded from beyond the text.
bool AttrText::IsValidTextIn(std::string_view text, const char* readableEnd)
{
    // Eight bytes at a time: a word with no byte under 0x20 passes whole. A word with one (a
    // tab is, and is allowed) and a tail that cannot be read as a word go byte by byte.
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    constexpr uint64_t kSpaces = kOnes * 0x20;
    // Subtracting 0x20 from every byte sets the top bit of those below it: 0x1F becomes 0xFF,
    // while 0x41 becomes 0x21. ~word drops bytes whose top bit was already set, such as 0xC3 in
    // UTF-8 text. A borrow can flag the next byte wrongly, but it only starts at a byte that
    // really is low, so the answer for the whole word is right.
    const auto hasLowByte = [](uint64_t word)
    { return ((word - kSpaces) & ~word & kHighBits) != 0; };
    const auto bytewise = [](const char* at, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            if (static_cast<uint8_t>(at[i]) < 0x20 && at[i] != '\t')
            {
                return false;
            }
        }
        return true;
    };
    const char* at = text.data();
    size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8)
    {
        uint64_t word = 0;
        std::memcpy(&word, at, sizeof(word));
        // A flagged word may hold only tabs, so the bytes decide.
        if (hasLowByte(word) && !bytewise(at, 8))
        {
            return false;
        }
    }
    if (left > 0)
    {
        if (readableEnd - at >= 8)
        {
            uint64_t word = 0;
            std::memcpy(&word, at, sizeof(word));
            // `left` is 1 to 7 here, so the shift is 8 to 56 and stays below the word size. With 3
            // bytes left it is 40, which keeps the low three bytes.
            const uint64_t inText = ~uint64_t{0} >> (64 - 8 * left);  // little-endian order
            // Bytes beyond the text are replaced by spaces, so whatever lies there cannot affect
            // the result.
            word = (word & inText) | (kSpaces & ~inText);
            if (hasLowByte(word) && !bytewise(at, left))
            {
                return false;
            }
        }
        else if (!bytewise(at, left))
        {
            return false;
        }
    }
    // A final backslash would escape the closing quote when written. The empty test comes first
    // because back() needs at least one character.
    return text.empty() || text.back() != '\\';
}

bool AttrText::IsNumberText(std::string_view text)
{
    // The scan must end exactly at the end of the text: "12 " stops at 2 of 3 and fails, and npos
    // for an empty or malformed text never equals the size.
    return ScanNumber(text, 0) == text.size();
}

bool AttrText::IsLocText(std::string_view text)
{
    return IsLocDigits(text);
}
