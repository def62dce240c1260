// SPDX-License-Identifier: Zlib
#include "tools/pictures/JpegWriter.h"

#include <algorithm>
#include <csetjmp>
#include <initializer_list>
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

// The inks that print each colour: black for what the brightest channel lacks, and each of
// cyan, magenta and yellow for what its channel lacks of the brightest. Adobe's form stores
// 255 - ink.
void Inks(const RgbImage& image, std::int32_t y, bool adobe, JSAMPLE* row) {
    const std::uint8_t* rgb = image.At(0, y);
    const int flip = adobe ? 255 : 0;
    for (std::int32_t x = 0; x < image.width; ++x, rgb += 3, row += 4) {
        const int most = std::max({rgb[0], rgb[1], rgb[2]});
        for (int c = 0; c < 3; ++c)
            row[c] = static_cast<JSAMPLE>(
                flip ^ (most == 0 ? 0 : ((most - rgb[c]) * 255 + most / 2) / most));
        row[3] = static_cast<JSAMPLE>(flip ^ (255 - most));
    }
}

// The library's form of a script of scans.
std::vector<jpeg_scan_info> ScanScript(const std::vector<JpegScan>& scans) {
    std::vector<jpeg_scan_info> script;
    for (const JpegScan& scan : scans) {
        jpeg_scan_info info{};
        info.comps_in_scan = static_cast<int>(scan.components.size());
        std::copy(scan.components.begin(), scan.components.end(), info.component_index);
        info.Ss = scan.first;
        info.Se = scan.last;
        info.Ah = scan.high;
        info.Al = scan.low;
        script.push_back(info);
    }
    return script;
}

void SetColours(jpeg_compress_struct& cinfo, const JpegOptions& options) {
    const bool inks = options.inks != JpegInks::None;
    cinfo.input_components = options.greyscale ? 1 : inks ? 4 : 3;
    cinfo.in_color_space = options.greyscale ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (inks)
        jpeg_set_colorspace(&cinfo, options.inks == JpegInks::AdobeYcck ? JCS_YCCK : JCS_CMYK);
    // The plain form has no Adobe segment.
    if (options.inks == JpegInks::Cmyk) cinfo.write_Adobe_marker = FALSE;
}

// Returns false with the library's message in `message` when it failed. `row` holds four bytes
// a pixel; `script` is the library's form of options.scans.
bool Compress(jpeg_compress_struct& cinfo, ErrorTrap& trap, const RgbImage& image,
              const JpegOptions& options, const std::vector<jpeg_scan_info>& script, JSAMPLE* row,
              char* message) {
    if (setjmp(trap.jump) != 0) {
        trap.manager.format_message(reinterpret_cast<j_common_ptr>(&cinfo), message);
        return false;
    }
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    SetColours(cinfo, options);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    if (!script.empty()) {
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto y = static_cast<std::int32_t>(cinfo.next_scanline);
        JSAMPROW into = row;
        if (options.greyscale)
            Luminance(image, y, row);
        else if (options.inks != JpegInks::None)
            Inks(image, y, options.inks != JpegInks::Cmyk, row);
        else
            into = const_cast<JSAMPLE*>(image.At(0, y));
        jpeg_write_scanlines(&cinfo, &into, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// Entropy-coded bits, most significant first, with a 0 stuffed after each 0xFF byte and the
// last byte padded with ones.
class ScanBits {
public:
    void Put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<std::uint8_t>(byte_ << 1 | (bits >> i & 1));
            if (++filled_ == 8) Flush();
        }
    }
    std::vector<std::uint8_t> Finish() {
        while (filled_ != 0) Put(1, 1);
        return std::move(bytes_);
    }

private:
    void Flush() {
        bytes_.push_back(byte_);
        if (byte_ == 0xFF) bytes_.push_back(0);
        byte_ = 0;
        filled_ = 0;
    }
    std::vector<std::uint8_t> bytes_;
    std::uint8_t byte_ = 0;
    int filled_ = 0;
};

void Append(std::vector<std::uint8_t>& file, std::initializer_list<std::uint8_t> bytes) {
    file.insert(file.end(), bytes);
}

// A segment: marker, big-endian length, body.
void Segment(std::vector<std::uint8_t>& file, std::uint8_t marker,
             const std::vector<std::uint8_t>& body) {
    const auto length = static_cast<std::uint16_t>(body.size() + 2);
    Append(file, {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                  static_cast<std::uint8_t>(length)});
    file.insert(file.end(), body.begin(), body.end());
}

// A scan of the one component with both Huffman tables 0.
void Scan(std::vector<std::uint8_t>& file, std::uint8_t first, std::uint8_t last,
          std::uint8_t approximation, const std::vector<std::uint8_t>& data) {
    Segment(file, 0xDA, {1, 1, 0x00, first, last, approximation});
    file.insert(file.end(), data.begin(), data.end());
}

}  // namespace

std::vector<std::uint8_t> RepeatedScanJpeg(std::int32_t side, int copies, RepeatedBand band) {
    const auto high = static_cast<std::uint8_t>(side >> 8);
    const auto low = static_cast<std::uint8_t>(side);
    std::vector<std::uint8_t> file = {0xFF, 0xD8};
    std::vector<std::uint8_t> quantization(65, 1);
    quantization[0] = 0;  // table 0, 8-bit entries
    Segment(file, 0xDB, quantization);
    Segment(file, 0xC2, {8, high, low, high, low, 1, 1, 0x11, 0});
    // One code of length 1 in each table: DC difference 0, and the AC symbol 0xE0, an
    // end-of-block run of 2^14 plus 14 extra bits.
    std::vector<std::uint8_t> dc(17, 0), ac(17, 0);
    dc[0] = 0x00;
    dc[1] = 1;
    dc.push_back(0);
    ac[0] = 0x10;
    ac[1] = 1;
    ac.push_back(0xE0);
    Segment(file, 0xC4, dc);
    Segment(file, 0xC4, ac);
    const std::int64_t blocks = std::int64_t{side / 8} * (side / 8);
    // A DC difference of 0 (first scans) or a correction bit of 0 (refinements) for each block.
    ScanBits dcBits;
    for (std::int64_t i = 0; i < blocks; ++i) dcBits.Put(0, 1);
    const std::vector<std::uint8_t> dcData = dcBits.Finish();
    Scan(file, 0, 0, 0x00, dcData);
    // Runs of 2^15 - 1 blocks until every block is covered; zero coefficients take no
    // correction bits.
    ScanBits acBits;
    for (std::int64_t covered = 0; covered < blocks; covered += 0x7FFF) acBits.Put(0x3FFF, 15);
    const std::vector<std::uint8_t> acData = acBits.Finish();
    for (int i = 0; i < copies; ++i)
        Scan(file, static_cast<std::uint8_t>(band.first), static_cast<std::uint8_t>(band.last),
             band.refinement ? 0x10 : 0x00, band.first == 0 ? dcData : acData);
    Append(file, {0xFF, 0xD9});
    return file;
}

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
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width) * 4);
    const std::vector<jpeg_scan_info> script = ScanScript(options.scans);
    char message[JMSG_LENGTH_MAX] = {};
    const bool done = Compress(cinfo, trap, image, options, script, row.data(), message);
    jpeg_destroy_compress(&cinfo);
    if (!done) throw std::runtime_error(std::string("EncodeJpeg: ") + message);
    return bytes;
}

}  // namespace zenk::pictures
