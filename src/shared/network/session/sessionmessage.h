#pragma once

// The session protocol's bytes: the packet header in front of every message between peers,
// the fifteen message types, the compression of message bytes and the seek response's
// compressed broadcast form. docs/formats/session-protocol.md describes the layouts.
//
// Every reader checks each length and count against what remains of its buffer; a message
// whose buffer is invalid reads as type 0 and no receiver passes it on. Nothing is allocated
// beyond the buffer read or, for compressed bytes, beyond kMaxMessageBytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/networkmemorypool.h"

namespace Net::SessionMessage
{
// The largest legal message, after reassembly and inflation.
inline constexpr size_t kMaxMessageBytes = size_t{256} * 1024;
// The buffer a seek response is compressed into and inflated into.
inline constexpr size_t kSeekResponseBufferBytes = 4096;
// The first byte of a compressed seek response on the broadcast connection.
inline constexpr uint8_t kCompressedSeekResponseMarker = 4;
inline constexpr uint16_t kSeekMagic = 0x4851;

enum Type : uint8_t
{
    kInvalid = 0,
    kSeek = 1,
    kRequestJoin = 2,
    kIntegrityCheck = 3,
    kSeekResponse = 4,
    kRequestJoinResponse = 5,
    kAddPeer = 6,
    kRemovePeer = 7,
    kDropoutPeer = 8,
    kGameData = 9,
    kGameVoice = 10,
    kRouteCheck = 11,
    kNudge = 12,
    kPeerVerification = 14,
    kExtendedAck = 15,
};

// The 6-byte session packet header.
struct Header
{
    static constexpr size_t kSize = 6;
    static constexpr uint8_t kMarker = 16;

    static constexpr uint8_t kReliable = 0x01;
    static constexpr uint8_t kSequenced = 0x02;
    static constexpr uint8_t kCompressed = 0x04;
    static constexpr uint8_t kControl = 0x08;
    static constexpr uint8_t kAckOnly = 0x10;
    static constexpr uint8_t kFragment = 0x20;
    static constexpr uint8_t kLastFragment = 0x40;

    uint8_t flags = 0;
    uint16_t sequence = 0;  // 0 when the packet is not sequenced
    uint16_t ack = 0;       // highest reliable number received in order from the addressee

    // False when the buffer is shorter than the header, the marker is wrong or the last
    // fragment flag comes without the fragment flag.
    bool Read(const uint8_t* data, size_t size);
    // Appends the header's bytes.
    void Write(std::vector<uint8_t>& out) const;
};

// Sequence numbers run 1 to 65535 and wrap to 1, never 0.
uint16_t NextSequence(uint16_t current);
// True when b is newer than a, across the wrap.
bool IsNewer(uint16_t a, uint16_t b);

class Message : public SessionMemoryPool
{
public:
    virtual ~Message() = default;
    // The serialised size for the current contents.
    virtual size_t GetSize() const = 0;
    // Resizes `out` to GetSize and fills it. False (and `out` empty) when a field is longer
    // than its length can say or the message would exceed kMaxMessageBytes.
    virtual bool Write(std::vector<uint8_t>& out) const = 0;
    // Parses a buffer; the type becomes 0 when the buffer is invalid.
    virtual void Read(const uint8_t* data, size_t size) = 0;

