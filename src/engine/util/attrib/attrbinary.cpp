/*
 * Turns an attribute tree into a chunked byte file and back, and picks between this form and the
 * text form for callers that may hold either. Write gathers the tree's distinct texts, fills three
 * payloads in memory and wraps them in one folder. Read takes the chunks in the same order, hands
 * the texts to an AttrBuilder, and lets NodeReader replay the nodes into that builder while it
 * folds the checksum. The builder carries the state from the text step to the node step, so the
 * texts must be complete before the first node. The caller's tree is assigned only once the checks
 * have passed.
 */
#include "engine/util/attrib/attrbinary.h"

#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/base/endian.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attrbuilder.h"
#include "engine/util/attrib/attrtext.h"

namespace
{
constexpr fs::ChunkId kFolderId("ATRB");
constexpr fs::ChunkId kHeadId("HEAD");
constexpr fs::ChunkId kStringsId("STRS");
constexpr fs::ChunkId kNodesId("NODE");
// Write cuts a longer name to this many bytes, and Read turns down a head that states more.
constexpr size_t kMaxNameBytes = 1024;
// Every node brings at most a label and a value, and text 0 is the empty text.
constexpr size_t kMaxTexts = 2 * AttributeTree::kMaxNodes + 1;
// A kind byte and two 32-bit fields, 1 + 4 + 4. Run uses it both to bound the count and as the
// stride of its loop.
constexpr size_t kNodeBytes = 9;  // the smallest node: kind, label, value or child count

// The fields of the HEAD chunk except the name, which Read skips. The counts are compared with
// those the other two chunks state, the checksum with the one NodeReader folds.
struct Header
{
    uint32_t version = 0;
    uint32_t checksum = 0;
    uint32_t textCount = 0;
    uint32_t nodeCount = 0;
};

// The texts of a tree, each once, with the index each of the tree's text indices maps to.
struct TextTable
{
    std::vector<std::string_view> texts{std::string_view()};
    std::vector<uint32_t> remap;

