/*
 * Checks the reading of a number from text and the rounding of the result to Int16, as two steps
 * in a row. Each table row holds a text, the outcome of reading it and the outcome of rounding
 * that value. Run turns a thrown Failure into an Outcome, so that values and failures go through
 * the same comparison in CheckCases. A failure must match in its place as well as its number,
 * which tells a refusal in reading from one in rounding.
 */
#include "text/number_from_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/failure.h"
#include "text/rounding.h"

namespace tagesblick {
namespace {

// What a step gives: a number, or a failure with its number and place.
struct Outcome {
  // Means nothing when failure is set; ExpectOutcome then ignores it.
  double value = 0.0;
  std::optional<Failure> failure;
};

Outcome Read(double value) { return {value, std::nullopt}; }
Outcome Fails(ErrorNumber number, FailurePlace place) { return {0.0, Failure{number, place}}; }

// The caller's place that the rounding reports.
constexpr FailurePlace kRoundingPlace = FailurePlace::kArgumentRounding;
const Outcome kRoundingOverflow = Fails(ErrorNumber::kOverflow, kRoundingPlace);
const Outcome kValueOverflow = Fails(ErrorNumber::kOverflow, FailurePlace::kNumberValueOverflow);
const Outcome kIntegerMark = Fails(ErrorNumber::kTypeMismatch, FailurePlace::kNumberIntegerMark);
const Outcome kLongMark = Fails(ErrorNumber::kTypeMismatch, FailurePlace::kNumberLongMark);

// Only a Failure is caught; another exception passes through and fails the test.
template <typename Step>
Outcome Run(Step step) {
  try {
    return Read(step());
  } catch (const Failure& failure) {
    return {0.0, failure};
  }
}

// An ASSERT here leaves this function only, so the remaining cases of the table still run.
void ExpectOutcome(const Outcome& actual, const Outcome& expected) {
  if (expected.failure) {
    ASSERT_TRUE(actual.failure.has_value()) << "gave " << actual.value;
    EXPECT_EQ(static_cast<int>(actual.failure->number), static_cast<int>(expected.failure->number));
    EXPECT_EQ(static_cast<int>(actual.failure->place), static_cast<int>(expected.failure->place));
  } else {
    ASSERT_FALSE(actual.failure.has_value()) << "failed with " << static_cast<int>(actual.failure->number);
    // Compared without tolerance: 1.2 must be read as the very double that the literal 1.2 gives.
    EXPECT_EQ(actual.value, expected.value);
  }
}

struct Case {
  std::string text;
  Outcome read;     // NumberFromText of the text
  Outcome rounded;  // RoundToInt16 of that value; unused when reading fails
};

void CheckCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE("text \"" + c->text + "\"");
    const Outcome read = Run([&] { return NumberFromText(c->text); });
    ExpectOutcome(read, c->read);
    // Without a value there is nothing to round, and a row that expects a reading failure leaves
    // its rounded outcome as {}. A mismatch between the two has been reported by then.
    if (read.failure || c->read.failure) continue;
    ExpectOutcome(Run([&] { return static_cast<double>(RoundToInt16(read.value, kRoundingPlace)); }), c->rounded);
  }
}

// Takes the array's length from its type, so a table can grow without a count to keep in step.
template <std::size_t N>
void CheckCases(const Case (&cases)[N]) {
  CheckCases(cases, cases + N);
}

// A carriage return is skipped once a number has begun, even after its sign alone, but not in
// front of it: "1\r2" reads as 12 and "\r5" as 0.
TEST(NumberFromText, BlanksBeforeAndInside) {
  const Case cases[] = {
      {"", Read(0), Read(0)},
      {"   ", Read(0), Read(0)},
      {" \t\n 7", Read(7), Read(7)},
      {"1 2", Read(12), Read(12)},
      {"1\r2", Read(12), Read(12)},
      {"1\t\n2", Read(12), Read(12)},
      {"- 5", Read(-5), Read(-5)},
      {"-\r5", Read(-5), Read(-5)},
      {"1 . 5", Read(1.5), Read(2)},
      {"1 E 2", Read(100), Read(100)},
      // Before the number only blanks, tabs and line feeds lead in.
      {"\r5", Read(0), Read(0)},
      {" \r5", Read(0), Read(0)},
  };
  CheckCases(cases);
}

// Reading stops at the first character that does not fit and keeps the number so far, or 0 if
// there is none: the second point ends "1.2.3" at 1.2, and the comma ends "1,5" at 1.
TEST(NumberFromText, SignDigitsAndPoint) {
  const Case cases[] = {
      {"42", Read(42), Read(42)}, {"+42", Read(42), Read(42)},   {"-42", Read(-42), Read(-42)},
      {"007", Read(7), Read(7)},  {"1.2", Read(1.2), Read(1)},   {".5", Read(0.5), Read(0)},
      {"5.", Read(5), Read(5)},   {"0.05", Read(0.05), Read(0)}, {"1.2.3", Read(1.2), Read(1)},
      {".", Read(0), Read(0)},    {"-", Read(0), Read(0)},       {"+-5", Read(0), Read(0)},
      {"x5", Read(0), Read(0)},   {"12abc", Read(12), Read(12)}, {"1,5", Read(1), Read(1)},
      {"3-4", Read(3), Read(3)},
  };
  CheckCases(cases);
}

