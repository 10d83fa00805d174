#!/usr/bin/env python3
"""Reads the tax report's CSV as a spreadsheet program would and checks what it finds.

Usage: tax_report_csv.py FILE, the file written by the books_tax_report test.
"""
import csv
import decimal
import re
import sys

AMOUNT = re.compile(r"-?\d+\.\d\d")

EXPECTED = [
    ["Tax", "Rate %", "Taxable amount", "Tax amount", "Invoices"],
    ["GST", "5", "1234.56", "61.73", "1"],
    ['TVQ "Québec", provinciale', "9.975", "1234.56", "123.15", "1"],
    [],
    ["Sales excluding tax", "1214.56"],
    ["Shipping", "5.00"],
    ["Tax", "184.88"],
    ["Total invoiced", "1404.44"],
]


def amount(text):
    """The amount a field holds, as a spreadsheet reads a number; fails on anything else."""
    if not AMOUNT.fullmatch(text):
        raise ValueError(f"not a plain amount: {text!r}")
    float(text)
    return decimal.Decimal(text)


def main(path):
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")  # strict: fails on anything that is not UTF-8
    lines = text.split("\r\n")
    if lines[-1] != "" or any("\n" in line or "\r" in line for line in lines):
        raise SystemExit("lines must end with CR LF")

    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if rows != EXPECTED:
        raise SystemExit(f"rows differ:\n{rows}\nexpected:\n{EXPECTED}")

    blank = rows.index([])
    taxes = rows[1:blank]
    totals = {row[0]: amount(row[1]) for row in rows[blank + 1:]}
    for row in taxes:
        float(row[1])
        amount(row[2])
        amount(row[3])
        int(row[4])
    if sum(amount(row[3]) for row in taxes) != totals["Tax"]:
        raise SystemExit("the taxes do not add up to the Tax row")
    if totals["Sales excluding tax"] + totals["Shipping"] + totals["Tax"] != totals["Total invoiced"]:
        raise SystemExit("the totals do not add up")
    print(f"{path}: {len(rows)} rows read back")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    main(sys.argv[1])
