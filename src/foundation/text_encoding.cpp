/*
 * Checks and converts text between UTF-8 and cp932 through iconv, one character at a time, so a
 * character that fails does not stop the rest. It also escapes control characters for display.
 * Utf8SequenceLength is the decoder these share. EscapeControlCharacters escapes UTF-8 text
 * directly; in cp932 text it gathers each run of bytes outside ASCII and copies it as cp932, as
 * UTF-8 or byte by byte.
 */
#include "foundation/text_encoding.h"

#include <iconv.h>

#include <cstdint>

namespace vestan {

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is malformed.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  uint32_t minimum = 0;
  uint32_t code = 0;
  if (b < 0x80) return 1;
  // Leads 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 start values beyond
  // U+10FFFF, so both fall through to 0.
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    minimum = 0x80;
    code = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    minimum = 0x800;
    code = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    minimum = 0x10000;
    code = b & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values above U+10FFFF and
  // surrogates.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  // Empty text is valid.
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Utf8ToCp932(std::string_view text) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  // When iconv cannot open the conversion, the text comes back unchanged.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  char buffer[8];
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8SequenceLength(text, i);
    // A malformed byte is handed to iconv on its own.
    if (length == 0) length = 1;
    if (length == 1 && static_cast<unsigned char>(text[i]) < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    char* in = const_cast<char*>(text.data() + i);
    size_t inLeft = length;
    char* outPtr = buffer;
    size_t outLeft = sizeof(buffer);
    // A character iconv cannot convert is copied as its original bytes, and the converter's state
    // is reset before the next one.
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      out.append(text.substr(i, length));
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else {
      out.append(buffer, outPtr);
    }
    i += length;
  }
  iconv_close(cd);
  return out;
}

std::string Cp932ToUtf8(std::string_view text) {
  // Stands in the output for each byte or pair that does not convert.
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  // A failed open does not return early: every byte outside ASCII then becomes the replacement.
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::string out;
  out.reserve(text.size());
  char buffer[8];
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(text[i++]);
      continue;
    }
    // A lead byte at the very end counts as a single byte.
    const bool pair = IsCp932LeadByte(text[i]) && i + 1 < text.size();
    const size_t length = pair ? 2 : 1;
    bool converted = false;
    // A lone lead byte is never handed to iconv.
    if (cd != reinterpret_cast<iconv_t>(-1) && (pair || !IsCp932LeadByte(text[i]))) {
      char* in = const_cast<char*>(text.data() + i);
      size_t inLeft = length;
      char* outPtr = buffer;
      size_t outLeft = sizeof(buffer);
      converted = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
      if (converted) out.append(buffer, outPtr);
      // The state is reset after every character.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    if (converted) {
      i += length;
      continue;
    }
    out.append(kReplacement);
    // An ASCII byte after a lead byte is a character of its own.
    i += pair && static_cast<unsigned char>(text[i + 1]) >= 0x80 ? 2 : 1;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

namespace {

void AppendEscapedByte(std::string& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 0x0F];
}

// An ASCII character, escaped when it is a control character but tab.
void AppendAsciiEscaped(std::string& out, char c) {
  const auto b = static_cast<unsigned char>(c);
  // Tab stays, DEL is escaped; 0x1B becomes "\x1b".
  if ((b < 0x20 && b != '\t') || b == 0x7F) AppendEscapedByte(out, b);
  else out += c;
}

// Length of the cp932 character outside ASCII at text[i]: 1 for half-width
// katakana, 2 for a lead byte and its trail; 0 when none starts there.
size_t Cp932SequenceLength(std::string_view text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  // Single bytes 0xA1..0xDF are half-width katakana.
  if (b >= 0xA1 && b <= 0xDF) return 1;
  if (!IsCp932LeadByte(text[i]) || i + 1 >= text.size()) return 0;
  const auto t = static_cast<unsigned char>(text[i + 1]);
  // A pair needs a trail in 0x40..0x7E or 0x80..0xFC; any other trail starts no character.
  return (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC) ? 2 : 0;
}

// Length of the UTF-8 character outside ASCII at text[i] that may be shown
// as it is; 0 for a C1 control or bytes that are no UTF-8.
size_t PrintableUtf8Length(std::string_view text, size_t i) {
  const size_t length = Utf8SequenceLength(text, i);
  // The lead 0xC2 with a second byte up to 0x9F encodes U+0080..U+009F, the C1 controls.
  const bool c1 = length == 2 && static_cast<unsigned char>(text[i]) == 0xC2 &&
                  static_cast<unsigned char>(text[i + 1]) <= 0x9F;
  return c1 ? 0 : length;
}

void AppendUtf8Escaped(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      AppendAsciiEscaped(out, text[i++]);
      continue;
    }
    const size_t length = PrintableUtf8Length(text, i);
    if (length > 0) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    // A C1 control as UTF-8 is escaped whole, as its two bytes.
    const size_t bad = Utf8SequenceLength(text, i) == 2 ? 2 : 1;
    for (size_t k = 0; k < bad; ++k) AppendEscapedByte(out, static_cast<unsigned char>(text[i + k]));
    i += bad;
  }
}

// A run of bytes outside ASCII (with the trails inside ASCII that pairs
// take) in cp932 text.
void AppendCp932RunEscaped(std::string& out, std::string_view run, bool cp932Whole) {
  // A run of only valid cp932 characters is copied as it is.
  if (cp932Whole) {
    out.append(run);
    return;
  }
  // Otherwise a run that is valid UTF-8 is treated as UTF-8.
  if (IsValidUtf8(run)) {
    AppendUtf8Escaped(out, run);
    return;
  }
  // A mixed run tries cp932 first at each position, then printable UTF-8, and escapes the byte
  // when neither fits.
  for (size_t i = 0; i < run.size();) {
    size_t length = Cp932SequenceLength(run, i);
    if (length == 0) length = PrintableUtf8Length(run, i);
    if (length == 0) {
      AppendEscapedByte(out, static_cast<unsigned char>(run[i]));
      length = 1;
    } else {
      out.append(run.substr(i, length));
    }
    i += length;
  }
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text, TextCoding coding) {
  std::string out;
  out.reserve(text.size());
  if (coding == TextCoding::kUtf8) {
    AppendUtf8Escaped(out, text);
    return out;
  }
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      AppendAsciiEscaped(out, text[i++]);
      continue;
    }
    size_t end = i;
    bool cp932Whole = true;
    // A pair may take an ASCII trail (0x40..0x7E), which then belongs to the run.
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
      const size_t length = Cp932SequenceLength(text, end);
      // One byte that starts no cp932 character makes the whole run fall back.
      if (length == 0) cp932Whole = false;
      end += length == 0 ? 1 : length;
    }
    AppendCp932RunEscaped(out, text.substr(i, end - i), cp932Whole);
    i = end;
  }
  return out;
}

}  // namespace vestan
