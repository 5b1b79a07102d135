#pragma once
// The byte image of a data set, which carries a set between hosts and keeps the plug-ins' stored
// configuration. Little-endian: a 4-byte item count, then per item a 4-byte key length (with its
// NUL), the GBK key and its NUL, a 2-byte value type and the value: 4 bytes (VT_I4), 8 bytes
// (VT_R8), a 4-byte length and the GBK text with its NUL (VT_BSTR), a 4-byte count and the bytes
// (VT_ARRAY | VT_UI1); other types carry nothing.
#include "platform/win_types.h"
#include "plugin_api/tk_plugin.h"

#include <cstddef>

class CByteBuffer;

class CDataObjectStream {
public:
    // Holds a reference to the set (which may be null).
    explicit CDataObjectStream(ITKData* data);
    virtual ~CDataObjectStream();
    CDataObjectStream(const CDataObjectStream&) = delete;
    CDataObjectStream& operator=(const CDataObjectStream&) = delete;

    // save: appends the set's image to the buffer. Otherwise reads the image from the buffer's start
    // into the set, replacing items of the same keys and keeping the others. An image that is cut
    // short or whose lengths run past its end keeps the items read before the damage and stops there;
    // nothing is read beyond the buffer. Nothing happens without a set.
    void Serialize(CByteBuffer* buffer, BOOL save);
    // Reads as Serialize does, but stops before an item that would make the items read hold more
    // than maxBytes (object_footprint.h's measure) and answers FALSE then; FALSE also without a set.
    BOOL ReadWithin(CByteBuffer* buffer, std::size_t maxBytes);

private:
    void Write(CByteBuffer& buffer);
    bool Read(CByteBuffer& buffer, std::size_t maxBytes);

    ITKData* m_data;
};
