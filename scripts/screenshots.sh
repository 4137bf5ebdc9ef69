#!/usr/bin/env bash
# Takes the screenshots that the manuals show, from the real program, in each language.
#
#     scripts/screenshots.sh [it|fr|en ...]      (default: all three)
#
# For each language the program starts afresh in a folder of its own, on a virtual screen
# (Xvfb), beside the simulated unit (sim/demo.conf) speaking that language: its first start
# scans the ports, finds the unit and takes its language. Then the steps of the table below
# are typed at it with xdotool, as an operator would with the keyboard (access keys), and
# each "shot" writes manuals/shots/<language>/<name>.png. The PNG files are committed: the
# normal build prints the manuals from them and needs no screen.
#
# A shot of a window that has a window of its own (a dialog, a message box) is that window
# with its frame. A window inside the main window is cut out of the screen where the screen
# differs from the main window with nothing open (the picture "main-window"). Captions are never written here: menus and buttons are named by their
# Italian row of data/lingua.txt, and the script presses the access key of the language.
set -euo pipefail
cd "$(dirname "$0")/.."

# Steps, separated by " ; ":
#   menu ROW / ROW     opens a menu of the menu bar and chooses an item, by their access keys
#   button ROW         presses a button of the active window by its access key (Alt+key)
#   activate ROW       brings up the window whose title is that row (a window of its own)
#   close              clicks the close box of the window open inside the main window
#   type TEXT          types text;   key KEYS   presses keys (xdotool names: Return, Tab...)
#   wait SECONDS       lets the program work;   sim COMMAND   a command to the unit (sim/README)
#   shot               the window in front (see below);  screen   the whole screen
# Windows inside the main window are closed by their close box, as the mouse would, or by their
# CHIUDI or ANNULLA, whose letters are also those of menus of the menu bar.
# A ROW is a row of data/lingua.txt by its Italian text ("&Strumenti"); a text that is no row
# (the fixed "Password &KVR220") is taken as it is. Rows starting with # are skipped: the
# windows still to come are listed there, ready to be switched on. The printer window needs a
# printer the system knows (CUPS): on a machine without one it shows "Nessuna stampante
# installata" over it, so its row waits for a machine with a printer.
SHOTS=$(cat <<'TABLE'
main-window       | sim event 0001 A 1 ; wait 2 ; screen
user-list-empty   | menu &Anagrafica / &Lista Utenti ; wait 2 ; shot
user-password     | button AGGIORNA &UTENTI ; wait 1 ; type 12345678 ; shot ; key Return
user-question     | wait 4 ; shot ; button SI &a tutti
user-list         | wait 2 ; shot ; close
user-save         | wait 1 ; shot ; key Return
today-events      | sim event 0002 A 1 ; wait 0.6 ; sim event 0003 - 0 ; wait 0.6 ; sim event 0004 C 1 ; wait 0.6 ; sim event 0007 A 0 ; wait 0.6 ; sim event 0004 D 1 ; wait 1 ; menu &Consultazioni / &Ultimi Eventi ; wait 3 ; shot ; button &CHIUDI
transmitter-wait  | menu &Anagrafica / &Lista Utenti ; wait 2 ; button   &RICONOSCIMENTO                   TX ; wait 2.5 ; shot
transmitter       | sim event 0004 B 1 ; wait 2 ; shot ; button &ANNULLA
download          | menu &Strumenti / &Recupero ultimi eventi dell'KVR ; activate Recupero ultimi eventi dell'KVR ; type 12345678 ; shot ; key Return
download-done     | wait 8 ; shot ; key Return
unit-clock        | menu &Strumenti / A&llineamento Data ; activate Allineamento data e ora ; type 12345678 ; shot ; key Return
unit-clock-done   | wait 8 ; shot ; key Return
wrong-password    | menu &Strumenti / A&llineamento Data ; activate Allineamento data e ora ; type 87654321 ; key Return ; wait 4 ; shot ; key Return ; button &CHIUDI
unit-baud         | menu &Strumenti / Imposta &Baudrate ; activate Imposta Baudrate ; shot ; button &CHIUDI
unit-password     | menu &Strumenti / Password &KVR220 ; activate Password KVR220 ; shot ; button &ANNULLA
program-password  | menu &Strumenti / &Abilitazione Password ; activate Inserimento Password ; shot ; button &ANNULLA
#event-search     | menu &Consultazioni / &Ricerca Eventi ; wait 2 ; button &RICERCA ; wait 3 ; shot ; close
#print-last       | menu &Consultazioni / &Stampa Ultimi Eventi ; wait 1 ; shot ; button &CHIUDI
check-settings    | menu &Strumenti / &Setup per controllo KVR220 ; activate Impostazioni di controllo per KVR220 ; shot ; button &ANNULLA
today-number      | menu &Strumenti / &Numero eventi odierni da visualizzare ; activate Numero eventi odierni ; shot ; button &ANNULLA
#printer          | menu &File / Imposta &Stampante ; wait 1 ; shot ; button &ANNULLA
information       | menu &? / In&formazioni su KVR220 ; activate Informazioni ; shot ; button &OK
instructions      | menu &? / &Istruzioni KVR220 ; wait 3 ; screen ; close
detect-again      | menu &File / &Rileva KVR220 ; wait 2 ; shot ; key Return
password-set      | menu &Strumenti / &Abilitazione Password ; activate Inserimento Password ; type abc ; key Tab ; type abc ; key Return ; wait 3 ; shot ; key Return
password-off      | wait 1 ; menu &Strumenti / &Disabilitazione Password ; wait 1 ; type abc ; key Return ; wait 3 ; shot ; key Return
connection-lost   | sim silent on ; menu &Strumenti / A&llineamento Data ; activate Allineamento data e ora ; type 12345678 ; key Return ; wait 16 ; shot ; key Return ; wait 4 ; screen
reconnected       | sim silent off ; wait 6 ; activate Allineamento data e ora ; button &CHIUDI ; wait 1 ; screen
TABLE
)

