// vCard date lines as exporters write them, to day, month and year.
#include "contacts/vcard_date.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "contacts/vcard_cards.h"

namespace tagesblick {
namespace {

// Feeds single vCard lines through PropertyFromLine and then DateOfProperty, and compares what
// comes out with a table of expected dates. A line that is no property and a property without a
// usable date both end as nullopt, so the table does not tell these two apart. Lines go in without
// a line end, as one already unfolded logical line. No state is kept between cases, so their order
// does not matter.
std::optional<ContactDate> DateOfLine(const std::string& line) {
  const std::optional<VcardProperty> property = PropertyFromLine(line);
  if (!property) return std::nullopt;
  return DateOfProperty(*property);
}

// ContactDate is filled day first: {17, 5, 1980} is 17 May 1980. Group prefixes, parameters and
// the case of the name must not change the date, but VALUE=text rules out even a well-formed one.
TEST(DateOfProperty, FormsAsExportersWriteThem) {
  struct Case {
    const char* line;
    std::optional<ContactDate> date;  // year 0: none
  };
  // A year equal to X-APPLE-OMIT-YEAR is dropped, so 1900 with 1900 gives year 0, while 1980 with
  // 1604 keeps 1980. The years 1604 and 0000 are dropped without the parameter too. 29 February is
  // accepted when the year is missing but refused for 1981, and 30 February is refused either way.
  const Case cases[] = {
      {"BDAY:19800517", ContactDate{17, 5, 1980}},
      {"BDAY:1980-05-17", ContactDate{17, 5, 1980}},
      {"bday:1980-05-17", ContactDate{17, 5, 1980}},
      {"item1.BDAY:1980-05-17", ContactDate{17, 5, 1980}},
      {"BDAY;VALUE=date:1980-05-17", ContactDate{17, 5, 1980}},
      {"BDAY;VALUE=DATE-AND-OR-TIME:19800517", ContactDate{17, 5, 1980}},
      {"BDAY:1980-05-17T00:00:00Z", ContactDate{17, 5, 1980}},
      {"BDAY:19531015T231000Z", ContactDate{15, 10, 1953}},
      // The date as written, not moved by its time zone to 15 April UTC.
      {"BDAY:1996-04-15T201243+04:00", ContactDate{15, 4, 1996}},
      {"BDAY:1996-04-16T01:00:00-05:00", ContactDate{16, 4, 1996}},
      {"BDAY:--0517", ContactDate{17, 5, 0}},
      {"BDAY:--05-17", ContactDate{17, 5, 0}},
      {"BDAY;VALUE=date:--0229", ContactDate{29, 2, 0}},
      {"BDAY: 1980-05-17 ", ContactDate{17, 5, 1980}},
      {"BDAY:17.05.1980", ContactDate{17, 5, 1980}},
      {"BDAY:17.05.", ContactDate{17, 5, 0}},
      {"BDAY:0950-01-02", ContactDate{2, 1, 950}},
      // The years that stand for none.
      {"BDAY:1604-05-17", ContactDate{17, 5, 0}},
      {"BDAY:16040229", ContactDate{29, 2, 0}},
      {"BDAY:0000-05-17", ContactDate{17, 5, 0}},
      {"BDAY;X-APPLE-OMIT-YEAR=1604:1604-05-17", ContactDate{17, 5, 0}},
      {"BDAY;X-APPLE-OMIT-YEAR=1900:1900-05-17", ContactDate{17, 5, 0}},
      {"BDAY;X-APPLE-OMIT-YEAR=1604:1980-05-17", ContactDate{17, 5, 1980}},
      {"ANNIVERSARY:20050612", ContactDate{12, 6, 2005}},
      {"X-ANNIVERSARY:2005-06-12", ContactDate{12, 6, 2005}},
      {"X-EVOLUTION-ANNIVERSARY:2005-06-12", ContactDate{12, 6, 2005}},
      {"X-MS-ANNIVERSARY;VALUE=DATE:20050612", ContactDate{12, 6, 2005}},
      {"item2.X-ABDATE;type=pref:2005-06-12", ContactDate{12, 6, 2005}},
      // No real date.
      {"BDAY:0000", std::nullopt},
      {"BDAY:x", std::nullopt},
      {"BDAY:31.02.", std::nullopt},
      {"BDAY:", std::nullopt},
      {"BDAY;VALUE=text:17. Mai 1980", std::nullopt},
      {"BDAY;VALUE=TEXT:1980-05-17", std::nullopt},
      {"BDAY:1980-02-30", std::nullopt},
      {"BDAY:1981-02-29", std::nullopt},
      {"BDAY:1980-13-01", std::nullopt},
      {"BDAY:1980-00-10", std::nullopt},
      {"BDAY:1980-05-00", std::nullopt},
      {"BDAY:1980-05", std::nullopt},
      {"BDAY:1980", std::nullopt},
      {"BDAY:---17", std::nullopt},
      {"BDAY:19x0-05-17", std::nullopt},
      {"BDAY:--0230", std::nullopt},
      {"BDAY:1980-5-17", std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the input line in a failure, as all cases share one expectation.
    SCOPED_TRACE(c.line);
    EXPECT_EQ(DateOfLine(c.line), c.date);
  }
}

}  // namespace
}  // namespace tagesblick
