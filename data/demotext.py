"""Reading and writing of the demo data text files (data/demo/**/<Table>.txt).

One file per table: UTF-8, ';' between values, the first line names the
fields. A value holding ';' or '"' is written between double quotes, with a
quote inside doubled. An empty value is a blank (null) field.
"""

import csv
import io
import re

DATE_RE = re.compile(r"^\d{4}-\d{2}-\d{2}$")
TIME_RE = re.compile(r"^\d{2}:\d{2}:\d{2}$")
STAMP_RE = re.compile(r"^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$")
INT_RE = re.compile(r"^-?\d+$")
NUM_RE = re.compile(r"^-?\d+(\.\d+)?$")
# Relative to the install day: "hoje", "hoje-10" (a date), "ano", "ano+1" (a year).
REL_DATE_RE = re.compile(r"^hoje([+-]\d+)?$")
REL_YEAR_RE = re.compile(r"^ano([+-]\d+)?$")


def read(path):
    with open(path, encoding="utf-8", newline="") as fh:
        rows = list(csv.reader(fh, delimiter=";", quotechar='"'))
    if not rows:
        return [], []
    return rows[0], rows[1:]


def write(path, header, rows):
    buf = io.StringIO()
    w = csv.writer(buf, delimiter=";", quotechar='"', quoting=csv.QUOTE_MINIMAL, lineterminator="\n")
    w.writerow(header)
    for r in rows:
        w.writerow(["" if r.get(h) is None else r.get(h) for h in header])
    with open(path, "w", encoding="utf-8", newline="") as fh:
        fh.write(buf.getvalue())


def value_problem(field, text):
    """None when text is a valid value of the dictionary field, else why not."""
    if text == "":
        return None
    t = field.type
    if t == "A":
        try:
            n = len(text.encode("cp1252"))
        except UnicodeEncodeError:
            return "character outside Windows-1252"
        return None if n <= field.size else f"{n} bytes, field holds {field.size}"
    if t in ("S", "I", "+"):
        if REL_YEAR_RE.match(text):
            return None
        if not INT_RE.match(text):
            return "not an integer"
        v = int(text)
        lim = 32767 if t == "S" else 2147483647
        return None if -lim <= v <= lim else "out of range"
    if t in ("N", "$"):
        return None if NUM_RE.match(text) else "not a number (use '.' for decimals)"
    if t == "D":
        return None if DATE_RE.match(text) or REL_DATE_RE.match(text) else "date must be yyyy-mm-dd or hoje-N"
    if t == "T":
        return None if TIME_RE.match(text) else "time must be hh:mm:ss"
    if t == "@":
        return None if STAMP_RE.match(text) else "timestamp must be yyyy-mm-dd hh:mm:ss"
    if t == "L":
        return None if text in ("S", "N") else "logical must be S or N"
    return None