# The items of each menu, in order, as the program builds them; each has a letter of its own.
declare -A MENU_ITEMS=(
  ["&File"]="&Rileva KVR220|Imposta &Stampante|&Esci"
  ["&Anagrafica"]="&Lista Utenti"
  ["&Consultazioni"]="&Ricerca Eventi|&Ultimi Eventi|&Stampa Ultimi Eventi"
  ["&Strumenti"]="&Setup per controllo KVR220|&Numero eventi odierni da visualizzare|A&llineamento Data|Imposta &Baudrate|Password &KVR220|&Recupero ultimi eventi dell'KVR|&Abilitazione Password"
  ["&?"]="&Istruzioni KVR220|In&formazioni su KVR220"
)

# Shots taken while the program starts for the first time (timed from its start).
FIRST_RUN_SHOTS="detection:5 detected:9"

WIDTH=1024
HEIGHT=768
MENU_BAR=24     # rows above the window area, and below it (the two status bars)
STATUS_BARS=48

langs=("$@")
[ ${#langs[@]} -gt 0 ] || langs=(it fr en)

for tool in xdotool convert Xvfb openbox; do
  command -v "$tool" >/dev/null && [ "$(command -v "$tool")" != /usr/local/bin/convert ] && continue
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    xdotool imagemagick xvfb xauth openbox >/dev/null
  break
done
[ -x build/app/kvr220 ] && [ -x build/app/kvr220-sim ] || scripts/build.sh build

# The text of a row of the language table in the current language ($column: the field of
# data/lingua.txt, 1 Italian, 2 French, 3 English), without quotes.
row_text() {
  local row
  row=$(awk -F'\t' -v k="\"$1\"" -v col="$column" '$1 == k { print $col; exit }' data/lingua.txt)
  if [ -z "$row" ] && [ "$1" != "Password &KVR220" ]; then
    echo "not a row of data/lingua.txt: \"$1\"" >&2
    exit 1
  fi
  row=${row:-\"$1\"}
  row=${row#\"}
  printf '%s' "${row%\"}"
}

# The access key of a row of the language table in the current language, lower case, as
# xdotool names it (the "?" of the help menu is "question").
access_key() {
  local text key
  text=$(row_text "$1")
  text=${text#*&}
  key=$(printf '%s' "${text:0:1}" | tr '[:upper:]' '[:lower:]')
  [ "$key" = "?" ] && key=question
  printf '%s' "$key"
}

screen_png() { DISPLAY=:$display import -window root "$1"; }

# Cuts out of a screen picture the region that differs from the main window with nothing
# open: the window in front, with any message box over it.
# Leaves the region's right edge and top in box_right and box_top.
crop_against_main() {
  local box w h x y
  box=$(convert "$shots/main-window.png" "$1" -compose difference -composite \
          -crop "${WIDTH}x$((HEIGHT - MENU_BAR - STATUS_BARS))+0+$MENU_BAR" +repage \
          -colorspace gray -threshold 1% -format '%@' info:)
  IFS='x+' read -r w h x y <<<"$box"
  if [ "${w:-0}" -le 1 ]; then
    echo "  $(basename "$2" .png): nothing in front of the main window" >&2
    return
  fi
  [ -z "${2:-}" ] || convert "$1" -crop "${w}x${h}+${x}+$((y + MENU_BAR))" +repage "$2"
  box_right=$((x + w))
  box_top=$((y + MENU_BAR))
}

# The width of the active window: the screen's for the main window.
active_width() {
  xdotool getwindowgeometry "$(xdotool getactivewindow)" | awk '/Geometry/ { split($2, g, "x"); print g[1] }'
}

shot_window() {
  if [ "$(active_width)" -lt "$WIDTH" ]; then
    local active
    active=$(xdotool getactivewindow)
    import -window "$active" -frame "$shots/$1.png"
  else
    screen_png "$work/now.png"
    crop_against_main "$work/now.png" "$shots/$1.png"
  fi
}

# Opens a menu of the menu bar and chooses one of its items by access keys.
choose_from_menu() {
  local menu=$1 item=$2
  [ -n "${MENU_ITEMS[$menu]:-}" ] || { echo "no menu \"$menu\" in MENU_ITEMS" >&2; exit 1; }
  xdotool key --clearmodifiers "alt+$(access_key "$menu")"
  sleep 0.4
  xdotool key "$(access_key "$item")"
}

# Presses a button of the window in front by its access key: the window's buttons come before
# the menus of the menu bar, also inside the main window.
press_button() {
  xdotool key --clearmodifiers "alt+$(access_key "$1")"
}

run_step() {
  local verb=${1%% *} args=
  [ "$verb" = "$1" ] || args=${1#* }
  case $verb in
    menu) choose_from_menu "${args%% / *}" "${args#* / }" ;;
    button) press_button "$args" ;;
    type) xdotool type --delay 60 "$args" ;;
    key) xdotool key --clearmodifiers $args ;;
    wait) sleep "$args" ;;
    sim) echo "$args" >&7 ;;
    shot) shot_window "$name" ;;
    activate)
      # Window names may reach xdotool in another encoding: accented letters match anything.
      local title
      title=$(row_text "$args" | tr -d '&' | LC_ALL=C sed -E 's/[^ -~]+/.+/g')
      timeout 10 xdotool search --sync --onlyvisible --name "^$title\$" windowactivate --sync >/dev/null ;;
    close)
      screen_png "$work/now.png"
      crop_against_main "$work/now.png"
      xdotool mousemove $((box_right - 10)) $((box_top + 10)) click 1 ;;
    screen) screen_png "$shots/$name.png" ;;
    *) echo "unknown step: $1" >&2; exit 1 ;;
  esac
  sleep 0.3
}

