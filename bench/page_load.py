#!/usr/bin/python3
"""The standings page in headless Chromium at 1920 x 1080: the time from
asking for report.html until its first rows are drawn (the page usable),
the renderer's peak memory, and the time to draw a scroll step, one
animation frame apart: 100 steps of three rows (as a wheel moves), 100
jumps across the whole standings, 20 steps across the tests.

usage: page_load.py REPORT_HTML
Prints one line: load_s=... renderer_peak_mb=... and each kind of step's
median and greatest time in ms, rows_drawn=... contestants=...
"""
import os
import shutil
import statistics
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def renderers(root_pid):
    """The renderer processes under root_pid, by their command lines."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(entry))
        except OSError:
            pass
    found, todo = [], [root_pid]
    while todo:
        pid = todo.pop()
        for child in children.get(pid, []):
            todo.append(child)
            try:
                with open("/proc/%d/cmdline" % child, "rb") as f:
                    if b"--type=renderer" in f.read():
                        found.append(child)
            except OSError:
                pass
    return found


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    page = os.path.abspath(sys.argv[1])
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1920,1080"]:
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        driver.get("about:blank")
        start = time.monotonic()
        driver.get("file://" + page)
        while not driver.execute_script("return document.querySelectorAll('#standings tbody tr').length > 2"):
            time.sleep(0.01)
        load = time.monotonic() - start
        rows = driver.execute_script("return document.querySelectorAll('#standings tbody tr:not(.spacer)').length")
        people = driver.execute_script("return JSON.parse(document.getElementById('data').textContent)"
                                       ".contestants.length")
        driver.set_script_timeout(600)
        frames = driver.execute_script("""
            var grid = document.getElementById('grid'), times = [[], [], []], step = 0;
            grid.scrollIntoView();
            return new Promise(function (done) {
              function next() {
                if (step === 220) { done(times); return; }
                var t0 = performance.now(), kind = step < 100 ? 0 : step < 200 ? 1 : 2;
                if (kind === 0) grid.scrollTop = step * 72;
                else if (kind === 1) grid.scrollTop = (grid.scrollHeight - grid.clientHeight) * (step - 100) / 99;
                else grid.scrollLeft = (grid.scrollWidth - grid.clientWidth) * (step - 200) / 19;
                grid.dispatchEvent(new Event('scroll'));
                document.body.offsetHeight;
                times[kind].push(performance.now() - t0);
                step++;
                requestAnimationFrame(next);
              }
              requestAnimationFrame(next);
            });""")
        peak = max(peak_kib(pid) for pid in renderers(driver.service.process.pid))
        steps = " ".join("%s_ms=%.1f/%.1f" % (name, statistics.median(times), max(times))
                         for name, times in zip(["wheel", "jump", "across"], frames))
        print("load_s=%.2f renderer_peak_mb=%.0f %s (median/greatest) rows_drawn=%d contestants=%d" %
              (load, peak / 1024, steps, rows, people))
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
