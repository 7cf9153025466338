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
source "$(dirname "$0")/../ansi-cells.sh"
cols=0
{
  echo "font '$font'"
  echo "font-size 16"
  while read -r row col fg bg bold _ c; do
    # A blank cell is the one field that read leaves empty.
    c=${c:- }
    # The terminal's defaults (and any colour beyond the 16) as a PC shows them.
    case $fg in def | rgb | 1[6-9] | [2-9][0-9] | [12][0-9][0-9]) fg=7 ;; esac
    case $bg in def | rgb | 1[6-9] | [2-9][0-9] | [12][0-9][0-9]) bg=0 ;; esac
    ink=$fg
    [ "$bold" = 1 ] && [ "$ink" -lt 8 ] && ink=$((ink + 8))
    x0=$(((col - 1) * W)) y0=$(((row - 1) * H))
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
    [ "$col" -gt "$cols" ] && cols=$col
  done < <(ansi_cells <"$capture")
} >"$body"
# The picture's size is known only now: it heads the drawing.
{ echo "viewbox 0 0 $((cols * W)) $(($(wc -l <"$capture") * H))"; cat "$body"; } >"$mvg"
convert "mvg:$mvg" "$out"