    uint8_t GetType() const { return m_type; }
    bool IsValid() const { return m_type != kInvalid; }

protected:
    explicit Message(uint8_t type) : m_type(type) {}
    uint8_t m_type;
};

// The field layouts, one struct per message; the classes below add the operations. Text
// fields travel with their terminating zero, which the strings here leave out.
struct SeekFields
{
    uint16_t magic = kSeekMagic;
};
struct RequestJoinFields
{
    std::string joinerAddress;  // addresses joined by ';'
    std::vector<uint8_t> customData;
    std::string sessionAddress;
};
struct IntegrityCheckFields
{
    std::vector<uint16_t> peerIds;
};
struct SeekResponseFields
{
    std::string hostAddress;
    std::vector<uint8_t> sessionData;
};
struct RequestJoinResponseFields
{
    std::vector<uint8_t> customData;  // the refused joiner's, echoed
    std::string reasonText;
    int32_t reasonCode = 0;
};
struct AddPeerFields
{
    uint16_t peerId = 0;
    std::string address;
    std::vector<uint8_t> customData;
};
struct RemovePeerFields
{
    uint16_t peerId = 0;
    int32_t reasonCode = 0;
    std::string reasonText;
};
struct GameDataFields
{
    static constexpr int32_t kBogusChannel = -2;
    uint16_t sourcePeerId = 0;
    int32_t channel = 0;
    std::vector<uint8_t> data;  // 32-bit length
};
struct GameVoiceFields
{
    std::vector<uint8_t> data;
};
struct RouteCheckFields
{
    uint16_t peerId = 0;
    std::string sessionAddress;
};
struct NudgeFields
{
};
struct PeerVerificationFields
{
    uint16_t peerId = 0;
    std::vector<uint8_t> data;  // 32-bit length
};
struct ExtendedAckFields
{
    std::vector<uint16_t> sequenceNumbers;
};

// A message class: its fields plus the operations, for one type byte.
template <uint8_t kType, class Fields>
class MessageOf final : public Message, public Fields
{
public:
    static constexpr uint8_t kMessageType = kType;
    MessageOf() : Message(kType) {}
    size_t GetSize() const override;
    bool Write(std::vector<uint8_t>& out) const override;
    void Read(const uint8_t* data, size_t size) override;
};

using SeekMessage = MessageOf<kSeek, SeekFields>;
using RequestJoinMessage = MessageOf<kRequestJoin, RequestJoinFields>;
using IntegrityCheckMessage = MessageOf<kIntegrityCheck, IntegrityCheckFields>;
using SeekResponseMessage = MessageOf<kSeekResponse, SeekResponseFields>;
using RequestJoinResponseMessage = MessageOf<kRequestJoinResponse, RequestJoinResponseFields>;
using AddPeerMessage = MessageOf<kAddPeer, AddPeerFields>;
using RemovePeerMessage = MessageOf<kRemovePeer, RemovePeerFields>;
using DropoutPeerMessage = MessageOf<kDropoutPeer, RemovePeerFields>;
using GameDataMessage = MessageOf<kGameData, GameDataFields>;
using GameVoiceMessage = MessageOf<kGameVoice, GameVoiceFields>;
using RouteCheckMessage = MessageOf<kRouteCheck, RouteCheckFields>;
using NudgeMessage = MessageOf<kNudge, NudgeFields>;
using PeerVerificationMessage = MessageOf<kPeerVerification, PeerVerificationFields>;
using ExtendedAckMessage = MessageOf<kExtendedAck, ExtendedAckFields>;

// Who a buffer came from decides which types may be built from it.
enum class Source
{
    kPeer,          // an established peer: 3, 5, 6, 7, 8, 9, 10, 14, 15
    kIntroduction,  // an introduction packet: 2, 11
    kBroadcast,     // the broadcast listener: 1, 4
};

struct MessageDeleter
{
    void operator()(Message* message) const { delete message; }
};
using MessagePtr = std::unique_ptr<Message, MessageDeleter>;

// An empty message of a type the source may send; null for any other type (or no pool room).
MessagePtr Create(uint8_t type, Source source);
// Builds the message by its type byte and reads it; null when the type is not one the source
// may send or the buffer is invalid.
MessagePtr Parse(const uint8_t* data, size_t size, Source source);

// Compresses `size` bytes when that makes them shorter: true with the stream in `out`; false
// (and `out` untouched) when the stream would not be shorter or compression failed.
bool Compress(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
// Inflates a zlib stream into at most `limit` bytes, starting from 4,096 and doubling. False,
// with a trace, when the stream is corrupt or needs more than `limit`.
bool Inflate(const uint8_t* data, size_t size, size_t limit, std::vector<uint8_t>& out);

// The message bytes that follow the session header. With `compress`, the compressed form is
// used when shorter and `compressed` tells whether it was (the header's flag 0x04). False when
// the message cannot be written.
bool Encode(const Message& message, bool compress, std::vector<uint8_t>& out, bool& compressed);
// Received message bytes (after reassembly), inflated first when the header said compressed.
MessagePtr Decode(const uint8_t* data, size_t size, bool compressed, Source source);

// The compressed broadcast form of a seek response: byte 4, then the zlib stream of the
// message without its type byte, within kSeekResponseBufferBytes. False when it does not fit.
bool WriteCompressedSeekResponse(const SeekResponseMessage& message, std::vector<uint8_t>& out);
// False when the packet is not that form, does not inflate within kSeekResponseBufferBytes or
// is not a valid seek response.
bool ReadCompressedSeekResponse(const uint8_t* data, size_t size, SeekResponseMessage& message);
}  // namespace Net::SessionMessage
