#!/usr/bin/env python3
"""Reads a CSV file the way an accounting program's import would, and prints its rows as JSON.

    read_csv.py FILE

Fails (exit 1, the reason on stderr) unless the file is strict UTF-8 without a byte order mark,
every row has as many fields as the heading, and writing the rows again with RFC 4180 quoting
and CR LF line ends gives the file back byte for byte.
"""

import csv
import io
import json
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        sys.exit("the file starts with a byte order mark")
    try:
        text = data.decode("utf-8", errors="strict")
    except UnicodeDecodeError as error:
        sys.exit("not UTF-8: %s" % error)
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    if not rows:
        sys.exit("no heading")
    for number, row in enumerate(rows[1:], start=2):
        if len(row) != len(rows[0]):
            sys.exit("row %d has %d fields, the heading %d" % (number, len(row), len(rows[0])))
    again = io.StringIO(newline="")
    csv.writer(again, lineterminator="\r\n", quoting=csv.QUOTE_MINIMAL).writerows(rows)
    if again.getvalue() != text:
        sys.exit("quoting or line ends differ from RFC 4180 with CR LF")
    json.dump({"heading": rows[0], "rows": rows[1:]}, sys.stdout)


if __name__ == "__main__":
    main()
