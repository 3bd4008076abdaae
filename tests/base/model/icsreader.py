#!/usr/bin/env python3
"""Reads a calendar file with a real iCalendar parser and checks that it holds
one event with the expected title, nothing injected.

Usage: icsreader.py CALENDAR EXPECTED_TITLE_FILE
Prints one line per finding and exits 1 on any, else exits 0.
"""

import datetime
import sys

import icalendar

EXPECTED_START = datetime.datetime(2023, 11, 14, 22, 13, 20, tzinfo=datetime.timezone.utc)
EVENT_PROPERTIES = {"UID", "DTSTAMP", "DTSTART", "DURATION", "SUMMARY"}


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    with open(sys.argv[2], "r", encoding="utf-8", newline="") as f:
        title = f.read()
    findings = []
    calendar = icalendar.Calendar.from_ical(data)
    if calendar.name != "VCALENDAR":
        findings.append("not a calendar: %r" % calendar.name)
    if set(calendar.keys()) != {"VERSION"}:
        findings.append("calendar properties: %r" % sorted(calendar.keys()))
    if [c.name for c in calendar.subcomponents] != ["VEVENT"]:
        findings.append("components: %r" % [c.name for c in calendar.subcomponents])
    events = [c for c in calendar.subcomponents if c.name == "VEVENT"]
    if events:
        event = events[0]
        if set(event.keys()) != EVENT_PROPERTIES:
            findings.append("event properties: %r" % sorted(event.keys()))
        if event.subcomponents:
            findings.append("event has components")
        summary = str(event.get("SUMMARY", ""))
        if summary != title:
            findings.append("summary %r, expected %r" % (summary, title))
        start = event.decoded("DTSTART")
        if start != EXPECTED_START or start.utcoffset() != datetime.timedelta(0):
            findings.append("start %r" % (start,))
        if event.decoded("DURATION") != datetime.timedelta(hours=1):
            findings.append("duration %r" % (event.decoded("DURATION"),))
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
