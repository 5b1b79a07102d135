// The receiving end of the plug-in data port on 4 MiB images: filling the byte buffer in the
// socket's 1 KiB pieces, beside a buffer that grows by a fixed 1 KiB step as the peer to beat, and
// reading a set of tiny items within one sender's bound. Prints milliseconds per image.
#include "common/byte_buffer.h"
#include "platform/com_ptr.h"
#include "platform/com_text.h"
#include "plugins/data_object_stream.h"
#include "plugins/tk_data.h"
#include "plugins/untaken_data_bounds.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kImageBytes = 4 << 20;
constexpr std::size_t kPiece = 1024;

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Small blocks that other connections' threads take from the same heap while an image comes in,
// so that a growing block cannot always grow where it lies.
struct Neighbours {
    std::vector<void*> blocks;
    void Take() { blocks.push_back(std::malloc(256)); }
    ~Neighbours()
    {
        for (void* block : blocks)
            std::free(block);
    }
};

// The growth the buffer had: a fixed step, every piece reallocating.
double FixedStepFill(const std::vector<char>& piece)
{
    Neighbours neighbours;
    const auto start = std::chrono::steady_clock::now();
    char* data = nullptr;
    std::size_t length = 0;
    for (std::size_t done = 0; done < kImageBytes; done += kPiece) {
        char* grown = static_cast<char*>(std::realloc(data, length + kPiece));
        if (grown == nullptr) break;
        data = grown;
        neighbours.Take();
        std::memcpy(data + length, piece.data(), kPiece);
        length += kPiece;
    }
    std::free(data);
    return Milliseconds(start);
}

double BufferFill(const std::vector<char>& piece)
{
    Neighbours neighbours;
    const auto start = std::chrono::steady_clock::now();
    CByteBuffer image;
    for (std::size_t done = 0; done < kImageBytes; done += kPiece) {
        image.Append(piece.data(), kPiece);
        neighbours.Take();
    }
    return Milliseconds(start);
}

double TinyItemsRead()
{
    auto source = ComPtr<CTKData>::Adopt(new CTKData);
    for (int i = 0; i < 260000; ++i)
        source->SetLong(ScopedBstr(std::to_string(i)), i);
    CByteBuffer image;
    CDataObjectStream(source.Get()).Serialize(&image, TRUE);
    const auto start = std::chrono::steady_clock::now();
    auto set = ComPtr<CTKData>::Adopt(new CTKData);
    CDataObjectStream(set.Get()).ReadWithin(&image, UntakenDataLimits{}.bytes.perAddress);
    std::int32_t count = 0;
    set->GetCount(&count);
    std::printf("tiny items: %u bytes on the wire, %d of 260000 items read within the bound\n",
                image.GetLength(), count);
    return Milliseconds(start);
}

}  // namespace

int main()
{
    const std::vector<char> piece(kPiece, 'x');
    constexpr int kRounds = 20;
    double fixed = 0, buffer = 0;
    // As the port serves one image after another: the allocator has seen large blocks come and go.
    for (int i = 0; i < kRounds; ++i) {
        fixed += FixedStepFill(piece);
        buffer += BufferFill(piece);
    }
    std::printf("4 MiB in 1 KiB pieces, %d images each: %.1f ms with a fixed 1 KiB step, %.1f ms with the "
                "byte buffer\n",
                kRounds, fixed / kRounds, buffer / kRounds);
    std::printf("reading the tiny items: %.1f ms\n", TinyItemsRead());
    return 0;
}
