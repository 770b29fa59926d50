#!/usr/bin/python3
"""Reads an iCalendar file with python-icalendar and prints the occurrences
of its events in one year, as recurring-ical-events expands them: one line
per occurrence, "YYYY-MM-DD<TAB>SUMMARY<TAB>DESCRIPTION" with the lines of
the description joined by "|".

usage: occurrences.py FILE YEAR
"""
import datetime
import sys

import icalendar
import recurring_ical_events


def main():
    path, year = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as source:
        calendar = icalendar.Calendar.from_ical(source.read())
    events = recurring_ical_events.of(calendar).between(datetime.date(year, 1, 1), datetime.date(year + 1, 1, 1))
    out = []
    for event in events:
        description = str(event.get("DESCRIPTION", ""))
        out.append("%s\t%s\t%s\n" % (event["DTSTART"].dt.isoformat(), event["SUMMARY"], "|".join(description.split("\n"))))
    sys.stdout.buffer.write("".join(sorted(out)).encode("utf-8"))


main()
