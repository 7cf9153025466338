# shellcheck shell=bash
# ansi_cells < CAPTURE: the cells of a `tmux capture-pane -p -e -N` capture,
# one line each: ROW COL FG BG BOLD REVERSE CHAR, rows and columns from 1, FG
# and BG a colour number (0 to 255), "def" for the terminal's default or
# "rgb" for a direct colour. The capture's SGR sequences carry on from one
# cell and one row to the next. Sourced by the colour story and the
# screenshot tool.
ansi_cells() {
  local fg=def bg=def bold=0 rev=0 row=0 col i c params p line
  local -a ps
  while IFS= read -r line; do
    row=$((row + 1)) col=0 i=0
    while [ "$i" -lt "${#line}" ]; do
      c=${line:i:1}
      if [ "$c" = $'\e' ]; then
        params=${line:i+2}
        params=${params%%m*}
        i=$((i + 3 + ${#params}))
        IFS=';' read -ra ps <<<"${params:-0}"
        for ((p = 0; p < ${#ps[@]}; p++)); do
          case ${ps[p]} in
            0 | '') fg=def bg=def bold=0 rev=0 ;;
            1) bold=1 ;;
            22) bold=0 ;;
            7) rev=1 ;;
            27) rev=0 ;;
            3[0-7]) fg=$((ps[p] - 30)) ;;
            9[0-7]) fg=$((ps[p] - 90 + 8)) ;;
            39) fg=def ;;
            4[0-7]) bg=$((ps[p] - 40)) ;;
            10[0-7]) bg=$((ps[p] - 100 + 8)) ;;
            49) bg=def ;;
            38 | 48)
              if [ "${ps[p + 1]}" = 5 ]; then
                if [ "${ps[p]}" = 38 ]; then fg=${ps[p + 2]}; else bg=${ps[p + 2]}; fi
                p=$((p + 2))
              else
                if [ "${ps[p]}" = 38 ]; then fg=rgb; else bg=rgb; fi
                p=$((p + 4))
              fi
              ;;
          esac
        done
        continue
      fi
      col=$((col + 1)) i=$((i + 1))
      printf '%d %d %s %s %d %d %s\n' "$row" "$col" "$fg" "$bg" "$bold" "$rev" "$c"
    done
  done
}
