#include "tools/pictures/JpegWriter.h"

#include <csetjmp>
#include <stdexcept>
#include <string>

// libjpeg's header needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace zenk::pictures {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. It jumps back to
// the setjmp in Compress; only libjpeg's C frames lie in between, so no destructor is skipped.
struct ErrorTrap {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

[[noreturn]] void JumpOnError(j_common_ptr common) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(common->err)->jump, 1);
}

// A destination that appends the compressed bytes to a vector, chunk by chunk.
struct VectorDestination {
    jpeg_destination_mgr manager{};
    std::vector<std::uint8_t>* bytes = nullptr;
    JOCTET chunk[4096] = {};
};

VectorDestination& DestinationOf(j_compress_ptr cinfo) {
    return *reinterpret_cast<VectorDestination*>(cinfo->dest);
}

void StartChunk(j_compress_ptr cinfo) {
    VectorDestination& destination = DestinationOf(cinfo);
    destination.manager.next_output_byte = destination.chunk;
    destination.manager.free_in_buffer = sizeof destination.chunk;
}

boolean FlushChunk(j_compress_ptr cinfo) {
    VectorDestination& destination = DestinationOf(cinfo);
    destination.bytes->insert(destination.bytes->end(), destination.chunk,
                              destination.chunk + sizeof destination.chunk);
    StartChunk(cinfo);
    return TRUE;
}

void FlushRest(j_compress_ptr cinfo) {
    VectorDestination& destination = DestinationOf(cinfo);
    destination.bytes->insert(destination.bytes->end(), destination.chunk,
                              destination.manager.next_output_byte);
}

void Luminance(const RgbImage& image, std::int32_t y, JSAMPLE* row) {
    const std::uint8_t* rgb = image.At(0, y);
    for (std::int32_t x = 0; x < image.width; ++x, rgb += 3)
        row[x] = static_cast<JSAMPLE>((299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2] + 500) / 1000);
}

// Returns false with the library's message in `message` when it failed.
bool Compress(jpeg_compress_struct& cinfo, ErrorTrap& trap, const RgbImage& image,
              const JpegOptions& options, JSAMPLE* greyRow, char* message) {
    if (setjmp(trap.jump) != 0) {
        trap.manager.format_message(reinterpret_cast<j_common_ptr>(&cinfo), message);
        return false;
    }
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = options.greyscale ? 1 : 3;
    cinfo.in_color_space = options.greyscale ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto y = static_cast<std::int32_t>(cinfo.next_scanline);
        JSAMPROW row = greyRow;
        if (options.greyscale)
            Luminance(image, y, greyRow);
        else
            row = const_cast<JSAMPLE*>(image.At(0, y));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, const JpegOptions& options) {
    if (image.width < 0 || image.height < 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        throw std::invalid_argument("EncodeJpeg: pixels do not match the size");
    ErrorTrap trap;
    jpeg_compress_struct cinfo{};
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = &JumpOnError;
    jpeg_create_compress(&cinfo);
    std::vector<std::uint8_t> bytes;
    VectorDestination destination;
    destination.manager.init_destination = &StartChunk;
    destination.manager.empty_output_buffer = &FlushChunk;
    destination.manager.term_destination = &FlushRest;
    destination.bytes = &bytes;
    cinfo.dest = &destination.manager;
    std::vector<JSAMPLE> greyRow(static_cast<std::size_t>(image.width));
    char message[JMSG_LENGTH_MAX] = {};
    const bool done = Compress(cinfo, trap, image, options, greyRow.data(), message);
    jpeg_destroy_compress(&cinfo);
    if (!done) throw std::runtime_error(std::string("EncodeJpeg: ") + message);
    return bytes;
}

}  // namespace zenk::pictures
