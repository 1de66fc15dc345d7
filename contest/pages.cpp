/*
 * Builds the HTML pages of a contest report as strings: report_html gives the standings page, and
 * contestant_sheet gives one sheet per contestant. sheet_file_name and output_path give the names
 * both kinds of page link to. The standings page carries its data as JSON built by page_data, with
 * each distinct cell kind listed once and every cell coded as a fixed number of characters. An
 * embedded script decodes that JSON and draws only the rows in view. When a previous report was
 * found (Before), both pages mark what changed. The C++ and the script must agree on sheet-name
 * padding, the #tN and #c-N anchors, class names, cell wording and the 24px row height.
 */
#include "contest/pages.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "contest/contest.h"
#include "contest/report.h"

namespace {

// The score columns of by_test_table, in this order; a cell that is not a judge error and whose
// score is none of these is counted in no column.
constexpr int SCORE_SHOWN[] = {10, 6, 4, 0};
// The histogram has at most this many bars.
constexpr int MOST_BARS = 25;
// The characters that code a cell's kind in the page's data: printable
// ASCII that needs no escaping in JSON or in a script element.
constexpr std::string_view KIND_CHARACTERS =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%()*+,-./:;=?@[]^_`{|}~";
// Least number of digits in a sheet's file name; it is also sent to the script as digits, so that
// its links pad contestant numbers exactly as sheet_file_name does.
constexpr std::size_t SHEET_DIGITS = 4;

// Nothing may be fetched: each page is whole as it is. Following a link to
// another page is no fetch and stays allowed.
constexpr char PAGE_HEAD[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
    "script-src 'unsafe-inline'; base-uri 'none'; form-action 'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

// Style shared by the standings page and every sheet. The classes s10, s6, s4, s0 and je are those
// that score_class and the script's kindClass produce, and no-print hides the sheet's link back to
// the standings when printing.
constexpr char COMMON_STYLE[] = R"(
:root { font-family: system-ui, sans-serif; color: #1b1b1b; background: #fafafa; }
body { margin: 1.2rem 1.5rem; }
h1 { margin: 0 0 .3rem; font-size: 1.6rem; }
h2 { font-size: 1.2rem; margin: 1.6rem 0 .6rem; }
pre { white-space: pre-wrap; overflow-wrap: anywhere; background: #fff; border: 1px solid #ddd; padding: .5rem;
      margin: .3rem 0; font-size: .85rem; }
table { border-collapse: collapse; background: #fff; }
th, td { border: 1px solid #ccc; padding: .2rem .45rem; text-align: center; font-variant-numeric: tabular-nums; }
.s10 { background: #7bc67e; }
.s6 { background: #d8e878; }
.s4 { background: #f6c36b; }
.s0 { background: #f08a80; }
.je { background: repeating-linear-gradient(45deg, #bbb, #bbb 4px, #ddd 4px, #ddd 8px); }
.name { white-space: pre; }
.problem { border-left: 4px solid #b00020; padding-left: .8rem; margin-bottom: 1rem; }
a { color: #1a3d8f; }
@media print {
  body { margin: 0; font-size: 10pt; }
  * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
  .no-print { display: none !important; }
}
)";

constexpr char STANDINGS_STYLE[] = R"(
#unusable h2 { color: #b00020; }
.warning { border-left: 4px solid #c77700; padding-left: .8rem; margin-bottom: 1rem; }
.legend span { display: inline-block; padding: .05rem .5rem; margin-right: .2rem; border: 1px solid #ccc; }
.tools { display: flex; flex-wrap: wrap; gap: .4rem 1.2rem; align-items: center; margin: .4rem 0; }
.tools input[type=search] { width: 14rem; }
#test-counts button { margin-right: .2rem; border: 1px solid #999; padding: .05rem .4rem; cursor: pointer; }
#test-counts button[aria-pressed=true] { outline: 2px solid #1a3d8f; }
#grid { overflow: auto; max-height: 70vh; contain: content; border: 1px solid #bbb; background: #fff; position: relative; }
/* Rows as flex boxes of fixed widths rather than table rows: a screenful
   redrawn while scrolling is laid out several times faster. */
#standings, #standings thead, #standings tbody { display: block; }
#standings tr { display: flex; width: max-content; }
#standings th, #standings td { display: block; flex: none; border: 0; border-right: 1px solid #ddd;
  border-bottom: 1px solid #ddd; height: 24px; line-height: 23px; padding: 0 .3rem; box-sizing: border-box;
  white-space: nowrap; overflow: hidden; }
#standings thead { position: sticky; top: 0; z-index: 4; }
#standings thead th { background: #eee; }
#standings thead th button { all: unset; cursor: pointer; display: block; overflow: hidden; text-overflow: ellipsis; }
#standings thead th button:focus-visible { outline: 2px solid #1a3d8f; }
#standings th[aria-sort=descending] button::after { content: " \25BE"; }
#standings th[aria-sort=ascending] button::after { content: " \25B4"; }
#standings .rank, #standings .name, #standings .total { position: sticky; background: #fff; z-index: 1; }
#standings thead .rank, #standings thead .name, #standings thead .total { z-index: 3; background: #eee; }
#standings .rank { left: 0; width: 4.2rem; }
#standings .name { left: 4.2rem; width: 13rem; text-align: left; text-overflow: ellipsis; }
#standings .total { left: 17.2rem; width: 3.6rem; border-right: 2px solid #999; font-weight: bold; }
#standings .test, #standings td.cell { width: 2.4rem; }
#standings td.name a { color: inherit; text-decoration: none; }
#standings td.cell a { display: block; color: inherit; text-decoration: none; }
#standings td.cell a:focus { outline: 3px solid #1a3d8f; outline-offset: -3px; }
#standings td.ch { box-shadow: inset 0 0 0 2px #6a1b9a; }
#standings .moved-up::after { content: " \25B2"; color: #2e7d32; }
#standings .moved-down::after { content: " \25BC"; color: #b00020; }
#standings .picked { box-shadow: inset 0 -3px 0 #1a3d8f; }
#standings tr.spacer td { border: 0; padding: 0; width: 1px; }
#tip { position: fixed; z-index: 10; max-width: 26rem; background: #fff; border: 1px solid #555; padding: .4rem .6rem;
       box-shadow: 0 2px 8px rgba(0,0,0,.25); font-size: .9rem; pointer-events: none; }
#tip p { margin: .15rem 0; }
#tip .path { font-family: monospace; font-size: .8rem; overflow-wrap: anywhere; }
#change-list td { text-align: left; }
svg text { font-size: 11px; fill: #333; }
svg rect.bar { fill: #4a78c2; }
#print { display: none; }
@media print {
  #grid, .tools, #tip, #standings-hint { display: none !important; }
  #print { display: block; }
  #print table { break-before: page; table-layout: fixed; font-size: 8pt; }
  #print table:first-child { break-before: auto; }
  #print th, #print td { padding: 1px 2px; }
  #print .name { text-align: left; max-width: 11rem; overflow: hidden; text-overflow: ellipsis; }
  #print thead { display: table-header-group; }
  #print tr { break-inside: avoid; }
}
)";

// Style for sheets only: each test's section starts on a rule, and print asks for it to stay whole
// on one page.
constexpr char SHEET_STYLE[] = R"(
.summary { font-size: 1.1rem; }
.overview td { text-align: left; }
.overview td.score { text-align: center; }
.cell { border-top: 2px solid #bbb; margin-top: 1.2rem; }
.cell h2 { margin: .6rem 0 .3rem; }
.cell h2 .badge { font-size: .95rem; padding: .05rem .5rem; margin-left: .5rem; border: 1px solid #aaa; }
.cell h3 { font-size: 1rem; margin: .6rem 0 .2rem; }
.path { font-family: monospace; overflow-wrap: anywhere; }
.before { color: #6a1b9a; }
@media print {
  .cell { break-inside: avoid-page; }
  pre { font-size: 8pt; }
}
)";

// Runs once as the page is read, after every element it looks up by id. It parses #data and
// decodes each cell's kind from width alphabet characters, most significant first. It keeps view,
// the contestant indices that pass the find box, the changed-only box and a picked score button,
// sorted by sortKey. Only rows near the scroll position are drawn, four beyond each edge, between
// two spacer rows whose heights stand for the rest. Test columns sit at head index h - 3, after
// rank, name and total. A test sort key is (judge error ? 1 : -score) * (people + 1) + place, so
// with ascending order higher scores come first, ties follow the standings, and judge errors come
// last.
constexpr char STANDINGS_SCRIPT[] = R"(
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('data').textContent);
  var tests = data.tests.length, people = data.contestants.length, width = data.width;
  var ALPHA = data.alphabet, code = new Int16Array(128);
  for (var i = 0; i < ALPHA.length; i++) code[ALPHA.charCodeAt(i)] = i;
  function kindAt(rows, c, t) {
    var row = rows[c], k = 0;
    for (var j = 0; j < width; j++) k = k * ALPHA.length + code[row.charCodeAt(t * width + j)];
    return k;
  }
  var place = new Int32Array(people);
  data.order.forEach(function (c, i) { place[c] = i; });
  var before = data.before, changed = null, changedPeople = null;
  if (before) {
    changed = new Map();
    changedPeople = new Uint8Array(people);
    before.cells.forEach(function (x) { changed.set(x[0] * tests + x[1], x[2]); changedPeople[x[0]] = 1; });
    for (var c = 0; c < people; c++)
      if (before.totals[c] !== data.totals[c] || before.ranks[c] !== data.ranks[c]) changedPeople[c] = 1;
  }
  var pad = String(people).length < data.digits ? data.digits : String(people).length;
  function sheet(c) { var n = String(c + 1); while (n.length < pad) n = '0' + n; return 'contestants/' + n + '.html'; }
  function kindText(kinds, k) {
    var kind = kinds[k];
    return kind[1] ? 'judge error (counts 0)' : kind[0] + ' of 10: ' + kind[2];
  }
  function kindClass(kind) { return kind[1] ? 'je' : 's' + kind[0]; }
  function path(c, t) {
    return data.outputs + '/' + data.contestants[c] + '/' + data.pattern.split('{test}').join(data.tests[t]);
  }

  var grid = document.getElementById('grid'), table = document.getElementById('standings');
  var body = table.tBodies[0], heads = table.tHead.rows[0].cells, tip = document.getElementById('tip');
  var shownCount = document.getElementById('shown');
  var find = document.getElementById('find'), testView = document.getElementById('test-view');
  var testCounts = document.getElementById('test-counts'), changedOnly = document.getElementById('changed-only');
  var ROW = 24, view = [], sortKey = 'rank', sortUp = true, pickedTest = -1, pickedKind = null;
  var active = {row: 0, col: 0}, drawn = {first: -1, last: -1};

  function sortValue(c) {
    if (sortKey === 'name') return c;
    if (sortKey === 'rank' || sortKey === 'total') return place[c];
    var kind = data.kinds[kindAt(data.cells, c, sortKey)];
    return (kind[1] ? 1 : -kind[0]) * (people + 1) + place[c];
  }
  function rebuild() {
    var query = find.value.trim().toLowerCase();
    var list = [];
    for (var c = 0; c < people; c++) {
      if (query && data.lower[c].indexOf(query) < 0) continue;
      if (changedOnly && changedOnly.checked && !changedPeople[c]) continue;
      if (pickedTest >= 0 && pickedKind !== null) {
        var kind = data.kinds[kindAt(data.cells, c, pickedTest)];
        if ((pickedKind === 'je') !== !!kind[1] || (!kind[1] && kind[0] !== pickedKind)) continue;
      }
      list.push(c);
    }
    var keys = new Float64Array(people);
    list.forEach(function (c) { keys[c] = sortValue(c); });
    list.sort(function (a, b) { return sortUp ? keys[a] - keys[b] : keys[b] - keys[a]; });
    view = list;
    shownCount.textContent = view.length === people ? people + ' contestants'
                                                    : view.length + ' of ' + people + ' contestants';
    for (var h = 0; h < heads.length; h++) {
      var key = heads[h].getAttribute('data-sort');
      if (String(sortKey) === key) heads[h].setAttribute('aria-sort', sortUp ? 'ascending' : 'descending');
      else heads[h].removeAttribute('aria-sort');
      heads[h].classList.toggle('picked', pickedTest >= 0 && h - 3 === pickedTest);
    }
    if (active.row >= view.length) active.row = Math.max(0, view.length - 1);
    drawn.first = -1;
    draw();
  }

  // Rows are drawn as markup, every name escaped: far quicker than
  // element by element, which matters when a screenful is drawn per frame.
  function esc(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
                       .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }
  var cellHtml = data.kinds.map(function (kind) {
    return ['<td class="cell ' + kindClass(kind), '">' + (kind[1] ? 'JE' : kind[0]) + '</a></td>'];
  });
  function spacer(height) {
    return '<tr class="spacer"><td colspan="' + (tests + 3) + '" style="height:' + height + 'px"></td></tr>';
  }
  function row(r) {
    var c = view[r], sheetOf = sheet(c), name = esc(data.contestants[c]);
    var html = '<tr data-r="' + r + '"><td class="rank';
    if (before && before.ranks[c] > 0 && before.ranks[c] !== data.ranks[c])
      html += (before.ranks[c] > data.ranks[c] ? ' moved-up' : ' moved-down') + '" title="rank before: ' +
              before.ranks[c];
    html += '">' + data.ranks[c] + '</td><td class="name"><a href="' + sheetOf + '" title="' + name +
            '" tabindex="-1" data-col="-1">' + name + '</a></td><td class="total"';
    if (before && before.totals[c] >= 0 && before.totals[c] !== data.totals[c])
      html += ' title="total before: ' + before.totals[c] + '"';
    html += '>' + data.totals[c] + '</td>';
    for (var t = 0; t < tests; t++) {
      var parts = cellHtml[kindAt(data.cells, c, t)];
      html += parts[0];
      if (changed && changed.has(c * tests + t)) html += ' ch';
      if (t === pickedTest) html += ' picked';
      html += '"><a href="' + sheetOf + '#t' + (t + 1) + '" tabindex="-1" data-col="' + t + parts[1];
    }
    return html + '</tr>';
  }
  function draw() {
    var headHeight = table.tHead.offsetHeight;
    var top = Math.max(0, grid.scrollTop - headHeight);
    var height = grid.clientHeight;
    var first = Math.max(0, Math.floor(top / ROW) - 4);
    var last = Math.min(view.length, Math.ceil((top + height) / ROW) + 4);
    if (first === drawn.first && last === drawn.last) return;
    var r;
    if (drawn.first >= 0 && first < drawn.last && last > drawn.first) {
      // Scrolled a little: the rows still in view stay, those that left
      // go and only those that came are drawn.
      var topSpacer = body.firstElementChild, bottomSpacer = body.lastElementChild, above = '', below = '';
      for (r = drawn.first; r < first; r++) topSpacer.nextElementSibling.remove();
      for (r = last; r < drawn.last; r++) bottomSpacer.previousElementSibling.remove();
      for (r = first; r < drawn.first; r++) above += row(r);
      for (r = drawn.last; r < last; r++) below += row(r);
      if (above) topSpacer.insertAdjacentHTML('afterend', above);
      if (below) bottomSpacer.insertAdjacentHTML('beforebegin', below);
      topSpacer.firstElementChild.style.height = first * ROW + 'px';
      bottomSpacer.firstElementChild.style.height = (view.length - last) * ROW + 'px';
    } else {
      var html = spacer(first * ROW);
      for (r = first; r < last; r++) html += row(r);
      body.innerHTML = html + spacer((view.length - last) * ROW);
    }
    drawn.first = first;
    drawn.last = last;
    // The grid grows with its rows up to its greatest height: drawn into a
    // taller grid, the rows must fill it.
    if (grid.clientHeight > height + ROW) {
      drawn.first = -1;
      draw();
      return;
    }
    var focusable = activeLink();
    if (focusable) focusable.tabIndex = 0;
    else {
      var any = body.querySelector('a');
      if (any) any.tabIndex = 0;
    }
  }
  function activeLink() {
    return body.querySelector('tr[data-r="' + active.row + '"] a[data-col="' + active.col + '"]');
  }

  function showTip(link) {
    var tr = link.closest('tr'), col = Number(link.getAttribute('data-col'));
    if (!tr || col < 0) { tip.hidden = true; return; }
    var c = view[Number(tr.getAttribute('data-r'))], k = kindAt(data.cells, c, col);
    tip.replaceChildren();
    function line(text, cls) {
      var p = document.createElement('p');
      p.textContent = text;
      if (cls) p.className = cls;
      tip.appendChild(p);
    }
    line(data.contestants[c] + ', test ' + data.tests[col], 'title');
    tip.firstChild.style.fontWeight = 'bold';
    line('Score ' + kindText(data.kinds, k));
    if (changed && changed.has(c * tests + col)) {
      var was = changed.get(c * tests + col);
      line(was < 0 ? 'Before: no such cell' : 'Before: ' + kindText(before.kinds, was), 'before');
    }
    line(path(c, col), 'path');
    line('Click or Enter: the grader\u2019s lines and why.');
    tip.hidden = false;
    var box = link.getBoundingClientRect(), w = tip.offsetWidth, h = tip.offsetHeight;
    var x = box.right + 8, y = box.top;
    if (x + w > innerWidth - 4) x = Math.max(4, box.left - w - 8);
    if (y + h > innerHeight - 4) y = Math.max(4, innerHeight - h - 4);
    tip.style.left = x + 'px';
    tip.style.top = y + 'px';
  }
  body.addEventListener('mouseover', function (e) {
    var link = e.target.closest('a');
    if (link) showTip(link);
  });
  grid.addEventListener('mouseleave', function () { tip.hidden = true; });
  body.addEventListener('focusin', function (e) {
    var link = e.target.closest('a');
    if (!link) return;
    var tr = link.closest('tr');
    active.row = Number(tr.getAttribute('data-r'));
    active.col = Number(link.getAttribute('data-col'));
    body.querySelectorAll('a[tabindex="0"]').forEach(function (a) { if (a !== link) a.tabIndex = -1; });
    link.tabIndex = 0;
    showTip(link);
  });
  body.addEventListener('focusout', function () { tip.hidden = true; });
  grid.addEventListener('scroll', function () { tip.hidden = true; draw(); });
  addEventListener('resize', function () { drawn.first = -1; draw(); });

  // Arrow keys move between cells, Page Up and Down by a screenful, Home
  // and End to the row's ends; Enter follows the cell's link.
  grid.addEventListener('keydown', function (e) {
    var moves = {ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1],
                 PageUp: [-Math.floor(grid.clientHeight / ROW), 0], PageDown: [Math.floor(grid.clientHeight / ROW), 0]};
    var row = active.row, col = active.col;
    if (moves[e.key]) { row += moves[e.key][0]; col += moves[e.key][1]; }
    else if (e.key === 'Home') col = -1;
    else if (e.key === 'End') col = tests - 1;
    else return;
    e.preventDefault();
    active.row = Math.max(0, Math.min(view.length - 1, row));
    active.col = Math.max(-1, Math.min(tests - 1, col));
    var headHeight = table.tHead.offsetHeight, y = active.row * ROW;
    if (y < grid.scrollTop) grid.scrollTop = y;
    else if (y + ROW + headHeight > grid.scrollTop + grid.clientHeight)
      grid.scrollTop = y + ROW + headHeight - grid.clientHeight;
    draw();
    var link = activeLink();
    if (link) { link.tabIndex = 0; link.focus(); }
  });

  table.tHead.addEventListener('click', function (e) {
    var th = e.target.closest('th');
    if (!th) return;
    var key = th.getAttribute('data-sort');
    var test = key === 'rank' || key === 'name' || key === 'total' ? -1 : Number(key);
    var next = test >= 0 ? test : key;
    if (String(next) === String(sortKey)) sortUp = !sortUp;
    else { sortKey = next; sortUp = true; }
    if (test >= 0 && test !== pickedTest) pickTest(test, false);
    rebuild();
  });
  find.addEventListener('input', rebuild);
  if (changedOnly) changedOnly.addEventListener('change', rebuild);

  // A view per test: its counts, each a filter, and the standings sorted by it.
  function pickTest(test, sort) {
    pickedTest = test;
    pickedKind = null;
    testView.value = test < 0 ? '' : String(test);
    testCounts.replaceChildren();
    if (test >= 0) {
      var counts = {10: 0, 6: 0, 4: 0, 0: 0, je: 0};
      for (var c = 0; c < people; c++) {
        var kind = data.kinds[kindAt(data.cells, c, test)];
        counts[kind[1] ? 'je' : kind[0]]++;
      }
      [10, 6, 4, 0, 'je'].forEach(function (score) {
        var b = document.createElement('button');
        b.type = 'button';
        b.className = score === 'je' ? 'je' : 's' + score;
        b.textContent = (score === 'je' ? 'JE' : score) + ': ' + counts[score];
        b.title = 'only those with ' + (score === 'je' ? 'a judge error' : score) + ' on this test';
        b.setAttribute('aria-pressed', 'false');
        b.addEventListener('click', function () {
          var on = pickedKind !== score;
          pickedKind = on ? score : null;
          testCounts.querySelectorAll('button').forEach(function (x) { x.setAttribute('aria-pressed', 'false'); });
          b.setAttribute('aria-pressed', String(on));
          rebuild();
        });
        testCounts.appendChild(b);
      });
    }
    if (sort) { sortKey = test >= 0 ? test : 'rank'; sortUp = true; }
  }
  testView.addEventListener('change', function () {
    pickTest(testView.value === '' ? -1 : Number(testView.value), true);
    rebuild();
  });

  // Printing: every row shown, the tests split into tables that fit the
  // page's width, each with the rank, the name and the total again.
  addEventListener('beforeprint', function () {
    var out = document.getElementById('print'), PER_PAGE = 20;
    out.replaceChildren();
    for (var from = 0; from < tests; from += PER_PAGE) {
      var to = Math.min(tests, from + PER_PAGE), t = document.createElement('table');
      var head = t.createTHead().insertRow();
      ['Rank', 'Contestant', 'Total'].concat(data.tests.slice(from, to)).forEach(function (text, i) {
        var th = document.createElement('th');
        th.textContent = text;
        if (i === 1) th.className = 'name';
        head.appendChild(th);
      });
      var tb = t.createTBody();
      view.forEach(function (c) {
        var tr = tb.insertRow();
        [data.ranks[c], data.contestants[c], data.totals[c]].forEach(function (text, i) {
          var td = tr.insertCell();
          td.textContent = text;
          if (i === 1) td.className = 'name';
        });
        for (var x = from; x < to; x++) {
          var kind = data.kinds[kindAt(data.cells, c, x)], td = tr.insertCell();
          td.className = kindClass(kind);
          td.textContent = kind[1] ? 'JE' : kind[0];
        }
      });
      out.appendChild(t);
    }
  });
  addEventListener('afterprint', function () { document.getElementById('print').replaceChildren(); });

  // The change list: the first of them, all of them in changes.csv.
  var list = document.getElementById('change-list');
  if (list && before) {
    var SHOWN = 500, rows = list.tBodies[0], n = 0;
    function add(c, test, was, now) {
      if (n++ >= SHOWN) return;
      var tr = rows.insertRow(), who = tr.insertCell(), a = document.createElement('a');
      a.href = sheet(c) + (test >= 0 ? '#t' + (test + 1) : '');
      a.textContent = data.contestants[c];
      who.className = 'name';
      who.appendChild(a);
      tr.insertCell().textContent = test >= 0 ? data.tests[test] : 'total';
      tr.insertCell().textContent = was;
      tr.insertCell().textContent = now;
    }
    var byPerson = new Map();
    before.cells.forEach(function (x) {
      if (!byPerson.has(x[0])) byPerson.set(x[0], []);
      byPerson.get(x[0]).push(x);
    });
    data.order.forEach(function (c) {
      if (!changedPeople[c]) return;
      if (before.totals[c] < 0) add(c, -1, 'new contestant', data.totals[c] + ', rank ' + data.ranks[c]);
      else if (before.totals[c] !== data.totals[c] || before.ranks[c] !== data.ranks[c])
        add(c, -1, before.totals[c] + ', rank ' + before.ranks[c], data.totals[c] + ', rank ' + data.ranks[c]);
      (byPerson.get(c) || []).forEach(function (x) {
        add(c, x[1], x[2] < 0 ? 'no such cell' : kindText(before.kinds, x[2]),
            kindText(data.kinds, kindAt(data.cells, c, x[1])));
      });
    });
    if (n > SHOWN) document.getElementById('change-more').textContent =
        'The first ' + SHOWN + ' of ' + n + ' changes; changes.csv holds them all.';
  }

  // report.html#c-N: the standings at contestant N (from 1), as a sheet links back.
  var at = /^#c-(\d+)$/.exec(location.hash);
  rebuild();
  if (at) {
    var wanted = Number(at[1]) - 1, r = view.indexOf(wanted);
    if (r >= 0) {
      active.row = r;
      active.col = -1;
      grid.scrollTop = r * ROW;
      grid.scrollIntoView();
      draw();
      var link = activeLink();
      if (link) link.focus();
    }
  }
})();
)";

// The class of a cell's colour: a judge error wins over its score, and any score other than 10, 6
// or 4 falls to s0, so a 7 would be coloured as 0.
const char* score_class(bool judge_error, int score)
{
    if (judge_error)
        return "je";
    switch (score) {
    case 10: return "s10";
    case 6: return "s6";
    case 4: return "s4";
    default: return "s0";
    }
}

// The count and the word that agrees with it: 1 gives "1 test", while 0 and 2 give "0 tests" and
// "2 tests".
std::string plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The bars of the histogram of totals, drawn in SVG.
std::string histogram_svg(const ContestResults& results, const std::vector<Standing>& standings)
{
    // The highest total possible, 10 for each test; the bars cover every total from 0 up to it.
    int most = 10 * static_cast<int>(results.tests.size());
    // Totals are even: a bar is 2 wide at least, and then a round width.
    static constexpr int WIDTHS[] = {2, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};
    // The first round width that gives at most MOST_BARS bars. With 30 tests most is 300: width 2
    // would give 151 bars and 10 would give 31, so 20 is taken, giving 16. If no width fits, the
    // loop ends on the last one and the bars exceed MOST_BARS.
    int width = WIDTHS[0];
    for (int candidate : WIDTHS) {
        width = candidate;
        if (most / width + 1 <= MOST_BARS)
            break;
    }
    int bars = most / width + 1;
    std::vector<int> counts(static_cast<std::size_t>(bars), 0);
    // Each contestant goes into bar total / width: with width 20, a total of 47 falls in bar 2,
    // which covers 40 to 59. The index stays below bars only while every total lies between 0 and
    // most.
    for (const Standing& standing : standings)
        ++counts[static_cast<std::size_t>(standing.total / width)];
    // At least 1, so the height scaling below never divides by zero when there are no standings
    // and every count is 0; counts is never empty, since bars is at least 1.
    int highest = std::max(1, *std::max_element(counts.begin(), counts.end()));

    // Layout in pixels: bar width, gap between bars, plot height of the fullest bar, room above
    // for the counts and below for the turned labels, and the margin at each side.
    constexpr int BAR = 30, GAP = 4, PLOT = 160, TOP = 18, BOTTOM = 44, LEFT = 8;
    int svg_width = LEFT * 2 + bars * (BAR + GAP);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"histogram\" role=\"img\" width=\"" +
                      std::to_string(svg_width) + "\" height=\"" + std::to_string(TOP + PLOT + BOTTOM) +
                      "\" aria-label=\"Histogram of totals\">\n";
    for (int bar = 0; bar < bars; ++bar) {
        int low = bar * width;
        // The last bar is cut at most: with most 300 and width 20, bar 15 covers 300 to 300 alone,
        // so its label is just "300".
        int high = std::min(most, low + width - 1);
        // A bar of width 2 holds a single even total, so its label is one number; wider bars show
        // low–high with an en dash.
        std::string range =
            width == 2 || low == high ? std::to_string(low) : std::to_string(low) + "\u2013" + std::to_string(high);
        int count = counts[static_cast<std::size_t>(bar)];
        // Heights are scaled so the fullest bar is PLOT high. With 3 contestants in a bar and 12
        // in the fullest, the height is 3 * 160 / 12 = 40 pixels, rounded down by integer
        // division.
        int height = count * PLOT / highest;
        int x = LEFT + bar * (BAR + GAP);
        // SVG's y grows downward, so a bar's top is the plot's bottom minus its height.
        int y = TOP + PLOT - height;
        svg += "<g><title>total " + range + ": " + plural(static_cast<std::size_t>(count), "contestant", "contestants") +
               "</title>";
        svg += "<rect class=\"bar\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(BAR) + "\" height=\"" + std::to_string(height) + "\"/>";
        // Empty bars get no count above them, though their range label is still drawn.
        if (count > 0)
            svg += "<text x=\"" + std::to_string(x + BAR / 2) + "\" y=\"" + std::to_string(y - 4) +
                   "\" text-anchor=\"middle\">" + std::to_string(count) + "</text>";
        int label_y = TOP + PLOT + 12;
        svg += "<text x=\"" + std::to_string(x + BAR / 2) + "\" y=\"" + std::to_string(label_y) + "\"";
        // size() counts bytes, and the en dash takes three in UTF-8, so every range with a dash
        // ("0–19" is 6 bytes) is turned 40 degrees and anchored at its end so that neighbours do
        // not overlap. A single number of up to four digits stays centred under its bar.
        if (range.size() > 4)
            svg += " text-anchor=\"end\" transform=\"rotate(-40 " + std::to_string(x + BAR / 2) + " " +
                   std::to_string(label_y) + ")\"";
        else
            svg += " text-anchor=\"middle\"";
        svg += ">" + range + "</text></g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// The answer files that need the jury's eye: the unusable ones, each a
// judge error for everyone, and the usable ones with the setter's warnings.
std::string answer_files_section(const ContestResults& results)
{
    // Each section is built only when a test needs it: its heading is written before its first
    // entry and closed after the loop, so a contest with no such test gets no section at all.
    std::string html;
    for (const TestResult& test : results.tests) {
        if (test.usable)
            continue;
        if (html.empty())
            html = "<section id=\"unusable\"><h2>Unusable answer files</h2>\n"
                   "<p>Each of these tests is a judge error for every contestant and counts 0.</p>\n";
        html += "<div class=\"problem\"><h3>Test <span class=\"name\">" + html_text(test.name) + "</span></h3><pre>" +
                html_text(test.problem) + "</pre></div>\n";
    }
    if (!html.empty())
        html += "</section>\n";
    std::string warned;
    for (const TestResult& test : results.tests) {
        // Only usable tests are listed here; the warnings of an unusable test appear in neither
        // section.
        if (!test.usable || test.warnings.empty())
            continue;
        if (warned.empty())
            warned = "<section id=\"warnings\"><h2>Answer files with warnings</h2>\n"
                     "<p>These answer files are usable and graded with; the setter may want to look at them.</p>\n";
        warned += "<div class=\"warning\"><h3>Test <span class=\"name\">" + html_text(test.name) +
                  "</span></h3><pre>" + html_text(test.warnings) + "</pre></div>\n";
    }
    if (!warned.empty())
        warned += "</section>\n";
    return html + warned;
}

// One row per test, counting how many contestants got each shown score and how many got a judge
// error.
std::string by_test_table(const ContestResults& results)
{
    std::string html = "<table id=\"by-test\"><thead><tr><th class=\"name\">Test</th><th class=\"s10\">10</th>"
                       "<th class=\"s6\">6</th><th class=\"s4\">4</th><th class=\"s0\">0</th>"
                       "<th class=\"je\">judge error</th></tr></thead>\n<tbody>\n";
    for (std::size_t t = 0; t < results.tests.size(); ++t) {
        int counts[4] = {0, 0, 0, 0};
        int judge_errors = 0;
        for (std::size_t c = 0; c < results.contestants.size(); ++c) {
            const CellMark& cell = results.cell(c, t);
            // A judge error is counted only in its own column, whatever score it carries, so it
            // never adds to the 0 column.
            if (cell.judge_error) {
                ++judge_errors;
                continue;
            }
            for (int i = 0; i < 4; ++i)
                counts[i] += cell.score == SCORE_SHOWN[i] ? 1 : 0;
        }
        html += "<tr><td class=\"name\">" + html_text(results.tests[t].name) + "</td>";
        for (int count : counts)
            html += "<td>" + std::to_string(count) + "</td>";
        html += "<td>" + std::to_string(judge_errors) + "</td></tr>\n";
    }
    html += "</tbody></table>\n";
    return html;
}

// A cell's kind in the page's data: its score, whether it is a judge
// error, and its verdict.
using Kind = std::tuple<int, bool, std::uint32_t>;

// The kinds met, in order, and each cell's index among them.
struct Kinds {
    // Each kind maps to its position in list. std::map keeps keys ordered by score, then judge
    // error, then verdict index, and list follows that order.
    std::map<Kind, std::size_t> index;
    std::vector<Kind> list;
};

// Collects every distinct kind among cells and, when more is given, among those of its cells that
// existed (verdict not NO_PREVIOUS). All kinds are first inserted with a placeholder position, and
// emplace ignores duplicates.
Kinds kinds_of(const std::vector<CellMark>& cells, const std::vector<CellMark>* more)
{
    Kinds kinds;
    for (const CellMark& cell : cells)
        kinds.index.emplace(Kind{cell.score, cell.judge_error, cell.verdict}, 0);
    if (more)
        for (const CellMark& cell : *more)
            if (cell.verdict != NO_PREVIOUS)
                kinds.index.emplace(Kind{cell.score, cell.judge_error, cell.verdict}, 0);
    // Positions are assigned only once every kind is in, walking the map in key order, so index
    // and list agree: the kind at list[i] maps to i.
    for (auto& [kind, at] : kinds.index) {
        at = kinds.list.size();
        kinds.list.push_back(kind);
    }
    return kinds;
}

// Writes list as a JSON array of [score, 1 or 0 for judge error, verdict text], which the script
// reads as kind[0], kind[1] and kind[2]; a kind's verdict is an index into verdicts.
void append_kinds(const Kinds& kinds, const std::vector<std::string>& verdicts, std::string* json)
{
    *json += "[";
    for (std::size_t k = 0; k < kinds.list.size(); ++k) {
        const Kind& kind = kinds.list[k];
        *json += k > 0 ? ",[" : "[";
        *json += std::to_string(std::get<0>(kind)) + (std::get<1>(kind) ? ",1," : ",0,") +
                 json_string(verdicts[std::get<2>(kind)]) + "]";
    }
    *json += "]";
}

// A JSON array of numbers written with std::to_string, used for order, ranks and totals.
template <typename Number>
void append_numbers(const std::vector<Number>& numbers, std::string* json)
{
    *json += "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            *json += ',';
        *json += std::to_string(numbers[i]);
    }
    *json += "]";
}

// A JSON array of strings, with a line break before each one after the first. With lower set, the
// names are written folded for the script's find box, which looks for the lowercased query in
// them.
void append_names(const std::vector<std::string>& names, std::string* json, bool lower = false)
{
    *json += "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            *json += ",\n";
        if (!lower) {
            *json += json_string(names[i]);
            continue;
        }
        // ASCII letters only: enough to find a name without knowing its case.
        std::string folded = names[i];
        // Bytes outside A to Z, including every byte of a multibyte UTF-8 letter, are left as they
        // are.
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        *json += json_string(folded);
    }
    *json += "]";
}

// The page's data: the names, every cell's kind as width characters, the
// standings, and the changes since the previous report.
std::string page_data(const ContestResults& results, const std::vector<Standing>& standings, const Before& before,
                      const PageSetting& setting)
{
    std::size_t tests = results.tests.size();
    std::size_t contestants = results.contestants.size();
    Kinds kinds = kinds_of(results.cells, nullptr);
    // width is the fewest characters per cell that can number every kind, and reach is how many
    // kinds width characters can tell apart. With the 88 characters of KIND_CHARACTERS, up to 88
    // kinds need one character, and 89 to 7744 need two.
    std::size_t width = 1;
    for (std::size_t reach = KIND_CHARACTERS.size(); reach < kinds.list.size(); reach *= KIND_CHARACTERS.size())
        ++width;
    std::string json = "{\"tests\":";
    std::vector<std::string> test_names;
    for (const TestResult& test : results.tests)
        test_names.push_back(test.name);
    append_names(test_names, &json);
    json += ",\n\"contestants\":";
    append_names(results.contestants, &json);
    json += ",\n\"lower\":";
    append_names(results.contestants, &json, true);
    // outputs and pattern let the script build an output's path, with each {test} in the pattern
    // replaced by the test's name; digits and width must match how sheets are named and cells are
    // coded here.
    json += ",\n\"outputs\":" + json_string(setting.outputs) + ",\"pattern\":" + json_string(setting.output_name) +
            ",\"digits\":" + std::to_string(SHEET_DIGITS) + ",\"alphabet\":" + json_string(KIND_CHARACTERS) +
            ",\"width\":" + std::to_string(width) + ",\n\"kinds\":";
    append_kinds(kinds, results.verdicts, &json);
    // One string per contestant, in contestant index order, each tests * width characters long;
    // the script finds test t from character t * width onward.
    json += ",\n\"cells\":[";
    for (std::size_t c = 0; c < contestants; ++c) {
        json += c > 0 ? ",\n\"" : "\"";
        for (std::size_t t = 0; t < tests; ++t) {
            const CellMark& cell = results.cell(c, t);
            // Every cell's kind was put in kinds by kinds_of above, so at() finds it.
            std::size_t kind = kinds.index.at(Kind{cell.score, cell.judge_error, cell.verdict});
            std::size_t at = json.size();
            json.append(width, ' ');
            // Writes kind in base KIND_CHARACTERS.size(), last digit first. With width 2, kind 90
            // puts 90 % 88 = 2 in position 1 and then 1 in position 0, giving "12", which the
            // script reads back as 1 * 88 + 2.
            for (std::size_t j = width; j-- > 0; kind /= KIND_CHARACTERS.size())
                json[at + j] = KIND_CHARACTERS[kind % KIND_CHARACTERS.size()];
        }
        json += "\"";
    }
    json += "],\n\"order\":";
    // order lists contestant indices in standings order and gives the script each one's place;
    // ranks and totals are indexed by contestant, and anyone missing from standings keeps 0.
    std::vector<std::size_t> order;
    std::vector<int> ranks(contestants, 0);
    std::vector<int> totals(contestants, 0);
    for (const Standing& standing : standings) {
        order.push_back(standing.contestant);
        ranks[standing.contestant] = standing.rank;
        totals[standing.contestant] = standing.total;
    }
    append_numbers(order, &json);
    json += ",\n\"ranks\":";
    append_numbers(ranks, &json);
    json += ",\n\"totals\":";
    append_numbers(totals, &json);
    json += ",\n\"before\":";
    // Without a previous report, before is null, and the script leaves out every change marker and
    // the change list.
    if (!before.found) {
        json += "null}";
        return json;
    }
    // The previous cells get their own kinds and numbering, written as before.kinds, because their
    // verdict indices point into before.verdicts rather than results.verdicts.
    Kinds earlier_kinds = kinds_of({}, &before.cells);
    json += "{\"kinds\":";
    append_kinds(earlier_kinds, before.verdicts, &json);
    json += ",\n\"cells\":[";
    bool first = true;
    for (std::size_t c = 0; c < contestants; ++c)
        for (std::size_t t = 0; t < tests; ++t) {
            if (!cell_changed(results, before, c, t))
                continue;
            // before.cells is read with the current contestant and test indices, tests cells per
            // contestant.
            const CellMark& then = before.cells[c * tests + t];
            // -1 marks a cell the previous report did not have; the script shows it as "no such
            // cell".
            long kind = then.verdict == NO_PREVIOUS
                            ? -1
                            : static_cast<long>(earlier_kinds.index.at(Kind{then.score, then.judge_error, then.verdict}));
            // Each changed cell is written as [contestant, test, previous kind], which the script
            // keys by contestant * tests + test.
            json += first ? "[" : ",[";
            json += std::to_string(c) + "," + std::to_string(t) + "," + std::to_string(kind) + "]";
            first = false;
        }
    json += "],\n\"totals\":";
    // Indexed by current contestant. The script takes a negative previous total to mean a new
    // contestant, and marks a moved rank only when the previous rank is above 0.
    append_numbers(before.totals, &json);
    json += ",\n\"ranks\":";
    append_numbers(before.ranks, &json);
    json += "}}";
    return json;
}

// The changes since the previous report, above the standings: what moved
// in numbers, then the list the page's script fills.
std::string changes_section(const ContestResults& results, const std::vector<Standing>& standings,
                            const Before& before)
{
    // Without a previous report there is no section, and report_html also leaves out the
    // changed-only box.
    if (!before.found)
        return "";
    std::size_t cells = 0;
    std::size_t totals = 0;
    std::size_t ranks = 0;
    std::size_t added = 0;
    // Counts over standings: changed cells for everyone, new contestants included; totals and
    // ranks only for those with a previous total of 0 or more, since a negative one marks a new
    // contestant.
    for (const Standing& standing : standings) {
        std::size_t c = standing.contestant;
        for (std::size_t t = 0; t < results.tests.size(); ++t)
            cells += cell_changed(results, before, c, t) ? 1 : 0;
        if (before.totals[c] < 0) {
            ++added;
            continue;
        }
        totals += before.totals[c] != standing.total ? 1 : 0;
        ranks += before.ranks[c] != standing.rank ? 1 : 0;
    }
    std::string html = "<section id=\"changes\"><h2>Changes since the previous report</h2>\n<p id=\"change-summary\">" +
                       plural(cells, "cell", "cells") + " changed score or verdict; " +
                       plural(totals, "total", "totals") + " and " + plural(ranks, "rank", "ranks") + " moved";
    if (added > 0)
        html += "; " + plural(added, "new contestant", "new contestants");
    // Contestants no longer graded are counted in the summary and then, together with tests no
    // longer graded, listed by name below it.
    if (!before.gone.empty())
        html += "; " + plural(before.gone.size(), "contestant", "contestants") + " no longer graded";
    html += ". Changed cells are framed in the standings; changes.csv lists every change.</p>\n";
    if (!before.gone.empty() || !before.gone_tests.empty()) {
        html += "<ul>";
        for (const std::string& name : before.gone)
            html += "<li>No longer graded: <span class=\"name\">" + html_text(name) + "</span></li>";
        for (const std::string& name : before.gone_tests)
            html += "<li>Test no longer graded: <span class=\"name\">" + html_text(name) + "</span></li>";
        html += "</ul>\n";
    }
    // The table is left empty here; the script fills it with up to 500 changes and writes into
    // change-more when there are more.
    html += "<table id=\"change-list\"><thead><tr><th>Contestant</th><th>Test</th><th>Before</th><th>Now</th></tr>"
            "</thead><tbody></tbody></table><p id=\"change-more\"></p></section>\n";
    return html;
}

// A path as a file: URL, every byte but the plainest percent-encoded.
std::string file_url(std::string_view path)
{
    // Percent-encoding uses upper-case hex digits.
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char c : path) {
        // Converted to unsigned so that a byte above 127 splits into two hex digits: 0xC3 gives
        // "%C3" and a space gives "%20". Letters, digits and / - _ . ~ stay as they are.
        unsigned char byte = static_cast<unsigned char>(c);
        bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain)
            url += c;
        else {
            url += '%';
            url += HEX[byte >> 4];
            url += HEX[byte & 0xF];
        }
    }
    return url;
}

// The code of the explanations' language, for the lang of their text.
const char* language_code(Language language) { return language == Language::ro ? "ro" : "en"; }

// The same words as the script's kindText, so the sheet and the standings' tooltip read alike:
// "judge error (counts 0)", or "6 of 10: " followed by the verdict.
std::string cell_words(bool judge_error, int score, const std::string& verdict)
{
    return judge_error ? "judge error (counts 0)" : std::to_string(score) + " of 10: " + verdict;
}

} // namespace

// Sheet names count contestants from 1, padded with zeros to SHEET_DIGITS digits or to the digits
// of the count, whichever is more. Contestant 6 of 120 gives "0007.html", and contestant 6 of
// 12345 gives "00007.html". The script's sheet() pads the same way, so its links find these files.
std::string sheet_file_name(std::size_t contestant, std::size_t contestants)
{
    std::string number = std::to_string(contestant + 1);
    std::size_t digits = std::max(SHEET_DIGITS, std::to_string(contestants).size());
    // min keeps the number of zeros from wrapping around when the number is longer than digits.
    return std::string(digits - std::min(digits, number.size()), '0') + number + ".html";
}

// The outputs folder, then the contestant's folder, then the test's file name from the pattern:
// with outputs "out" and contestant "ana" the path begins "out/ana/". An empty outputs gives a
// path that begins at "/".
std::string output_path(const PageSetting& setting, std::string_view contestant, std::string_view test)
{
    std::string path = setting.outputs;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + std::string(contestant) + "/" + output_name_for(setting.output_name, test);
}

// Assembles the standings page in a fixed order: summary, answer-file problems, changes, the
// standings tools and grid, the histogram, the table by test, then the JSON data and the script.
// The script runs as soon as it is read and looks up find, test-view, grid and the rest by id, so
// it has to stay after them.
std::string report_html(const ContestResults& results, const std::vector<Standing>& standings, const Before& before,
                        const PageSetting& setting)
{
    std::size_t judge_errors = 0;
    for (const CellMark& cell : results.cells)
        judge_errors += cell.judge_error ? 1 : 0;
    // Each entry of results.cells is counted as one output.
    std::string summary = plural(results.contestants.size(), "contestant", "contestants") + ", " +
                          plural(results.tests.size(), "test", "tests") + ", " + std::to_string(results.cells.size()) +
                          " outputs; " + plural(judge_errors, "judge error.", "judge errors.");
    std::string html = std::string(PAGE_HEAD) + "<title>Contest report</title>\n<style>" + COMMON_STYLE +
                       STANDINGS_STYLE + "</style>\n</head>\n<body>\n<h1>Contest report</h1>\n<p id=\"summary\">" +
                       html_text(summary) + "</p>\n";
    html += answer_files_section(results);
    html += changes_section(results, standings, before);
    html += "<section id=\"standings-section\"><h2>Standings</h2>\n<div class=\"tools\">"
            "<label>Find <input id=\"find\" type=\"search\" placeholder=\"part of a name\" autocomplete=\"off\">"
            "</label><label>Test <select id=\"test-view\"><option value=\"\">all tests</option>";
    // Option values are test indices, which the script reads back with Number; the empty value
    // means all tests.
    for (std::size_t t = 0; t < results.tests.size(); ++t)
        html += "<option value=\"" + std::to_string(t) + "\">" + html_text(results.tests[t].name) + "</option>";
    html += "</select></label><span id=\"test-counts\"></span>";
    // The changed-only box exists only with a previous report; the script checks that it exists
    // before reading it.
    if (before.found)
        html += "<label><input id=\"changed-only\" type=\"checkbox\"> only those with changes</label>";
    html += "<span id=\"shown\"></span></div>\n"
            "<p class=\"legend\" id=\"standings-hint\"><span class=\"s10\">10</span><span class=\"s6\">6</span>"
            "<span class=\"s4\">4</span><span class=\"s0\">0</span><span class=\"je\">JE</span> judge error "
            "(counts 0). A cell shows its verdict beside it; a click, or Enter, opens the contestant's sheet at "
            "that test. Arrow keys move between cells; a column's head sorts by it.</p>\n"
            "<div id=\"grid\"><table id=\"standings\"><thead><tr><th class=\"rank\" data-sort=\"rank\">"
            "<button type=\"button\">Rank</button></th><th class=\"name\" data-sort=\"name\"><button type=\"button\">"
            "Contestant</button></th><th class=\"total\" data-sort=\"total\"><button type=\"button\">Total</button>"
            "</th>";
    // data-sort holds the test's index, which a click on the head makes the sort key; the three
    // fixed heads before the test heads are why the script compares h - 3 with the picked test.
    for (std::size_t t = 0; t < results.tests.size(); ++t) {
        std::string name = html_text(results.tests[t].name);
        html += "<th class=\"test\" data-sort=\"" + std::to_string(t) + "\" title=\"" + name +
                "\"><button type=\"button\">" + name + "</button></th>";
    }
    html += "</tr></thead><tbody></tbody></table></div>\n<div id=\"tip\" role=\"tooltip\" hidden></div>\n"
            "<div id=\"print\"></div></section>\n";
    html += "<section><h2>Totals</h2>\n" + histogram_svg(results, standings) + "</section>\n";
    html += "<section><h2>Scores by test</h2>\n" + by_test_table(results) + "</section>\n";
    // The data goes in a script element of type application/json, which the browser does not run;
    // the script reads it by the id data and parses it.
    html += "<script type=\"application/json\" id=\"data\">" + page_data(results, standings, before, setting) +
            "</script>\n<script>" + STANDINGS_SCRIPT + "</script>\n</body>\n</html>\n";
    return html;
}

// Builds one contestant's sheet: a summary, an overview table of every test, then a section per
// test with its output's path, the grader's lines and the explanation. cells holds this
// contestant's result for each test, in test order.
std::string contestant_sheet(const ContestResults& results, std::size_t contestant,
                             const std::vector<CellResult>& cells, const Before& before, const PageSetting& setting)
{
    const std::string& who = results.contestants[contestant];
    std::size_t tests = results.tests.size();
    int total = 0;
    std::size_t judge_errors = 0;
    std::size_t changed = 0;
    // A contestant was in the previous report when their previous total is 0 or more; a negative
    // total marks one who was not.
    bool was_there = before.found && before.totals[contestant] >= 0;
    // What the previous report said of a cell, when it said otherwise.
    auto earlier = [&](std::size_t t) -> std::string {
        if (!was_there)
            return "";
        const CellMark& then = before.cells[contestant * tests + t];
        if (then.verdict == NO_PREVIOUS)
            return "no such cell";
        const std::string& verdict = before.verdicts[then.verdict];
        // Only the score and the verdict text are compared, the verdict looked up in
        // before.verdicts because the two reports number verdicts apart; an empty string means
        // there is nothing to show.
        if (then.score == cells[t].score && verdict == cells[t].verdict)
            return "";
        return cell_words(then.judge_error, then.score, verdict);
    };
    // total sums each test's score as it stands; changed counts the tests for which earlier has
    // something to show.
    for (std::size_t t = 0; t < tests; ++t) {
        total += cells[t].score;
        judge_errors += cells[t].judge_error ? 1 : 0;
        changed += earlier(t).empty() ? 0 : 1;
    }
    std::string name = html_text(who);
    // The link back carries the contestant's number from 1 as #c-N, which the standings script
    // scrolls to and focuses.
    std::string html = std::string(PAGE_HEAD) + "<title>" + name + "</title>\n<style>" + COMMON_STYLE + SHEET_STYLE +
                       "</style>\n</head>\n<body>\n<p class=\"no-print\"><a href=\"../report.html#c-" +
                       std::to_string(contestant + 1) + "\">The standings</a></p>\n<h1 class=\"name\">" + name +
                       "</h1>\n<p class=\"summary\">Total <strong id=\"total\">" + std::to_string(total) +
                       "</strong> of " + std::to_string(10 * tests) + " over " + plural(tests, "test", "tests");
    if (judge_errors > 0)
        html += "; " + plural(judge_errors, "judge error", "judge errors") + " (counting 0)";
    html += ".</p>\n";
    // A contestant new since the previous report is said to be new; one who was there gets this
    // line only when a cell or the total differs.
    if (before.found && !was_there)
        html += "<p class=\"before\">Not in the previous report.</p>\n";
    else if (was_there && (changed > 0 || before.totals[contestant] != total))
        html += "<p class=\"before\">Since the previous report: " + plural(changed, "cell", "cells") +
                " changed; the total was " + std::to_string(before.totals[contestant]) + ".</p>\n";
    html += "<table class=\"overview\"><thead><tr><th>Test</th><th>Score</th><th>Verdict</th>";
    // The Before column appears only when at least one cell changed; each row then shows earlier's
    // text, which is empty where nothing changed.
    if (was_there && changed > 0)
        html += "<th>Before</th>";
    html += "</tr></thead><tbody>\n";
    for (std::size_t t = 0; t < tests; ++t) {
        const CellResult& cell = cells[t];
        // Anchors t1, t2 and so on are where the standings' cell links and this sheet's overview
        // table point.
        std::string anchor = "t" + std::to_string(t + 1);
        html += "<tr><td class=\"name\"><a href=\"#" + anchor + "\">" + html_text(results.tests[t].name) +
                "</a></td><td class=\"score " + score_class(cell.judge_error, cell.score) + "\">" +
                (cell.judge_error ? std::string("JE") : std::to_string(cell.score)) + "</td><td>" +
                html_text(cell.verdict) + "</td>";
        if (was_there && changed > 0)
            html += "<td class=\"before\">" + html_text(earlier(t)) + "</td>";
        html += "</tr>\n";
    }
    html += "</tbody></table>\n";
    for (std::size_t t = 0; t < tests; ++t) {
        const CellResult& cell = cells[t];
        // The output's path as output_path builds it, shown as text and linked as a file: URL,
        // both passed through html_text.
        std::string path = output_path(setting, who, results.tests[t].name);
        html += "<section class=\"cell\" id=\"t" + std::to_string(t + 1) + "\"><h2>Test <span class=\"name\">" +
                html_text(results.tests[t].name) + "</span><span class=\"badge " +
                score_class(cell.judge_error, cell.score) + "\">" +
                (cell.judge_error ? std::string("JE") : std::to_string(cell.score) + " of 10") + "</span></h2>\n";
        html += "<p class=\"verdict\">" + html_text(cell_words(cell.judge_error, cell.score, cell.verdict)) + "</p>\n";
        std::string was = earlier(t);
        if (!was.empty())
            html += "<p class=\"before\">Before: " + html_text(was) + "</p>\n";
        html += "<p>Output: <a class=\"path\" href=\"" + html_text(file_url(path)) + "\">" + html_text(path) +
                "</a></p>\n";
        // An empty lines string is shown as the output not having been graded; the lang of the
        // explanation follows the language setting.
        html += "<h3>The grader's lines</h3><pre class=\"lines\">" +
                (cell.lines.empty() ? std::string("(none: the output was not graded)") : html_text(cell.lines)) +
                "</pre>\n<h3>Why</h3><pre class=\"why\" lang=\"" + language_code(setting.language) + "\">" +
                html_text(cell.explanation) + "</pre></section>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}