take_language() {
  local lang=$1 unit
  case $lang in
    it) unit=1 column=1 locale=it_IT.UTF-8 ;;
    fr) unit=2 column=2 locale=fr_FR.UTF-8 ;;
    en) unit=3 column=3 locale=en_GB.UTF-8 ;;
    *) echo "unknown language: $lang (it, fr or en)" >&2; exit 1 ;;
  esac
  shots=manuals/shots/$lang
  mkdir -p "$shots"
  work=$(mktemp -d)
  cp build/app/kvr220 "$work/"
  mkdir "$work/Archivi"
  cp build/app/Archivi/*.kvr "$work/Archivi/"
  cp -r build/app/Istruzioni "$work/"
  echo "== $lang (program in $work)"

  pids=()
  trap stop_all EXIT
  display=90
  while [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 "${WIDTH}x${HEIGHT}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=:$display
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  # A window manager: windows get their title bars, and the active one the keyboard.
  openbox >/dev/null 2>&1 &
  pids+=($!)

  # The unit speaks the language; no random live events: the steps make their own.
  mkfifo "$work/unit.in"
  build/app/kvr220-sim --link "$work/unit" --config sim/demo.conf --language "$unit" \
    --live-every 0 --stdin-commands <"$work/unit.in" >/dev/null &
  pids+=($!)
  exec 7>"$work/unit.in"
  for _ in $(seq 50); do [ -e "$work/unit" ] && break; sleep 0.1; done
  # Port 1 is the unit; the others lead nowhere, so the scan is quick.
  {
    printf 'COM1=%s\r\n' "$work/unit"
    for n in 2 3 4 5 6 7 8; do printf 'COM%d=%s\r\n' "$n" "$work/no-port-$n"; done
  } >"$work/Porte.stp"

  # The system's language is the unit's, so the first start speaks it before the unit is found.
  (cd "$work" && LANG=$locale LC_ALL= LANGUAGE= exec ./kvr220) >/dev/null 2>&1 &
  pids+=($!)
  local started=$SECONDS at item
  for item in $FIRST_RUN_SHOTS; do
    name=${item%%:*}
    at=${item#*:}
    while [ $((SECONDS - started)) -lt "$at" ]; do sleep 0.2; done
    shot_window "$name"
  done
  xdotool key Return   # OK in the window that shows the unit found
  sleep 3
  local line steps step
  while IFS= read -r line; do
    [[ -z $line || $line == \#* ]] && continue
    name=$(echo "${line%%|*}" | tr -d ' ')
    steps=${line#*| }
    echo "  $name"
    while [ -n "$steps" ]; do
      step=${steps%% ; *}
      [ "$step" = "$steps" ] && steps= || steps=${steps#* ; }
      run_step "$step"
    done
  done <<<"$SHOTS"

  stop_all
  trap - EXIT
}

# Ends what take_language started (also when a step fails).
stop_all() {
  exec 7>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

for lang in "${langs[@]}"; do take_language "$lang"; done
