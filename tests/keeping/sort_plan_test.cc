// The sort's plan: which lists are written, the bytes they are written as,
// and the summary's words for each.
#include "keeping/sort_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace tagesblick {
namespace {

TEST(SortPlan, WritesOnlyWhatChangesAndSaysWhat) {
  struct Case {
    const char* name;
    std::string list;
    bool changes;
    std::string sorted;
    std::string summary;
  };
  const Case cases[] = {
      {"shuffled, its comment carried along", ";Kopf\r\n10.05. B\r\n; Blumen\r\n01.03. A\r\n99.12.\r\n", true,
       ";Kopf\r\n01.03. A\r\n10.05. B\r\n; Blumen\r\n99.12.\r\n", "geb.kal: 1 von 5 Zeilen umgestellt"},
      {"in order", "01.03. A\n10.05. B\n", false, "01.03. A\n10.05. B\n",
       "geb.kal: alle 2 Zeilen stehen schon in der Reihenfolge der Anzeige"},
      {"in order, lines added with echo", "01.03. A\r\n10.05. B\n12.05. C\n", true,
       "01.03. A\r\n10.05. B\r\n12.05. C\r\n",
       "geb.kal: 2 Zeilenenden zu CR LF berichtigt, alle 3 Zeilen stehen schon in der Reihenfolge der Anzeige"},
      // A NUL in a line makes the list one that is read back before it is given out.
      {"shuffled, a NUL in a line", std::string("10.05. B\n01.03. A\0x\n", 20), true,
       std::string("01.03. A\0x\n10.05. B\n", 20), "geb.kal: 1 von 2 Zeilen umgestellt"},
      {"empty", "", false, "", "geb.kal: keine Zeile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SortPlan plan = SortPlanOf(c.list);
    EXPECT_EQ(plan.Changes(), c.changes);
    std::string sorted;
    plan.PutSorted([&sorted](std::string_view piece) { sorted += piece; });
    EXPECT_EQ(sorted, c.sorted);
    EXPECT_EQ(SortSummary(plan, "geb.kal"), c.summary);
  }
}

}  // namespace
}  // namespace tagesblick
