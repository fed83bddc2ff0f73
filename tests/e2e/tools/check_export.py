#!/usr/bin/env python3
"""Reads an export of the books back with Python's csv module and compares it with the
books themselves, read with Python's sqlite3 module.

usage: check_export.py DATABASE FOLDER

For each table file: the header names the table's columns (a line's or receipt's key
followed by its bill_number and sequence), there is one row a record in key order, every
value is the stored one (keys without their padding, texts decoded from code page 437,
numbers reading back to the very double, dates giving the day number, taxable as Y or N),
the row count and the total of every number column equal SQL's over the books, and every
line ends in CR LF. Prints "FILE ROWS" for each file and exits 1 after naming every
difference.
"""
import csv
import datetime
import math
import sqlite3
import sys

TABLES = [
    ("customers.csv", "TK_SCCUS", False),
    ("services.csv", "TK_SCSVC", False),
    ("bills.csv", "TK_SCBHD", False),
    ("bill_lines.csv", "TK_SCBLN", True),
    ("receipts.csv", "TK_SCREC", True),
    ("audit.csv", "TK_SCAUD", False),
]
PADDED = {"number", "code", "bill_number", "customer_number", "service_code", "repeat_service_code", "record_key"}
DATES = {"bill_date", "receipt_date"}

problems = []


def problem(text):
    problems.append(text)


def day_of(text):
    return datetime.date.fromisoformat(text).toordinal() if text else 0


def same_value(name, declared, stored, text):
    if declared == "TEXT":
        expected = stored.decode("cp437")
        return text == (expected.strip(" ") if name in PADDED else expected)
    if declared == "REAL":
        return float(text) == stored and "," not in text
    if name in DATES:
        return day_of(text) == stored
    if name == "taxable" and stored in (ord("Y"), ord("N")):
        return text == chr(stored)
    return int(text) == stored


def check_table(books, folder, file_name, table, sequence_key):
    columns = [(row[1].decode(), row[2].decode()) for row in books.execute(f"PRAGMA table_info({table})")]
    names = [name for name, _ in columns]
    if sequence_key:
        names[1:1] = ["bill_number", "sequence"]
    with open(f"{folder}/{file_name}", "rb") as raw:
        data = raw.read()
    if data.count(b"\n") != data.count(b"\r\n"):
        problem(f"{file_name}: a line does not end in CR LF")
    with open(f"{folder}/{file_name}", newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if not rows or rows[0] != names:
        problem(f"{file_name}: the header is {rows[:1]}, the books' columns {names}")
        return
    rows = rows[1:]
    stored = books.execute(f"SELECT * FROM {table} ORDER BY 1").fetchall()
    count = books.execute(f"SELECT count(*) FROM {table}").fetchone()[0]
    if len(rows) != count:
        problem(f"{file_name}: {len(rows)} rows, the books hold {count} records")
    for row, record in zip(rows, stored):
        values = list(row)
        if sequence_key:
            key = record[0].decode("ascii")
            if values[1:3] != [str(int(key[:5])), str(int(key[5:]))]:
                problem(f"{file_name}: {values[:3]} do not split the key {key}")
            del values[1:3]
        for (name, declared), value, text in zip(columns, record, values):
            if not same_value(name, declared, value, text):
                problem(f"{file_name}: {name} of {record[0]!r} is {text!r}, the books hold {value!r}")
    for index, (name, declared) in enumerate(columns):
        if declared != "REAL":
            continue
        offset = index + (2 if sequence_key and index > 0 else 0)
        exported = math.fsum(float(row[offset]) for row in rows)
        total = books.execute(f"SELECT total({name}) FROM {table}").fetchone()[0]
        if exported != math.fsum(record[index] for record in stored) or round(exported, 6) != round(total, 6):
            problem(f"{file_name}: the {name} column adds up to {exported!r}, SQL's total is {total!r}")
    print(file_name, len(rows))


def main():
    database, folder = sys.argv[1], sys.argv[2]
    books = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
    books.text_factory = bytes
    for file_name, table, sequence_key in TABLES:
        check_table(books, folder, file_name, table, sequence_key)
    for text in problems:
        print(text)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
