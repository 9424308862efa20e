// Byte-level text helpers: telling cp932 from UTF-8 and converting between
// the UI's UTF-8 and the cp932 of the program's own files.
#pragma once

#include <string>
#include <string_view>

namespace vestan {

// A byte that starts a two-byte cp932 character.
inline bool IsCp932LeadByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// True when the bytes form well-formed UTF-8 (plain ASCII included).
bool IsValidUtf8(std::string_view text);

// UTF-8 to cp932 for files the program writes in its Japanese code page. A
// character cp932 has no code for, or a malformed sequence, is kept as its
// original bytes so that nothing is dropped.
std::string Utf8ToCp932(std::string_view text);

// How text that leaves the program is read: as UTF-8 (English mode), or as
// cp932 in Japanese mode, where the program's own UTF-8 texts may stand
// beside what it quotes.
enum class TextCoding { kUtf8, kCp932 };
inline TextCoding CodingOfLanguage(bool english) {
  return english ? TextCoding::kUtf8 : TextCoding::kCp932;
}

// The text as it may leave the program (a terminal, the log, a report, a
// title), which may quote input: raw escapes there would retitle or clear
// a terminal, NUL bytes cut the line. Each byte of a control character but
// tab is written as "\x" and two hexadecimal digits: bytes 0x00 to 0x1F and
// 0x7F always. As UTF-8, also the C1 controls U+0080 to U+009F and every
// byte that is no part of a UTF-8 character (a lone 0x9B is CSI to some
// terminals). As cp932, a run of bytes outside ASCII stays whole when it is
// cp932 characters (lead and trail byte pairs, single-byte katakana), else
// when it is UTF-8 (its C1 controls escaped); otherwise its cp932 and UTF-8
// characters stay and the bytes of neither are escaped. Every other
// character stays as it is.
std::string EscapeControlCharacters(std::string_view text, TextCoding coding);

// cp932 to UTF-8 for showing the program's files in the UI. A byte or pair
// that is no cp932 character becomes U+FFFD; a lead byte followed by an
// ASCII byte gives U+FFFD and the ASCII character.
std::string Cp932ToUtf8(std::string_view text);

}  // namespace vestan
