#!/usr/bin/env bash
# Composing a tune: the cursor moves with the arrows, 8 2 6 4 and H P M K,
# and not with other keys; the marker and its letter on the right row; W, R
# with a typed duration, D, t and n; S saves it byte for byte; "-" clears,
# "?" loads it back, "@" plays it, a second save shows what the load gave;
# Q writes the settings then in force.
source "$(dirname "$0")/lib.sh"

prepare_folder 30 100 400
start_shell 80 25 VARLO_AUDIO=none VARLO_WAIT_UNIT_US=1
launch
to_stave

# screen_with ROW TEXT: the screen last expected, with TEXT written over ROW
# from column 1 (a prompt, an echoed answer).
screen_with() {
  local row=$1 text=$2 n=0 line
  while IFS= read -r line; do
    n=$((n + 1))
    if [ "$n" = "$row" ]; then overlay "$line" 1 "$text"; else printf '%s' "$line"; fi
    echo
  done <"$(exp stave)" | trim >"$(exp prompt)"
}

# answer_prompt ROW PROMPT ANSWER: the prompt below the marker, the answer
# echoed after it, then Enter.
answer_prompt() {
  screen_with "$1" "$2"
  expect_screen "$(exp prompt)" "prompt '$2'"
  keys "$3"
  screen_with "$1" "$2$3"
  expect_screen "$(exp prompt)" "answer '$3' echoed"
  special Enter
}

# The cursor: arrows, digits and the upper-case letters of the arrows' codes.
special Up && expect_stave "" 28
keys 8 && expect_stave "" 29
special Right && expect_stave "" 31
keys 6 && expect_stave "" 33
special Left && expect_stave "" 31
keys 4 && expect_stave "" 29
special Down && expect_stave "" 28
keys H && expect_stave "" 29
keys M && expect_stave "" 31
keys K && expect_stave "" 29
keys P && expect_stave "" 28
keys h p m k 8 && expect_stave "" 29
# Function and editing keys fire nothing, Escape neither.
special F1 F5 F12 Home End IC DC PPage NPage BTab Escape
# Escape alone is a key once the escape delay (100 ms) is over: a key sent
# sooner would make the two Alt and that key, which does nothing.
sleep 0.2
keys 8 && expect_stave "" 30
# "2" moves down and then plays the song: the instructions come at its end,
# and the cursor is back at middle C.
keys 2
expect_screen "$(exp instructions)" "instructions after playing"
keys x && expect_stave "" 27

# Recording.
keys W && expect_stave "" 27                  # slot 1: 27 400
keys 6 6 && expect_stave "" 31
keys w && expect_stave "" 31                  # slot 2: 31 400
keys R
answer_prompt 11 "                        Rest Duration? 100-800" 200
expect_stave "" 31                            # slot 3: rest of 200
keys 8 && expect_stave "" 32
keys W W && expect_stave "" 32                # slots 4 and 5: 32 400
keys d && expect_stave "" 32                  # slot 5 becomes a rest again
keys 4 && expect_stave "" 30
keys W && expect_stave "" 30                  # slot 5: 30 400
keys t
answer_prompt 12 "                            Duration? 1/8=200 W=1600" 800
expect_stave "" 30                            # slot 5: 30 800
keys n
answer_prompt 12 "                      NEW MELODY NOTE DURATION  400" 300
expect_stave "" 30
keys W && expect_stave "" 30                  # slot 6: 30 300

# Saving: the prompt on a cleared screen, the name echoed after it.
save_as() {
  keys "$1"
  { echo "Eight Character Song name without extension :$2"; printf '\n%.0s' $(seq 24); } \
    >"$(exp save)"
  keys "$2"
  expect_screen "$(exp save)" "save prompt with '$2'"
  special Enter
  # A save leaves the cursor at index 1 (58 Hz, the A sharp on row 21).
  expect_stave "$2.vlo" 1
}
save_as S tune
crlf <<'EOF' | expect_file "$RUN/tune.vlo"
27 400 
31 400 
0 200 
32 400 
30 800 
30 300 
0 100 
EOF

# Clearing: the cursor stands at index 42 (D sharp, row 4) and the name is gone.
keys - && expect_stave "" 42

# Loading it back: 7 lines leave the cursor at 8 (F, row 23).
keys '?'
{
  echo "Reading Song from Disk"
  echo "Eight Character Name of Song File (Without .vlo extension) :tune"
  printf '\n%.0s' $(seq 23)
} >"$(exp load)"
keys tune
expect_screen "$(exp load)" "load prompt with 'tune'"
special Enter
expect_stave "tune.vlo" 8

keys @
expect_screen "$(exp instructions)" "instructions after playing the tune"
keys x && expect_stave "tune.vlo" 27

# Saved again: the same notes and durations, each syllable now the blank that
# separated it on loading, and one more empty slot at the end.
save_as s tune2
crlf <<'EOF' | expect_file "$RUN/tune2.vlo"
27 400  
31 400  
0 200  
32 400  
30 800  
30 300  
0 100  
0 100 
EOF

# Saving under the same name in other letters replaces the file: one is left.
cp "$RUN/tune2.vlo" "$BOX/tune2.vlo"
save_as S TUNE2
[ "$(find "$RUN" -iname tune2.vlo | wc -l)" = 1 ] || fail "two files named tune2.vlo"
expect_file "$(find "$RUN" -iname tune2.vlo)" <"$BOX/tune2.vlo"

# "-" set Tempo and the gap to 1 for this session only: the file gets back
# the values it gave, and the new quarter note 300.
keys q
[ "$(wait_exit)" = 0 ] || fail "exit status $(cat "$BOX/status"), want 0"
settings_text 30 100 300 | expect_file "$RUN/tempo.cfg"
echo "ok"
