#!/bin/bash
# Whole jobs graded by infoarena's or NerdArena's own PHP with the adapter's
# evaluator source (see infoarena.php, nerdarena.php for what stands in for
# their machines). Exits 77 (skipped) without the judge's checkout or PHP.
# Usage: run.sh infoarena|nerdarena CHECKOUT EVALUATOR_SOURCE
set -euo pipefail
judge=$1
checkout=$2
source=$3
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "$checkout" ] || [ ! -f "$checkout/eval/Exceptions.php" ]; then
  echo "SKIP: no $judge checkout named (TAMOR_${judge^^}_SOURCE)"
  exit 77
fi
command -v php >/dev/null || { echo "SKIP: no php (Debian: php-cli)"; exit 77; }
# NerdArena's code loads a MySQL client on its way; its ORM is given an
# SQLite database in memory.
if [ "$judge" = nerdarena ]; then
  for module in mysqli pdo_sqlite; do
    php -m | grep -x "$module" >/dev/null || { echo "SKIP: PHP has no $module (Debian: php-mysql, php-sqlite3)"; exit 77; }
  done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
PATH="$here:$PATH" php "$here/$judge.php" "$checkout" "$work" "$source" 2>"$work/log" | tee "$work/checks" || status=$?
# The judges' own error handlers end PHP with status 0 on a fatal error:
# a run that stops before its last check has failed, whatever its status.
if [ "$status" -eq 0 ] && [ "$(tail -n 1 "$work/checks")" != "all checks ran" ]; then
  echo "FAIL: the checks stopped before their end"
  status=1
fi
if [ "$status" -ne 0 ]; then
  echo "--- the judge's log:"
  tail -n 40 "$work/log"
fi
exit "$status"
