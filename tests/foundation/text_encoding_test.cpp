#include "foundation/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace vestan {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(TextEncoding, Cp932ToUtf8) {
  struct Case {
    std::string_view Cp932;
    std::string Utf8;
  };
  const Case cases[] = {
      {"atc.ttl", "atc.ttl"},
      {"\x83\x65\x83\x58\x83\x67.nc", "テスト.nc"},
      {"\x95\x5C", "表"},  // second byte is a backslash
      {"\xB1", "ｱ"},       // half-width katakana
      {"\x80", kReplacement},
      {"\xFD\xFE\xFF", kReplacement + kReplacement + kReplacement},
      // A lead byte before an ASCII byte: the ASCII character stays.
      {"\x81 a", kReplacement + " a"},
      // A lead byte at the end.
      {"a\x83", std::string("a").append(kReplacement)},
      // A lead byte with a trail that makes no character: one replacement.
      {"\x85\x80x", kReplacement + "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(c.Cp932), c.Utf8) << c.Cp932;
}

TEST(TextEncoding, Cp932RoundTrip) {
  const std::string utf8 = "工具設定ファイル ｱｲｳ ABC\\";
  EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932(utf8)), utf8);
}

// Control characters but tab show as "\x" and two digits in either
// language; a tab and backslashes stay. As UTF-8 (English) the C1 controls
// and bytes that are no UTF-8 are escaped too; as cp932 (Japanese) a cp932
// character stays whole, its trail byte in the C1 range or not, and so does
// the program's own UTF-8 text beside it.
TEST(TextEncoding, ControlCharactersAreEscaped) {
  struct Case {
    std::string Text, AsUtf8, AsCp932;
  };
  const Case cases[] = {
      {"G01 X1.", "G01 X1.", "G01 X1."},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      {"\x1b]0;owned\x07title", "\\x1b]0;owned\\x07title", "\\x1b]0;owned\\x07title"},
      {"line\r\nnext", "line\\x0d\\x0anext", "line\\x0d\\x0anext"},
      {"tab\there \x7f", "tab\there \\x7f", "tab\there \\x7f"},
      {"C:\\nc\\工具.nc", "C:\\nc\\工具.nc", "C:\\nc\\工具.nc"},
      // CSI, OSC and ST as UTF-8 (U+009B, U+009D, U+009C): two bytes each.
      {"(\xc2\x9b" "2J)", "(\\xc2\\x9b2J)", "(\\xc2\\x9b2J)"},
      {"\xc2\x9d" "0;t\xc2\x9c", "\\xc2\\x9d0;t\\xc2\\x9c", "\\xc2\\x9d0;t\\xc2\\x9c"},
      // A raw CSI byte: no UTF-8, and in cp932 a lead byte with no trail.
      {"(\x9b" "2J)", "(\\x9b2J)", "(\\x9b2J)"},
      // cp932: "工具" (a trail byte 0x8b), "表" (a backslash trail), ｱ, and
      // 0x81 0x9b "○" (a C1 byte as trail).
      {"\x8d\x48\x8b\xef", "\\x8dH\\x8b\\xef", "\x8d\x48\x8b\xef"},
      {"\x95\x5c.nc", "\\x95\\.nc", "\x95\x5c.nc"},
      {"\xb1 \x81\x9b", "\\xb1 \\x81\\x9b", "\xb1 \x81\x9b"},
      // Bytes that are neither: 0x80, 0xA0, 0xFD to 0xFF, a lead byte at
      // the end or before a control.
      {"\x80\xa0\xfd", "\\x80\\xa0\\xfd", "\\x80\\xa0\\xfd"},
      {"a\x83", "a\\x83", "a\\x83"},
      {"\x83\x1b", "\\x83\\x1b", "\\x83\\x1b"},
      // The program's Japanese text, then a cp932 name after a blank, then a
      // byte of neither next to a cp932 character.
      {"加工 \x83\x65\x83\x58\x83\x67", "加工 \\x83e\\x83X\\x83g", "加工 \x83\x65\x83\x58\x83\x67"},
      {"\x83\x65\xff", "\\x83e\\xff", "\x83\x65\\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeControlCharacters(c.Text, TextCoding::kUtf8), c.AsUtf8) << c.AsUtf8;
    EXPECT_EQ(EscapeControlCharacters(c.Text, TextCoding::kCp932), c.AsCp932) << c.AsUtf8;
  }
}

}  // namespace
}  // namespace vestan
