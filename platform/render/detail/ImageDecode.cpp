// The one translation unit that decodes pictures: PNG through libpng, JPEG
// through libjpeg-turbo, both made and fuzzed for untrusted files.
#include "platform/render/detail/ImageDecode.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <jpeglib.h>

namespace platform::render_detail {

namespace {
// Pictures may come from outside (a gallery photo as a car wrap): sizes are
// checked from the header before any pixel memory is taken.
constexpr uint32_t kMaxSide = 16384;                   // px, the texture limit
constexpr uint64_t kMaxPixels = 8192ull * 8192ull;     // 256 MiB of RGBA
constexpr size_t kMaxEncodedBytes = 64u << 20;         // bytes of a file
constexpr int kMaxJpegScans = 100;                     // a progressive file needs about 10; thousands only cost time
constexpr long kMaxJpegWorkBytes = 512l << 20;         // libjpeg's own working memory

bool sizeOk(uint64_t w, uint64_t h, std::string& error) {
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels) {
        error = "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range";
        return false;
    }
    return true;
}

bool decodePng(std::span<const uint8_t> encoded, int& width, int& height, std::vector<uint8_t>& rgba,
               std::string& error) {
    // The size stands in the first chunk: refuse a picture past the limits before libpng reads on.
    if (encoded.size() >= 24 && std::memcmp(encoded.data() + 12, "IHDR", 4) == 0) {
        auto be32 = [&](size_t at) {
            return uint32_t{encoded[at]} << 24 | uint32_t{encoded[at + 1]} << 16 | uint32_t{encoded[at + 2]} << 8 |
                   uint32_t{encoded[at + 3]};
        };
        if (!sizeOk(be32(16), be32(20), error)) return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, encoded.data(), encoded.size())) {
        error = std::string("not a readable PNG: ") + image.message;
        return false;
    }
    if (!sizeOk(image.width, image.height, error)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("not a readable PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba = std::move(pixels);
    return true;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, err->message);
    std::longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {} // warnings (damaged data it can recover from) are not worth a line

void jpegProgress(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegError*>(info->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(err->jump, 1);
    }
}

// Only plain data lives here: nothing with a destructor may be skipped by the long jump.
bool decodeJpeg(std::span<const uint8_t> encoded, int& width, int& height, std::vector<uint8_t>& rgba,
                std::string& error) {
    jpeg_decompress_struct info;
    JpegError err;
    jpeg_progress_mgr progress;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&err.manager);
    err.manager.error_exit = jpegFail;
    err.manager.emit_message = jpegQuiet;
    err.message[0] = '\0';
    progress.progress_monitor = jpegProgress;
    uint8_t* volatile out = nullptr; // read after the long jump
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(out);
        error = std::string("not a readable JPEG: ") + err.message;
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    info.mem->max_memory_to_use = kMaxJpegWorkBytes;
    jpeg_mem_src(&info, encoded.data(), static_cast<unsigned long>(encoded.size()));
    jpeg_read_header(&info, TRUE);
    if (!sizeOk(info.image_width, info.image_height, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(info.output_width) * 4;
    out = static_cast<uint8_t*>(std::malloc(stride * info.output_height));
    if (out == nullptr) {
        jpeg_destroy_decompress(&info);
        error = "out of memory";
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    rgba.assign(out, out + stride * static_cast<size_t>(height));
    std::free(out);
    return true;
}
} // namespace

bool decodeImage(std::span<const uint8_t> encoded, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error) {
    if (encoded.empty()) {
        error = "no image data";
        return false;
    }
    if (encoded.size() > kMaxEncodedBytes) {
        error = "image file of " + std::to_string(encoded.size()) + " bytes is too large";
        return false;
    }
    static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (encoded.size() >= 8 && std::memcmp(encoded.data(), kPngSignature, 8) == 0)
        return decodePng(encoded, width, height, rgba, error);
    if (encoded.size() >= 3 && encoded[0] == 0xFF && encoded[1] == 0xD8 && encoded[2] == 0xFF)
        return decodeJpeg(encoded, width, height, rgba, error);
    error = "unknown image format (PNG and JPEG are read)";
    return false;
}

} // namespace platform::render_detail
