/*
 * Builds the verify report text and stores it. WriteVerifyReport gathers the check's results, the
 * program size, the removed volume and the offsets into VerifyFacts. It then either expands a
 * template through ExpandVerifyTemplate or falls back to FixedVerifyReport, and writes the text to
 * the path VerifyReportPath picks. Expansion builds a list of keys once per call, each a closure
 * holding references into the facts and results. It scans each line for "$" and tries the keys in
 * list order, and the first key the text begins with writes its value. Because the closures hold
 * references, the key list must not outlive the facts and results it was built from.
 */
#include "simulation/verify_report.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "foundation/text_fields.h"
#include "model/cut_statistics.h"
#include "platform/file_open.h"

namespace vestan {

// Splits off whole hours, then whole minutes of the remainder: 3725 gives h 1, m 2, s 5 and
// appends " 01:02:05", while 360000 gives h 100 and the unpadded form " 100:00:00".
void FormatHhMmSs(std::string& out, int32_t seconds) {
  const int32_t h = seconds / 3600;
  const int32_t m = (seconds - h * 3600) / 60;
  const int32_t s = seconds - h * 3600 - m * 60;
  char text[48];
  std::snprintf(text, sizeof text, h > 99 ? " %d:%02d:%02d" : " %02d:%02d:%02d", h, m, s);
  out += text;
}

namespace {

// The value plus 0.5, truncated; saturated at the 32-bit range, so that a
// length beyond it prints as the largest number rather than a negative one.
int32_t Nearest(double v) { return TruncateToInt32(v + 0.5); }

// A sum of two such values, saturated as well.
int32_t NearestSum(double a, double b) {
  // Widened to 64 bits before adding, so two values each saturated at INT32_MAX clamp back to
  // INT32_MAX instead of wrapping.
  const int64_t sum = int64_t{Nearest(a)} + Nearest(b);
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Appends the formatted values, whatever their length (a path included).
void Printf(std::string& out, const char* format, auto... values) {
  // Measures first with a null buffer; a failed format (negative length) or an empty result
  // appends nothing.
  const int length = std::snprintf(nullptr, 0, format, values...);
  if (length <= 0) return;
  const size_t at = out.size();
  // One byte more for the terminator snprintf writes, cut off again after the second call.
  out.resize(at + static_cast<size_t>(length) + 1);
  std::snprintf(out.data() + at, static_cast<size_t>(length) + 1, format, values...);
  out.resize(at + static_cast<size_t>(length));
}

// Lists the nonzero entries' indices from first to last inclusive, stopping at the table's end,
// comma-separated and at least two digits wide: entries 3 and 12 set give "03,12", and none set
// gives "None".
template <typename Table>
void CodeList(std::string& out, const Table& used, size_t first, size_t last) {
  bool any = false;
  for (size_t i = first; i <= last && i < used.size(); ++i) {
    if (used[i] == 0) continue;
    if (any) out += ',';
    Printf(out, "%02d", static_cast<int>(i));
    any = true;
  }
  if (!any) out += "None";
}

// The five values of one work offset, each nine wide with three decimals.
void Offset(std::string& out, const WorkOffsetValues& v) {
  Printf(out, "(%9.3f,%9.3f,%9.3f,%9.3f,%9.3f)", v[0], v[1], v[2], v[3], v[4]);
}

// One template key: the text it is matched by at a "$" and the closure that appends its value.
struct Key {
  std::string Name;
  // Writes the value; returns the characters taken from the "$" on (0: the
  // key's own length).
  std::function<size_t(std::string&, std::string_view rest)> Write;
};

// The keys in the order they are matched (a key before any key it begins).
struct KeyList {
  std::vector<Key> Keys;
  // Text keys always consume exactly their own name, so their closure returns 0.
  void Text(std::string name, std::function<void(std::string&)> write) {
    Keys.push_back({std::move(name), [write](std::string& out, std::string_view) {
                      write(out);
                      return size_t{0};
                    }});
  }
  // Number and Clock wrap a value source into a text key, printed either with the printf format or
  // as hours:minutes:seconds.
  void Number(std::string name, const char* format, std::function<int32_t()> v) {
    Text(std::move(name), [format, v](std::string& o) { Printf(o, format, v()); });
  }
  void Clock(std::string name, std::function<int32_t()> v) {
    Text(std::move(name), [v](std::string& o) { FormatHhMmSs(o, v()); });
  }
};

// The codes used, the definition files, the path lengths and times.
void AddCodeAndPathKeys(KeyList& k, VerifyFacts& f, NcCheckResults& r) {
  const Definitions& d = f.Defs;
  // D and H codes are listed from 1 to 999; T codes over the whole table.
  k.Text("$DCODE", [&r](std::string& o) { CodeList(o, r.DCodes, 1, 999); });
  k.Text("$HCODE", [&r](std::string& o) { CodeList(o, r.HCodes, 1, 999); });
  k.Text("$TCODE", [&r](std::string& o) { CodeList(o, r.ToolCodes, 1, r.ToolCodes.size()); });
  // A $GCODEW key exists only when the product code is 0; otherwise "$GCODEW" is matched by
  // $GCODE, and the "W" after it stays as plain text.
  if (d.Controller.productCode == 0)
    k.Text("$GCODEW", [&r](std::string& o) {
      std::array<uint8_t, kCodeTableSize> work{};
      // Swapping with a zeroed table moves the G54–G59 flags out of the results, so a $GCODE or a
      // second $GCODEW expanded later in the same template no longer lists them.
      for (size_t g = 54; g <= 59; ++g) std::swap(work[g], r.GCodes[g]);
      CodeList(o, work, 54, 59);
    });
  k.Text("$GCODE", [&r](std::string& o) { CodeList(o, r.GCodes, 0, kCodeTableSize - 1); });
  k.Text("$MCODE", [&r](std::string& o) { CodeList(o, r.MCodes, 0, kCodeTableSize - 1); });
  // A path's control characters are escaped (a file may be named with any).
  const auto path = [&k, coding = f.NameCoding](std::string name, const std::string& value) {
    k.Text(std::move(name),
           [&value, coding](std::string& o) { o += EscapeControlCharacters(value, coding); });
  };
  path("$NC", d.Paths.NcProgram);
  path("$TTL", d.Paths.ToolTable);
  path("$CTL", d.Paths.Controller);
  path("$MTL", d.Paths.Machine);
  // Keys sharing a prefix come longest first ($LENR, $LENF, $LEN1, $LEN2 before $LEN), because the
  // first key the text begins with wins.
  k.Number("$LENR", "%7d", [&r] { return Nearest(r.RapidSpeedLength); });
  k.Number("$LENF", "%7d", [&r] { return Nearest(r.CuttingFeedLength); });
  k.Number("$LEN1", "%7d", [&r] { return Nearest(r.RapidLength); });
  k.Number("$LEN2", "%7d", [&r] { return Nearest(r.FeedLength); });
  k.Number("$LEN", "%7d", [&r] { return NearestSum(r.RapidLength, r.FeedLength); });
  k.Text("$EP_INFO", [&r](std::string& o) {
    // Processes are numbered from 1, so index 0 of the table is skipped, and the count is capped
    // at kMaxCheckProcesses. Tools from 100 up print three digits, and others print two with an
    // extra blank, so both forms are six characters wide.
    for (int32_t p = 1; p <= r.ProcessCount && p <= kMaxCheckProcesses; ++p) {
      const CheckProcess& process = r.Processes[static_cast<size_t>(p)];
      Printf(o, process.Tool >= 100 ? "%3d | T%3d |" : "%3d | T%02d  |", p, process.Tool);
      FormatHhMmSs(o, Nearest(process.Time));
      o += '\n';
    }
  });
  k.Number("$TIMER", "%7d", [&r] { return Nearest(r.RapidSpeedTime); });
  k.Number("$TIMEF", "%7d", [&r] { return Nearest(r.CuttingFeedTime); });
  k.Number("$TIME1", "%7d", [&r] { return Nearest(r.RapidTime); });
  k.Number("$TIME2", "%7d", [&r] { return Nearest(r.FeedTime); });
  k.Number("$TIME", "%7d", [&r] { return NearestSum(r.RapidTime, r.FeedTime); });
  k.Clock("$TIMR", [&r] { return Nearest(r.RapidSpeedTime); });
  k.Clock("$TIMF", [&r] { return Nearest(r.CuttingFeedTime); });
  k.Clock("$TIM1", [&r] { return Nearest(r.RapidTime); });
  k.Clock("$TIM2", [&r] { return Nearest(r.FeedTime); });
  // $TIM truncates the summed seconds, while $TIME rounds each part before adding.
  k.Clock("$TIM", [&r] { return TruncateToInt32(r.RapidTime + r.FeedTime); });
}

// The extents, feeds and speeds, the program's size, the work offsets and
// the volume removed.
void AddExtentAndMachineKeys(KeyList& k, VerifyFacts& f, NcCheckResults& r) {
  const Definitions& d = f.Defs;
  const WorkOffsetValues& external = f.Offsets.WorkOffsets[0];
  // Maxima are registered before minima. For each axis the suffixed keys (2W, 2E, 2, W, E) come
  // before the bare one, e.g. $MAXX2W, then $MAXX2, then $MAXX.
  for (const bool max : {true, false}) {
    for (size_t axis = 0; axis < 3; ++axis) {
      const std::string stem = std::string(max ? "$MAX" : "$MIN") + "XYZ"[axis];
      const auto value = [max, axis](const CheckExtents& e) { return max ? e.Max[axis] : e.Min[axis]; };
      const auto extent = [&k](std::string name, std::function<double()> v) {
        k.Text(std::move(name), [v](std::string& o) { Printf(o, "%9.3f", v()); });
      };
      extent(stem + "2W", [&r, value] { return value(r.CuttingWork); });
      // The E forms subtract the external work offset (entry 0) from the machine extent: a machine
      // maximum X of 100.000 with an external X of 10.000 prints 90.000.
      extent(stem + "2E", [&r, value, &external, axis] { return value(r.CuttingMachine) - external[axis]; });
      extent(stem + "2", [&r, value] { return value(r.CuttingMachine); });
      extent(stem + "W", [&r, value] { return value(r.Work); });
      extent(stem + "E", [&r, value, &external, axis] { return value(r.Machine) - external[axis]; });
      extent(stem, [&r, value] { return value(r.Machine); });
    }
    // $MAXS is added once, on the maxima pass; it and the feed keys truncate rather than round.
    if (max) k.Number("$MAXS", "%8d", [&r] { return TruncateToInt32(r.MaxSpindleSpeed); });
  }
  k.Number("$MAXF2", "%7d", [&r] { return TruncateToInt32(r.MaxCuttingFeed); });
  k.Number("$MAXF", "%7d", [&r] { return TruncateToInt32(r.MaxFeed); });
  k.Number("$MINF", "%7d", [&r] { return TruncateToInt32(r.MinFeed); });
  k.Text("$RAPIDFEEDRATE", [&d](std::string& o) {
    const double limit = d.Checks.RapidFeedrate;
    // A limit of exactly 999999999.0 prints "NO" instead of a number.
    if (limit == 999999999.0)
      o += "NO";
    else
      Printf(o, "%7d", TruncateToInt32(limit));
  });
  for (size_t axis = 0; axis < 3; ++axis)
    k.Number(std::string("$RAPIDF") + "XYZ"[axis], "%7d",
             [&d, axis] { return TruncateToInt32(d.Machine.RapidRate[axis]); });
  k.Text("$SIZE", [&f](std::string& o) {
    // Sizes below 2^32 keep the nine-wide column; larger ones print in full without padding.
    if (f.ProgramSize < (uint64_t{1} << 32))
      Printf(o, "%9u", static_cast<unsigned>(f.ProgramSize));
    else
      Printf(o, "%" PRIu64, f.ProgramSize);
  });
  k.Number("$LINES", "%8d", [&r] { return r.LineCount; });
  // $EXOFS consumes eight characters from the "$", two past its name.
  k.Keys.push_back({"$EXOFS", [&external](std::string& o, std::string_view) {
                      Offset(o, external);
                      return size_t{8};
                    }});
  // rest[3] is the character after "$G5", and "$G54" to "$G59" pick entries 1 to 6 ('5' gives 5 -
  // 3 = 2). Five characters are consumed whether or not a digit matched, so a key at the end of a
  // line also takes its newline, which the expander then writes back.
  k.Keys.push_back({"$G5", [&f](std::string& o, std::string_view rest) {
                      const char digit = rest.size() > 3 ? rest[3] : '\0';
                      if (digit >= '4' && digit <= '9')
                        Offset(o, f.Offsets.WorkOffsets[static_cast<size_t>(digit - '0' - 3)]);
                      return size_t{5};
                    }});
  k.Keys.push_back({"$WK", [&f](std::string& o, std::string_view rest) {
                      // Up to four digits are read after "$WK". "$WK7x" reads 7 and consumes five
                      // characters, "$WK123" reads 123 and consumes six, and "$WK1234" consumes
                      // seven.
                      size_t digits = 0;
                      int32_t n = 0;
                      while (3 + digits < rest.size() && digits < 4 && rest[3 + digits] >= '0' &&
                             rest[3 + digits] <= '9')
                        n = n * 10 + (rest[3 + digits++] - '0');
                      // Entries outside the table print nothing.
                      if (digits > 0 && n >= 0 &&
                          static_cast<size_t>(n) < f.Offsets.WorkOffsets.size())
                        Offset(o, f.Offsets.WorkOffsets[static_cast<size_t>(n)]);
                      // The key, its number and one more character; a number
                      // of three digits is taken whole.
                      return std::max<size_t>(5, 3 + digits);
                    }});
  k.Text("$VOLUME", [&f](std::string& o) {
    // Nothing removed (or less than the last place shows) is 0.000, never
    // "-0.000".
    Printf(o, "%.3f", std::fabs(f.RemovedVolume) < 0.0005 ? 0.0 : f.RemovedVolume);
  });
}

// The list order is the match order: code and path keys are tried before extent and machine keys.
std::vector<Key> VerifyKeys(VerifyFacts& f, NcCheckResults& r) {
  KeyList k;
  AddCodeAndPathKeys(k, f, r);
  AddExtentAndMachineKeys(k, f, r);
  return std::move(k.Keys);
}

}  // namespace

// Each line is copied up to every "$". The text from that "$" is offered to the keys in order, and
// the first key whose name it begins with writes its value and says how many characters it
// consumed.
std::string ExpandVerifyTemplate(std::string_view text, VerifyFacts& facts, NcCheckResults& results) {
  const std::vector<Key> keys = VerifyKeys(facts, results);
  std::string out;
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    // The last line may lack a newline; it then runs to the end of the text.
    lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd;
    size_t pos = 0;
    size_t dollar = line.find('$');
    // A line without a "$" is copied unchanged, newline included.
    if (dollar == std::string_view::npos) {
      out += line;
      continue;
    }
    for (;;) {
      out += line.substr(pos, dollar - pos);
      const std::string_view rest = line.substr(dollar);
      // Neither of those two characters is copied to the output.
      size_t taken = 2;  // an unknown key: the "$" and the character after it
      for (const Key& key : keys) {
        if (!rest.starts_with(key.Name)) continue;
        const size_t length = key.Write(out, rest);
        // A writer returning 0 consumes just the key's name; the others give their own count,
        // which may run past the name.
        taken = length == 0 ? key.Name.size() : length;
        break;
      }
      pos = dollar + taken;
      // When a key consumed the rest of the line, newline included, one is appended so lines stay
      // apart. "$G54\n" is five characters, so pos reaches the end and the '\n' is written here. A
      // last line that lacks a newline and ends in a key also gains one.
      if (pos >= line.size()) {
        out += '\n';
        break;
      }
      dollar = line.find('$', pos);
      if (dollar == std::string_view::npos) {
        out += line.substr(pos);
        break;
      }
    }
  }
  return out;
}

// The report made without a template: a title with the escaped program path, a note that the
// template was not found, the rapid and feed path lengths, the total time and the machine extents.
// The texts are English when english is nonzero and the byte-string texts otherwise.
std::string FixedVerifyReport(const VerifyFacts& f, int32_t english) {
  const NcCheckResults& r = f.Results;
  std::string out;
  Printf(out, english ? "<<< \"%s\" Cutting Information >>>\n" : "<<< \"%s\" \x82\xcc\x89\xc1\x8d\x48\x8f\xee\x95\xf1\x8f\x6f\x97\xcd >>>\n",
         EscapeControlCharacters(f.Defs.Paths.NcProgram, f.NameCoding).c_str());
  // The reference mark is a Japanese character: the English report is plain
  // ASCII and marks the note with "*".
  out += english ? "*:\"" : "\x81\xa6:\"";
  out += kVerifyTemplateName;
  out += english ? "\" is not found.\n"
                 : "\"\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42"
                   "\x88\xea\x95\x94\x93\x4b\x93\x96\x82\xc9\x8f\x6f\x97\xcd\x82\xb5\x82\xc4"
                   "\x82\xa8\x82\xab\x82\xdc\x82\xb7\x81\x42\n";
  Printf(out, english ? "Length of Rapid Path:%7d\n" : "\x91\x81\x91\x97\x82\xe8\x92\xb7\x82\xb3:%7d\n",
         Nearest(r.RapidLength));
  Printf(out, english ? "Length of Feed Path:%7d\n" : "\x90\xd8\x8d\xed\x91\x97\x82\xe8\x92\xb7\x82\xb3:%7d\n",
         Nearest(r.FeedLength));
  Printf(out, english ? "Time:%7d\n" : "\x91\x53\x89\xc1\x8d\x48\x8e\x9e\x8a\xd4:%7d\n",
         NearestSum(r.RapidTime, r.FeedTime));
  Printf(out, english ? "Maximum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n" : "\x8d\xc5\x91\xe5 X:%9.3f ,Y:%9.3f ,Z:%9.3f\n",
         r.Machine.Max[0], r.Machine.Max[1], r.Machine.Max[2]);
  Printf(out, english ? "Minimum X:%9.3f ,Y:%9.3f ,Z:%9.3f\n" : "\x8d\xc5\x8f\xac X:%9.3f ,Y:%9.3f ,Z:%9.3f\n",
         r.Machine.Min[0], r.Machine.Min[1], r.Machine.Min[2]);
  return out;
}

std::string VerifyReportPath(const Definitions& defs) {
  // At most nine characters of the suffix are used.
  const std::string suffix = defs.Settings.VerifySuffix.substr(0, 9);
  // Naming mode 2 puts the report beside the program: "/a/prog.nc" with suffix "txt" gives
  // "/a/prog_verify.txt". Any other mode uses "verify.<suffix>" in the verify folder.
  if (defs.Settings.NamingModeVerify == 2) {
    std::filesystem::path program(defs.Paths.NcProgram);
    if (program.has_extension()) program.replace_extension();
    return program.string() + "_verify." + suffix;
  }
  return (std::filesystem::path(defs.Paths.VerifyReportFolder) / ("verify." + suffix)).string();
}

int32_t WriteVerifyReport(const VerifyReportRecords& records, NcCheckResults& results,
                          int32_t noOpen) {
  const int32_t english = records.App.EnglishMode;
  // A check that read no program leaves nothing to report: the reason is shown and no file is
  // touched.
  if (results.ProgramRead == 0) {
    HostMessage message;
    message.Text = (english ? "No verify report: the NC program could not be read.\n"
                            : "NCプログラムを開けません。検証レポートは書きません。\n") +
                   records.Defs.Paths.NcProgram;
    message.Icon = MessageIcon::kError;
    records.Shell.ShowMessage(message);
    return kVerifyNoCheck;
  }
  std::error_code ec;
  // A size that cannot be read is reported as 0 instead of failing.
  const uint64_t size = std::filesystem::file_size(records.Defs.Paths.NcProgram, ec);
  const WorkDocument& document = records.Run.Work();
  const DexelModel& work = document.Workpiece();
  // The removed volume is the negated cut amount measured against the run's baseline. It is
  // computed only when a workpiece is present and allocated, and is 0 otherwise.
  VerifyFacts facts{results,
                    records.Defs,
                    records.Offsets,
                    ec ? 0 : size,
                    work.Allocated() && document.WorkPresent != 0
                        ? -ComputeCutAmountStats(work, &document.RunBaseline)
                        : 0.0,
                    CodingOfLanguage(english != 0)};
  // A template in the current folder wins over one in the program folder; with neither, the fixed
  // report is used.
  std::optional<std::string> form = ReadFileBytes(kVerifyTemplateName);
  if (!form)
    form = ReadFileBytes(records.Defs.Paths.ProgramFolder + std::string(kVerifyTemplateName));
  const std::string report =
      form ? ExpandVerifyTemplate(*form, facts, results) : FixedVerifyReport(facts, english);

  const std::string path = VerifyReportPath(records.Defs);
  const std::string folder =
      records.Defs.Settings.NamingModeVerify == 2 ? "" : records.Defs.Paths.VerifyReportFolder;
  // Create mode 1 appends through OpenOutputFile; any other mode replaces the whole file. Before
  // replacing, it creates the verify folder and ignores errors from that step itself.
  const bool append = records.Defs.Settings.CreateModeVerify == 1;
  if (append) {
    FileStream out = OpenOutputFile(true, path, folder, &records.Shell, english);
    // A failed open or a short write both return kVerifyNotWritten.
    if (!out || std::fwrite(report.data(), 1, report.size(), out.get()) != report.size())
      return kVerifyNotWritten;
  } else {
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::string error;
    if (ReplaceFileContents(path, report, &error) != kFileReplaced) {
      HostMessage message;
      message.Text = (english ? "Write protect\n" : "書き込み保護されています\n") + path + "\n" + error;
      message.Icon = MessageIcon::kError;
      records.Shell.ShowMessage(message);
      return kVerifyNotWritten;
    }
  }
  // The report is opened on the desktop only after a successful write.
  if (noOpen == 0) records.Shell.OpenWithDesktop(path);
  return kVerifyWritten;
}

}  // namespace vestan
