// The number grammar shared by every numeric option and the Open Range
// dialog: what it reads, what it refuses, and the usage error's wording.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "NumberGrammar.h"
#include "SizeText.h"

namespace {

// The expected value for refused text. It is distinct from 0, which "0" and "0x0" must yield as a
// real value.
constexpr std::optional<std::uint64_t> kNone = std::nullopt;

// Reads each text in both unit modes, so a suffix such as K must be refused under None and scaled
// under Bytes, while plain decimal and hex must give the same value in both.
TEST(NumberGrammar, ReadsEachSpellingAndRefusesTheRest) {
  const struct {
    const char* Text;
    std::optional<std::uint64_t> Plain;  // NumberUnits::None
    // A unit multiplies by a power of 1024, so "0x10K" is 16 * 1024 = 16384. The two long G rows
    // sit on either side of the limit: 17179869183 is 2^34 - 1 and still fits once shifted by 30
    // bits, while 17179869184 would give exactly 2^64.
    std::optional<std::uint64_t> Bytes;  // NumberUnits::Bytes
  } cases[] = {
      {"0", 0, 0},
      {"255", 255, 255},
      {"007", 7, 7},
      {"0x0", 0, 0},
      {"0xff", 255, 255},
      {"0XFF", 255, 255},
      {"0x10B", 0x10B, 0x10B},  // B is a hex digit there, not a unit
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      {"0xffffffffffffffff", UINT64_MAX, UINT64_MAX},
      {"18446744073709551616", kNone, kNone},  // past 64 bits
      {"0x10000000000000000", kNone, kNone},
      {"4K", kNone, 4096},
      {"4k", kNone, 4096},
      {"4KiB", kNone, 4096},
      {"4kib", kNone, 4096},
      {"3M", kNone, 3u << 20},
      {"3MiB", kNone, 3u << 20},
      {"2G", kNone, std::uint64_t{2} << 30},
      {"2GiB", kNone, std::uint64_t{2} << 30},
      {"0x10K", kNone, 16 << 10},
      {"17179869183G", kNone, std::uint64_t{17179869183} << 30},
      {"17179869184G", kNone, kNone},  // the unit takes it past 64 bits
      {"4KB", kNone, kNone},
      {"4Ki", kNone, kNone},
      {"4T", kNone, kNone},
      {"K", kNone, kNone},
      {"", kNone, kNone},
      {"0x", kNone, kNone},
      {"-5", kNone, kNone},
      {"+5", kNone, kNone},
      {"0x-5", kNone, kNone},
      {" 5", kNone, kNone},
      {"5 ", kNone, kNone},
      {"1.5", kNone, kNone},
      {"1e3", kNone, kNone},
      {"0b101", kNone, kNone},
      {"12abc", kNone, kNone},
  };
  for (const auto& c : cases) {
    // The expectations don't stop the loop, so the trace tells which text a failure belongs to.
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseNumber(c.Text, NumberUnits::None), c.Plain);
    EXPECT_EQ(ParseNumber(c.Text, NumberUnits::Bytes), c.Bytes);
    // The Open Range dialog reads sizes by the same grammar.
    EXPECT_EQ(ParseSize(c.Text), c.Bytes);
  }
}

// Checks the value and the message together: an accepted text must leave the error empty, and a
// refused one must give no value and the full wording.
TEST(NumberGrammar, AnOptionsErrorQuotesWhatWasGiven) {
  // Both limits are inclusive: 255 passes, while 0x100, which is 256, gets the same message as
  // text that is no number.
  const NumberOption readout{"--readout", NumberUnits::None, 0, 255, "a byte value"};
  // With UINT64_MAX as the upper limit the message says "from 0 up" instead of naming it, and
  // Bytes adds the list of units.
  const NumberOption length{"--length", NumberUnits::Bytes, 0, UINT64_MAX, "the length"};
  // A lower limit above zero, so "0" is refused although it reads as a number.
  const NumberOption jobs{"--jobs", NumberUnits::None, 1, 64, "the number of jobs"};
  const struct {
    const NumberOption* Option;
    const char* Text;
    std::optional<std::uint64_t> Value;
    const char* Error;
  } cases[] = {
      {&readout, "0x41", 65, ""},
      {&readout, "255", 255, ""},
      {&readout, "300", kNone, "--readout '300': a byte value is a number from 0 to 255 (decimal or 0x hex)"},
      {&readout, "-5", kNone, "--readout '-5': a byte value is a number from 0 to 255 (decimal or 0x hex)"},
      {&readout, "0x100", kNone, "--readout '0x100': a byte value is a number from 0 to 255 (decimal or 0x hex)"},
      {&readout, "1K", kNone, "--readout '1K': a byte value is a number from 0 to 255 (decimal or 0x hex)"},
      {&jobs, "0", kNone, "--jobs '0': the number of jobs is a number from 1 to 64 (decimal or 0x hex)"},
      {&jobs, "0x40", 64, ""},
      {&length, "1MiB", 1 << 20, ""},
      {&length, "1 MiB", kNone,
       "--length '1 MiB': the length is a number from 0 up (decimal or 0x hex; K, M, G or KiB, MiB, GiB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Option->Name) + " " + c.Text);
    // Fresh for each row, so a message from an earlier refusal can't show up in a row that expects
    // none.
    std::string error;
    EXPECT_EQ(ParseNumberOption(*c.Option, c.Text, &error), c.Value);
    EXPECT_EQ(error, c.Error);
  }
}

}  // namespace
