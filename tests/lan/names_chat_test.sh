#!/usr/bin/env bash
# Names and chat among three machines of the game and a fourth that forges
# them. The host (Ana) holds its lobby open a few seconds; Bea and Cyd join
# with their names, and a stranger joins with a name too long and full of
# bytes the font lacks, lines of such bytes, a line far too long, a line in
# another slot's name and a flood. Every machine of the game must know
# every name (the forged one cut to what the font draws), see the lines of
# the lobby and of the match, see the stranger's cleaned and held to two a
# second, and the host's own third line in a second is refused to it.
set -u
HEADLESS=${1:?path to quilo-headless}
[ "$(id -u)" = 0 ] || { echo "needs root for network namespaces"; exit 77; }
command -v ip > /dev/null || { echo "needs iproute2"; exit 77; }
command -v python3 > /dev/null || { echo "needs python3"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
cd "$(dirname "$HEADLESS")" || exit 1
source "$here/netns.sh"
lan_up 4 || { echo "could not build the test network"; exit 1; }
out=$(mktemp -d)
trap 'lan_down; rm -rf "$out"' EXIT
lan_start 1 "$HEADLESS" lan host --machines 3 --start-after 4 --time 6 --name "Ana" \
  --say "3:one more?|3:second|3:third" > "$out/m1.json" 2> "$out/m1.err" &
p1=$!
sleep 0.2
lan_start 2 "$HEADLESS" lan join --name "Bea" --say "2.5:Hello from Bea" > "$out/m2.json" 2> "$out/m2.err" &
p2=$!
sleep 0.3
lan_start 3 "$HEADLESS" lan join --name "Cyd the Great" --say "8:gg, well played" > "$out/m3.json" 2> "$out/m3.err" &
p3=$!
sleep 0.3
lan_start 4 python3 "$here/stranger.py" talk 2006 30 > "$out/m4.json" 2> "$out/m4.err" &
p4=$!
for p in $p1 $p2 $p3 $p4; do wait "$p" 2> /dev/null; done
for i in 1 2 3 4; do echo "== machine $i"; cat "$out/m$i.json" "$out/m$i.err"; done
python3 - "$out" <<'PY'
import json, sys
out = sys.argv[1]
m = {i: json.loads(open(f"{out}/m{i}.json").read().strip().splitlines()[-1]) for i in (1, 2, 3)}
fails = []
def check(ok, what):
    if not ok:
        fails.append(what)
stranger_slot = json.loads(open(f"{out}/m4.json").read().strip().splitlines()[-1])["slot"]
check(stranger_slot in (1, 2, 3), "the stranger joined")
for i, r in m.items():
    names = r["names"][:4]
    check(sorted(names) == sorted(["Ana", "Bea", "Cyd the Great", "ABCDEFGHIJKLMNOP"]), f"machine {i} knows every name: {names}")
    check(names[0] == "Ana", f"machine {i}: the host's slot is Ana's")
    check(names[stranger_slot] == "ABCDEFGHIJKLMNOP", f"machine {i}: the forged name is cut to the font's glyphs")
    lines = [(c["slot"], c["text"]) for c in r["chat"]]
    texts = [t for _, t in lines]
    for t in ("one more?", "second", "Hello from Bea", "gg, well played"):
        check(t in texts, f"machine {i} heard {t!r}: {texts}")
    check("third" not in texts, f"machine {i}: the host's third line in a second went out")
    forged = [t for s, t in lines if s == stranger_slot]
    check(forged == ["Hello there friend", "L" * 80, "flood 0", "flood 1"],
          f"machine {i}: the stranger's lines are cleaned, cut and held to two a second: {forged}")
    check(all(s < 4 for s, _ in lines) and "Not mine" not in texts, f"machine {i}: a line for another slot was refused")
    check(all(len(t) <= 80 for t in texts), f"machine {i}: every line within 80")
check(any(x.startswith("third") for x in m[1]["chatRefused"]), "the host was told its third line was not sent")
check(all(r["finished"] for r in m.values()), "every machine played the match to its end")
print("\n".join(fails) if fails else "ok")
sys.exit(1 if fails else 0)
PY
