// The ID3v2 headers decoded and encoded side by side, the frame kinds and the known frames.
#include "tags/id3v2_format.h"

#include <cstring>

#include "tags/byte_order.h"

// ---- tag header ------------------------------------------------------------------------------

void DecodeTagHead(const uint8_t* bytes, uint32_t have, TagHead* head) {
    memset(head, 0, sizeof *head);
    if (have < kId3MarkerSize || memcmp(bytes + kTagMarker, "ID3", kId3MarkerSize) != 0) return;
    if (have < kId3HeaderSize) {
        head->cut = 1;
        return;
    }
    head->present = 1;
    head->major = bytes[kTagMajor];
    head->revision = bytes[kTagRevision];
    head->flags = bytes[kTagFlags];
    head->size = TagSizeField(bytes + kTagSizeBytes);
    head->sizeValid = ((bytes[kTagSizeBytes] | bytes[kTagSizeBytes + 1] | bytes[kTagSizeBytes + 2] |
                        bytes[kTagSizeBytes + 3]) &
                       0x80) == 0;
    head->audioStart = (uint64_t)kId3HeaderSize + head->size;
    if (head->major == 4 && (head->flags & kId3FlagFooter)) head->audioStart += kId3FooterSize;
}

void EncodeTagHead(uint8_t* bytes, uint32_t tagSize, uint8_t major) {
    memcpy(bytes + kTagMarker, "ID3", kId3MarkerSize);
    bytes[kTagMajor] = major;
    bytes[kTagRevision] = kWrittenRevision;
    bytes[kTagFlags] = 0;
    PutSyncsafe32(bytes + kTagSizeBytes, tagSize);
}

int DecodeTagFoot(const uint8_t* bytes, uint32_t have, uint64_t* tagBytes) {
    if (have < kId3FooterSize || memcmp(bytes + kTagMarker, "3DI", kId3MarkerSize) != 0) return 0;
    *tagBytes = (uint64_t)kId3HeaderSize + Syncsafe32(bytes + kTagSizeBytes) + kId3FooterSize;
    return 1;
}

// ---- frame header ----------------------------------------------------------------------------

namespace {

// The identifier bytes as one value, first byte lowest, as FrameId builds it.
uint32_t IdentifierOf(const uint8_t* bytes, uint32_t length) {
    uint32_t identifier = 0;
    for (uint32_t i = 0; i < length; ++i) identifier |= (uint32_t)bytes[i] << (8 * i);
    return identifier;
}

}  // namespace

FrameHead DecodeFrameHead(const uint8_t* bytes, int major) {
    FrameHead head;
    head.identifier = IdentifierOf(bytes + kFrameIdBytes, kFrameIdSize);
    head.size = major == 4 ? Syncsafe32(bytes + kFrameSizeBytes) : Be32(bytes + kFrameSizeBytes);
    head.flags = Be16(bytes + kFrameFlagBytes);
    return head;
}

void EncodeFrameHead(const Id3v2Frame& frame, uint8_t* bytes, int major) {
    for (uint32_t i = 0; i < kFrameIdSize; ++i)  // the four bytes as held
        bytes[kFrameIdBytes + i] = (uint8_t)(frame.identifier >> (8 * i));
    if (major == kMajor24) {
        PutSyncsafe32(bytes + kFrameSizeBytes, frame.size);
        PutBe16(bytes + kFrameFlagBytes, V24FlagsOf(frame.flags));
        return;
    }
    PutBe32(bytes + kFrameSizeBytes, frame.size);
    PutBe16(bytes + kFrameFlagBytes, frame.flags);
}

FrameHead DecodeFrame22Head(const uint8_t* bytes) {
    FrameHead head;
    head.identifier = IdentifierOf(bytes + kFrame22IdBytes, kFrame22IdSize);
    head.size = Be24(bytes + kFrame22SizeBytes);
    head.flags = 0;
    return head;
}

// ---- frame kinds and the known frames --------------------------------------------------------

namespace {

// Encoding 0, then for COMM the language code "eng" and for COMM and WXXX the terminator of an
// empty description.
const uint8_t kTextPrefix[] = {0x00};
const uint8_t kCommentPrefix[] = {0x00, 'e', 'n', 'g', 0x00};
const uint8_t kUrlPrefix[] = {0x00, 0x00};
static_assert(sizeof kTextPrefix == kTextStart, "the text follows the encoding byte");
static_assert(sizeof kCommentPrefix == kCommentDescription + 1, "language, empty description");
static_assert(sizeof kUrlPrefix == kUrlDescription + 1, "empty description");

}  // namespace

FramePrefix PrefixOf(FrameKind kind) {
    switch (kind) {
        case kFrameKindComment: return {kCommentPrefix, sizeof kCommentPrefix};
        case kFrameKindUrl: return {kUrlPrefix, sizeof kUrlPrefix};
        case kFrameKindText: break;
    }
    return {kTextPrefix, sizeof kTextPrefix};
}

FrameKind FrameKindOf(uint32_t identifier) {
    if (identifier == kFrameCOMM) return kFrameKindComment;
    if (identifier == kFrameWXXX) return kFrameKindUrl;
    return kFrameKindText;
}

int IsKnownFrame(uint32_t identifier) {
    for (uint32_t known : kKnownFrames)
        if (known == identifier) return 1;
    return 0;
}
