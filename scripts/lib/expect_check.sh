# For the tests of the scripts/check-* scripts: `expect <exit code> <text>`
# runs "$check" on "$root" and sets fail=1 unless it exits with that code
# and, when the text is not empty, its output holds it.
fail=0
expect() {
  out=$(python3 "$check" "$root")
  rc=$?
  if [ "$rc" != "$1" ] || { [ -n "$2" ] && [[ "$out" != *"$2"* ]]; }; then
    echo "expected exit $1 naming '$2', got $rc: $out"
    fail=1
  fi
}
