#!/usr/bin/python3
"""The contest report as a jury uses it: report.html opened from a file in
headless Chromium through WebDriver, its standings read off the page, a cell
chosen and its explanation read, and a screenshot saved for a person.

usage: report_browser_test.py TAMOR_JUDGE SCREENSHOT_PATH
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
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(SKIP)

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")

ANSWER = b"1 2 3\r\n5\r\n"
# Names a jury's folders may have; some try to get markup into the page.
HOSTILE = "<img src=x onerror=\"window.injected=1\">"
SCRIPTED = "<script>window.injected=2<\\script>"
CONTESTANTS = {
    "alice": {"1": b"3 2 1\r\n5\r\n", "2": b"1 2 3\r\n5\r\n", "10": b"1 2 3\r\n5\r\n"},
    "ana maria": {"1": b"3 2 1\r\n5\r\n", "2": b"1 2 3\r\n4\r\n", "10": b"1 2 3\r\n5\r\n"},
    "-dash": {"1": b"3 2 1\r\n5\r\n", "2": b"1 2 3\r\n4\r\n", "10": b"1 2 3\r\n5\r\n"},
    "\u0218tefan \u00e9l\u00e8ve": {"1": b"1 2\r\n5\r\n", "10": b"1 2 3\r\n"},
    HOSTILE: {"1": b"<b>1</b> 2 3\r\n5\r\n", "2": b"1 2 3\r\n</pre><script>window.injected=3</script>\r\n"},
    SCRIPTED: {"10": b"1 2 3\r\n5\r\n"},
    'say "hi", twice': {"2": b"3 2 1\r\n5\r\n"},
}


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def make_contest(root):
    tests = os.path.join(root, "tests")
    outputs = os.path.join(root, "outputs")
    for test in ["1", "2", "10", "broken"]:
        os.makedirs(os.path.join(tests, test))
        with open(os.path.join(tests, test, "tamor.rez"), "wb") as f:
            f.write(ANSWER if test != "broken" else b"1 2 3\r\n")
    for name, files in CONTESTANTS.items():
        for test, data in files.items():
            os.makedirs(os.path.join(outputs, name, test))
            with open(os.path.join(outputs, name, test, "tamoret.out"), "wb") as f:
                f.write(data)
    return tests, outputs


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    judge, screenshot = sys.argv[1], sys.argv[2]
    if CHROMIUM is None or DRIVER is None:
        print("skipped: chromium or chromedriver is not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as root:
        tests, outputs = make_contest(root)
        report = os.path.join(root, "report")
        run = subprocess.run([judge, "contest", tests, outputs, "--report", report], capture_output=True)
        check(run.returncode == 1, "exit status %d, not 1 (an unusable answer file): %r" % (run.returncode, run.stderr))
        with open(os.path.join(report, "standings.csv"), newline="", encoding="utf-8") as f:
            # A name that a spreadsheet would take for a formula has a ' in front.
            standings = [[cell[1:] if cell.startswith("'") else cell for cell in row]
                         for row in list(csv.reader(f))[1:]]

        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--window-size=1400,1500"]:
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        try:
            driver.get("file://" + os.path.join(report, "report.html"))

            # The standings the page shows are standings.csv's.
            rows = driver.find_elements(By.CSS_SELECTOR, "#standings tbody tr")
            shown = [[cell.text for cell in row.find_elements(By.CSS_SELECTOR, "td")][:3] for row in rows]
            expected = [row[:3] for row in standings]
            check(shown == expected, "standings on the page %r, in standings.csv %r" % (shown, expected))
            check(expected[0] == ["1", "alice", "30"], "alice leads with 30: %r" % expected)
            check(expected[1][0] == "2" and expected[2][0] == "2" and expected[3][0] == "4",
                  "equal totals share a rank: %r" % expected)

            # Names and bytes stayed text: no element came from them, no script ran.
            check(driver.execute_script("return window.injected === undefined"), "a name or an output ran script")
            check(not driver.find_elements(By.CSS_SELECTOR, "img, #standings script, pre script, pre b"),
                  "markup from a name or an output reached the page")
            try:
                driver.switch_to.alert
                fail("an alert opened")
            except NoAlertPresentException:
                pass
            names = [row.find_elements(By.CSS_SELECTOR, "td")[1].text for row in rows]
            for name in CONTESTANTS:
                check(name in names, "the name %r is not shown as it is: %r" % (name, names))
            check(driver.execute_script("return performance.getEntriesByType('resource').length") == 0,
                  "the page fetched something")

            # The unusable answer file comes first, with what is wrong with it.
            first = driver.find_element(By.CSS_SELECTOR, "section")
            check(first.get_attribute("id") == "unusable", "the unusable answer files are not listed first")
            check("broken" in first.text and "part (b)" in first.text, "no reason shown: %r" % first.text)

            # Alice's cell for test 2: the grader's lines and why, as explain gives them.
            alice = rows[0]
            header = [th.text for th in driver.find_elements(By.CSS_SELECTOR, "#standings thead th")]
            column = header.index("2")
            cell = alice.find_elements(By.CSS_SELECTOR, "td")[column]
            check(cell.text == "10", "alice's cell for test 2 shows %r" % cell.text)
            cell.click()
            title = driver.find_element(By.ID, "d-title").text
            lines = driver.find_element(By.ID, "d-lines").text
            why = driver.find_element(By.ID, "d-why").text
            explain = subprocess.run([judge, "explain", os.path.join(tests, "2", "tamor.rez"),
                                      os.path.join(outputs, "alice", "2", "tamoret.out")],
                                     capture_output=True, check=True).stdout.decode()
            check(title == "alice, test 2", "detail title %r" % title)
            check(lines + "\n" + why + "\n" == explain or (lines + "\n" + why).strip() == explain.strip(),
                  "detail %r / %r, explain says %r" % (lines, why, explain))
            check(why.strip() != "", "no explanation shown")

            # The hostile contestant's part (b) cell: its bytes shown as text.
            hostile_row = rows[names.index(HOSTILE)]
            hostile_row.find_elements(By.CSS_SELECTOR, "td")[header.index("1")].click()
            why = driver.find_element(By.ID, "d-why").text
            verdict = driver.find_element(By.ID, "d-verdict").text
            check(verdict == "Score 0 of 10: Date insuficiente", "verdict shown %r" % verdict)
            check("<b>1</b>" in why or "<b" in why, "the output's bytes are not shown as text: %r" % why)

            # A judge error cell says so.
            alice.find_elements(By.CSS_SELECTOR, "td")[header.index("broken")].click()
            verdict = driver.find_element(By.ID, "d-verdict").text
            check(verdict.startswith("Judge error"), "judge error cell shows %r" % verdict)

            # Counts by test: in test 10 four score 10, one 6 (no part (b)), two 0 (no file).
            by_test = {row.find_elements(By.CSS_SELECTOR, "td")[0].text:
                       [td.text for td in row.find_elements(By.CSS_SELECTOR, "td")[1:]]
                       for row in driver.find_elements(By.CSS_SELECTOR, "#by-test tbody tr")}
            check(by_test["10"] == ["4", "1", "0", "2", "0"], "counts of test 10: %r" % by_test["10"])
            check(by_test["broken"] == ["0", "0", "0", "0", str(len(CONTESTANTS))], "counts of broken: %r" %
                  by_test["broken"])
            bars = driver.find_elements(By.CSS_SELECTOR, "#histogram rect.bar")
            check(len(bars) > 0, "no histogram")

            # Back to alice's cell for the picture.
            alice.find_elements(By.CSS_SELECTOR, "td")[column].click()
            driver.save_screenshot(screenshot)
            print("screenshot: " + screenshot)
        finally:
            driver.quit()
    print("report.html passed in Chromium")
    return 0


if __name__ == "__main__":
    sys.exit(main())
