#!/usr/bin/python3
"""A real server and a real sync: Debian's Radicale, started here on a free
port of 127.0.0.1 with a storage folder of its own, and Debian's vdirsyncer,
run with the configuration that the README gives (its URL and password set
for this server), in a home folder of its own.

calendar: the list, exported with --ics=ORDNER and synced up, is on the
server's calendar on the listing's days (read back from the server and
expanded with python-recurring-ical-events); a changed and a removed line
reach the server; an event changed or deleted on the server is put back by
the next export; an unchanged list uploads nothing.

contacts: cards put on the server and synced down are listed with
--kontakte on their days with their ages, as a list of the same dates is; a
card changed and one deleted on the server are listed changed and gone
after the next sync; the calendar exported with --kontakte holds their
dates on the server.

usage: dav_round_trip.py TAGESBLICK README SCENARIO AUTH
  SCENARIO: calendar or contacts
  AUTH: none, or htpasswd (a user whose password only vdirsyncer's
        configuration holds)
Exit status 0 when every check holds, 1 when one fails, 77 (skipped) when a
tool is missing and CI is not set.
"""
import base64
import datetime
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
from xml.etree import ElementTree

import icalendar
import recurring_ical_events

SKIPPED = 77
USER = "anna"
PASSWORD = "Kerze-im-Fenster-42"
# Everything started here ends by itself, whatever happens to this script.
SERVER_SECONDS = 120
COMMAND_SECONDS = 60

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)
    return condition


