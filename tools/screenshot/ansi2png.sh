#!/usr/bin/env bash
# ansi2png.sh CAPTURE PNG: draws a `tmux capture-pane -p -e -N` capture as a
# PNG, one 10x20 pixel cell per character, in the colours of a PC text
# screen. The block characters are drawn as rectangles so that they join
# without seams; every other character is a glyph of DejaVu Sans Mono.
# Needs ImageMagick (convert) and fonts-dejavu-core.
set -eu
capture=$1 out=$2
export LC_ALL=C.UTF-8
W=10 H=20
font=$(fc-match -f '%{file}' 'DejaVu Sans Mono')
# The 16 text colours, in the terminal's order (black, red, green, yellow,
# blue, magenta, cyan, white, then the bright ones).
PALETTE=(000000 AA0000 00AA00 AA5500 0000AA AA00AA 00AAAA AAAAAA
  555555 FF5555 55FF55 FFFF55 5555FF FF55FF 55FFFF FFFFFF)

body=$(mktemp) mvg=$(mktemp --suffix=.mvg)
trap 'rm -f "$body" "$mvg"' EXIT
cols=0
{
  echo "font '$font'"
  echo "font-size 16"
  fg=7 bg=0 bold=0 y=0
  while IFS= read -r line; do
    x=0 i=0
    while [ "$i" -lt "${#line}" ]; do
      c=${line:i:1}
      if [ "$c" = $'\e' ]; then
        params=${line:i+2}
        params=${params%%m*}
        i=$((i + 3 + ${#params}))
        IFS=';' read -ra ps <<<"${params:-0}"
        for ((p = 0; p < ${#ps[@]}; p++)); do
          case ${ps[p]} in
            0 | '') fg=7 bg=0 bold=0 ;;
            1) bold=1 ;;
            22) bold=0 ;;
            3[0-7]) fg=$((ps[p] - 30)) ;;
            9[0-7]) fg=$((ps[p] - 82)) ;;
            39) fg=7 ;;
            4[0-7]) bg=$((ps[p] - 40)) ;;
            10[0-7]) bg=$((ps[p] - 92)) ;;
            49) bg=0 ;;
            38 | 48)
              [ "${ps[p + 1]}" = 5 ] && [ "${ps[p + 2]}" -lt 16 ] &&
                if [ "${ps[p]}" = 38 ]; then fg=${ps[p + 2]}; else bg=${ps[p + 2]}; fi
              p=$((p + 2))
              ;;
          esac
        done
        continue
      fi
      i=$((i + 1))
      ink=$fg
      [ "$bold" = 1 ] && [ "$ink" -lt 8 ] && ink=$((ink + 8))
      x0=$((x * W)) y0=$((y * H))
      echo "fill '#${PALETTE[bg]}' rectangle $x0,$y0 $((x0 + W - 1)),$((y0 + H - 1))"
      case $c in
        ' ') ;;
        █) echo "fill '#${PALETTE[ink]}' rectangle $x0,$y0 $((x0 + W - 1)),$((y0 + H - 1))" ;;
        ▄) echo "fill '#${PALETTE[ink]}' rectangle $x0,$((y0 + H / 2)) $((x0 + W - 1)),$((y0 + H - 1))" ;;
        ▀) echo "fill '#${PALETTE[ink]}' rectangle $x0,$y0 $((x0 + W - 1)),$((y0 + H / 2 - 1))" ;;
        ▌) echo "fill '#${PALETTE[ink]}' rectangle $x0,$y0 $((x0 + W / 2 - 1)),$((y0 + H - 1))" ;;
        ▐) echo "fill '#${PALETTE[ink]}' rectangle $((x0 + W / 2)),$y0 $((x0 + W - 1)),$((y0 + H - 1))" ;;
        *)
          # MVG quotes: a backslash or quote is escaped; a percent is doubled.
          t=${c//\\/\\\\}
          t=${t//\'/\\\'}
          t=${t//%/%%}
          echo "fill '#${PALETTE[ink]}' text $x0,$((y0 + 15)) '$t'"
          ;;
      esac
      x=$((x + 1))
    done
    [ "$x" -gt "$cols" ] && cols=$x
    y=$((y + 1))
  done <"$capture"
} >"$body"
# The picture's size is known only now: it heads the drawing.
{ echo "viewbox 0 0 $((cols * W)) $((y * H))"; cat "$body"; } >"$mvg"
convert "mvg:$mvg" "$out"
