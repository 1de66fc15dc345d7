#!/usr/bin/python3
"""results.csv, standings.csv and a regrade's changes.csv opened in LibreOffice Calc, as a jury opens them.

Contestants' folders named as an attacker would (formulas, a live link,
the starts Excel acts on, escape codes, C1 controls, bytes that are no
UTF-8) are graded; LibreOffice headless converts each CSV file to .xlsx
with its CSV import (comma, ", UTF-8, the rest as the import dialog has it:
formulas evaluated) and the cells are read from the converted workbook.
No cell may hold a formula or a link; each name must be the folder's name
as the page shows it, with one ' in front when it starts with =, +, -, @
or '; scores, totals and ranks must be numbers. Skipped (77) without
soffice.

usage: contest_csv_libreoffice_test.py TAMOR_JUDGE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

SKIP = 77
MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"

# Folder name (bytes) -> the cell LibreOffice must show.
NAMES = {
    b"=1+1": "'=1+1",
    b'=HYPERLINK("http:"&CHAR(47)&CHAR(47)&"x.example";"click")':
        "'=HYPERLINK(\"http:\"&CHAR(47)&CHAR(47)&\"x.example\";\"click\")",
    b"+1": "'+1",
    b"-2": "'-2",
    b"@SUM(1)": "'@SUM(1)",
    b"'=1": "''=1",
    b"\t=1+1": "\\x09=1+1",
    b"\r=1+1": "\\x0D=1+1",
    b"a,b;=1+1": "a,b;=1+1",
    b'say "hi"': 'say "hi"',
    b"esc\x1b[31mred": "esc\\x1B[31mred",
    b"c1\xc2\x9b31m": "c1\\u009B31m",
    b"bad\xff": "bad\\xFF",
    b"\xc8\x98tefan": "\u0218tefan",
}
ANSWER = b"1 2 3\r\n5\r\n"
OUTPUTS = [b"3 2 1\r\n5\r\n", b"3 2 1\r\n4\r\n", b""]  # 10, 6, 0


def cells_of(workbook):
    """Each row's cells as (type, value, formula), from the first sheet."""
    with zipfile.ZipFile(workbook) as z:
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            for item in ET.fromstring(z.read("xl/sharedStrings.xml")).iter(MAIN + "si"):
                shared.append("".join(t.text or "" for t in item.iter(MAIN + "t")))
        sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
        links = sheet.find(MAIN + "hyperlinks") is not None
        rows = []
        for row in sheet.iter(MAIN + "row"):
            cells = []
            for cell in row.iter(MAIN + "c"):
                kind = cell.get("t", "n")
                value = cell.find(MAIN + "v")
                formula = cell.find(MAIN + "f")
                text = value.text if value is not None else ""
                cells.append((kind, shared[int(text)] if kind == "s" else text,
                              formula.text if formula is not None else None))
            rows.append(cells)
    return rows, links


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    soffice = shutil.which("soffice")
    if soffice is None:
        print("no soffice: skipped")
        return SKIP
    judge = sys.argv[1]
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)
            print("FAILED: " + message)

    with tempfile.TemporaryDirectory() as root:
        root_b = root.encode()
        for test in ["1", "2"]:
            os.makedirs(os.path.join(root, "tests", test))
            with open(os.path.join(root, "tests", test, "tamor.rez"), "wb") as f:
                f.write(ANSWER)
        scores = {}
        for i, name in enumerate(NAMES):
            for t, test in enumerate([b"1", b"2"]):
                folder = os.path.join(root_b, b"outputs", name, test)
                os.makedirs(folder)
                output = OUTPUTS[(i + t) % len(OUTPUTS)]
                with open(os.path.join(folder, b"tamoret.out"), "wb") as f:
                    f.write(output)
                scores[(NAMES[name], test.decode())] = {0: 10, 1: 6, 2: 0}[(i + t) % len(OUTPUTS)]
        report = os.path.join(root, "report")
        run = subprocess.run([judge, "contest", os.path.join(root, "tests"), os.path.join(root, "outputs"),
                              "--report", report], capture_output=True)
        check(run.returncode == 0, "tamor-judge contest: status %d, %r" % (run.returncode, run.stderr))
        # Kept aside, then a regrade in which every test 1 output changed:
        # every name is in its changes.csv.
        first = os.path.join(root, "first")
        shutil.copytree(report, first)
        for i, name in enumerate(NAMES):
            with open(os.path.join(root_b, b"outputs", name, b"1", b"tamoret.out"), "wb") as f:
                f.write(OUTPUTS[(i + 1) % len(OUTPUTS)])
        run = subprocess.run([judge, "contest", os.path.join(root, "tests"), os.path.join(root, "outputs"),
                              "--report", report], capture_output=True)
        check(run.returncode == 0, "the regrade: status %d, %r" % (run.returncode, run.stderr))
        converted = os.path.join(root, "converted")
        profile = "file://" + os.path.join(root, "profile")
        run = subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless",
                              "--infilter=CSV:44,34,76,1", "--convert-to", "xlsx", "--outdir", converted,
                              os.path.join(first, "results.csv"), os.path.join(first, "standings.csv"),
                              os.path.join(report, "changes.csv")],
                             capture_output=True, timeout=300)
        check(run.returncode == 0, "soffice: status %d, %r" % (run.returncode, run.stderr))

        results, links = cells_of(os.path.join(converted, "results.xlsx"))
        check(not links, "results.csv: a cell became a link")
        check([cell[1] for cell in results[0]] == ["contestant", "test", "score", "verdict"],
              "results.csv header %r" % results[0])
        seen = {}
        for row in results[1:]:
            print("results.csv in Calc: %r" % (row,))
            check(all(formula is None for _, _, formula in row), "results.csv: a formula in %r" % (row,))
            (name_kind, name, _), (_, test, _), (score_kind, score, _), (verdict_kind, _, _) = row
            check(name_kind == "s" and verdict_kind == "s", "results.csv: %r is no text" % (row,))
            check(score_kind == "n", "results.csv: the score of %r is no number" % (row,))
            seen[(name, test)] = int(score)
        check(seen == scores, "results.csv: the names or scores in Calc %r, not %r" % (seen, scores))

        standings, links = cells_of(os.path.join(converted, "standings.xlsx"))
        check(not links, "standings.csv: a cell became a link")
        totals = {}
        for row in standings[1:]:
            check(all(formula is None for _, _, formula in row), "standings.csv: a formula in %r" % (row,))
            check(row[1][0] == "s" and all(kind == "n" for kind, _, _ in row[:1] + row[2:]),
                  "standings.csv: %r is not a rank, a name and numbers" % (row,))
            totals[row[1][1]] = int(row[2][1])
        expected = {}
        for (name, _), score in scores.items():
            expected[name] = expected.get(name, 0) + score
        check(totals == expected, "standings.csv: totals in Calc %r, not %r" % (totals, expected))

        changes, links = cells_of(os.path.join(converted, "changes.xlsx"))
        check(not links, "changes.csv: a cell became a link")
        changed = set()
        for row in changes[1:]:
            check(all(formula is None for _, _, formula in row), "changes.csv: a formula in %r" % (row,))
            check(row[0][0] == "s", "changes.csv: the name in %r is no text" % (row,))
            check(all(kind == "n" for kind, value, _ in row[2:4] if value not in (None, "")),
                  "changes.csv: a score in %r is no number" % (row,))
            changed.add(row[0][1])
        check(changed == set(NAMES.values()), "changes.csv: the names in Calc %r, not %r" %
              (sorted(changed), sorted(NAMES.values())))
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("%d names, every one text, no formula, no link; every score a number" % len(NAMES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
