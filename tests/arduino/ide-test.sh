#!/usr/bin/env bash
# The board package in Debian's Arduino IDE (1.8) and arduino-builder, with tavlik-cli
# as the upload tool and the simulator rig as the board:
#   ide-test.sh compile                  Blink built for every board and menu entry
#   ide-test.sh upload-644               arduino --upload to our loader on an ATmega644
#   ide-test.sh upload-uno               arduino --upload to optiboot on an ATmega328P
#   ide-test.sh avrdude-uno              avrdude's own upload to the same board
#   ide-test.sh pins                     the 40-pin variant as a sketch on the 644 and the
#                                        1284P sees it, against the documented pin map
#   ide-test.sh make-644                 the README's arduino-mk Makefile: make, then
#                                        make tavlik_upload to our loader on an ATmega644
# Settings: TAVLIK_HARDWARE (the staged hardware folder), TAVLIK_CLI_DIR, TAVLIK_AVRSIM,
# TAVLIK_LOADER_644 (our loader's ELF), TAVLIK_OPTIBOOT (optiboot's HEX for the 328P),
# TAVLIK_MAKEFILE (the example Makefile), TAVLIK_PIN_SKETCH (PinMap.ino), TAVLIK_FIRMWARE_DIR.
# Exits 77 (a skip) with the reason when the IDE or a peer is missing.
set -euo pipefail

case_name=${1:?a case: compile, upload-644, upload-uno or avrdude-uno}
ide=/usr/share/arduino
blink=$ide/examples/01.Basics/Blink/Blink.ino

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$ide/hardware/arduino/avr/platform.txt" ] || skip "the Arduino AVR core is not installed (scripts/install-deps)"
[ -f "$blink" ] || skip "the IDE's examples are not installed: no $blink (scripts/install-deps)"

