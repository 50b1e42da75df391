#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the app ($1) on the current X display and prints the WM_CLASS of its main window (the
# one with a real size, not Qt's 1x1 helper windows); fails when none shows within 20 s.
"$1" &
app=$!
for _ in $(seq 1 100); do
  for id in $(xwininfo -root -tree | awk '/"Paceloom": \(/ && !/ 1x1\+/ { print $1 }'); do
    class=$(xprop -id "$id" WM_CLASS 2>/dev/null)
    case $class in
      *'"'*) echo "$class"; kill "$app"; exit 0 ;;
    esac
  done
  sleep 0.2
done
kill "$app"
exit 1