def missing_tools():
    tools = ["radicale", "vdirsyncer", "timeout"]
    return [tool for tool in tools if shutil.which(tool) is None]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """Radicale on 127.0.0.1, with a storage folder of its own."""

    def __init__(self, folder, auth):
        self.folder = folder
        self.auth = auth
        self.process = None
        self.port = 0

    def config(self):
        lines = [
            "[server]",
            "hosts = 127.0.0.1:%d" % self.port,
            "[storage]",
            "filesystem_folder = %s" % os.path.join(self.folder, "storage"),
            "[web]",
            "type = none",
            "[logging]",
            "level = warning",
            "[auth]",
        ]
        if self.auth == "htpasswd":
            users = os.path.join(self.folder, "users")
            with open(users, "w") as out:
                out.write("%s:%s\n" % (USER, PASSWORD))
            lines += ["type = htpasswd", "htpasswd_filename = " + users, "htpasswd_encryption = plain"]
        else:
            # Any name and password pass; the name says whose collections
            # these are.
            lines += ["type = none"]
        return "\n".join(lines) + "\n"

    def start(self):
        for _ in range(5):
            self.port = free_port()
            path = os.path.join(self.folder, "radicale.conf")
            with open(path, "w") as out:
                out.write(self.config())
            self.log = open(os.path.join(self.folder, "radicale.log"), "w")
            self.process = subprocess.Popen(
                ["timeout", str(SERVER_SECONDS), "radicale", "--config", path],
                stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and self.process.poll() is None:
                try:
                    socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                    return
                except OSError:
                    time.sleep(0.05)
            self.stop()  # the port was taken meanwhile, or the server did not come up
        raise RuntimeError("Radicale did not start: " + open(os.path.join(self.folder, "radicale.log")).read())

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process = None

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def request(self, method, path, body=None, headers=None, password=PASSWORD):
        """Status and body of a request as user anna (no credentials with
        password None)."""
        request = urllib.request.Request(self.url(path), data=body, method=method, headers=headers or {})
        if password is not None:
            token = base64.b64encode(("%s:%s" % (USER, password)).encode()).decode()
            request.add_header("Authorization", "Basic " + token)
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()

    def etags(self, collection):
        """The href and ETag of every item of a collection."""
        body = b'<?xml version="1.0" encoding="utf-8"?><propfind xmlns="DAV:"><prop><getetag/></prop></propfind>'
        status, answer = self.request("PROPFIND", "%s/%s/" % (USER, collection), body,
                                      {"Depth": "1", "Content-Type": "application/xml"})
        check(status == 207, "PROPFIND %s gave %d" % (collection, status))
        etags = {}
        for response in ElementTree.fromstring(answer).findall("{DAV:}response"):
            href = response.findtext("{DAV:}href")
            etag = response.findtext(".//{DAV:}getetag")
            if etag is not None and not href.endswith("/"):
                etags[href] = etag
        return etags


class Home:
    """A user's home folder: the list, vdirsyncer's configuration from the
    README, and the vdirs."""

    def __init__(self, folder, binary, readme, server):
        self.path = os.path.join(folder, "home")
        self.binary = binary
        self.server = server
        os.makedirs(os.path.join(self.path, ".config", "vdirsyncer"))
        os.makedirs(os.path.join(self.path, ".config", "tagesblick"))
        with open(os.path.join(self.path, ".config", "vdirsyncer", "config"), "w") as out:
            out.write(self.vdirsyncer_config(readme))
        self.calendar = os.path.join(self.path, ".calendars", "geburtstage")

    def vdirsyncer_config(self, readme):
        """The README's configuration, the block that begins with [general],
        for this server: its URL, and the password of the test's user."""
        lines = open(readme, encoding="utf-8").read().split("\n")
        if "    [general]" not in lines:
            raise RuntimeError("no vdirsyncer configuration in the README")
        block = ""
        for line in lines[lines.index("    [general]"):]:
            if line and not line.startswith("    "):
                break
            block += line[4:] + "\n"
        block = block.rstrip("\n") + "\n"
        block = block.replace("https://dav.example.org/", self.server.url())
        check(('username = "%s"' % USER) in block, "the README's configuration names the user " + USER)
        check('password = "PASSWORT"' in block, "the README's configuration has the password's place")
        return block.replace('password = "PASSWORT"', 'password = "%s"' % PASSWORD)

    def environment(self):
        environment = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
        environment["HOME"] = self.path
        environment["LC_ALL"] = "C.UTF-8"
        return environment

    def run(self, command, stdin=None):
        result = subprocess.run(command, cwd=self.path, env=self.environment(), input=stdin, capture_output=True,
                                text=True, timeout=COMMAND_SECONDS)
        return result

    def write_list(self, text):
        with open(os.path.join(self.path, ".config", "tagesblick", "geb.kal"), "w", encoding="utf-8") as out:
            out.write(text)

    def export(self, *arguments):
        """--ics=ORDNER as the README's line runs it; its summary."""
        result = self.run([self.binary, "--ics=" + self.calendar] + list(arguments))
        check(result.returncode == 0, "export: " + result.stderr)
        return result.stderr

    def vdirsyncer(self, *arguments, answers=None):
        result = self.run(["vdirsyncer"] + list(arguments), stdin=answers)
        check(result.returncode == 0, "vdirsyncer %s: %s%s" % (" ".join(arguments), result.stdout, result.stderr))
        return result.stdout + result.stderr

    def listed_pieces(self, year, *arguments):
        """The listing of the whole year, each day's texts with their ages:
        {"YYYY-MM-DD": sorted ["text age", ...]}."""
        leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
        result = self.run([self.binary, "--utf8", "--datum=02.07.%d" % year, "183" if leap else "182"] +
                          list(arguments))
        check(result.returncode == 0, "listing %d: %s" % (year, result.stderr))
        pieces = {}
        day = datetime.date(year, 1, 1)
        for line in result.stdout.splitlines()[: 366 if leap else 365]:
            tokens = line[21:].split()
            if tokens and tokens[0].startswith("KW"):
                tokens = tokens[2:] if tokens[0] == "KW" else tokens[1:]
            at = 0
            while at < len(tokens):
                piece = tokens[at]
                if at + 1 < len(tokens) and tokens[at + 1].isdigit():
                    at += 1
                    piece += " " + tokens[at]
                pieces.setdefault(day.isoformat(), []).append(piece)
                at += 1
            day += datetime.timedelta(days=1)
        return {date: sorted(texts) for date, texts in pieces.items()}


def server_pieces(server, year):
    """The server's calendar, as it gives it whole, expanded for the year:
    the same pieces as the listing's, the year of birth made the age."""
    status, body = server.request("GET", "%s/geburtstage/" % USER)
    check(status == 200, "GET of the calendar gave %d" % status)
    calendar = icalendar.Calendar.from_ical(body)
    pieces = {}
    for event in recurring_ical_events.of(calendar).between(datetime.date(year, 1, 1), datetime.date(year + 1, 1, 1)):
        summary = str(event["SUMMARY"])
        born = re.search(r" \((?:\*|seit )(\d+)\)$", summary)
        if born:
            summary = summary[: born.start()] + " %d" % (year - int(born.group(1)))
        pieces.setdefault(event["DTSTART"].dt.isoformat(), []).append(summary)
    return {date: sorted(texts) for date, texts in pieces.items()}, calendar


def server_uids(server):
    return {str(event["UID"]) for event in server_pieces(server, 2025)[1].walk("VEVENT")}


def uploads(output):
    """vdirsyncer's lines of what it sent to the server."""
    return [line for line in output.splitlines()
            if ("Copying" in line or "Deleting" in line) and "geburtstage_server" in line]


def folder_uids(folder):
    uids = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as source:
            for event in icalendar.Calendar.from_ical(source.read()).walk("VEVENT"):
                uids[str(event["UID"])] = name
    return uids


# One word a text, so that the listing's line splits into its pieces;
# 29.02. is shown on 1 March in 2025.
LIST = (";Geburtstage und Jahrestage\n"
        "03.01.1958 Anna\n"
        "29.01. Franziska\n"
        "28.02.1970 Berta\n"
        "29.02.1980 Schalttag\n"
        "01.03.1975 Maerz\n"
        "17.05.1960 Emil\n"
        "24.12. Heiligabend\n"
        "31.12.1990 Silvester\n")
EDITED = LIST.replace("17.05.1960 Emil\n", "17.05.1961 Emil\n").replace("29.01. Franziska\n", "")


def expect_listing_on_server(home, server, when, *arguments):
    for year in (2025, 2028):
        listed = home.listed_pieces(year, *arguments)
        check(len(listed) >= 3, "%s: the listing of %d shows the list" % (when, year))
        on_server = server_pieces(server, year)[0]
        check(on_server == listed, "%s, %d: the server's calendar %s, the listing %s" % (when, year, on_server, listed))


def calendar_round_trip(home, server):
    home.write_list(LIST)
    summary = home.export()
    check(": 8 neu, 0 ge\u00e4ndert, 0 entfernt, 0 unver\u00e4ndert" in summary, "first export: " + summary)
    # The calendar's collection does not exist on the server yet: discover
    # asks whether to make it.
    home.vdirsyncer("discover", answers="y\n" * 10)
    output = home.vdirsyncer("sync")
    check(len(uploads(output)) == 8, "first sync uploads the 8 events: " + output)
    expect_listing_on_server(home, server, "first sync")

    # A changed year is another event; a removed line's event goes.
    before = server_uids(server)
    home.write_list(EDITED)
    summary = home.export()
    check(": 1 neu, 0 ge\u00e4ndert, 2 entfernt, 6 unver\u00e4ndert" in summary, "export of the edited list: " + summary)
    output = home.vdirsyncer("sync")
    check(len(uploads(output)) == 3, "the edit uploads one event and deletes two: " + output)
    expect_listing_on_server(home, server, "after the edit")
    after = server_uids(server)
    check(len(before - after) == 2 and len(after - before) == 1, "UIDs before %s, after %s" % (before, after))

    # An event changed on the phone comes down with the next sync, and the
    # next export puts the list's event back into the folder. (vdirsyncer
    # 0.19 keeps the hash of the event it had before the download, so it
    # sends the restored event up only with the entry's next change: its
    # issue 1155. Nothing is asserted about that upload.)
    href = sorted(server.etags("geburtstage"))[0]
    status, body = server.request("GET", href.lstrip("/"))
    uid = str(icalendar.Calendar.from_ical(body).walk("VEVENT")[0]["UID"])
    status, _ = server.request("PUT", href.lstrip("/"), body.replace(b"SUMMARY:", b"SUMMARY:Telefon "),
                               {"Content-Type": "text/calendar"})
    check(status in (201, 204), "PUT of a changed event gave %d" % status)
    output = home.vdirsyncer("sync")
    check(("updating) item %s to geburtstage_lokal" % uid) in output, "the phone's change comes down: " + output)
    summary = home.export()
    check(": 0 neu, 1 ge\u00e4ndert, 0 entfernt, 6 unver\u00e4ndert" in summary, "export after the phone: " + summary)
    with open(os.path.join(home.calendar, folder_uids(home.calendar)[uid]), "rb") as source:
        check(b"Telefon" not in source.read(), "the export puts the list's event back")
    home.vdirsyncer("sync")

    # An event deleted on the phone goes, and comes back with the export.
    href = sorted(server.etags("geburtstage"))[-1]
    status, _ = server.request("DELETE", href.lstrip("/"))
    check(status in (200, 204), "DELETE of an event gave %d" % status)
    home.vdirsyncer("sync")
    summary = home.export()
    check(": 1 neu, 0 ge\u00e4ndert, 0 entfernt, 6 unver\u00e4ndert" in summary, "export after the delete: " + summary)
    output = home.vdirsyncer("sync")
    check(len(uploads(output)) == 1, "the deleted event goes up again: " + output)
    check(len(server_uids(server)) == 7, "the server holds every event again")

    # An unchanged list: no file is touched, nothing goes up.
    times = {name: os.stat(os.path.join(home.calendar, name)).st_mtime_ns for name in os.listdir(home.calendar)}
    etags = server.etags("geburtstage")
    summary = home.export()
    check(": 0 neu, 0 ge\u00e4ndert, 0 entfernt, 7 unver\u00e4ndert" in summary, "export of the same list: " + summary)
    check(times == {name: os.stat(os.path.join(home.calendar, name)).st_mtime_ns
                    for name in os.listdir(home.calendar)}, "the same list touched the calendar's files")
    output = home.vdirsyncer("sync")
    check(uploads(output) == [], "the same list uploads nothing: " + output)
    check(server.etags("geburtstage") == etags, "the server's events are the same")
    check(sorted(folder_uids(home.calendar)) == sorted(server_uids(server)), "the folder and the server hold the same")


def card(uid, name, birthday):
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s\r\nN:%s;;;;\r\nBDAY:%s\r\nEND:VCARD\r\n"
            % (uid, name, name, birthday)).encode()