work=$(mktemp -d "${TMPDIR:-/tmp}/tavlik-arduino.XXXXXX")
rig_pid=
cleanup() {
  [ -n "$rig_pid" ] && kill "$rig_pid" 2>/dev/null && wait "$rig_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The package as a user copies it into the sketchbook, with tools.tavlik.path pointed
# at the build's tavlik-cli in platform.local.txt, as the package's comment says.
sketchbook=$work/sketchbook
mkdir -p "$sketchbook/hardware" "$work/Blink"
cp -r "$TAVLIK_HARDWARE/tavlik" "$sketchbook/hardware/"
echo "tools.tavlik.path=$TAVLIK_CLI_DIR" >"$sketchbook/hardware/tavlik/avr/platform.local.txt"
cp "$blink" "$work/Blink/"

# Starts the rig with these options; its terminal in $rig_port.
start_rig() {
  [ -x "${TAVLIK_AVRSIM:-}" ] || skip "no tavlik-avrsim rig (simavr missing; scripts/install-deps)"
  "$TAVLIK_AVRSIM" "$@" >"$work/rig.out" 2>"$work/rig.err" &
  rig_pid=$!
  for _ in $(seq 100); do
    rig_port=$(head -n 1 "$work/rig.out")
    [ -n "$rig_port" ] && return
    sleep 0.05
  done
  cat "$work/rig.err" >&2
  fail "the rig did not start"
}

idle_application() {
  printf ':02000000FFCF30\n:00000001FF\n' >"$work/idle.hex"
  echo "$work/idle.hex"
}

# arduino --upload under Xvfb (options after the board go to the IDE), its settings in
# $work/home: Java takes its home from user.home, not from $HOME. The IDE's command line
# goes to ide.out, the tool's output to ide.err.
ide_upload() {
  local board=$1
  shift
  command -v arduino >/dev/null || skip "the Arduino IDE is not installed (scripts/install-deps)"
  command -v xvfb-run >/dev/null || skip "xvfb-run is not installed (scripts/install-deps)"
  # Debian's wrapper asks for the dialout group in a window that nobody would answer.
  if [ "$(id -u)" -ne 0 ] && ! id -nG | grep -qw dialout; then
    skip "not in the dialout group: Debian's arduino would ask for it in a window"
  fi
  mkdir -p "$work/home" "$work/build"
  local started status=0
  started=$(date +%s%N)
  HOME=$work/home JAVA_TOOL_OPTIONS="-Duser.home=$work/home" \
    timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' arduino --upload --board "$board" --port "$rig_port" \
    --pref "sketchbook.path=$sketchbook" --pref "build.path=$work/build" "$@" \
    "$work/Blink/Blink.ino" >"$work/ide.out" 2>"$work/ide.err" || status=$?
  sed 's/^/  ide: /' "$work/ide.out" "$work/ide.err"
  [ "$status" -eq 0 ] || fail "arduino --upload exited $status"
  [ -d "$work/home/.arduino15" ] || fail "the IDE kept its settings somewhere other than $work/home"
  echo "arduino --upload $*: $((($(date +%s%N) - started) / 1000000)) ms"
}

# The output of a quiet upload with verify: the result lines, without the file loader's
# report. (In --upload mode the IDE stops reading the tool's output once the tool has
# ended; the window reads on. tavlik-cli's result lines come before it puts the port
# back and ends.)
expect_quiet_write_and_verify() {
  ! grep -q "Data file read success" "$work/ide.err" || fail "the quiet upload printed the file loader's report"
  ! grep -q "^File pages only" "$work/ide.err" || fail "the quiet upload printed the page count"
  grep -qx "WriteProgramOK" "$work/ide.err" || fail "no WriteProgramOK"
  grep -qx "VerifyProgram OK" "$work/ide.err" || fail "no VerifyProgram OK"
}

case $case_name in
compile)
  command -v arduino-builder >/dev/null || skip "arduino-builder is not installed (scripts/install-deps)"
  boards=(tavlik644:cpu=atmega644p tavlik644:cpu=atmega644 tavlik1284p
    uno:loader=optiboot uno:loader=tavlik nano:loader=optiboot nano:loader=tavlik
    mega:loader=stk500v2 mega:loader=tavlik)
  for board in "${boards[@]}"; do
    build=$work/build-${board//[:=]/-}
    mkdir -p "$build"
    arduino-builder -compile -hardware "$ide/hardware" -hardware "$sketchbook/hardware" \
      -tools "$ide/hardware/tools" -fqbn "tavlik:avr:$board" -build-path "$build" \
      "$work/Blink/Blink.ino" >"$build.log" 2>&1 || { cat "$build.log" >&2; fail "tavlik:avr:$board does not compile"; }
    size=$(grep -o 'Sketch uses [0-9]* bytes' "$build.log") || { cat "$build.log" >&2; fail "tavlik:avr:$board: no size"; }
    [ -s "$build/Blink.ino.hex" ] || fail "tavlik:avr:$board: no Blink.ino.hex"
    echo "tavlik:avr:$board: $size"
  done
  # The core as Debian ships it does not compile a sketch without the platform's flag.
  mkdir -p "$work/build-stock"
  if arduino-builder -compile -hardware "$ide/hardware" -tools "$ide/hardware/tools" -fqbn arduino:avr:uno \
    -build-path "$work/build-stock" "$work/Blink/Blink.ino" >"$work/stock.log" 2>&1; then
    echo "note: arduino:avr:uno compiles here without the flag (a newer compiler)"
  else
    grep -q "DECIMAL_DIG" "$work/stock.log" || { cat "$work/stock.log" >&2; fail "arduino:avr:uno failed for another reason"; }
    echo "arduino:avr:uno without the flag: DECIMAL_DIG not declared, as expected"
  fi
  ;;
upload-644)
  start_rig --pace --reset-on-open --mcu atmega644 "$TAVLIK_LOADER_644"
  ide_upload tavlik:avr:tavlik644:cpu=atmega644 --pref upload.verify=true
  expect_quiet_write_and_verify
  # Verbose without verify: the IDE shows the command, which writes only, and the whole
  # log of the run.
  ide_upload tavlik:avr:tavlik644:cpu=atmega644 --verbose-upload --pref upload.verify=false
  command=$(grep -- "--loader classic" "$work/ide.out") || fail "the verbose upload did not show its command"
  case $command in *verify-program* | *" -q"*) fail "verbose without verify ran: $command" ;; esac
  grep -q -- "--reset dtr" <<<"$command" || fail "no reset before the upload: $command"
  grep -qx "Data file read success" "$work/ide.err" || fail "the verbose upload left out the file loader's report"
  grep -qx "File pages only: 4 of 248 pages" "$work/ide.err" || fail "the verbose upload left out the page count"
  ! grep -q "VerifyProgram" "$work/ide.err" || fail "verified although the IDE said not to"
  ;;
