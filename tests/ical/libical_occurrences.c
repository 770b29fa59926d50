/* Reads an iCalendar file with libical and prints the occurrences of its
 * events in one year, as icalcomponent_foreach_recurrence expands them (the
 * way Evolution and GNOME's calendar do): one line per occurrence,
 * "YYYY-MM-DD<TAB>SUMMARY<TAB>DESCRIPTION" with the lines of the description
 * joined by "|".
 *
 * usage: libical_occurrences FILE YEAR
 */
#include <libical/ical.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int wantedYear;

static void PrintText(const char* text) {
  for (; text != NULL && *text != '\0'; ++text) putchar(*text == '\n' ? '|' : *text);
}

static void PrintOccurrence(icalcomponent* event, struct icaltime_span* span, void* data) {
  (void)data;
  /* Whole days are spans of UTC midnights. */
  const struct icaltimetype day = icaltime_from_timet_with_zone(span->start, 1, icaltimezone_get_utc_timezone());
  if (day.year != wantedYear) return; /* a span that only touches the year's edge */
  printf("%04d-%02d-%02d\t", day.year, day.month, day.day);
  PrintText(icalcomponent_get_summary(event));
  putchar('\t');
  PrintText(icalcomponent_get_description(event));
  putchar('\n');
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: libical_occurrences FILE YEAR\n");
    return 2;
  }
  wantedYear = atoi(argv[2]);
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) {
    perror(argv[1]);
    return 1;
  }
  size_t size = 0;
  size_t room = 1 << 16;
  char* bytes = malloc(room);
  for (size_t got; bytes != NULL && (got = fread(bytes + size, 1, room - size - 1, file)) > 0;) {
    size += got;
    if (room - size - 1 == 0) bytes = realloc(bytes, room *= 2);
  }
  fclose(file);
  if (bytes == NULL) return 1;
  bytes[size] = '\0';
  icalcomponent* calendar = icalparser_parse_string(bytes);
  if (calendar == NULL || icalcomponent_isa(calendar) != ICAL_VCALENDAR_COMPONENT) {
    fprintf(stderr, "%s: no calendar: %s\n", argv[1], icalerror_strerror(icalerrno));
    return 1;
  }
  struct icaltimetype from = icaltime_null_date();
  from.year = wantedYear;
  from.month = 1;
  from.day = 1;
  struct icaltimetype to = from;
  to.year = wantedYear + 1;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event != NULL;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    icalcomponent_foreach_recurrence(event, from, to, PrintOccurrence, NULL);
  }
  icalcomponent_free(calendar);
  free(bytes);
  return fflush(stdout) == 0 ? 0 : 1;
}
