#!/usr/bin/env python3
"""Holds the lemmas of mystem.exe against the analyser of the npm package az,
which reads the same dictionary, on the distinct Russian words of real text:
by default the Russian translations of the programs on this machine
(/usr/share/locale/ru/LC_MESSAGES/*.mo). Prints the share of the words the
dictionary knows and the share whose first lemma both give alike.

  python3 bench/compare_morphology.py [build/Lorvane/mystem.exe] [FILE.mo|FILE.txt ...]

Needs Node.js and deps/az-0.2.3 (scripts/install-deps puts it there).
"""
import glob
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORD = re.compile(r"[А-Яа-яЁё]+(?:-[А-Яа-яЁё]+)*")


def mo_texts(path):
    """The translated strings of a gettext .mo file."""
    data = open(path, "rb").read()
    if len(data) < 28:
        return []
    order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
    count, _, translations = struct.unpack(order + "III", data[8:20])
    texts = []
    for i in range(count):
        length, offset = struct.unpack(order + "II", data[translations + 8 * i:translations + 8 * i + 8])
        texts.append(data[offset:offset + length].decode("utf-8", "replace"))
    return texts


def words_of(sources):
    found = set()
    for path in sources:
        texts = mo_texts(path) if path.endswith(".mo") else [open(path, encoding="utf-8").read()]
        for text in texts:
            found.update(w.lower() for w in WORD.findall(text))
    return sorted(found)


AZ_SCRIPT = r"""
const Az = require(process.argv[2]);
const words = require('fs').readFileSync(process.argv[4], 'utf8').split('\n').filter(w => w);
Az.Morph.init(process.argv[3], function (err) {
  if (err) { console.error(err); process.exit(1); }
  const lemmas = words.map(w => {
    const parses = Az.Morph(w, { ignoreCase: true, stutter: 0, typos: 0 });
    const normal = parses.length ? parses[0].normalize() : null;
    return normal && normal.word ? normal.word.toLowerCase().replace(/ё/g, 'е') : '';
  });
  process.stdout.write(JSON.stringify(lemmas));
});
"""


def main():
    args = sys.argv[1:]
    mystem = args.pop(0) if args and args[0].endswith("mystem.exe") else os.path.join(ROOT, "build/Lorvane/mystem.exe")
    sources = args or sorted(glob.glob("/usr/share/locale/ru/LC_MESSAGES/*.mo"))
    words = words_of(sources)
    if not words:
        sys.exit("no Russian words in the sources")

    ours = subprocess.run([mystem], input="\n".join(words).encode(), capture_output=True, check=True).stdout
    lines = ours.decode().splitlines()
    package = os.path.join(ROOT, "deps/az-0.2.3")
    with tempfile.TemporaryDirectory() as work:
        script, listed = os.path.join(work, "az.js"), os.path.join(work, "words.txt")
        open(script, "w").write(AZ_SCRIPT)
        open(listed, "w").write("\n".join(words))
        run = subprocess.run(["node", script, os.path.join(package, "dist/az.js"), os.path.join(package, "dicts"), listed],
                             capture_output=True)
        if run.returncode != 0:
            sys.exit("az failed: " + run.stderr.decode()[-2000:])
        theirs = json.loads(run.stdout)

    known = agree = agree_known = 0
    differing = []
    for word, line, their in zip(words, lines, theirs):
        lemmas = line[line.index("{") + 1:line.rindex("}")].split("|")
        first = lemmas[0]
        if not first.endswith("?"):
            known += 1
        if first.rstrip("?") == their:
            agree += 1
            agree_known += 0 if first.endswith("?") else 1
        elif len(differing) < 15:
            differing.append("%s: %s / az %s" % (word, "|".join(lemmas), their or "-"))
    total = len(words)
    print("%d distinct words from %d sources" % (total, len(sources)))
    print("known to the dictionary: %.1f %%" % (100.0 * known / total))
    print("first lemma as az gives it: %.1f %% of all words, %.1f %% of the known ones"
          % (100.0 * agree / total, 100.0 * agree_known / known))
    print("some that differ:\n  " + "\n  ".join(differing))


if __name__ == "__main__":
    main()