    // The views point into the tree's own text storage, so the table must not outlive the tree or
    // a change to it. Tree texts "", "a", "b", "a" give three entries and the remap {0, 1, 2, 1}.
    explicit TextTable(const AttributeTree& tree) : remap(tree.GetTextCount(), 0)
    {
        std::unordered_map<std::string_view, uint32_t> seen;
        seen.emplace(std::string_view(), 0);
        for (uint32_t i = 1; i < tree.GetTextCount(); ++i)
        {
            const std::string_view text = tree.GetText(i);
            // The size before the push is the index a new text will get. For a text seen before,
            // emplace keeps the old entry and `at` leads to its index.
            const auto [at, added] = seen.emplace(text, static_cast<uint32_t>(texts.size()));
            if (added)
            {
                texts.push_back(text);
            }
            remap[i] = at->second;
        }
    }
};

void WriteChunk(fs::Chunky& chunky, fs::ChunkId id, const std::vector<uint8_t>& payload)
{
    chunky.WriteDataChunk(id, AttrBinary::kChunkVersion);
    chunky.GetAdapter().WriteBytes(payload.data(), payload.size());
    chunky.PopChunk();
}

// The payload of the next data chunk, which must have this id and the known version: the
// bytes in place in the file, which `stream` reads from its start.
std::span<const uint8_t> ReadChunk(fs::Chunky& chunky, fs::RamStream& stream,
                                   std::span<const uint8_t> file, fs::ChunkId id)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(id, AttrBinary::kChunkVersion);
    if (header.GetVersion() != AttrBinary::kChunkVersion)
    {
        throw fs::Chunky::Exception("chunk " + id.ToString() + " of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    // Taken after the chunk header is read and before the pop, so this is where the payload
    // begins.
    const uint64_t start = stream.Tell();
    // The first test keeps the subtraction from wrapping. With a file of 100 bytes and a start of
    // 60, a size of 41 is turned down.
    if (start > file.size() || header.GetSize() > file.size() - start)
    {
        throw fs::Chunky::Exception("chunk " + id.ToString() + " larger than its file");
    }
    chunky.PopChunk();
    return file.subspan(static_cast<size_t>(start), header.GetSize());
}

// Checks the node records and replays them as builder calls. It serves one successful Run: Finish
// empties the builder, texts included, while m_textCount keeps the old number.
class NodeReader
{
public:
    // `builder` holds the file's texts already.
    NodeReader(const Header& header, AttrBuilder& builder, AttrReadError& error)
        : m_header(header), m_builder(builder), m_textCount(builder.GetTextCount()), m_error(error)
    {
    }

    bool Run(std::span<const uint8_t> payload, AttributeTree& tree)
    {
        base::ByteReader in(payload);
        uint32_t count = 0;
        // A count of zero is refused because the root must be there; this also keeps `count - 1`
        // below from wrapping.
        if (!in.ReadCount(count, AttributeTree::kMaxNodes, kNodeBytes) ||
            count != m_header.nodeCount || count == 0)
        {
            return Fail("node count does not match the header or the chunk");
        }
        // Every node has the same size, so one check bounds them all.
        std::span<const uint8_t> records;
        if (in.GetRemaining() != static_cast<size_t>(count) * kNodeBytes ||
            !in.Take(in.GetRemaining(), records))
        {
            return Fail("the node chunk does not hold its nodes exactly");
        }
        AttrBuilder& builder = m_builder;
        builder.ReserveNodes(count);
        AttrCanonicalCrc crc;  // the nodes come in the canonical order
        std::array<uint32_t, AttributeTree::kMaxDepth + 1> open;  // children still to come
        size_t depth = 0;                                         // open tables, root included
        const uint8_t* record = records.data();
        for (uint32_t i = 0; i < count; ++i, record += kNodeBytes)
        {
            const uint8_t kind = record[0];
            const uint32_t label = base::ReadLE32(record + 1);
            const uint32_t value = base::ReadLE32(record + 5);
            // The order of the tests matters: the label index must be in range before GetText uses
            // it, and the kind before it is cast to AttrKind.
            if (kind >= kAttrKindCount || label >= m_textCount ||
                builder.GetText(label).size() > AttributeTree::kMaxLabelBytes)
            {
                return Fail("malformed node " + std::to_string(i));
            }
            const auto nodeKind = static_cast<AttrKind>(kind);
            if (i == 0)
            {
                if (nodeKind != AttrKind::Table || label != 0 || value > count - 1)
                {
                    return Fail("the first node is not the root table");
                }
                // The root goes into the checksum but not to the builder, which opened its own
                // root when it was constructed.
                crc.Table({}, value);
                open[depth++] = value;
                continue;
            }
            // Several tables can end at the same node, hence the loop. Take a root of 2, a table
            // of 1, a leaf and a leaf: after the first leaf the counts are {1, 0}, so the second
            // leaf closes the table and then uses up the root's last child.
            while (depth > 0 && open[depth - 1] == 0)
            {
                --depth;
                builder.EndTable();
            }
            // The root was full and yet another node follows. The EndTable call made for the root
            // did nothing, since the builder closes it only in Finish.
            if (depth == 0)
            {
                return Fail("node " + std::to_string(i) + " lies outside the root table");
            }
            --open[depth - 1];
            // Depth 1 means that the parent is the root. Further down an empty label is allowed
            // and makes a positional child.
            if (depth == 1 && label == 0)
            {
                return Fail("node " + std::to_string(i) + " at the top has no label");
            }
            if (nodeKind == AttrKind::Table)
            {
                // Only `count - 1 - i` nodes follow this one: of 4 nodes, node 1 may state at most
                // 2 children. The depth test also keeps the write to `open[depth]` within its
                // kMaxDepth + 1 slots.
                if (value > count - 1 - i || depth > AttributeTree::kMaxDepth)
                {
                    return Fail("table node " + std::to_string(i) + " is malformed");
                }
                builder.BeginTableAt(label);
                crc.Table(builder.GetText(label), value);
                open[depth++] = value;
                continue;
            }
            // For a leaf the last field is a text index, not a child count, and it must be in
            // range before the text is fetched.
            if (value >= m_textCount || !IsValidLeaf(nodeKind, builder.GetText(value)))
            {
                return Fail("leaf node " + std::to_string(i) + " has a malformed value");
            }
            builder.LeafAt(nodeKind, label, value);
            crc.Leaf(nodeKind, builder.GetText(label), builder.GetText(value));
        }
        // Tables may still be open here, as Finish closes them, but none may be waiting for
        // children.
        for (size_t level = 0; level < depth; ++level)
        {
            if (open[level] != 0)
            {
                return Fail("a table's children end early");
            }
        }
        // Write stores the result of ComputeContentChecksum, so AttrCanonicalCrc has to fold the
        // same content in the same order.
        if (crc.Finish() != m_header.checksum)
        {
            return Fail("the content checksum does not match the header");
        }
        tree = builder.Finish();
        return true;
    }

private:
    // Leaves keep their values as text, so numbers, booleans and locs are checked by their
    // spelling.
    static bool IsValidLeaf(AttrKind kind, std::string_view value)
    {
        switch (kind)
        {
            case AttrKind::String:
                return true;
            case AttrKind::Number:
                return AttrText::IsNumberText(value);
            case AttrKind::Bool:
                return value == "true" || value == "false";
            case AttrKind::Loc:
                return AttrText::IsLocText(value);
            case AttrKind::Table:
                break;
        }
        return false;
    }

    bool Fail(const std::string& message)
    {
        m_error.message = message;
        return false;
    }

    const Header& m_header;
    AttrBuilder& m_builder;
    size_t m_textCount = 0;
    AttrReadError& m_error;
};
}  // namespace

std::vector<uint8_t> AttrBinary::Write(const AttributeTree& tree, const std::string& name)
{
    // Built first because the head states its size and the node records store its indices.
    const TextTable table(tree);

    std::vector<uint8_t> head;
    base::ByteWriter headOut(head);
    headOut.WriteU32(AttributeTree::kVersion);
    headOut.WriteByteArray(std::string_view(name).substr(0, kMaxNameBytes));
    headOut.WriteU32(tree.ComputeContentChecksum());
    headOut.WriteU32(static_cast<uint32_t>(table.texts.size()));
    headOut.WriteU32(static_cast<uint32_t>(tree.GetNodeCount()));

    std::vector<uint8_t> strings;
    base::ByteWriter stringsOut(strings);
    stringsOut.WriteU32(static_cast<uint32_t>(table.texts.size()));
    for (const std::string_view text : table.texts)
    {
        stringsOut.WriteByteArray(text);
    }

    // Pre-order from the root, following the child lists.
    std::vector<uint8_t> nodes;
    base::ByteWriter nodesOut(nodes);
    nodesOut.WriteU32(static_cast<uint32_t>(tree.GetNodeCount()));
    // A stack takes the place of recursion. Children are pushed last to first, so for children A
    // and B it holds B, A: A is popped next and its whole subtree is written before B.
    std::vector<uint32_t> pending{AttributeTree::kRoot};
    while (!pending.empty())
    {
        const AttrNode& node = tree.GetNode(pending.back());
        pending.pop_back();
        nodesOut.WriteU8(static_cast<uint8_t>(node.kind));
        nodesOut.WriteU32(table.remap[node.label]);
        if (node.kind == AttrKind::Table)
        {
            nodesOut.WriteU32(node.childCount);
            for (uint32_t i = node.childCount; i > 0; --i)
            {
                pending.push_back(tree.GetChild(node, i - 1));
            }
        }
        else
        {
            nodesOut.WriteU32(table.remap[node.value]);
        }
    }

    fs::RamStream stream;
    stream.Open(head.size() + strings.size() + nodes.size() + 256, fs::ByteStream::ModeWrite);
    {
        // The payloads go out in the order in which Read asks for them. The Chunky's life ends
        // with this block, before the buffer is copied out.
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk(kFolderId, kFolderVersion);
        WriteChunk(chunky, kHeadId, head);
        WriteChunk(chunky, kStringsId, strings);
        WriteChunk(chunky, kNodesId, nodes);
        chunky.PopChunk();
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

bool AttrBinary::Read(std::span<const uint8_t> bytes, AttributeTree& tree, AttrReadError& error,
                      uint32_t* checksum)
{
    // Tested before any parsing; the limit also keeps the text offsets taken below within 32 bits.
    if (bytes.size() > AttributeTree::kMaxFileBytes)
    {
        error.message = "the file is larger than 16 MiB";
        return false;
    }
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    Header header;
    std::span<const uint8_t> strings;
    std::span<const uint8_t> nodes;
    try
    {
        const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk(kFolderId, kFolderVersion);
        if (folder.GetVersion() != kFolderVersion)
        {
            error.message =
                "unknown version " + std::to_string(folder.GetVersion()) + " of the ATRB folder";
            return false;
        }
        const std::span<const uint8_t> head = ReadChunk(chunky, stream, bytes, kHeadId);
        base::ByteReader in(head);
        uint32_t nameLength = 0;
        in.ReadU32(header.version);
        if (in.ReadU32(nameLength) && (nameLength > kMaxNameBytes || !in.Skip(nameLength)))
        {
            error.message = "malformed HEAD chunk";
            return false;
        }
        in.ReadU32(header.checksum);
        in.ReadU32(header.textCount);
        in.ReadU32(header.nodeCount);
        // The single reads above go untested; a failed one shows up here, and so do surplus bytes.
        // The version is judged only afterwards, so a head of another layout is reported as
        // malformed, not as an unknown version.
        if (in.HasFailed() || !in.IsAtEnd())
        {
            error.message = "malformed HEAD chunk";
            return false;
        }
        if (header.version != AttributeTree::kVersion)
        {
            error.message = "unknown attribute format version " + std::to_string(header.version);
            return false;
        }
        // Both spans point into `bytes`, so they stay usable after the chunks are popped.
        strings = ReadChunk(chunky, stream, bytes, kStringsId);
        nodes = ReadChunk(chunky, stream, bytes, kNodesId);
        chunky.PopChunk();
    }
    catch (const fs::ByteStream::Exception& failure)
    {
        error.message = failure.what();
        return false;
    }

    base::ByteReader in(strings);
    uint32_t count = 0;
    // Each text takes at least the 4 bytes of its length, which ties the count to the bytes
    // present. Zero is refused because text 0 must be there.
    if (!in.ReadCount(count, kMaxTexts, 4) || count != header.textCount || count == 0)
    {
        error.message = "text count does not match the header or the chunk";
        return false;
    }
    // The texts in place: each a 32-bit length and its bytes, checked against the chunk's end.
    const std::string_view block(reinterpret_cast<const char*>(strings.data()), strings.size());
    const char* at = block.data() + in.GetPosition();
    const char* const end = block.data() + block.size();
    AttrBuilder builder;
    // The builder copies the whole chunk, length fields included; the spans added below step over
    // those fields.
    builder.SetTextBlock(block, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (end - at < 4)
        {
            error.message = "text " + std::to_string(i) + " is truncated";
            return false;
        }
        const uint32_t length = base::ReadLE32(reinterpret_cast<const uint8_t*>(at));
        at += 4;
        // The length is compared with the bytes left before `at` moves, so a huge value cannot
        // carry the pointer past the end.
        if (length > AttributeTree::kMaxTextBytes || length > static_cast<size_t>(end - at))
        {
            error.message = "text " + std::to_string(i) + " is truncated or too long";
            return false;
        }
        const std::string_view text(at, length);
        at += length;
        if (!AttrText::IsValidTextIn(text, end) || (i == 0 && length != 0))
        {
            error.message = "text " + std::to_string(i) + " is malformed";
            return false;
        }
        // The offset counts from the start of the chunk. Text 0 sits at 8, after the count and its
        // own length; a text 1 of "abc" has its length at 8 and its bytes at 12.
        builder.AddBlockText(static_cast<uint32_t>(text.data() - block.data()), length);
    }
    if (at != end)
    {
        error.message = "bytes after the last text";
        return false;
    }
    if (!NodeReader(header, builder, error).Run(nodes, tree))
    {
        return false;
    }
    // Written only on success, so a failed read leaves the caller's value alone.
    if (checksum != nullptr)
    {
        *checksum = header.checksum;
    }
    return true;
}

bool AttrBinary::LooksBinary(std::span<const uint8_t> bytes)
{
    // The array has a ninth byte, the closing null, which is left out of the comparison. The size
    // test comes first so that a shorter input is not read past its end.
    static constexpr char kTag[] = "AFL2CHNK";
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kTag, 8) == 0;
}

bool AttrBinary::ReadForm(bool binary, std::span<const uint8_t> bytes, AttributeTree& tree,
                          AttrReadError& error)
{
    if (binary)
    {
        return Read(bytes, tree, error);
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return AttrText::Parse(text, tree, error);
}

// When this returns false, `checksum` keeps its old value in both forms.
bool AttrBinary::ReadFormWithChecksum(bool binary, std::span<const uint8_t> bytes,
                                      AttributeTree& tree, uint32_t& checksum, AttrReadError& error)
{
    if (binary)
    {
        // The header's checksum: the read has just folded the tree and found it equal.
        return Read(bytes, tree, error, &checksum);
    }
    if (!ReadForm(false, bytes, tree, error))
    {
        return false;
    }
    checksum = tree.ComputeContentChecksum();
    return true;
}