upload-uno)
  [ -f "${TAVLIK_OPTIBOOT:-}" ] || skip "no optiboot for the ATmega328P (arduino-core-avr, avr-gcc)"
  start_rig --pace --reset-on-open --mcu atmega328p --frequency 16000000 --application "$(idle_application)" "$TAVLIK_OPTIBOOT"
  ide_upload tavlik:avr:uno:loader=optiboot --pref upload.verify=true
  expect_quiet_write_and_verify
  ;;
avrdude-uno)
  command -v avrdude >/dev/null || skip "avrdude is not installed (scripts/install-deps)"
  command -v arduino-builder >/dev/null || skip "arduino-builder is not installed (scripts/install-deps)"
  [ -f "${TAVLIK_OPTIBOOT:-}" ] || skip "no optiboot for the ATmega328P (arduino-core-avr, avr-gcc)"
  mkdir -p "$work/build"
  arduino-builder -compile -hardware "$ide/hardware" -hardware "$sketchbook/hardware" -tools "$ide/hardware/tools" \
    -fqbn tavlik:avr:uno:loader=optiboot -build-path "$work/build" "$work/Blink/Blink.ino" >/dev/null
  start_rig --pace --reset-on-open --mcu atmega328p --frequency 16000000 --application "$(idle_application)" "$TAVLIK_OPTIBOOT"
  # The IDE's own avrdude line for the Uno. A rig whose core crashed would hold avrdude
  # for minutes: the timeout ends it.
  started=$(date +%s%N)
  status=0
  timeout 60 avrdude -C/etc/avrdude.conf -q -q -patmega328p -carduino "-P$rig_port" -b115200 -D \
    "-Uflash:w:$work/build/Blink.ino.hex:i" >"$work/avrdude.out" 2>&1 || status=$?
  sed 's/^/  avrdude: /' "$work/avrdude.out"
  [ "$status" -eq 0 ] || fail "avrdude exited $status"
  echo "avrdude upload: $((($(date +%s%N) - started) / 1000000)) ms"
  ;;
