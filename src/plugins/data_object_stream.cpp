/*
 * Turns a data set into a flat byte image and back. The image is an item count followed by the
 * items, each a length-prefixed key, a two-byte variant type and a value whose layout depends on
 * the type; numbers are stored low byte first. Write walks the set by index, and Read takes the
 * image from its start through ImageReader and sets the items by key as it goes, so both must
 * agree on every layout. A truncated image just ends the reading and keeps the items set so far;
 * only going over the caller's memory limit counts as failure.
 */
#include "plugins/data_object_stream.h"

#include "common/byte_buffer.h"
#include "platform/com_text.h"
#include "plugins/object_footprint.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Built with shifts, so the image does not depend on the host's byte order: 0x0102 goes out as 02
// 01 00 00.
void AppendU32(CByteBuffer& buffer, std::uint32_t value)
{
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    buffer.Append(bytes, 4);
}

// A length-prefixed GBK text with its NUL.
void AppendText(CByteBuffer& buffer, const std::string& text)
{
    // The length counts the NUL: "abc" is stored as 4 and four bytes, an empty text as 1 and a
    // single NUL.
    AppendU32(buffer, static_cast<std::uint32_t>(text.size() + 1));
    buffer.Append(text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// Reads from the buffer's read position and refuses anything that would run past its end.
class ImageReader {
public:
    explicit ImageReader(CByteBuffer& buffer) : m_buffer(buffer) {}

    // Unsigned, so it holds only while the read position is not past the end; the methods here
    // check before they move it.
    DWORD Remaining() const { return m_buffer.GetLength() - m_buffer.GetReadPosition(); }
    bool Bytes(void* output, DWORD count)
    {
        if (count > Remaining()) return false;
        m_buffer.Read(output, count);
        return true;
    }
    // The top byte is widened before its shift, since 0x80 or more moved up by 24 bits does not
    // fit in an int.
    bool U32(std::uint32_t* value)
    {
        BYTE bytes[4];
        if (!Bytes(bytes, 4)) return false;
        *value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
        return true;
    }
    // A length and that many bytes, of which the text is what comes before the first NUL.
    bool Text(std::string* text)
    {
        std::uint32_t length = 0;
        if (!U32(&length) || length > Remaining()) return false;
        text->assign(reinterpret_cast<const char*>(m_buffer.GetData() + m_buffer.GetReadPosition()), length);
        // Moves by the full length even if the text is cut at an earlier NUL, so the next field is
        // still found: six bytes "ab", NUL, "xyz" give "ab" and skip all six.
        m_buffer.SetReadPosition(m_buffer.GetReadPosition() + length);
        // A std::string ends in a NUL of its own, so strlen stops even if the stored bytes contain
        // none.
        text->resize(std::strlen(text->c_str()));
        return true;
    }

private:
    CByteBuffer& m_buffer;
};

}  // namespace

// Holds its own reference to the set until destruction. Null is accepted: Serialize then does
// nothing and ReadWithin returns FALSE.
CDataObjectStream::CDataObjectStream(ITKData* data) : m_data(data)
{
    if (m_data != nullptr) m_data->AddRef();
}

CDataObjectStream::~CDataObjectStream()
{
    if (m_data != nullptr) m_data->Release();
}

void CDataObjectStream::Serialize(CByteBuffer* buffer, BOOL save)
{
    if (m_data == nullptr || buffer == nullptr) return;
    if (save) {
        Write(*buffer);
    } else {
        // With this limit no item can be too large, so the result is always true and can be
        // dropped.
        Read(*buffer, SIZE_MAX);
    }
}

// FALSE for an exceeded limit leaves the items before it in the set. TRUE does not prove the image
// whole, as a truncated one gives TRUE too.
BOOL CDataObjectStream::ReadWithin(CByteBuffer* buffer, std::size_t maxBytes)
{
    if (m_data == nullptr || buffer == nullptr) return FALSE;
    return Read(*buffer, maxBytes) ? TRUE : FALSE;
}

// Appends to what the buffer holds, while Read starts at position 0, so the buffer must come in
// empty for its image to be read back.
void CDataObjectStream::Write(CByteBuffer& buffer)
{
    std::int32_t count = 0;
    m_data->GetCount(&count);
    AppendU32(buffer, static_cast<std::uint32_t>(count < 0 ? 0 : count));
    for (std::int32_t i = 0; i < count; ++i) {
        ScopedBstr key;
        VARIANT value;
        // Makes the value empty, so the type test and VariantClear below are well defined even if
        // GetItemAt writes nothing.
        VariantInit(&value);
        m_data->GetItemAt(i, key.Out(), &value);
        AppendText(buffer, key.Gbk());
        const WORD type = value.vt;
        const BYTE typeBytes[2] = {static_cast<BYTE>(type), static_cast<BYTE>(type >> 8)};
        buffer.Append(typeBytes, 2);
        // An item of a type not listed here goes out as key and type alone; Read passes over such
        // an item without setting it.
        if (type == VT_I4) {
            AppendU32(buffer, static_cast<std::uint32_t>(value.lVal));
        } else if (type == VT_R8) {
            std::uint64_t bits;
            // Copies the bit pattern, low half first: 1.0 goes out as 0x00000000, then 0x3FF00000.
            std::memcpy(&bits, &value.dblVal, 8);
            AppendU32(buffer, static_cast<std::uint32_t>(bits));
            AppendU32(buffer, static_cast<std::uint32_t>(bits >> 32));
        } else if (type == VT_BSTR) {
            AppendText(buffer, BstrToGbk(value.bstrVal));
        } else if (type == (VT_ARRAY | VT_UI1)) {
            // A null array is stored as length 0.
            const std::uint32_t length = value.parray == nullptr ? 0 : value.parray->rgsabound[0].cElements;
            AppendU32(buffer, length);
            void* bytes = nullptr;
            if (length > 0 && SafeArrayAccessData(value.parray, &bytes) == S_OK) {
                buffer.Append(bytes, length);
                SafeArrayUnaccessData(value.parray);
            }
        }
        VariantClear(&value);
    }
}

bool CDataObjectStream::Read(CByteBuffer& buffer, std::size_t maxBytes)
{
    buffer.SetReadPosition(0);
    ImageReader reader(buffer);
    std::uint32_t count = 0;
    if (!reader.U32(&count)) return true;
    // Tiny items cost the set far more than their bytes on the wire: what they will hold is counted
    // before each is made (texts as UTF-16, two bytes per GBK byte at most).
    std::size_t held = 0;
    // The sum runs over the whole image, and the item that crosses the limit is not set. A 4-byte
    // key with a 10-byte text is charged as DataItemBytes(8, 20); byte arrays count one for one.
    const auto fits = [&](std::size_t keyBytes, std::size_t valueBytes) {
        held += DataItemBytes(2 * keyBytes, valueBytes);
        return held <= maxBytes;
    };
    // Every item takes at least 7 bytes, so a damaged count ends with the buffer.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string keyText;
        BYTE typeBytes[2];
        if (!reader.Text(&keyText) || !reader.Bytes(typeBytes, 2)) return true;
        const WORD type = static_cast<WORD>(typeBytes[0] | (typeBytes[1] << 8));
        ScopedBstr key(keyText);
        if (type == VT_I4) {
            std::uint32_t value;
            if (!reader.U32(&value)) return true;
            if (!fits(keyText.size(), 0)) return false;
            m_data->SetLong(key, static_cast<std::int32_t>(value));
        } else if (type == VT_R8) {
            std::uint32_t low, high;
            if (!reader.U32(&low) || !reader.U32(&high)) return true;
            if (!fits(keyText.size(), 0)) return false;
            const std::uint64_t bits = low | (static_cast<std::uint64_t>(high) << 32);
            double value;
            std::memcpy(&value, &bits, 8);
            m_data->SetDouble(key, value);
        } else if (type == VT_BSTR) {
            std::string text;
            if (!reader.Text(&text)) return true;
            if (!fits(keyText.size(), 2 * text.size())) return false;
            m_data->SetString(key, ScopedBstr(text));
        } else if (type == (VT_ARRAY | VT_UI1)) {
            std::uint32_t length;
            // The length must fit in what is left, as SetBytes is given a pointer straight into
            // the buffer, and in a signed 32-bit number, which is how it is passed.
            if (!reader.U32(&length) || length > reader.Remaining() || length > 0x7FFFFFFFu) return true;
            if (!fits(keyText.size(), length)) return false;
            m_data->SetBytes(key, const_cast<std::uint8_t*>(buffer.GetData() + buffer.GetReadPosition()),
                             static_cast<std::int32_t>(length));
            // The bytes were taken without the reader, so the position is moved by hand; otherwise
            // the next key would be read from inside them.
            buffer.SetReadPosition(buffer.GetReadPosition() + length);
        }
    }
    return true;
}
