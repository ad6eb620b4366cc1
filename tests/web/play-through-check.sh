#!/bin/bash
# The play-through driver checked on the stand-in page (tests/web/standin-page.py): it passes a
# page that keeps its progress, and fails one that forgets it over a reload, at that step, and
# one whose replay the server does not verify.
set -u
server=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$here/standin-page.py" "$dir/good"
if ! "$here/play-through.py" --server "$server" --web "$dir/good" --out "$dir/good-out" --timeout 30 --no-checked-run; then
  echo "FAIL: the driver failed on a page that does all it checks"
  exit 1
fi
# The stand-in's replay is none the server can play: the driver must say the run is not verified.
if out=$("$here/play-through.py" --server "$server" --web "$dir/good" --out "$dir/unchecked-out" --timeout 30 2>&1); then
  echo "FAIL: the driver passed a page whose replay the server refused"
  exit 1
fi
if ! grep -q "the server did not verify the page's replay: 4" <<<"$out"; then
  echo "FAIL: the driver failed a page with a refused replay for another reason:"
  echo "$out"
  exit 1
fi
"$here/standin-page.py" --forgetful "$dir/bad"
if out=$("$here/play-through.py" --server "$server" --web "$dir/bad" --out "$dir/bad-out" --timeout 30 2>&1); then
  echo "FAIL: the driver passed a page that forgets the best score over a reload"
  exit 1
fi
if ! grep -q "after the reload the game's best is 0" <<<"$out"; then
  echo "FAIL: the driver failed a forgetful page for another reason:"
  echo "$out"
  exit 1
fi
echo "the driver passes a whole page and fails a forgetful one and one whose run is not verified"
