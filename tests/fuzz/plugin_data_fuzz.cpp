// Feeds arbitrary bytes as what a peer sends on the plug-in data port after the plug-in's name: the
// image is read into a data set within a bound, which is then measured, written back and turned into
// its XML text, as the program does with a set left for the user.
#include "common/byte_buffer.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/data_object_stream.h"
#include "plugins/object_footprint.h"
#include "plugins/tk_data.h"
#include "plugins/tk_data_xml.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Small enough that the bound is met by inputs of a few kilobytes.
    constexpr std::size_t kMaxHeld = 64 * 1024;
    CByteBuffer image;
    if (size > 0 && image.Append(data, static_cast<DWORD>(size)) != size) return 0;
    ComPtr<CTKData> set = ComPtr<CTKData>::Adopt(new CTKData);
    CDataObjectStream(set.Get()).ReadWithin(&image, kMaxHeld);
    std::unordered_set<IUnknown*> counted;
    const std::size_t held = ObjectFootprint(set.Get(), counted);
    // A set read within the bound holds no more than it, besides the set's own share.
    if (held > kMaxHeld + 1024) std::abort();
    CByteBuffer written;
    CDataObjectStream(set.Get()).Serialize(&written, TRUE);
    const std::string xml = DataSetToXml(*set.Get());
    if (xml.size() > DataSetXmlLength(*set.Get())) std::abort();
    return 0;
}
