/*
 * Tests how one step's interference hits are judged against their check settings.
 * HasReportableInterference returns 1 when a hit under a break-level setting ends the run.
 * CheckStopOnInterference puts hits under stop-level settings into an InterferenceStopState as
 * kind flags and a pending report, and returns 0 to pause or 1 otherwise. GetInterferenceKindName
 * turns the first flag into status text. Each case builds a fresh RunWorld, makes it a cutting
 * step with CuttingStep, and overrides a few fields. After any change to a setting,
 * UpdateMachineCheckFlag must run before CheckStopOnInterference.
 */
#include "simulation/interference_bookkeeping.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "simulation/run_world.h"

namespace vestan {
namespace {

using testing::RunWorld;

// The five pairs whose partner is BASIC: at setting 1 a hit on one of them is not enough to break
// the run.
bool IsBasic(size_t pair) {
  return pair == kPairToolBasic || pair == kPairArborBasic || pair == kPairHead2Basic ||
         pair == kPairHead1Basic || pair == kPairHeadBasic;
}

// The break values shown here are Interference 1, ArborCheck 3, HeightCheck 2, ChipWidthCheck 2
// and SpindleCheck 1. Higher values are stop values and return 0 from this function.
TEST(InterferenceBookkeepingTest, BreakClassHitsOfTheCuttingKinds) {
  struct Case {
    const char* name;
    std::function<void(RunWorld&)> set;
    int32_t expected;
  };
  // Over the CuttingStep defaults, the feed limit lies between 4999.9 and 5000, and the spindle
  // speeds 99.9 and 1000.5 fall outside the range while 1000 does not.
  const std::vector<Case> cases = {
      {"nothing", [](RunWorld&) {}, 0},
      {"G00 cut",
       [](RunWorld& w) {
         w.Checks().Interference = 1;
         w.Move.MotionMode = 0;
       },
       1},
      // feed == limit counts (at or above)
      {"feed at the limit",
       [](RunWorld& w) {
         w.Checks().Interference = 1;
         w.Move.Feed = 5000.0;
       },
       1},
      {"feed below the limit",
       [](RunWorld& w) {
         w.Checks().Interference = 1;
         w.Move.Feed = 4999.9;
       },
       0},
      {"G00 without contact",
       [](RunWorld& w) {
         w.Checks().Interference = 1;
         w.Move.MotionMode = 0;
         // The rapid check needs contact with the stock: a G00 step that touches nothing is not
         // reported.
         w.Hits().ContactFlag = 0;
       },
       0},
      {"G00 on an ignored workpiece",
       [](RunWorld& w) {
         w.Checks().Interference = 1;
         w.Move.MotionMode = 0;
         // An ignored workpiece counts as no stock to cut, just as a missing one does in the next
         // case.
         w.Work.WorkState = kWorkIgnored;
       },
       0},
      {"G00 without a workpiece",
       [](RunWorld& w) {
         w.Checks().Interference = 1;
         w.Move.MotionMode = 0;
         w.Work.WorkPresent = 0;
       },
       0},
      {"G00 with the rapid check at stop",
       [](RunWorld& w) {
         // 2 is the rapid check's stop value, so the same cut is left to CheckStopOnInterference,
         // which registers it as RAPID(G00).
         w.Checks().Interference = 2;
         w.Move.MotionMode = 0;
       },
       0},
      {"attachment, arbor check break",
       [](RunWorld& w) {
         w.Checks().ArborCheck = 3;
         w.Hits().AttachmentHitFlag = 1;
       },
       1},
      {"taper, arbor check break",
       [](RunWorld& w) {
         w.Checks().ArborCheck = 3;
         w.Hits().BodyHitFlag = 1;
       },
       1},
      {"arbor, arbor check stop",
       [](RunWorld& w) {
         w.Checks().ArborCheck = 4;
         w.Hits().ArborHitFlag = 1;
       },
       0},
      {"over length, break",
       [](RunWorld& w) {
         w.Checks().HeightCheck = 2;
         w.Hits().HeightHitFlag = 1;
       },
       1},
      {"over length, output only",
       [](RunWorld& w) {
         // HeightCheck 1 only writes the hit out; 2 is needed to break.
         w.Checks().HeightCheck = 1;
         w.Hits().HeightHitFlag = 1;
       },
       0},
      {"bottom, break",
       [](RunWorld& w) {
         w.Checks().ChipWidthCheck = 2;
         w.Hits().ChipWidthHitFlag = 1;
       },
       1},
      {"spindle stopped",
       [](RunWorld& w) {
         w.Checks().SpindleCheck = 1;
         w.Move.Modes.SpindleState = 0;
       },
       1},
      {"speed below the range",
       [](RunWorld& w) {
         w.Checks().SpindleCheck = 1;
         w.Move.Modes.SpindleSpeed = 99.9;
       },
       1},
      {"speed at the top of the range",
       [](RunWorld& w) {
         w.Checks().SpindleCheck = 1;
         w.Move.Modes.SpindleSpeed = 1000.0;
       },
       0},
      {"speed above the range",
       [](RunWorld& w) {
         w.Checks().SpindleCheck = 1;
         w.Move.Modes.SpindleSpeed = 1000.5;
       },
       1},
      {"M04 far outside the range",
       [](RunWorld& w) {
         w.Checks().SpindleCheck = 1;
         // A spindle state of -1 is neither stopped nor compared with the range, so even speed 5
         // passes.
         w.Move.Modes.SpindleState = -1;
         w.Move.Modes.SpindleSpeed = 5;
       },
       0},
      {"no range given",
       [](RunWorld& w) {
         w.Checks().SpindleCheck = 1;
         // Without limits given there is no range to fall outside, so speed 5 passes.
         w.Checks().SpindleLimitsGiven = 0;
         w.Move.Modes.SpindleSpeed = 5;
       },
       0},
      {"a further pair",
       [](RunWorld& w) {
         // Further pairs at setting 1 do not break the run here, unlike the named pairs at 1.
         w.Checks().PartChecks = {1};
         w.Hits().FurtherPairs[0] = 1;
       },
       0},
  };
  for (const Case& c : cases) {
    // Each case gets its own world, so one case's overrides never carry into the next.
    RunWorld w;
    w.CuttingStep();
    c.set(w);
    EXPECT_EQ(HasReportableInterference(w.Move, w.Run, w.Checks(), w.Work), c.expected) << c.name;
  }
}

TEST(InterferenceBookkeepingTest, OnlyTheTwentyPairsThatAreNotBasicBreakTheRun) {
  for (size_t pair = 0; pair < kNamedPairCount; ++pair) {
    RunWorld w;
    w.Work.WorkPresent = 0;  // the pairs do not need a workpiece
    // Pairs need no contact or workpiece: setting and hit alone decide the result.
    w.Checks().Pairs[pair] = 1;
    w.Hits().Pairs[pair] = 1;
    EXPECT_EQ(HasReportableInterference(w.Move, w.Run, w.Checks(), w.Work), IsBasic(pair) ? 0 : 1)
        << kPairCheckKeys[pair];
    // The same hit at the stop value never breaks the run.
    w.Checks().Pairs[pair] = 2;
    EXPECT_EQ(HasReportableInterference(w.Move, w.Run, w.Checks(), w.Work), 0)
        << kPairCheckKeys[pair];
  }
}

TEST(InterferenceBookkeepingTest, SettingsBelowTheirStopValueRegisterNothing) {
  // Every setting is at its break value and every hit is set, so the stop bookkeeping has nothing
  // to register.
  RunWorld w;
  w.CuttingStep();
  InterferenceCheckSettings& c = w.Checks();
  c.Interference = 1;
  c.ArborCheck = 3;
  c.HeightCheck = 2;
  c.ChipWidthCheck = 2;
  c.SpindleCheck = 1;
  c.Pairs.fill(1);
  InterferenceHits& h = w.Hits();
  h.ArborHitFlag = h.BodyHitFlag = h.AttachmentHitFlag = h.HeightHitFlag = h.ChipWidthHitFlag = 1;
  h.Pairs.fill(1);
  w.Move.MotionMode = kMotionRapid;
  w.Move.Modes.SpindleState = 0;
  UpdateMachineCheckFlag(c);
  // MachineCheckStops follows from the settings: with no setting at a stop value it stays 0.
  ASSERT_EQ(c.MachineCheckStops, 0);
  InterferenceStopState stops;
  EXPECT_EQ(CheckStopOnInterference(w.Move, w.Run, c, w.Work, stops), 1);
  // A stop flag left standing by a stale setting changes nothing either.
  c.MachineCheckStops = 1;
  EXPECT_EQ(CheckStopOnInterference(w.Move, w.Run, c, w.Work, stops), 1);
  // Equal to a default state's flags means no kind was registered.
  EXPECT_EQ(stops.Flags, InterferenceStopState{}.Flags);
  EXPECT_EQ(stops.ReportState, kReportNothingPending);
}

// The stop flags set, by name.
std::vector<std::string> Registered(const InterferenceStopState& stops) {
  std::vector<std::string> names;
  // Kinds are walked in index order, so the names come out in kind order, as "OVER LENGTH" then
  // "OVER CHIP" expects.
  for (size_t kind = 0; kind < kStopKindCount; ++kind)
    if (stops.Flags[kind] != 0) names.emplace_back(KindOfStop(kind).StopName);
  return names;
}

TEST(InterferenceBookkeepingTest, StopClassHitsAreRegistered) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<void(RunWorld&)> set;
    Names registered;
  };
  // Taper and attachment hits take precedence over an arbor hit: only the first of them is
  // registered.
  const std::vector<Case> cases = {
      {"taper before arbor",
       [](RunWorld& w) {
         w.Checks().ArborCheck = 4;
         w.Hits().BodyHitFlag = 1;
         w.Hits().ArborHitFlag = 1;
       },
       {"TAPER"}},
      {"attachment before arbor",
       [](RunWorld& w) {
         w.Checks().ArborCheck = 4;
         w.Hits().AttachmentHitFlag = 1;
         w.Hits().ArborHitFlag = 1;
       },
       {"ATTACHMENT"}},
      {"arbor alone",
       [](RunWorld& w) {
         w.Checks().ArborCheck = 4;
         w.Hits().ArborHitFlag = 1;
       },
       {"ARBOR"}},
      {"over length and bottom",
       [](RunWorld& w) {
         w.Checks().HeightCheck = 3;
         w.Checks().ChipWidthCheck = 3;
         w.Hits().HeightHitFlag = 1;
         w.Hits().ChipWidthHitFlag = 1;
       },
       {"OVER LENGTH", "OVER CHIP"}},
      {"spindle stopped",
       [](RunWorld& w) {
         w.Checks().SpindleCheck = 2;
         w.Move.Modes.SpindleState = 0;
       },
       {"SPINDLE"}},
      {"low spindle",
       [](RunWorld& w) {
         w.Checks().SpindleCheck = 2;
         w.Move.Modes.SpindleSpeed = 50;
       },
       {"LOW SPINDLE"}},
      {"over spindle",
       [](RunWorld& w) {
         w.Checks().SpindleCheck = 2;
         w.Move.Modes.SpindleSpeed = 5000;
       },
       {"OVER SPINDLE"}},
      {"M04 is never a speed hit",
       [](RunWorld& w) {
         // A speed of 5000 would give OVER SPINDLE under M03, but a reverse spindle registers
         // nothing.
         w.Checks().SpindleCheck = 2;
         w.Move.Modes.SpindleState = -1;
         w.Move.Modes.SpindleSpeed = 5000;
       },
       {}},
      {"G00 cut",
       [](RunWorld& w) {
         w.Checks().Interference = 2;
         w.Move.MotionMode = 0;
       },
       {"RAPID(G00)"}},
      {"too fast",
       [](RunWorld& w) {
         w.Checks().Interference = 2;
         w.Move.Feed = 5000;
       },
       {"TOO FAST"}},
      {"no contact: only the pairs",
       [](RunWorld& w) {
         // Without contact, the height hit is dropped even at its stop value 3, while the pair hit
         // still registers.
         w.Hits().ContactFlag = 0;
         w.Checks().HeightCheck = 3;
         w.Hits().HeightHitFlag = 1;
         w.Checks().Pairs[kPairHeadBasic] = 2;
         w.Hits().Pairs[kPairHeadBasic] = 1;
       },
       {"HEADvsBASIC"}},
  };
  for (const Case& c : cases) {
    RunWorld w;
    w.CuttingStep();
    c.set(w);
    // The settings changed in set, so the stop flag must be derived again before the check reads
    // it.
    UpdateMachineCheckFlag(w.Checks());
    InterferenceStopState stops;
    const int32_t result = CheckStopOnInterference(w.Move, w.Run, w.Checks(), w.Work, stops);
    EXPECT_EQ(Registered(stops), c.registered) << c.name;
    // Something registered pauses the run; nothing registered breaks it off.
    EXPECT_EQ(result, c.registered.empty() ? 1 : 0) << c.name;
    EXPECT_EQ(stops.ReportState, c.registered.empty() ? kReportNothingPending : kReportPending)
        << c.name;
  }
}