// Digits and exponent are judged together, not the exponent alone: "0.001E311" is 1e308 and fits,
// "0E400" is 0. 17976931348623157E292 is the largest double, and ending in 159 instead it
// overflows. Too small a value becomes 0 without a failure. An exponent letter without digits
// after it is passed over, so "1E" is 1.
TEST(NumberFromText, Exponent) {
  const Case cases[] = {
      {"1E2", Read(100), Read(100)},
      {"1e2", Read(100), Read(100)},
      {"1D2", Read(100), Read(100)},
      {"1d+2", Read(100), Read(100)},
      {"25E-1", Read(2.5), Read(2)},
      {"1E", Read(1), Read(1)},
      {"2D+", Read(2), Read(2)},
      {"3E-", Read(3), Read(3)},
      {".5E1", Read(5), Read(5)},
      {"E5", Read(0), Read(0)},
      {"1E2E3", Read(100), Read(100)},
      {"1E308", Read(1e308), kRoundingOverflow},
      {"-1E308", Read(-1e308), kRoundingOverflow},
      {"1E309", kValueOverflow, {}},
      {"1E400", kValueOverflow, {}},
      {"-1E400", kValueOverflow, {}},
      {"1E99999999999", kValueOverflow, {}},
      {"0E400", Read(0), Read(0)},
      {"1E-310", Read(1e-310), Read(0)},
      {"1E-400", Read(0), Read(0)},
      {"17976931348623157E292", Read(1.7976931348623157e308), kRoundingOverflow},
      {"17976931348623159E292", kValueOverflow, {}},
      {"0.001E311", Read(1e308), kRoundingOverflow},
  };
  CheckCases(cases);
}

// "&o178" stops at the 8 and gives 1 * 8 + 7 = 15. "&H8000" stays 32768 and does not wrap to
// -32768, so it overflows in the rounding.
TEST(NumberFromText, HexadecimalAndOctalPrefix) {
  const Case cases[] = {
      {"&H1F", Read(31), Read(31)},
      {"&hff", Read(255), Read(255)},
      {"  &HfF", Read(255), Read(255)},
      {"&H1G", Read(1), Read(1)},
      {"&H", Read(0), Read(0)},
      {"&O17", Read(15), Read(15)},
      {"&o178", Read(15), Read(15)},
      {"&17", Read(15), Read(15)},
      // "&" and a digit is octal, and 8 is no octal digit.
      {"&8", Read(0), Read(0)},
      {"&", Read(0), Read(0)},
      {"&X1", Read(0), Read(0)},
      {"&H8000", Read(32768), kRoundingOverflow},
      // A sign in front is no part of this form.
      {"-&H10", Read(0), Read(0)},
  };
  CheckCases(cases);
}

// "%" demands a whole number within Int16 and "&" a whole number in a wider range, as 1E10 passes;
// "#" and "!" leave 2.5 as it is. The first mark ends the reading, so the "%" in "2.5#%" is not
// applied. A mark without a number in front reads as 0.
TEST(NumberFromText, TypeMarks) {
  const Case cases[] = {
      {"12%", Read(12), Read(12)},
      {"12 %", Read(12), Read(12)},
      {"-32768%", Read(-32768), Read(-32768)},
      {"32767%", Read(32767), Read(32767)},
      {"2.5%", kIntegerMark, {}},
      {"40000%", kIntegerMark, {}},
      {"-32769%", kIntegerMark, {}},
      {"&H8000%", kIntegerMark, {}},
      {"2.5&", kLongMark, {}},
      {"1E10&", Read(1e10), kRoundingOverflow},
      {"40000&", Read(40000), kRoundingOverflow},
      {"2.5#", Read(2.5), Read(2)},
      {"2.5!", Read(2.5), Read(2)},
      {"2.5#%", Read(2.5), Read(2)},
      {"%", Read(0), Read(0)},
      {"12%3", Read(12), Read(12)},
  };
  CheckCases(cases);
}

// The cut can fall inside a number. After 252 blanks only "1E2" of "1E25" lies within the 255
// characters, which gives 100. In the last row the "%" is the 256th character, so 2.5 is not
// refused.
TEST(NumberFromText, OnlyFirst255CharactersCount) {
  const Case cases[] = {
      {std::string(254, ' ') + "5", Read(5), Read(5)},
      {std::string(255, ' ') + "5" + std::string(44, ' '), Read(0), Read(0)},
      {"1" + std::string(254, '0') + "5", Read(1e254), kRoundingOverflow},
      {std::string(252, ' ') + "1E25", Read(100), Read(100)},
      {std::string(254, ' ') + "-5", Read(0), Read(0)},
      {"2.5" + std::string(252, ' ') + "%", Read(2.5), Read(2)},
  };
  CheckCases(cases);
}

TEST(RoundToInt16, HalfToEvenWithinInt16) {
  const Case cases[] = {
      {"0.5", Read(0.5), Read(0)},
      {"1.5", Read(1.5), Read(2)},
      {"2.5", Read(2.5), Read(2)},
      {"3.5", Read(3.5), Read(4)},
      {"-0.5", Read(-0.5), Read(0)},
      {"-1.5", Read(-1.5), Read(-2)},
      {"-2.5", Read(-2.5), Read(-2)},
      {"2.4999", Read(2.4999), Read(2)},
      {"2.5001", Read(2.5001), Read(3)},
      {"-2.5001", Read(-2.5001), Read(-3)},
      {"0.0000001", Read(1e-7), Read(0)},
      {"-0.0000001", Read(-1e-7), Read(0)},
      {"32767.4", Read(32767.4), Read(32767)},
      {"32767.5", Read(32767.5), kRoundingOverflow},
      {"32768", Read(32768), kRoundingOverflow},
      {"-32768.5", Read(-32768.5), Read(-32768)},
      {"-32768.6", Read(-32768.6), kRoundingOverflow},
      {"-32769", Read(-32769), kRoundingOverflow},
  };
  CheckCases(cases);
}

}  // namespace
}  // namespace tagesblick