pins)
  command -v arduino-builder >/dev/null || skip "arduino-builder is not installed (scripts/install-deps)"
  mkdir -p "$work/PinMap"
  cp "$TAVLIK_PIN_SKETCH" "$work/PinMap/"
  for board in tavlik644:cpu=atmega644:atmega644 tavlik1284p:atmega1284p; do
    mcu=${board##*:}
    fqbn=tavlik:avr:${board%:*}
    build=$work/build-$mcu
    mkdir -p "$build"
    arduino-builder -compile -hardware "$ide/hardware" -hardware "$sketchbook/hardware" -tools "$ide/hardware/tools" \
      -fqbn "$fqbn" -build-path "$build" "$work/PinMap/PinMap.ino" >"$build.log" 2>&1 ||
      { cat "$build.log" >&2; fail "$fqbn: PinMap does not compile"; }
    # D0-D7 port B, D8-D15 port D, D16-D23 port C, D24-D31 port A (A0-A7); PWM on OC0A/B,
    # OC1A/B, OC2A/B, and OC3A/B on the 1284P.
    pwm=" 3 4 12 13 14 15 "
    [ "$mcu" = atmega1284p ] && pwm=" 3 4 6 7 12 13 14 15 "
    {
      echo pins
      ports=(B D C A)
      for pin in $(seq 0 31); do
        line="D$pin P${ports[pin / 8]}$((pin % 8)) out pcint"
        [[ $pwm == *" $pin "* ]] && line+=" pwm timer"
        echo "$line"
      done
      for input in $(seq 0 7); do echo "A$input D$((24 + input))"; done
      printf '%s
' "A0 24" "LED 0" "SPI 4 5 6 7" "I2C 17 16" "INT 0 1 2" end
    } >"$work/expected-$mcu"
    start_rig --pace --reset-on-open --mcu "$mcu" "$TAVLIK_FIRMWARE_DIR/tavlik-boot-$mcu.elf"
    "$TAVLIK_CLI_DIR/tavlik-cli" -p "$rig_port" -b 115200 --loader classic --part "$mcu" --fast --only-file-pages -qq \
      write-program "$build/PinMap.ino.hex" >"$work/upload-$mcu" 2>&1 || { cat "$work/upload-$mcu" >&2; fail "$mcu: upload"; }
    # Opening the line resets the chip; the loader starts the sketch after its window
    # (on a loaded machine the paced chip runs slower than the clock: allow for it). The
    # rig sees an open only once it has seen the upload's close: an open right after it
    # looks like the same host, and the loader, claimed by the upload, never leaves.
    sleep 1
    { stty raw -echo; timeout 30 sed -u -n '/^pins\r*$/,/^end\r*$/{p;/^end/q}'; } <"$rig_port" | tr -d '\r' >"$work/seen-$mcu" || true
    kill "$rig_pid" 2>/dev/null && wait "$rig_pid" 2>/dev/null
    rig_pid=
    diff "$work/expected-$mcu" "$work/seen-$mcu" || fail "$mcu: the sketch sees another pin map (above: expected < > seen)"
    echo "$mcu: $(grep -c '^D' "$work/seen-$mcu") digital pins as documented"
  done
  ;;
make-644)
  [ -f /usr/share/arduino/Arduino.mk ] || skip "arduino-mk is not installed (scripts/install-deps)"
  mkdir -p "$work/mk" "$work/home"
  cp "$blink" "$TAVLIK_MAKEFILE" "$work/mk/"
  settings=(ALTERNATE_CORE_PATH="$sketchbook/hardware/tavlik/avr" TAVLIK_CLI="$TAVLIK_CLI_DIR/tavlik-cli")
  HOME=$work/home make -C "$work/mk" "${settings[@]}" >"$work/make.log" 2>&1 || { tail -n 30 "$work/make.log" >&2; fail "make"; }
  grep -q -- "-DF_CPU=18432000L" "$work/make.log" || fail "not built for the board's clock"
  grep -q -- "variants/dip40" "$work/make.log" || fail "not built with the board's pin variant"
  start_rig --pace --reset-on-open --mcu atmega644 "$TAVLIK_LOADER_644"
  status=0
  HOME=$work/home make -s -C "$work/mk" "${settings[@]}" MONITOR_PORT="$rig_port" tavlik_upload \
    >"$work/upload.log" 2>&1 || status=$?
  sed 's/^/  make: /' "$work/upload.log"
  [ "$status" -eq 0 ] || fail "make tavlik_upload exited $status"
  [ "$(grep -v -e '^make' -e '^reset: ' "$work/upload.log" | tail -n 2)" = $'WriteProgramOK\nVerifyProgram OK' ] ||
    fail "make tavlik_upload did not end with the write and verify lines"
  ;;
*)
  fail "no case $case_name"
  ;;
esac
echo "ok"