TEST(InterferenceBookkeepingTest, EveryNamedPairRegistersItsOwnFlag) {
  for (size_t pair = 0; pair < kNamedPairCount; ++pair) {
    RunWorld w;
    w.Checks().Pairs[pair] = 2;
    w.Hits().Pairs[pair] = 1;
    UpdateMachineCheckFlag(w.Checks());
    InterferenceStopState stops;
    EXPECT_EQ(CheckStopOnInterference(w.Move, w.Run, w.Checks(), w.Work, stops), 0);
    // Worked trace for "HEAD1-TABLE CHECK": the dash is at 5 and the space at 11, giving group
    // "HEAD1" and partner substr(6, 5) "TABLE", so the name is "HEAD1vsTABLE". TOOL pairs give the
    // partner alone, as "TABLE2" for kPairToolTable2.
    const std::string key = kPairCheckKeys[pair];  // "HEAD1-TABLE CHECK"
    const std::string group = key.substr(0, key.find('-'));
    const std::string partner = key.substr(key.find('-') + 1, key.find(' ') - key.find('-') - 1);
    const std::string name = group == "TOOL" ? partner : group + "vs" + partner;
    EXPECT_EQ(Registered(stops), std::vector<std::string>{name}) << key;
  }
}

// A break-class hit and a stop-class hit in one step: the stop is still registered, but the result
// 1 ends the run.
TEST(InterferenceBookkeepingTest, ABreakHitAtAStopStepBreaksTheRunOff) {
  RunWorld w;
  w.CuttingStep();
  w.Checks().Pairs[kPairHeadWork] = 2;
  w.Hits().Pairs[kPairHeadWork] = 1;  // stop
  w.Checks().Pairs[kPairToolVice] = 1;
  w.Hits().Pairs[kPairToolVice] = 1;  // break
  UpdateMachineCheckFlag(w.Checks());
  InterferenceStopState stops;
  // The report state moves only from nothing pending to pending, so an already written entry keeps
  // its state.
  stops.ReportState = kReportWritten;  // an earlier entry was written
  EXPECT_EQ(CheckStopOnInterference(w.Move, w.Run, w.Checks(), w.Work, stops), 1);
  EXPECT_EQ(Registered(stops), std::vector<std::string>{"HEADvsWORK"});
  EXPECT_EQ(stops.ReportState, kReportWritten) << "raised only from nothing pending";
}

