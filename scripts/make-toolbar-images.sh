#!/bin/bash
# Draws the toolbar's 9 images and 9 hot images (24 x 24, 32-bit with alpha) into
# forms/toolbar/ with ImageMagick. Each is drawn at 96 x 96 and scaled down, which smooths
# its edges. The hot image (under the pointer) is the same drawing, brighter, with a soft glow.
#   image0 open   image1 zoom   image2 edit   image3 help   image4 save
#   image5 turn counter-clockwise   image6 turn clockwise   image7 camera   image8 homepage
set -euo pipefail
cd "$(dirname "$0")/.."
out=forms/toolbar
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

draw() {  # name, ImageMagick drawing arguments...
    local name=$1
    shift
    convert -size 96x96 xc:none "$@" "$tmp/$name.png"
}

# 0 open: an opened folder.
draw 0 -stroke '#8a5a00' -strokewidth 3 \
    -fill '#e8b030' -draw 'polygon 8,22 36,22 44,30 84,30 84,80 8,80' \
    -fill '#ffd860' -draw 'polygon 20,42 92,42 80,80 8,80'
# 1 zoom: a magnifier with a plus.
draw 1 -stroke '#404040' -strokewidth 12 -draw 'line 60,60 86,86' \
    -stroke '#2a5caa' -strokewidth 7 -fill '#d8ecff' -draw 'circle 40,40 40,12' \
    -stroke '#2a5caa' -strokewidth 6 -draw 'line 40,26 40,54' -draw 'line 26,40 54,40'
# 2 edit: a pencil.
draw 2 -stroke '#6a3c00' -strokewidth 3 \
    -fill '#f0c040' -draw 'polygon 22,86 10,86 10,74 66,18 78,30' \
    -fill '#e07070' -draw 'polygon 66,18 74,10 86,22 78,30' \
    -fill '#f6dcb0' -draw 'polygon 10,74 22,86 8,90'
# 3 help: a question mark in a blue disc.
draw 3 -stroke '#1c3f80' -strokewidth 3 -fill '#3a78d8' -draw 'circle 48,48 48,6' \
    -stroke none -fill white -font DejaVu-Sans-Bold -pointsize 70 -gravity center -annotate +0+2 '?'
# 4 save: a floppy disk.
draw 4 -stroke '#102850' -strokewidth 3 -fill '#2c5aa0' -draw 'polygon 8,8 76,8 88,20 88,88 8,88' \
    -fill '#f4f4f4' -draw 'rectangle 20,50 76,86' \
    -fill '#b8c4d4' -draw 'rectangle 26,8 66,32' -fill '#2c5aa0' -draw 'rectangle 52,12 60,28' \
    -stroke '#9aa6b4' -strokewidth 3 -draw 'line 28,62 68,62' -draw 'line 28,74 68,74'
# 6 turn clockwise: three quarters of a circle from the lower left over the top, its head at
# the lower right pointing on round.
draw 6 -stroke '#1f7a30' -strokewidth 11 -fill none -draw 'arc 16,16 80,80 130,372' \
    -stroke '#1f7a30' -strokewidth 2 -fill '#1f7a30' -draw 'polygon 67,84 94,66 62,50'
# 5 turn counter-clockwise: the clockwise arrow mirrored.
convert "$tmp/6.png" -flop "$tmp/5.png"
# 7 camera: a body with a lens.
draw 7 -stroke '#202020' -strokewidth 3 -fill '#505860' -draw 'roundrectangle 6,26 90,82 8,8' \
    -fill '#707880' -draw 'rectangle 30,16 58,28' \
    -fill '#e0e8f0' -draw 'circle 48,54 48,32' -fill '#3060a0' -draw 'circle 48,54 48,42' \
    -stroke none -fill '#ffd040' -draw 'rectangle 72,32 82,38'
# 8 homepage: a house.
draw 8 -stroke '#6a1810' -strokewidth 3 -fill '#d84030' -draw 'polygon 48,8 92,48 4,48' \
    -fill '#f4e8c8' -stroke '#806040' -draw 'rectangle 16,48 80,88' \
    -fill '#7a4a20' -draw 'rectangle 40,60 56,88' -fill '#90c8f0' -draw 'rectangle 62,56 74,68'

for i in 0 1 2 3 4 5 6 7 8; do
    convert "$tmp/$i.png" -filter Lanczos -resize 24x24 "PNG32:$out/image$i.png"
    # Hot: brighter and more saturated, over a soft warm glow that follows the drawing's shape.
    convert "$tmp/$i.png" \( +clone -alpha extract -morphology Dilate Disk:5 -blur 0x4 \
            -background '#ffe680' -alpha shape \) +swap -compose over -composite \
            -modulate 115,140 -filter Lanczos -resize 24x24 "PNG32:$out/hot$i.png"
done
echo "toolbar images in $out"
