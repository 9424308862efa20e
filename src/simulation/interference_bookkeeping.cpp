/*
 * Decides, from one step's hits, whether the run breaks off, pauses at the step or goes on, and
 * names the kind that stopped it. RapidConditionOf and SpindleConditionOf classify the move being
 * run. HasReportableInterference tests the break-class settings. CheckStopOnInterference registers
 * stop-class kinds in an InterferenceStopState, whose flags GetInterferenceKindName reads
 * afterwards. The kind table, indexed by StopKind, supplies codes and names to the message code.
 */
#include "simulation/interference_bookkeeping.h"

#include <algorithm>

namespace vestan {

namespace {

// Row i belongs to StopKind i: the ten cutting kinds first, then each pair at kStopFirstPair plus
// its InterferencePair index. Listing fewer rows than kStopKindCount would not fail to compile;
// the missing trailing rows would just be zero. LOW SPINDLE and OVER SPINDLE share code 10, so a
// code alone does not tell which limit was passed.
constexpr std::array<InterferenceKind, kStopKindCount> kStopKinds = {{
    {1, "RAPID(G00)", "", ""},
    {2, "ARBOR", "", ""},
    {3, "OVER LENGTH", "", ""},
    {4, "OVER CHIP", "", ""},
    {5, "TAPER", "", ""},
    {6, "TOO FAST", "", ""},
    {8, "ATTACHMENT", "", ""},
    {9, "SPINDLE", "", ""},
    {10, "LOW SPINDLE", "", ""},
    {10, "OVER SPINDLE", "", ""},
    // The TOOL pairs go by their partner alone.
    {11, "VICE", "TOOL", "VICE"},
    {12, "TABLE2", "TOOL", "TABLE2"},
    {13, "TABLE1", "TOOL", "TABLE1"},
    {14, "TABLE", "TOOL", "TABLE"},
    {17, "BASIC", "TOOL", "BASIC"},
    {18, "ARBORvsVICE", "ARBOR", "VICE"},
    {19, "ARBORvsTABLE2", "ARBOR", "TABLE2"},
    {20, "ARBORvsTABLE1", "ARBOR", "TABLE1"},
    {21, "ARBORvsTABLE", "ARBOR", "TABLE"},
    {24, "ARBORvsBASIC", "ARBOR", "BASIC"},
    {25, "HEAD2vsWORK", "HEAD2", "WORK"},
    {26, "HEAD2vsVICE", "HEAD2", "VICE"},
    {27, "HEAD2vsTABLE", "HEAD2", "TABLE"},
    {30, "HEAD2vsBASIC", "HEAD2", "BASIC"},
    {31, "HEAD1vsWORK", "HEAD1", "WORK"},
    {32, "HEAD1vsVICE", "HEAD1", "VICE"},
    {33, "HEAD1vsTABLE1", "HEAD1", "TABLE1"},
    {34, "HEAD1vsTABLE", "HEAD1", "TABLE"},
    {37, "HEAD1vsBASIC", "HEAD1", "BASIC"},
    {38, "HEADvsWORK", "HEAD", "WORK"},
    {39, "HEADvsVICE", "HEAD", "VICE"},
    {40, "HEADvsTABLE2", "HEAD", "TABLE2"},
    {41, "HEADvsTABLE1", "HEAD", "TABLE1"},
    {42, "HEADvsTABLE", "HEAD", "TABLE"},
    {45, "HEADvsBASIC", "HEAD", "BASIC"},
}};

// The pairs' texts stand in pair order.
static_assert(static_cast<size_t>(InterferenceTextId::kHeadBasic) -
                  static_cast<size_t>(InterferenceTextId::kToolVice) + 1 ==
              kNamedPairCount);

// The status text of these kinds carries no " Collide".
bool NamedWithoutSuffix(size_t kind) {
  // These are the length, chip-width and spindle kinds; every other kind gets the suffix.
  return kind == kStopOverLength || kind == kStopOverChip || kind == kStopSpindle ||
         kind == kStopLowSpindle || kind == kStopOverSpindle;
}

bool IsBasicPair(size_t pair) {
  // BASIC pairs never break the run off (HasReportableInterference skips them), but
  // CheckStopOnInterference still registers them as stop-class.
  return pair == kPairToolBasic || pair == kPairArborBasic || pair == kPairHead2Basic ||
         pair == kPairHead1Basic || pair == kPairHeadBasic;
}

// The cutting, rapid and spindle kinds are looked at only when the step cut
// a workpiece that may be cut.
bool CountsCuttingKinds(const RunState& run, const WorkDocument& work) {
  // Both are needed: a hit flag on a workpiece that may not be cut, or without contact, adds no
  // cutting, rapid or spindle kind.
  return work.MayCut() && run.Hits.ContactFlag != 0;
}

}  // namespace

RapidCondition RapidConditionOf(const NcMoveRecord& move, const InterferenceCheckSettings& checks) {
  // Any motion mode up to the rapid one counts as rapid. Otherwise the feed decides, inclusively:
  // with a rapid feed limit of 5000, a feed of 5000 is too fast and 4999 is not.
  if (move.MotionMode <= kMotionRapid) return RapidCondition::kRapidMove;
  if (move.Feed >= checks.RapidFeedrate) return RapidCondition::kTooFast;
  return RapidCondition::kNone;
}

SpindleCondition SpindleConditionOf(const NcMoveRecord& move,
                                    const InterferenceCheckSettings& checks) {
  const NcMoveModes& modes = move.Modes;
  const int32_t state = modes.SpindleState;
  // A stopped spindle is reported whether or not limits are given.
  if (state == 0) return SpindleCondition::kStopped;
  // Range tests need limits given and a forward-turning spindle (state 1). The bounds are strict:
  // with limits 1000 and 8000, a speed of 8000 passes, while 999 is below.
  if (checks.SpindleLimitsGiven == 0 || state != 1) return SpindleCondition::kNone;
  if (modes.SpindleSpeed < checks.SpindleLimits[0]) return SpindleCondition::kBelowRange;
  if (modes.SpindleSpeed > checks.SpindleLimits[1]) return SpindleCondition::kAboveRange;
  return SpindleCondition::kNone;
}

int32_t HasReportableInterference(const NcMoveRecord& move, const RunState& run,
                                  const InterferenceCheckSettings& checks,
                                  const WorkDocument& work) {
  const InterferenceHits& hits = run.Hits;
  if (CountsCuttingKinds(run, work)) {
    // The tests can come in any order, since any single break-class hit returns 1.
    if (checks.Interference == kCheckBreak && RapidConditionOf(move, checks) != RapidCondition::kNone)
      return 1;
    if (checks.ArborCheck == kArborCheckBreak &&
        (hits.BodyHitFlag != 0 || hits.AttachmentHitFlag != 0 || hits.ArborHitFlag != 0))
      return 1;
    if (checks.HeightCheck == kLimitCheckBreak && hits.HeightHitFlag != 0) return 1;
    if (checks.ChipWidthCheck == kLimitCheckBreak && hits.ChipWidthHitFlag != 0) return 1;
    if (checks.SpindleCheck == kCheckBreak &&
        SpindleConditionOf(move, checks) != SpindleCondition::kNone)
      return 1;
  }
  // Only non-BASIC pairs set to break count here.
  for (size_t pair = 0; pair < kNamedPairCount; ++pair) {
    if (!IsBasicPair(pair) && checks.Pairs[pair] == kCheckBreak && hits.Pairs[pair] != 0) return 1;
  }
  return 0;
}

int32_t CheckStopOnInterference(const NcMoveRecord& move, const RunState& run,
                                const InterferenceCheckSettings& checks, const WorkDocument& work,
                                InterferenceStopState& stops) {
  // With stops off, nothing is registered and the run is broken off, even if the step had no hit.
  if (checks.MachineCheckStops == 0) return 1;
  const InterferenceHits& hits = run.Hits;
  bool registered = false;
  // Setting the flag is idempotent. The report state only moves from nothing pending to pending,
  // so a report already written stays written.
  const auto enter = [&](size_t kind) {
    stops.Flags[kind] = 1;
    registered = true;
    if (stops.ReportState == kReportNothingPending) stops.ReportState = kReportPending;
  };
  if (CountsCuttingKinds(run, work)) {
    if (checks.ArborCheck == kArborCheckStop) {
      // One of the three at most: the taper before the attachment before the arbor.
      if (hits.BodyHitFlag != 0)
        enter(kStopTaper);
      else if (hits.AttachmentHitFlag != 0)
        enter(kStopAttachment);
      else if (hits.ArborHitFlag != 0)
        enter(kStopArbor);
    }
    if (checks.HeightCheck == kLimitCheckStop && hits.HeightHitFlag != 0) enter(kStopOverLength);
    if (checks.ChipWidthCheck == kLimitCheckStop && hits.ChipWidthHitFlag != 0)
      enter(kStopOverChip);
    if (checks.SpindleCheck == kCheckStop) {
      switch (SpindleConditionOf(move, checks)) {
        case SpindleCondition::kStopped:
          enter(kStopSpindle);
          break;
        case SpindleCondition::kBelowRange:
          enter(kStopLowSpindle);
          break;
        case SpindleCondition::kAboveRange:
          enter(kStopOverSpindle);
          break;
        case SpindleCondition::kNone:
          break;
      }
    }
    if (checks.Interference == kCheckStop) {
      switch (RapidConditionOf(move, checks)) {
        case RapidCondition::kRapidMove:
          enter(kStopRapid);
          break;
        case RapidCondition::kTooFast:
          enter(kStopTooFast);
          break;
        case RapidCondition::kNone:
          break;
      }
    }
  }
  // BASIC pairs are included here, unlike in the break test.
  for (size_t pair = 0; pair < kNamedPairCount; ++pair) {
    if (checks.Pairs[pair] == kCheckStop && hits.Pairs[pair] != 0)
      enter(StopKindOfPair(static_cast<InterferencePair>(pair)));
  }
  // A break-class hit wins even after stop kinds were registered: their flags stay set, but the
  // run is broken off.
  if (HasReportableInterference(move, run, checks, work) != 0) return 1;
  return registered ? 0 : 1;
}

// The lowest set flag wins, so the StopKind order is the priority. With RAPID(G00) and a pair both
// set, the text becomes "RAPID(G00)" plus the suffix.
void GetInterferenceKindName(InterferenceStopState& stops, int32_t englishMode) {
  const char* suffix = InterferenceText(InterferenceTextId::kCollideSuffix).In(englishMode);
  const auto first =
      std::find_if(stops.Flags.begin(), stops.Flags.end(), [](uint8_t flag) { return flag != 0; });
  if (first == stops.Flags.end()) {
    // Here the suffix is appended to whatever the status text already holds, instead of replacing
    // it.
    stops.StatusText += suffix;
    return;
  }
  const size_t kind = static_cast<size_t>(first - stops.Flags.begin());
  // The status text is replaced by the kind's name.
  stops.StatusText = kStopKinds[kind].StopName;
  if (!NamedWithoutSuffix(kind)) stops.StatusText += suffix;
}

const InterferenceKind& KindOfStop(size_t stopKind) { return kStopKinds[stopKind]; }

// The pair's row sits at kStopFirstPair plus its index, so pair 0 gets the table's code 11.
int32_t CodeOfPair(InterferencePair pair) { return kStopKinds[StopKindOfPair(pair)].Code; }

std::optional<InterferenceTextId> PlainKindText(int32_t code) {
  using Id = InterferenceTextId;
  // Codes 1 and 10 have no plain text: their messages are built from the move and the spindle
  // speed. Codes 7, 101 and 102 appear only here, not in the kind table.
  switch (code) {
    case 2:
      return Id::kArbor;
    case 3:
      return Id::kOverLength;
    case 4:
      return Id::kBottom;
    case 5:
      return Id::kTaper;
    case 6:
      return Id::kTooFast;
    case 7:
      return Id::kOverload;
    case 8:
      return Id::kAttachment;
    case 9:
      return Id::kSpindleStop;
    case 101:
      return Id::kArcError;
    case 102:
      return Id::kZeroFeed;
    default:
      break;
  }
  // Pair texts follow pair order from kToolVice, so the pair whose code matches picks kToolVice
  // plus its index. For example, code 11 is pair 0 and gives kToolVice.
  for (size_t pair = 0; pair < kNamedPairCount; ++pair) {
    if (CodeOfPair(static_cast<InterferencePair>(pair)) == code)
      return static_cast<Id>(static_cast<size_t>(Id::kToolVice) + pair);
  }
  // Codes 1 and 10 and any unlisted code get no text.
  return std::nullopt;
}

}  // namespace vestan
