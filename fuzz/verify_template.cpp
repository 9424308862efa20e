// The verify template: check results from the input (any doubles, among
// them values beyond 32 bits, infinities and NaN; used codes, processes,
// work offsets), then the template's text. A template expands to the same
// text twice; its lines expand each on its own (the text split at a line
// feed expands to the two parts' texts); every length and time key prints
// its value plus 0.5 truncated to the 32-bit range, a sum of two saturated
// too; the fixed report's first line keeps the whole program path and its
// end.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "simulation/verify_report.h"

using namespace vestan;

namespace {

double AnyDouble(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return std::bit_cast<double>(input.ConsumeIntegral<uint64_t>());
    case 1:
      return input.ConsumeFloatingPointInRange<double>(-5e9, 5e9);
    case 2:
      return static_cast<double>(input.ConsumeIntegral<int32_t>()) + 0.5;
    default:
      return input.ConsumeFloatingPoint<double>();
  }
}

// The value plus 0.5 truncated, into the 32-bit range (NaN: 0).
int64_t Nearest(double v) {
  const double t = std::trunc(v + 0.5);
  if (std::isnan(t)) return 0;
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<int64_t>(t);
}

std::string Seven(int64_t value) {
  value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
  char text[32];
  std::snprintf(text, sizeof text, "%7lld", static_cast<long long>(value));
  return text;
}

void Fill(FuzzedDataProvider& input, NcCheckResults& r) {
  for (double* v : {&r.RapidLength, &r.FeedLength, &r.RapidSpeedLength, &r.CuttingFeedLength,
                    &r.RapidTime, &r.FeedTime, &r.RapidSpeedTime, &r.CuttingFeedTime, &r.MaxFeed,
                    &r.MaxCuttingFeed, &r.MinFeed, &r.MaxSpindleSpeed})
    *v = AnyDouble(input);
  for (CheckExtents* e : {&r.Work, &r.Machine, &r.CuttingWork, &r.CuttingMachine})
    for (size_t a = 0; a < 3; ++a) {
      e->Min[a] = AnyDouble(input);
      e->Max[a] = AnyDouble(input);
    }
  const int codes = input.ConsumeIntegralInRange<int>(0, 12);
  for (int i = 0; i < codes; ++i) {
    r.DCodes[input.ConsumeIntegralInRange<size_t>(0, kCheckCodes - 1)] = 1;
    r.HCodes[input.ConsumeIntegralInRange<size_t>(0, kCheckCodes - 1)] = 1;
    r.GCodes[input.ConsumeIntegralInRange<size_t>(0, kCodeTableSize - 1)] = 1;
    r.MCodes[input.ConsumeIntegralInRange<size_t>(0, kCodeTableSize - 1)] = 1;
  }
  r.ToolCodes.assign(input.ConsumeIntegralInRange<size_t>(0, 300), 0);
  for (uint8_t& used : r.ToolCodes) used = input.ConsumeBool() ? 1 : 0;
  r.ProcessCount = input.ConsumeIntegralInRange<int32_t>(-2, kMaxCheckProcesses + 3);
  for (int i = 0; i < 4; ++i) {
    CheckProcess& p = r.Processes[input.ConsumeIntegralInRange<size_t>(0, kMaxCheckProcesses)];
    p.Tool = input.ConsumeIntegral<int32_t>();
    p.Time = AnyDouble(input);
  }
  r.LineCount = input.ConsumeIntegral<int32_t>();
}

std::string Expand(const std::string& text, const Definitions& defs, const OffsetMemory& offsets,
                   NcCheckResults& r) {
  VerifyFacts facts{r, defs, offsets, 1234, 5.5};
  return ExpandVerifyTemplate(text, facts, r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  NcCheckResults results;
  Fill(input, results);
  Definitions defs;
  defs.Controller.productCode = input.ConsumeBool() ? 1 : 0;
  defs.Checks.RapidFeedrate = AnyDouble(input);
  for (float& rate : defs.Machine.RapidRate) rate = input.ConsumeFloatingPoint<float>();
  OffsetMemory offsets;
  for (int i = 0; i < 3; ++i) {
    WorkOffsetValues& values =
        offsets.WorkOffsets[input.ConsumeIntegralInRange<size_t>(0, kWorkOffsetEntries - 1)];
    for (double& v : values) v = AnyDouble(input);
  }
  // A path holds any byte but NUL, which no file name can hold.
  defs.Paths.NcProgram = input.ConsumeRandomLengthString(400);
  std::replace(defs.Paths.NcProgram.begin(), defs.Paths.NcProgram.end(), '\0', '_');
  const std::string text = input.ConsumeRemainingBytesAsString();

  // The same text twice, with the same results left.
  NcCheckResults first = results, second = results;
  const std::string out = Expand(text, defs, offsets, first);
  FUZZ_CHECK(Expand(text, defs, offsets, second) == out);
  FUZZ_CHECK(first.GCodes == second.GCodes);

  // Line by line: the text split after a line feed expands to the parts'.
  const size_t feed = text.find('\n');
  if (feed != std::string::npos) {
    NcCheckResults split = results;
    const std::string head = Expand(text.substr(0, feed + 1), defs, offsets, split);
    FUZZ_CHECK(head + Expand(text.substr(feed + 1), defs, offsets, split) == out);
  }

  // The lengths and times, saturated.
  NcCheckResults keys = results;
  const std::string numbers =
      Expand("$LEN1|$LEN2|$LEN|$LENR|$LENF|$TIME1|$TIME2|$TIME|$TIMER|$TIMEF\n", defs, offsets, keys);
  const NcCheckResults& r = results;
  FUZZ_CHECK(numbers == Seven(Nearest(r.RapidLength)) + "|" + Seven(Nearest(r.FeedLength)) + "|" +
                            Seven(Nearest(r.RapidLength) + Nearest(r.FeedLength)) + "|" +
                            Seven(Nearest(r.RapidSpeedLength)) + "|" +
                            Seven(Nearest(r.CuttingFeedLength)) + "|" +
                            Seven(Nearest(r.RapidTime)) + "|" + Seven(Nearest(r.FeedTime)) + "|" +
                            Seven(Nearest(r.RapidTime) + Nearest(r.FeedTime)) + "|" +
                            Seven(Nearest(r.RapidSpeedTime)) + "|" +
                            Seven(Nearest(r.CuttingFeedTime)) + "\n");

  // The fixed report's first line, whatever the path: one line, the path's
  // control characters escaped.
  const VerifyFacts facts{results, defs, offsets, 0, 0.0};
  const std::string fixed = FixedVerifyReport(facts, 1);
  const std::string title = "<<< \"" +
                            EscapeControlCharacters(defs.Paths.NcProgram, TextCoding::kUtf8) +
                            "\" Cutting Information >>>\n";
  FUZZ_CHECK(fixed.compare(0, title.size(), title) == 0);
  FUZZ_CHECK(fixed.find("Length of Rapid Path:" + Seven(Nearest(r.RapidLength)) + "\n") !=
             std::string::npos);
  return 0;
}