def put_card(server, uid, name, birthday):
    status, _ = server.request("PUT", "%s/adressbuch/%s.vcf" % (USER, uid), card(uid, name, birthday),
                               {"Content-Type": "text/vcard"})
    check(status in (201, 204), "PUT of %s gave %d" % (name, status))


def expect_contacts_listed(home, cards, when):
    """The listing with the synced address book shows what the listing of a
    list with the same dates shows."""
    same = os.path.join(home.path, "gleich.kal")
    with open(same, "w", encoding="utf-8") as out:
        out.write("".join("%s.%s.%s %s\n" % (date[8:10], date[5:7], date[0:4], name)
                          for name, date in sorted(cards.items(), key=lambda card: card[1][5:])))
    for year in (2025, 2028):
        listed = home.listed_pieces(year, "--kontakte", os.path.join(home.path, ".contacts") + "/")
        expected = home.listed_pieces(year, "--datei=" + same)
        check(listed == expected, "%s, %d: with the contacts %s, with the list %s" % (when, year, listed, expected))


# One word a name, so that the listing's line splits into its pieces.
CARDS = {"Anna": "1958-01-03", "Bruno": "1970-05-17", "Carla": "2000-02-29"}


def contacts_round_trip(home, server):
    """Contacts put on the server, synced down and listed; one changed and
    one deleted there, synced again; then the calendar with the contacts'
    dates synced up."""
    home.write_list("")
    body = (b'<?xml version="1.0" encoding="utf-8"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">'
            b'<set><prop><resourcetype><collection/><C:addressbook/></resourcetype>'
            b'<displayname>Adressbuch</displayname></prop></set></mkcol>')
    status, _ = server.request("MKCOL", USER + "/adressbuch/", body, {"Content-Type": "application/xml"})
    check(status == 201, "MKCOL of the address book gave %d" % status)
    for name, date in CARDS.items():
        put_card(server, name.lower(), name, date)
    home.vdirsyncer("discover", answers="y\n" * 10)
    home.vdirsyncer("sync")
    check(len(os.listdir(os.path.join(home.path, ".contacts", "adressbuch"))) == 3, "the cards are synced down")
    expect_contacts_listed(home, CARDS, "first sync")

    changed = dict(CARDS, Bruno="1971-06-18")
    del changed["Carla"]
    put_card(server, "bruno", "Bruno", changed["Bruno"])
    status, _ = server.request("DELETE", USER + "/adressbuch/carla.vcf")
    check(status in (200, 204), "DELETE of a card gave %d" % status)
    home.vdirsyncer("sync")
    expect_contacts_listed(home, changed, "after the change on the server")

    # The calendar takes the contacts' dates only with --kontakte.
    home.write_list("24.12. Heiligabend\n")
    contacts = os.path.join(home.path, ".contacts") + "/"
    summary = home.export("--kontakte", contacts)
    check("; 2 Termine aus Kontakten; " in summary and ": 3 neu, " in summary, "export with the contacts: " + summary)
    home.vdirsyncer("discover", answers="y\n" * 10)
    home.vdirsyncer("sync")
    expect_listing_on_server(home, server, "calendar with the contacts", "--kontakte", contacts)


