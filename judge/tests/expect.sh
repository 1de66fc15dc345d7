# Sourced by the shell tests: a check that counts its failures.
failures=0
expect() { # what, wanted, got
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: wanted [$2], got [$3]"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}
