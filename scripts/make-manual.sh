#!/bin/bash
# Builds the carried manual forms/help/manual.html from forms/help/manual_source.html and the
# screenshots in forms/help/shots/, and writes its MD5 digest to forms/help/manual.md5.
# A line "<!--SHOT name|caption-->" becomes a figure with shots/name.png inlined as a data
# address, so the manual is one self-contained file; a shot that does not exist is left out.
# Screenshots are made by scripts/make-manual-shots.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
src=forms/help/manual_source.html
shots=forms/help/shots
out=forms/help/manual.html
tmp=$(mktemp "$out.XXXXXX")
trap 'rm -f "$tmp"' EXIT

while IFS= read -r line || [[ -n $line ]]; do
    if [[ $line =~ ^[[:space:]]*\<\!--SHOT\ ([a-z0-9-]+)\|(.*)--\>[[:space:]]*$ ]]; then
        name=${BASH_REMATCH[1]}
        caption=${BASH_REMATCH[2]}
        if [[ -f $shots/$name.png ]]; then
            printf '<figure><img alt="%s" src="data:image/png;base64,' "$caption"
            base64 -w0 "$shots/$name.png"
            printf '"><figcaption>%s</figcaption></figure>\n' "$caption"
        else
            echo "make-manual: no $shots/$name.png, figure left out" >&2
        fi
    else
        printf '%s\n' "$line"
    fi
done < "$src" > "$tmp"

mv "$tmp" "$out"
trap - EXIT
md5sum "$out" | cut -c1-32 > forms/help/manual.md5
echo "$out: $(stat -c %s "$out") bytes, md5 $(cat forms/help/manual.md5)"
