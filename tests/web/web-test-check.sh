#!/usr/bin/env bash
# The comparison of scripts/web-test against a stand-in game (fake-game.py): the same runs pass;
# a course, score, death or coin that differs fails and is named; a spectrum that differs is
# only reported; a game that fails fails the comparison.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
compare=("$here/../../scripts/web-test" --seeds 1 --seconds 1 --jobs 2 --native "python3 $here/fake-game.py")
fail=0
expect() {  # expect EXIT PATTERN WEB-ARGS...
  local want=$1 pattern=$2
  shift 2
  local out code
  out=$("${compare[@]}" --web "python3 $here/fake-game.py $*" 2>&1)
  code=$?
  if [ "$code" != "$want" ] || ! grep -q -- "$pattern" <<<"$out"; then
    echo "web-test with '$*': exit $code (wanted $want), output lacks '$pattern':"
    echo "$out"
    fail=1
  fi
}
expect 0 "course, score, deaths and coins the same"
expect 0 "first differing event (line 2)" --differ spectrum
expect 1 "course: segment event #1 differs" --differ course
expect 1 "score: score event #1 differs" --differ score
expect 1 "deaths: died event #1 differs" --differ deaths
expect 1 "coins: coin event #1 differs" --differ coins
expect 1 "exited with 1" --fail
exit $fail
