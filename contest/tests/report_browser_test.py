#!/usr/bin/python3
"""The contest report as a jury uses it, in headless Chromium through
WebDriver: report.html opened from a file after a regrade, its standings
read off the page, found by name, sorted, viewed by test, moved through by
keyboard, a cell's sheet opened with its grader lines and why, the change
list read, the print layout made; screenshots saved for a person.

usage: report_browser_test.py TAMOR_JUDGE SCREENSHOT_PATH
The sheet's screenshot goes beside SCREENSHOT_PATH, with -sheet in its name.
Exits 77 (skipped) when Chromium, its driver or Selenium is missing.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(SKIP)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")

ANSWER = b"1 2 3\r\n5\r\n"
# Names a jury's folders may have; some try to get markup into the page.
HOSTILE = "<img src=x onerror=\"window.injected=1\">"
SCRIPTED = "<script>window.injected=2<\\script>"
LONG = "Maria-Magdalena Constantinescu-Popovici de la Liceul Teoretic"
CONTESTANTS = {
    "alice": {"1": b"3 2 1\r\n5\r\n", "2": b"1 2 3\r\n5\r\n", "10": b"1 2 3\r\n5\r\n"},
    "ana maria": {"1": b"3 2 1\r\n5\r\n", "2": b"1 2 3\r\n4\r\n", "10": b"1 2 3\r\n5\r\n"},
    "-dash": {"1": b"3 2 1\r\n5\r\n", "2": b"1 2 3\r\n4\r\n", "10": b"1 2 3\r\n5\r\n"},
    "\u0218tefan \u00e9l\u00e8ve": {"1": b"1 2\r\n5\r\n", "10": b"1 2 3\r\n"},
    HOSTILE: {"1": b"<b>1</b> 2 3\r\n5\r\n", "2": b"1 2 3\r\n</pre><script>window.injected=3</script>\r\n"},
    SCRIPTED: {"10": b"1 2 3\r\n5\r\n"},
    'say "hi", twice': {"2": b"3 2 1\r\n5\r\n"},
    LONG: {"1": b"1 2 3\r\n5\r\n"},
}
# Enough tests to scroll across and enough contestants to scroll down.
EXTRA_TESTS = ["t%02d" % i for i in range(1, 31)]
CROWD = ["p%03d" % i for i in range(1, 301)]


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make_contest(root):
    tests = os.path.join(root, "tests")
    outputs = os.path.join(root, "outputs")
    for test in ["1", "2", "10", "broken"] + EXTRA_TESTS:
        write(os.path.join(tests, test, "tamor.rez"), ANSWER if test != "broken" else b"1 2 3\r\n")
    for name, files in CONTESTANTS.items():
        for test, data in files.items():
            write(os.path.join(outputs, name, test, "tamoret.out"), data)
    for i, name in enumerate(CROWD):
        write(os.path.join(outputs, name, EXTRA_TESTS[i % len(EXTRA_TESTS)], "tamoret.out"), ANSWER)
    return tests, outputs


def cells_of(row):
    return row.find_elements(By.CSS_SELECTOR, "td")


def shown_rows(driver):
    return driver.find_elements(By.CSS_SELECTOR, "#standings tbody tr:not(.spacer)")


def row_of(driver, name):
    for row in shown_rows(driver):
        if cells_of(row)[1].get_attribute("textContent") == name:
            return row
    fail("no row for %r among those drawn" % name)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    judge, screenshot = sys.argv[1], sys.argv[2]
    sheet_shot = os.path.splitext(screenshot)[0] + "-sheet.png"
    if CHROMIUM is None or DRIVER is None:
        print("skipped: chromium or chromedriver is not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as root:
        tests, outputs = make_contest(root)
        report = os.path.join(root, "report")
        contest = [judge, "contest", tests, outputs, "--report", report]
        run = subprocess.run(contest, capture_output=True)
        check(run.returncode == 1, "exit status %d, not 1 (an unusable answer file): %r" % (run.returncode, run.stderr))
        # The regrade: ana maria's part (b) of test 2 fixed on appeal.
        write(os.path.join(outputs, "ana maria", "2", "tamoret.out"), ANSWER)
        run = subprocess.run(contest, capture_output=True)
        check(run.returncode == 1, "regrade: exit status %d: %r" % (run.returncode, run.stderr))
        with open(os.path.join(report, "standings.csv"), newline="", encoding="utf-8") as f:
            # A name that a spreadsheet would take for a formula has a ' in front.
            standings = [[cell[1:] if cell.startswith("'") else cell for cell in row]
                         for row in list(csv.reader(f))[1:]]
        with open(os.path.join(report, "changes.csv"), newline="", encoding="utf-8") as f:
            changes = [[cell[1:] if cell.startswith("'") else cell for cell in row]
                       for row in list(csv.reader(f))[1:]]
        check(changes == [["-dash", "", "26", "26", "", "", "2", "3"],
                          ["ana maria", "", "26", "30", "", "", "2", "1"],
                          ["ana maria", "2", "6", "10", "Cerinta b gresita!", "Cerinta b corecta!", "", ""]],
              "changes.csv: %r" % changes)

        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--window-size=1400,1000"]:
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        try:
            page = "file://" + os.path.join(report, "report.html")
            driver.get(page)

            # The first rows the page draws are standings.csv's, and only a
            # screenful of the 300-odd rows is drawn.
            rows = shown_rows(driver)
            shown = [[cell.get_attribute("textContent") for cell in cells_of(row)][:3] for row in rows]
            check(shown == [row[:3] for row in standings[:len(shown)]],
                  "standings on the page %r, in standings.csv %r" % (shown[:5], standings[:5]))
            check(20 < len(rows) < 120, "%d rows drawn of %d" % (len(rows), len(standings)))
            check(shown[0][:2] == ["1", "alice"] and shown[1][:2] == ["1", "ana maria"],
                  "ana maria and alice share the lead with 30: %r" % shown[:2])
            check(driver.find_element(By.ID, "shown").text == "%d contestants" % len(standings), "count shown")

            # Names and bytes stayed text: no element came from them, no script ran.
            check(driver.execute_script("return window.injected === undefined"), "a name or an output ran script")
            check(not driver.find_elements(By.CSS_SELECTOR, "img, #standings script"),
                  "markup from a name reached the page")
            try:
                driver.switch_to.alert
                fail("an alert opened")
            except NoAlertPresentException:
                pass
            check(driver.execute_script("return performance.getEntriesByType('resource').length") == 0,
                  "the page fetched something")

            # The unusable answer file comes first, then the change list.
            sections = driver.find_elements(By.CSS_SELECTOR, "section")
            check(sections[0].get_attribute("id") == "unusable", "the unusable answer files are not listed first")
            check("broken" in sections[0].text and "part (b)" in sections[0].text, "no reason: %r" % sections[0].text)
            check(sections[1].get_attribute("id") == "changes", "no change list after them")
            listed = [[td.text for td in cells_of(row)]
                      for row in driver.find_elements(By.CSS_SELECTOR, "#change-list tbody tr")]
            check(listed == [["ana maria", "total", "26, rank 2", "30, rank 1"],
                             ["ana maria", "2", "6 of 10: Cerinta b gresita!", "10 of 10: Cerinta b corecta!"],
                             ["-dash", "total", "26, rank 2", "26, rank 3"]],
                  "change list: %r" % listed)
            changed = driver.find_elements(By.CSS_SELECTOR, "#standings td.ch")
            check(len(changed) == 1, "%d cells framed as changed" % len(changed))

            # Find by name: a part of it, any case.
            find = driver.find_element(By.ID, "find")
            find.send_keys("ANA")
            names = [cells_of(row)[1].get_attribute("textContent") for row in shown_rows(driver)]
            check(names == ["ana maria"], "found %r" % names)
            check(driver.find_element(By.ID, "shown").text == "1 of %d contestants" % len(standings), "count")
            find.send_keys(Keys.BACKSPACE * 3)
            check(driver.find_element(By.ID, "shown").text == "%d contestants" % len(standings), "search not undone")

            # A long name is cut short, with all of it on hover.
            long_link = row_of(driver, LONG).find_element(By.CSS_SELECTOR, "td.name a")
            check(long_link.get_attribute("title") == LONG, "no full name on hover")
            check(driver.execute_script("var c = arguments[0].parentNode; return c.scrollWidth > c.clientWidth",
                                        long_link), "the long name is not cut")

            # Sort by a test: test 1, highest first; by name; back by rank.
            header = [th.get_attribute("textContent") for th in
                      driver.find_elements(By.CSS_SELECTOR, "#standings thead th")]
            test_1 = header.index("1")
            driver.find_elements(By.CSS_SELECTOR, "#standings thead th")[test_1].find_element(
                By.TAG_NAME, "button").click()
            column = [cells_of(row)[test_1].text for row in shown_rows(driver)][:8]
            check(column == ["10", "10", "10", "10", "0", "0", "0", "0"], "sorted by test 1: %r" % column)
            driver.find_element(By.CSS_SELECTOR, "#standings thead th.name button").click()
            names = [cells_of(row)[1].get_attribute("textContent") for row in shown_rows(driver)][:3]
            check(names == ["-dash", "<img src=x onerror=\"window.injected=1\">", SCRIPTED], "by name: %r" % names)

            # A view per test: test 2's counts, then only its 10s.
            Select(driver.find_element(By.ID, "test-view")).select_by_visible_text("2")
            counts = [b.text for b in driver.find_elements(By.CSS_SELECTOR, "#test-counts button")]
            check(counts == ["10: 3", "6: 2", "4: 0", "0: %d" % (len(standings) - 5), "JE: 0"],
                  "test 2's counts: %r" % counts)
            driver.find_element(By.CSS_SELECTOR, "#test-counts button.s10").click()
            names = sorted(cells_of(row)[1].get_attribute("textContent") for row in shown_rows(driver))
            check(names == sorted(["alice", "ana maria", 'say "hi", twice']), "10 on test 2: %r" % names)
            Select(driver.find_element(By.ID, "test-view")).select_by_visible_text("all tests")

            # Rank and name stay in view when the grid scrolls across the tests.
            grid = driver.find_element(By.ID, "grid")
            driver.execute_script("arguments[0].scrollLeft = 600", grid)
            left = driver.execute_script(
                "var g = document.getElementById('grid').getBoundingClientRect().left;"
                "var r = document.querySelector('#standings tbody tr:not(.spacer) td.rank').getBoundingClientRect();"
                "var n = document.querySelector('#standings tbody tr:not(.spacer) td.name').getBoundingClientRect();"
                "return [Math.round(r.left - g), Math.round(n.left - r.right)]")
            check(driver.execute_script("return arguments[0].scrollLeft", grid) > 0, "the grid does not scroll across")
            check(left[0] <= 1 and abs(left[1]) <= 1, "rank and name left the view: %r" % left)
            driver.execute_script("arguments[0].scrollLeft = 0", grid)

            # Scrolled to the bottom: the last rows are drawn.
            driver.execute_script("arguments[0].scrollTop = arguments[0].scrollHeight", grid)
            driver.execute_script("return new Promise(r => requestAnimationFrame(r))")
            last = [cells_of(row)[1].get_attribute("textContent") for row in shown_rows(driver)][-1]
            check(last == standings[-1][1], "last row drawn %r, standings end with %r" % (last, standings[-1][1]))
            driver.execute_script("arguments[0].scrollTop = 0", grid)

            # Scrolled a few rows at a time, as a wheel does: the rows drawn
            # stay those of the standings, in order, none missing or twice.
            for _ in range(12):
                driver.execute_script("arguments[0].scrollTop += 100", grid)
                driver.execute_script("return new Promise(r => requestAnimationFrame(r))")
            drawn = [(int(row.get_attribute("data-r")), cells_of(row)[1].get_attribute("textContent"))
                     for row in shown_rows(driver)]
            first = drawn[0][0]
            check([r for r, _ in drawn] == list(range(first, first + len(drawn))) and first > 0,
                  "rows drawn after scrolling: %r" % [r for r, _ in drawn])
            check([name for _, name in drawn] == [row[1] for row in standings[first:first + len(drawn)]],
                  "rows drawn after scrolling are not the standings'")
            driver.execute_script("arguments[0].scrollTop = 0", grid)

            # Keyboard: from alice's name to test 2 by arrows; the cell's details beside it.
            row = row_of(driver, "alice")
            cells_of(row)[1].find_element(By.TAG_NAME, "a").send_keys(Keys.ARROW_RIGHT)
            for _ in range(header.index("2") - 3):
                driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
            focused = driver.switch_to.active_element
            check(focused.get_attribute("href").endswith("#t2") and focused.text == "10",
                  "arrows reached %r" % focused.get_attribute("href"))
            tip = driver.find_element(By.ID, "tip")
            check(tip.is_displayed() and "alice, test 2" in tip.text and "Cerinta b corecta!" in tip.text and
                  os.path.join(outputs, "alice", "2", "tamoret.out") in tip.text, "details: %r" % tip.text)
            near = driver.execute_script(
                "var t = arguments[0].getBoundingClientRect(), c = arguments[1].getBoundingClientRect();"
                "return Math.abs(t.top - c.top) < 80 && Math.abs(t.left - c.right) < 80", tip, focused)
            check(near, "the details are not beside the cell")
            driver.save_screenshot(screenshot)
            print("screenshot: " + screenshot)

            # The print layout: every row, tests split into tables of 20 with the names again.
            tables = driver.execute_script(
                "dispatchEvent(new Event('beforeprint'));"
                "return Array.from(document.querySelectorAll('#print table'), t => [t.rows.length,"
                " t.rows[0].cells.length, t.rows[0].cells[1].textContent])")
            check(tables == [[len(standings) + 1, 23, "Contestant"], [len(standings) + 1, 17, "Contestant"]],
                  "print tables: %r" % tables)

            # Enter opens alice's sheet at test 2, as explain tells it.
            focused.send_keys(Keys.ENTER)
            check("/report/contestants/" in driver.current_url and driver.current_url.endswith(".html#t2") and
                  driver.find_element(By.TAG_NAME, "h1").text == "alice", "Enter led to %r" % driver.current_url)
            check(driver.execute_script("return performance.getEntriesByType('resource').length") == 0,
                  "the sheet fetched something")
            section = driver.find_element(By.ID, "t2")
            lines = section.find_element(By.CSS_SELECTOR, "pre.lines").text
            why = section.find_element(By.CSS_SELECTOR, "pre.why").text
            explain = subprocess.run([judge, "explain", os.path.join(tests, "2", "tamor.rez"),
                                      os.path.join(outputs, "alice", "2", "tamoret.out")],
                                     capture_output=True, check=True).stdout.decode()
            check((lines + "\n" + why).strip() == explain.strip(), "sheet %r / %r, explain %r" % (lines, why, explain))
            check(section.find_element(By.CSS_SELECTOR, "a.path").text ==
                  os.path.join(outputs, "alice", "2", "tamoret.out"), "no output path")
            check(driver.find_element(By.ID, "total").text == "30", "alice's total on her sheet")

            # The hostile contestant's sheet: bytes and name shown as text.
            driver.get(page)
            driver.find_element(By.ID, "find").send_keys("img")
            row_of(driver, HOSTILE).find_element(By.CSS_SELECTOR, "td.name a").click()
            check(driver.find_element(By.TAG_NAME, "h1").text == HOSTILE, "name on the sheet")
            why = driver.find_element(By.CSS_SELECTOR, "#t1 pre.why").text
            check("<b>1</b>" in why, "the output's bytes are not shown as text: %r" % why)
            check(driver.execute_script("return window.injected === undefined") and
                  not driver.find_elements(By.CSS_SELECTOR, "img, b, pre script"), "markup from an output ran")
            broken = driver.find_element(By.ID, "t%d" % (header.index("broken") - 2)).text
            check("judge error" in broken, "judge error cell: %r" % broken)

            # ana maria's sheet says what her test 2 was before; the picture.
            driver.get(page)
            row_of(driver, "ana maria").find_element(By.CSS_SELECTOR, "td.name a").click()
            before = driver.find_element(By.CSS_SELECTOR, "#t2 .before").text
            check(before == "Before: 6 of 10: Cerinta b gresita!", "before on the sheet: %r" % before)
            driver.save_screenshot(sheet_shot)
            print("screenshot: " + sheet_shot)

            # Back to the standings at her row.
            driver.find_element(By.LINK_TEXT, "The standings").click()
            check(driver.switch_to.active_element.text == "ana maria", "not back at her row")
        finally:
            driver.quit()
    print("report.html passed in Chromium")
    return 0


if __name__ == "__main__":
    sys.exit(main())
