// Reads an iCalendar file with ical.js (the engine of Thunderbird and of
// Nextcloud's calendar) and prints the occurrences of its events in one
// year, as ICAL.Event's iterator expands them: one line per occurrence,
// "YYYY-MM-DD<TAB>SUMMARY<TAB>DESCRIPTION" with the lines of the
// description joined by "|".
//
// usage: node occurrences.mjs FILE YEAR
import { readFileSync } from "node:fs";
import ICAL from "ical.js";

const [path, yearText] = process.argv.slice(2);
const year = Number(yearText);
const calendar = new ICAL.Component(ICAL.parse(readFileSync(path, "utf8")));
const out = [];
for (const component of calendar.getAllSubcomponents("vevent")) {
  const event = new ICAL.Event(component);
  const description = (event.description ?? "").split("\n").join("|");
  const iterator = event.iterator();
  // A yearly event has at most a few occurrences a year; the iterator
  // runs from the start on, as a calendar view does.
  for (let next = iterator.next(); next && next.year <= year; next = iterator.next()) {
    if (next.year !== year) continue;
    const day = `${String(next.year).padStart(4, "0")}-${String(next.month).padStart(2, "0")}-${String(next.day).padStart(2, "0")}`;
    out.push(`${day}\t${event.summary}\t${description}\n`);
  }
}
process.stdout.write(out.sort().join(""));
