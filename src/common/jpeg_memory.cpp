/*
 * Compresses and decompresses pictures through libjpeg between memory buffers. Both encoders pass
 * an array of row pointers to CompressToMemory, which codes it into a buffer the library
 * allocates, and leave copying and freeing to DeliverJpeg. The decoder reads row by row into one
 * packed RGB buffer. Each use of the library installs JumpingErrors and sets its recovery point
 * before creating the libjpeg object, because libjpeg's error exit must not return and can come
 * from the calls that follow.
 */
#include "common/jpeg_memory.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {


// The library's error exit jumps back to the call's recovery point instead of ending the program.
struct JumpingErrors {
    // Must stay the first member: libjpeg knows only the address of manager, and JpegErrorJump
    // casts it back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
};

void JpegErrorJump(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->recovery, 1);
}

// Replaces the default, which prints to stderr.
void QuietMessage(j_common_ptr) {}

void InstallErrors(JumpingErrors& errors)
{
    // Fills in the standard handlers, so the two replacements have to follow it.
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegErrorJump;
    errors.manager.output_message = QuietMessage;
}

}  // namespace

namespace {

// Codes the rows (components bytes a pixel, in the given order) into memory that libjpeg allocates
// (*produced, freed by the caller also after a failure).
bool CompressToMemory(const BYTE* const* rows, UINT width, UINT height, int components, J_COLOR_SPACE space,
                      int quality, unsigned char** produced, unsigned long* producedSize)
{
    jpeg_compress_struct info;
    JumpingErrors errors;
    info.err = &errors.manager;
    InstallErrors(errors);
    if (setjmp(errors.recovery)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, produced, producedSize);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on in_color_space, so that is set first, and they include a quality, so
    // jpeg_set_quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Each call is offered the rows still left and next_scanline advances by those taken, so the
    // loop ends once all are coded.
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, const_cast<JSAMPARRAY>(rows + info.next_scanline), info.image_height - info.next_scanline);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

// Hands the produced picture to out when it fits in *size; *size becomes what it needs.
BOOL DeliverJpeg(bool coded, unsigned char* produced, unsigned long producedSize, BYTE* out, DWORD* size)
{
    const DWORD capacity = *size;
    *size = static_cast<DWORD>(producedSize);
    const BOOL fits = coded && producedSize <= capacity;
    if (fits) std::memcpy(out, produced, producedSize);
    std::free(produced);
    return fits;
}

}  // namespace

BOOL RgbToJpegMemory(const BYTE* rgb, BYTE* out, UINT width, UINT height, BOOL colour, int quality,
                     DWORD* size)
{
    if (rgb == nullptr || out == nullptr || width == 0 || height == 0 || size == nullptr) return FALSE;
    std::vector<BYTE> grey;
    if (!colour) {
        grey.resize(static_cast<std::size_t>(width) * height);
        // Weighted brightness with the fraction cut off: red 100, green 150, blue 200 gives 29.9 +
        // 88.05 + 22.8 = 140.75, stored as 140.
        for (std::size_t i = 0; i < grey.size(); ++i)
            grey[i] = static_cast<BYTE>(0.299 * rgb[3 * i] + 0.587 * rgb[3 * i + 1] + 0.114 * rgb[3 * i + 2]);
    }
    const UINT components = colour ? 3 : 1;
    const BYTE* pixels = colour ? rgb : grey.data();
    std::vector<const BYTE*> rows(height);
    for (UINT y = 0; y < height; ++y) rows[y] = pixels + static_cast<std::size_t>(y) * width * components;
    unsigned char* produced = nullptr;
    unsigned long producedSize = 0;
    const bool coded = CompressToMemory(rows.data(), width, height, static_cast<int>(components),
                                        colour ? JCS_RGB : JCS_GRAYSCALE, quality, &produced, &producedSize);
    return DeliverJpeg(coded, produced, producedSize, out, size);
}

BOOL BgrRowsToJpegMemory(const BYTE* const* rows, BYTE* out, UINT width, UINT height, int quality, DWORD* size)
{
    if (rows == nullptr || out == nullptr || width == 0 || height == 0 || size == nullptr) return FALSE;
    unsigned char* produced = nullptr;
    unsigned long producedSize = 0;
    const bool coded = CompressToMemory(rows, width, height, 3, JCS_EXT_BGR, quality, &produced, &producedSize);
    return DeliverJpeg(coded, produced, producedSize, out, size);
}

std::vector<BYTE> JpegMemoryToRgb(const BYTE* data, DWORD size, UINT* width, UINT* height, std::uint64_t maxPixels)
{
    *width = *height = 0;
    // Declared before the recovery point, so that a jump back leaves them whole.
    std::vector<BYTE> rgb, row;
    if (data == nullptr || size == 0) return rgb;
    jpeg_decompress_struct info;
    JumpingErrors errors;
    info.err = &errors.manager;
    InstallErrors(errors);
    if (setjmp(errors.recovery)) {
        jpeg_destroy_decompress(&info);
        *width = *height = 0;
        // Rows decoded before the error are discarded, so a failed call returns no partial
        // picture.
        rgb.clear();
        return rgb;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The header already gives the size, so too large a picture is refused before
    // jpeg_start_decompress and the resize below claim memory; width and height stay 0.
    if (static_cast<std::uint64_t>(info.image_width) * info.image_height > maxPixels) {
        jpeg_destroy_decompress(&info);
        return rgb;
    }
    jpeg_start_decompress(&info);
    // The output_ fields are settled by jpeg_start_decompress and are relied on only after it.
    const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * 3;
    rgb.resize(rowBytes * info.output_height);
    row.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        const std::size_t y = info.output_scanline;
        JSAMPROW line = row.data();
        jpeg_read_scanlines(&info, &line, 1);
        BYTE* target = rgb.data() + y * rowBytes;
        // A grey row has one byte a pixel, repeated here as red, green and blue.
        if (info.output_components == 3)
            std::memcpy(target, row.data(), rowBytes);
        else
            for (std::size_t x = 0; x < info.output_width; ++x) target[3 * x] = target[3 * x + 1] = target[3 * x + 2] = row[x];
    }
    *width = info.output_width;
    *height = info.output_height;
    // An error even here jumps to the recovery point, which resets the size just stored.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rgb;
}