TEST(InterferenceBookkeepingTest, KindNameOfTheFirstStopFlag) {
  struct Case {
    std::vector<size_t> flags;
    int32_t english;
    const char* expected;
  };
  // The kind first in kind order names the text, not the first listed here: with over spindle and
  // rapid set, the text reads RAPID(G00). " Collide" (english 1) or 干渉 (english 0) is appended to
  // taper, rapid and pair names, and not to the length, chip or spindle kinds.
  const std::vector<Case> cases = {
      {{kStopOverLength}, 1, "OVER LENGTH"},
      {{kStopOverChip}, 0, "OVER CHIP"},
      {{kStopSpindle}, 1, "SPINDLE"},
      {{kStopLowSpindle}, 1, "LOW SPINDLE"},
      {{kStopOverSpindle}, 0, "OVER SPINDLE"},
      {{kStopTaper}, 1, "TAPER Collide"},
      {{kStopTaper}, 0, "TAPER干渉"},
      {{kStopOverSpindle, kStopRapid}, 1, "RAPID(G00) Collide"},
      {{StopKindOfPair(kPairHead1Vice), StopKindOfPair(kPairHeadWork)}, 1, "HEAD1vsVICE Collide"},
      {{StopKindOfPair(kPairToolTable2)}, 0, "TABLE2干渉"},
  };
  for (const Case& c : cases) {
    InterferenceStopState stops;
    // Stale text is replaced whenever a flag is set.
    stops.StatusText = "old text";
    for (size_t kind : c.flags) stops.Flags[kind] = 1;
    GetInterferenceKindName(stops, c.english);
    EXPECT_EQ(stops.StatusText, c.expected);
  }
  InterferenceStopState none;
  none.StatusText = "TAPER";
  GetInterferenceKindName(none, 1);
  EXPECT_EQ(none.StatusText, "TAPER Collide") << "with no flag only the suffix is appended";
}

}  // namespace
}  // namespace vestan