def credentials_only_in_vdirsyncers_config(home, server):
    status, _ = server.request("PROPFIND", USER + "/", password=None, headers={"Depth": "0"})
    check(status == 401, "without a password the server answers %d" % status)
    status, _ = server.request("PROPFIND", USER + "/", password="falsch", headers={"Depth": "0"})
    check(status == 401, "with a wrong password the server answers %d" % status)
    holding = []
    for folder, _, names in os.walk(home.path):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as source:
                if PASSWORD.encode() in source.read():
                    holding.append(os.path.relpath(path, home.path))
    check(holding == [os.path.join(".config", "vdirsyncer", "config")], "files that hold the password: %s" % holding)


def main():
    binary, readme, scenario, auth = sys.argv[1:5]
    missing = missing_tools()
    if missing:
        print("missing: " + ", ".join(missing) + " (apt-get install radicale vdirsyncer)", file=sys.stderr)
        return 1 if os.environ.get("CI") == "true" else SKIPPED
    folder = tempfile.mkdtemp(prefix="tagesblick-dav-")
    server = Server(folder, auth)
    try:
        server.start()
        home = Home(folder, binary, readme, server)
        if scenario == "calendar":
            calendar_round_trip(home, server)
        elif scenario == "contacts":
            contacts_round_trip(home, server)
        else:
            raise RuntimeError("unknown scenario " + scenario)
        if auth == "htpasswd":
            credentials_only_in_vdirsyncers_config(home, server)
    finally:
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


sys.exit(main())
