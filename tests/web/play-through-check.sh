#!/bin/bash
# The play-through driver checked on the stand-in page (tests/web/standin-page.py): it passes a
# page that keeps its progress, and fails one that forgets it over a reload, at that step.
set -u
server=$1
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$here/standin-page.py" "$dir/good"
if ! "$here/play-through.py" --server "$server" --web "$dir/good" --out "$dir/good-out" --timeout 30; then
  echo "FAIL: the driver failed on a page that does all it checks"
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
echo "the driver passes a whole page and fails a forgetful one"
