/*
 * Writes a frame of RGB pixels to a PNG file through a libpng that is loaded at run time, and
 * gives image file names the .PNG extension. WritePngImage first checks that the pixel span holds
 * the whole image. It then lists the row pointers top row first, has EncodePng run libpng into a
 * string sink, and hands the bytes to ReplaceFileContents. EncodePng's callbacks append the output
 * to the sink and record libpng's first message. A libpng error jumps back into EncodePng's setjmp
 * and the write fails.
 */
#include "display/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "foundation/text_fields.h"
#include "platform/system_library.h"

namespace vestan {

namespace {

// libpng's functions, found when the first image is written.
#define VESTAN_PNG_FUNCTIONS(X)                                                           \
  X(png_create_write_struct) X(png_create_info_struct) X(png_destroy_write_struct)       \
  X(png_set_longjmp_fn) X(png_longjmp) X(png_error) X(png_get_error_ptr) X(png_get_io_ptr) \
  X(png_set_write_fn) X(png_set_IHDR) X(png_write_info) X(png_write_image) X(png_write_end)

// One pointer per function in VESTAN_PNG_FUNCTIONS, typed from libpng's own declaration and null
// until found. Loaded is true only when the library opened and every function was found.
struct PngLibrary {
#define VESTAN_PNG_MEMBER(name) decltype(&::name) name = nullptr;
  VESTAN_PNG_FUNCTIONS(VESTAN_PNG_MEMBER)
#undef VESTAN_PNG_MEMBER
  bool Loaded = false;
  std::string Error;
};

PngLibrary LoadPng() {
  PngLibrary png;
  SystemLibrary library;
  if (!library.Open({"libpng16.so.16"}, &png.Error)) return png;
  png.Loaded = true;
// Find comes before the && so every function is still looked up after one is missing, while a
// single miss leaves Loaded false.
#define VESTAN_PNG_FIND(name) png.Loaded = library.Find(png.name, #name) && png.Loaded;
  VESTAN_PNG_FUNCTIONS(VESTAN_PNG_FIND)
#undef VESTAN_PNG_FIND
  if (!png.Loaded) png.Error = "the libpng found lacks functions an image is written with";
  return png;
}

// The process's libpng, loaded once, at the first image.
const PngLibrary& Png() {
  // A function-local static, so the load runs once at the first call. A failed load is kept, and
  // every later image reports its Error without trying again.
  static const PngLibrary library = LoadPng();
  return library;
}

// Where the encoder writes, and the first message libpng gave.
struct PngSink {
  std::string* Bytes = nullptr;
  // A fixed buffer rather than a string, so the message survives the longjmp out of libpng. Only
  // the first message is kept, since KeepMessage writes only into an empty buffer.
  char Message[200] = {};
};

void KeepMessage(PngSink& sink, const char* message) {
  if (sink.Message[0] == '\0' && message != nullptr)
    std::snprintf(sink.Message, sizeof sink.Message, "%s", message);
}

// Records the message through the error pointer given to png_create_write_struct, then jumps back
// to the setjmp in EncodePng.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  KeepMessage(*static_cast<PngSink*>(Png().png_get_error_ptr(png)), message);
  Png().png_longjmp(png, 1);
  // png_longjmp does not return.
  std::abort();
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(Png().png_get_io_ptr(png));
  try {
    // A bad_alloc is turned into png_error, which reaches OnPngError and its longjmp, so no
    // exception unwinds through libpng's frames.
    sink->Bytes->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    Png().png_error(png, "out of memory");
  }
}

void OnPngFlush(png_structp) {}

// Encodes the rows (top first) into sink. Only plain data lives in this
// frame, since a libpng error jumps back into it.
bool EncodePng(png_bytepp rows, png_uint_32 width, png_uint_32 height, PngSink& sink) {
  const PngLibrary& lib = Png();
  if (!lib.Loaded) {
    KeepMessage(sink, ("libpng could not be loaded: " + lib.Error).c_str());
    return false;
  }
  png_structp png = lib.png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError,
                                                OnPngWarning);
  if (png == nullptr) {
    KeepMessage(sink, "libpng could not start a PNG (version " PNG_LIBPNG_VER_STRING ")");
    return false;
  }
  png_infop info = lib.png_create_info_struct(png);
  if (info == nullptr) {
    lib.png_destroy_write_struct(&png, nullptr);
    KeepMessage(sink, "out of memory");
    return false;
  }
  // png_jmpbuf, through the loaded library.
  if (setjmp(*lib.png_set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf))) != 0) {
    lib.png_destroy_write_struct(&png, &info);
    return false;
  }
  lib.png_set_write_fn(png, &sink, OnPngWrite, OnPngFlush);
  // 8-bit RGB, non-interlaced, which matches the 3 bytes per pixel that WritePngImage checks for.
  lib.png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  lib.png_write_info(png, info);
  lib.png_write_image(png, rows);
  lib.png_write_end(png, info);
  lib.png_destroy_write_struct(&png, &info);
  return true;
}

void SetPngError(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

int32_t WritePngImage(std::string_view path, std::span<const uint8_t> pixels, size_t bytesPerRow,
                      int32_t width, int32_t height, std::string* error) {
  // The last row starts at (height - 1) * bytesPerRow and needs rowPixels bytes. The division
  // avoids overflowing that product. For width 4, height 3 and bytesPerRow 16, rowPixels is 12,
  // and (size - 12) / 16 >= 2 needs at least 44 bytes. Since width > 0 makes rowPixels > 0,
  // bytesPerRow is nonzero before it divides.
  const size_t rowPixels = 3 * static_cast<size_t>(width > 0 ? width : 0);
  const bool fits = width > 0 && height > 0 && bytesPerRow >= rowPixels &&
                    pixels.size() >= rowPixels &&
                    (pixels.size() - rowPixels) / bytesPerRow >= static_cast<size_t>(height - 1);
  if (!fits) {
    SetPngError(error, "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels does not fit its " + std::to_string(pixels.size()) + " bytes");
    return kPngBadImage;
  }
  // The frame comes bottom-up; the image starts with its top row.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t r = 0; r < rows.size(); ++r)
    rows[r] = const_cast<png_bytep>(pixels.data() + (rows.size() - 1 - r) * bytesPerRow);
  std::string bytes;
  PngSink sink;
  sink.Bytes = &bytes;
  if (!EncodePng(rows.data(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 sink)) {
    SetPngError(error, std::string("the PNG image could not be made: ") + sink.Message);
    return kPngNotEncoded;
  }
  // The file write's result, with its error text, becomes this function's result.
  return ReplaceFileContents(path, bytes, error);
}

// Appends ".PNG" unless the name already ends in it, compared ignoring ASCII case: "cut.png" stays
// as it is, while "cut" becomes "cut.PNG" and "a" becomes "a.PNG".
std::string PngImageName(std::string_view name) {
  std::string result(name);
  constexpr std::string_view kExtension = ".PNG";
  if (name.size() < kExtension.size() ||
      !EqualsIgnoringAsciiCase(name.substr(name.size() - kExtension.size()), kExtension))
    result.append(kExtension);
  return result;
}

}  // namespace vestan
