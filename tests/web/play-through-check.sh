#!/bin/bash
# The play-through driver checked on the stand-in page (tests/web/standin-page.py): it passes a
# page that keeps its progress, and fails one that forgets it over a reload, at that step, and
# one whose replay the server does not verify.
set -u
server=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# fails_with WHAT REASON ARGS...: the driver, given ARGS, fails, and for REASON.
fails_with() {
  local what=$1 reason=$2 out
  shift 2
  if out=$("$here/play-through.py" --server "$server" --timeout 30 "$@" 2>&1); then
    echo "FAIL: the driver passed $what"
    exit 1
  fi
  if ! grep -q "$reason" <<<"$out"; then
    echo "FAIL: the driver failed $what for another reason:"
    echo "$out"
    exit 1
  fi
}

"$here/standin-page.py" "$dir/good"
if ! "$here/play-through.py" --server "$server" --web "$dir/good" --out "$dir/good-out" --timeout 30 --no-checked-run; then
  echo "FAIL: the driver failed on a page that does all it checks"
  exit 1
fi
# The stand-in's replay is none the server can play: the driver must say the run is not verified.
fails_with "a page whose replay the server refused" "the server did not verify the page's replay: 4" \
  --web "$dir/good" --out "$dir/unchecked-out"
"$here/standin-page.py" --forgetful "$dir/bad"
fails_with "a page that forgets the best score over a reload" "after the reload the game's best is 0" \
  --web "$dir/bad" --out "$dir/bad-out" --no-checked-run
echo "the driver passes a whole page and fails a forgetful one and one whose run is not verified"
