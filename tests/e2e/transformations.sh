#!/usr/bin/env bash
# The fifteen transformations through their keys: each applied to the same
# loaded song and checked through a save. The random ones run in a fixed
# order from the generator's start, so their results are fixed too.
source "$(dirname "$0")/lib.sh"

prepare_folder 30 100 400
# 17 lines: notes low and high, rests, a negative and a large duration; the
# syllables show that no transformation touches them.
crlf >"$RUN/base.vlo" <<'EOF'
27 400 do
29 200 re
31 401
0 300
32 100 fa
34 800
36 -3
1 250
2 600
60 20000
39 9
0 100
41 1600
43 1
44 555
46 777
48 1200 end
EOF
SYLLABLES=(" do" " re" "" "" " fa" "" "" "" "" "" "" "" "" "" "" "" " end" "")

# key, name saved under, cursor left by the walk, then Note:Duration of the
# 18 slots (the 17 lines and the empty slot after them) as saved.
CASES=(
  "^ halve 18 27:200 29:100 31:200 0:150 32:50 34:400 36:-1 1:125 2:300 60:10000 39:4 0:50 41:800 43:0 44:277 46:388 48:600 0:50"
  "* double 18 27:800 29:400 31:802 0:600 32:200 34:1600 36:-6 1:500 2:1200 60:-25536 39:18 0:200 41:3200 43:2 44:1110 46:1554 48:2400 0:200"
  "+ up 18 28:400 30:200 32:401 0:300 33:100 35:800 37:-3 2:250 3:600 61:20000 40:9 0:100 42:1600 44:1 45:555 47:777 49:1200 0:100"
  "! down 18 26:400 28:200 30:401 0:300 31:100 33:800 35:-3 0:250 1:600 59:20000 38:9 0:100 40:1600 42:1 43:555 45:777 47:1200 0:100"
  "\$ raise 18 27:400 29:200 33:401 0:300 32:100 34:800 38:-3 3:250 4:600 62:20000 39:9 0:100 41:1600 43:1 44:555 46:777 48:1200 0:100"
  "# quicken 18 27:378 29:189 31:378 0:283 32:94 34:755 36:-3 1:236 2:566 60:18877 39:8 0:94 41:1510 43:1 44:524 46:733 48:1133 0:94"
  "| stretch 18 27:1600 29:800 31:1604 0:600 32:200 34:1600 36:-12 1:1000 2:1200 60:14464 39:36 0:400 41:3200 43:4 44:1110 46:3108 48:2400 0:200"
  ") jiteven 18 27:400 27:200 31:401 0:300 32:100 35:800 36:-3 0:250 2:600 60:20000 39:9 0:100 41:1600 44:1 44:555 44:777 48:1200 0:100"
  "( jitodd 19 27:400 29:200 29:401 0:300 30:100 34:800 34:-3 1:250 0:600 60:20000 39:9 0:100 39:1600 43:1 42:555 46:777 47:1200 0:100"
  "Z scatup 18 27:400 29:200 31:401 0:300 32:100 34:800 36:-3 1:250 2:600 60:20000 41:9 0:100 43:1600 43:1 44:555 46:777 48:1200 0:100"
  "V scatdn 18 25:400 29:200 31:401 0:300 32:100 34:800 34:-3 1:250 2:600 60:20000 39:9 0:100 41:1600 43:1 44:555 46:777 48:1200 0:100"
  "C wobdu 20 27:400 27:200 33:401 0:300 32:100 34:800 38:-3 1:250 2:600 58:20000 39:9 0:100 41:1600 41:1 44:555 46:777 48:1200 0:100"
  "c wobud 20 27:400 31:200 29:401 0:300 32:100 34:800 36:-3 1:250 2:600 62:20000 37:9 0:100 41:1600 45:1 42:555 46:777 48:1200 0:100"
  "& addpat 16 30:700 30:300 35:801 1:301 37:150 43:890 40:397 7:850 5:900 61:20100 43:409 1:101 46:1650 52:91 48:955 52:1377 48:1200 0:100"
  # Without a new load: the pattern removed again gives the loaded song back.
  "7 rempat 16 27:400 29:200 31:401 0:300 32:100 34:800 36:-3 1:250 2:600 60:20000 39:9 0:100 41:1600 43:1 44:555 46:777 48:1200 0:100"
)

start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
launch
to_stave

load_base() {
  keys '?' base
  special Enter
  # 17 lines read leave the cursor at 18 (D sharp, row 18).
  expect_stave "base.vlo" 18
}

song=base
for case in "${CASES[@]}"; do
  read -r key name cursor slots <<<"$case"
  [ "$key" = 7 ] || { load_base; song=base; }
  keys "$key"
  expect_stave "$song.vlo" "$cursor"
  keys S "$name"
  special Enter
  expect_stave "$name.vlo" 1
  song=$name
  i=0
  for slot in $slots; do
    printf '%s %s %s\n' "${slot%:*}" "${slot#*:}" "${SYLLABLES[$i]}"
    i=$((i + 1))
  done | crlf | expect_file "$RUN/$name.vlo"
done

# Transposed up, then saved reversed: the last slot first.
load_base
keys +
keys '<' uprev
special Enter
expect_stave "uprev.vlo" 1
read -r _ _ _ slots <<<"${CASES[2]}"
read -ra up <<<"$slots"
for ((i = ${#up[@]} - 1; i >= 0; i--)); do
  printf '%s %s %s\n' "${up[$i]%:*}" "${up[$i]#*:}" "${SYLLABLES[$i]}"
done | crlf | expect_file "$RUN/uprev.vlo"

keys Q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
echo "ok"
