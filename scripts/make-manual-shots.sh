#!/bin/bash
# Makes the manual's screenshots of the real program under Xvfb and rebuilds the manual.
#   bash scripts/make-manual-shots.sh [DISPLAY]      (default :98; needs build/pelmaro)
# Drives the program with xdotool the way a user would: open a portrait through the open
# dialog, drop the size presets, turn, ask to save, the About box, the edit tools with a line
# of text being typed, the toolbar of a narrow window, the camera window, batch settings.
# The program runs from a home folder of its own (/home/zhang, or a fresh /home/zhang.XXXXXX
# when that exists), so the dialogs show the paths a user sees; the folder is removed after.
# A window the program does not show (no camera here, a window not built yet) is skipped and
# its figure left out of the manual. Extra environment for the program (a test camera source,
# for instance) is passed through as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
display=${1:-:98}
shots=$root/forms/help/shots
program=$root/build/pelmaro
[[ -x $program ]] || { echo "build/pelmaro is missing: bash scripts/build.sh first" >&2; exit 1; }
for tool in Xvfb xdotool import convert; do
    command -v $tool >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
mkdir -p "$shots"
# The program runs from a folder of its own in a user's home, as a user would keep it, with the
# photo in the user's 图片 folder.
home=/home/zhang
[[ -e $home ]] && home=$(mktemp -d /home/zhang.XXXXXX)
mkdir -p "$home"
work=$home/.shots  # what the script needs and the user would not see
photos=$home/图片
mkdir -p "$home/Pelmaro" "$photos" "$work"
cp "$program" "$home/Pelmaro/pelmaro"
xvfb_pid=
app_pid=
cleanup() {
    [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
sleep 1

# A portrait to work on: a face and shoulders before a blue-grey backdrop.
convert -size 900x1200 gradient:'#b8c8dc'-'#7d93b0' \
    -fill '#2b3f66' -draw 'ellipse 450,1250 420,330 180,360' \
    -fill '#f1f1f1' -draw 'polygon 380,930 450,1060 520,930' \
    -fill '#e9c2a0' -draw 'rectangle 395,760 505,940' \
    -fill '#f2cfae' -draw 'ellipse 450,560 170,225 0,360' \
    -fill '#3a2a20' -draw 'ellipse 450,420 185,120 180,360' \
    -fill '#3a2a20' -draw 'ellipse 290,520 30,110 0,360' -draw 'ellipse 610,520 30,110 0,360' \
    -fill white -draw 'ellipse 385,560 26,14 0,360' -draw 'ellipse 515,560 26,14 0,360' \
    -fill '#3b2418' -draw 'circle 385,560 385,572' -draw 'circle 515,560 515,572' \
    -fill none -stroke '#3a2a20' -strokewidth 8 -draw 'arc 340,505 430,535 200,340' -draw 'arc 470,505 560,535 200,340' \
    -stroke '#c98f78' -strokewidth 6 -draw 'line 450,580 438,650' -draw 'line 438,650 462,650' \
    -stroke '#b05050' -strokewidth 9 -draw 'arc 395,665 505,715 20,160' \
    -quality 92 "$photos/portrait.jpg"

# The camera sees the same person, standing before the backdrop (a still picture as a live
# source), unless a source was chosen already.
convert "$photos/portrait.jpg" -resize x960 -background '#7d93b0' -gravity center -extent 1280x960 \
    "$work/camera.jpg"
export PELMARO_CAMERA_SOURCE=${PELMARO_CAMERA_SOURCE:-"filesrc location=$work/camera.jpg ! jpegdec ! videoconvert ! imagefreeze is-live=true ! video/x-raw,framerate=15/1"}

mkdir -p "$work/tmp"  # its private scratch folder goes with the work folder
(cd "$photos" && HOME=$home TMPDIR=$work/tmp exec "$home/Pelmaro/pelmaro") >"$work/pelmaro.log" 2>&1 &
app_pid=$!

# Waits for a visible window of the program whose name matches; prints its id.
wait_window() {
    local name=$1 id=
    for _ in $(seq 1 40); do
        id=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "$name" 2>/dev/null | tail -1) || true
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.25
    done
    return 1
}
geometry() {  # id -> X Y W H
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$X $Y $WIDTH $HEIGHT"
}
shoot_window() {  # id name
    sleep 0.5
    import -window "$1" "$shots/$2.png" && echo "shot $2"
}
shoot_area() {  # name x y w h  (screen pixels)
    sleep 0.5
    import -window root -crop "$4x$5+$2+$3" +repage "$shots/$1.png" && echo "shot $1"
}
# Several windows as they lie on the screen, over a plain desktop colour (a bare X server
# draws no desktop of its own).
shoot_windows() {  # name x y w h id...  (the area in screen pixels)
    local name=$1 x=$2 y=$3 w=$4 h=$5 id wx wy ww wh
    shift 5
    sleep 0.5
    local args=(-size "${w}x${h}" xc:'#4a6f96')
    for id in "$@"; do
        read -r wx wy ww wh < <(geometry "$id")
        import -window "$id" "$work/window-$id.png"
        args+=("$work/window-$id.png" -geometry "+$((wx - x))+$((wy - y))" -composite)
    done
    convert "${args[@]}" "$shots/$name.png" && echo "shot $name"
}
click_at() {  # id x y  (window pixels)
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.4
}

main=$(wait_window '^Pelmaro') || { echo "the main window did not show" >&2; exit 1; }
read -r mx my mw mh < <(geometry "$main")
xdotool mousemove 5 5
shoot_window "$main" main-empty
shoot_area toolbar "$mx" "$((my + 22))" 430 52

# Toolbar buttons, by their centres in the window (menu bar 22, toolbar 49 high).
open_x=30; save_x=69; turn_cw_x=194; turn_ccw_x=232; edit_x=272; shoot_x=318; bar_y=48

click_at "$main" $open_x $bar_y
if dialog=$(wait_window '打开图片文件'); then
    # Into the photos' folder first, so the shot shows the photo to choose.
    xdotool type --delay 20 "$photos/"
    xdotool key Return
    sleep 0.5
    xdotool key ctrl+a BackSpace  # an empty name shows no completer list over the dialog
    shoot_window "$dialog" open-dialog
    xdotool key ctrl+a
    xdotool type --delay 20 "$photos/portrait.jpg"
    xdotool key Return
    sleep 0.5
    # A Return that only closed the name completer's list leaves the dialog open.
    if xdotool search --all --onlyvisible --pid "$app_pid" --name '打开图片文件' >/dev/null 2>&1; then
        xdotool key Return
    fi
    sleep 1
fi
xdotool mousemove 5 5
shoot_window "$main" main-photo

# The size presets, dropped down: the headshot group and the whole list that pops up over it.
click_at "$main" 539 103
list_bottom=$((my + 220))
for id in $(xdotool search --all --onlyvisible --pid "$app_pid" --name '' 2>/dev/null); do
    [[ $id == "$main" ]] && continue
    read -r px py pw ph < <(geometry "$id")
    (( px >= mx + 400 && ph > 60 && py + ph + 8 > list_bottom )) && list_bottom=$((py + ph + 8))
done
shoot_area presets "$((mx + 424))" "$((my + 64))" "$((mw - 424))" "$((list_bottom - my - 64))"
xdotool key Escape
shoot_area jpg-box "$((mx + 430))" "$((my + 72))" 156 170

click_at "$main" $turn_cw_x $bar_y
xdotool mousemove 5 5
shoot_window "$main" rotated
click_at "$main" $turn_ccw_x $bar_y

click_at "$main" $save_x $bar_y
if dialog=$(wait_window '采集框内图象另存为'); then
    xdotool type --delay 20 "$photos/"
    xdotool key Return
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 20 "headshot.jpg"  # no file of that name: no completer list
    shoot_window "$dialog" save-dialog
    # The first Escape may only close the name completer's list.
    for _ in 1 2 3; do
        xdotool search --all --onlyvisible --pid "$app_pid" --name '采集框内图象另存为' >/dev/null 2>&1 || break
        xdotool key Escape
        sleep 0.3
    done
fi

# 帮助 → 关于…
click_at "$main" 60 10
xdotool key Down Return
if box=$(wait_window '关于本软件'); then
    shoot_window "$box" about
    xdotool key Return
fi

# The edit tools sit against the main window's left edge: a narrow, tall window of the program
# (a tooltip of the button is neither). The text tool on, a line being typed on the photo.
click_at "$main" $edit_x $bar_y
xdotool mousemove 5 5
sleep 0.5
tools=
for id in $(xdotool search --all --onlyvisible --pid "$app_pid" --name '' 2>/dev/null); do
    [[ $id == "$main" ]] && continue
    read -r tx ty tw th < <(geometry "$id")
    if (( tw > 20 && tw < 200 && th > 200 )); then tools=$id; break; fi
done
if [[ -n $tools ]]; then
    click_at "$tools" 38 52   # 文字
    click_at "$main" 150 300  # on the photo, over the shoulders
    xdotool type --delay 40 "WORLD 测试"
    xdotool mousemove 5 5
    bottom=$(( my + mh > ty + th ? my + mh : ty + th ))
    shoot_windows edit-tools "$tx" "$my" "$((mx + mw - tx))" "$((bottom - my))" "$main" "$tools"
    xdotool key Escape
    click_at "$main" $edit_x $bar_y  # hiding the window writes the line into the photo
else
    echo "no edit tool window: figure left out"
fi

# A narrow window: the toolbar's buttons wrap onto a second row (and the window is made as
# much taller, so that the headshot group still shows whole).
xdotool windowsize "$main" 330 "$((mh + 45))"
sleep 0.5
xdotool mousemove 5 5
shoot_window "$main" narrow
xdotool windowsize "$main" "$mw" "$mh"
sleep 0.5

click_at "$main" $shoot_x $bar_y
if camera=$(wait_window '摄像预览'); then
    sleep 2
    shoot_window "$camera" camera
    # Batch mode on: the batch frame over the live picture.
    click_at "$camera" 70 352
    if question=$(wait_window '询问'); then xdotool key Return; fi
    sleep 1
    shoot_window "$camera" batch-frame
    # Its settings: shots into a folder, named after the cells of a roster.
    click_at "$camera" 503 79
    if settings=$(wait_window '批量速拍设置'); then
        shoot_window "$settings" batch-settings
        mkdir -p "$photos/headshots"
        click_at "$settings" 220 24
        xdotool key ctrl+a
        xdotool type --delay 20 "$photos/headshots"
        click_at "$settings" 270 96
        xdotool key End Return
        click_at "$settings" 234 193
    fi
    if excel=$(wait_window '导入EXCEL'); then
        cp "$root/tests/platform/fixtures/sheets/roster_lo.xlsx" "$photos/roster.xlsx"
        click_at "$excel" 72 18
        sleep 1  # the open dialog (it has no title of its own) takes the typing
        xdotool key ctrl+a
        xdotool type --delay 20 "$photos/roster.xlsx"
        xdotool key Return
        sleep 0.5
        xdotool key Return  # in case the first only closed the name completer's list
        sleep 1.5
        click_at "$excel" 200 67  # the first name of the first sheet
        shoot_window "$excel" excel
    fi
else
    echo "no camera window: figures left out"
fi

kill "$app_pid" 2>/dev/null || true
app_pid=
bash "$root/scripts/make-manual.sh"
