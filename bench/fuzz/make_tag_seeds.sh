#!/usr/bin/env bash
# Writes the tag reader's seed corpus: short tones tagged as the demo library's songs are (cover,
# Chinese and Latin texts, two artists, lyrics with a translation block in an MP3 USLT frame and a
# FLAC LYRICS comment), and the other kinds the reader opens by their first bytes.
# Usage: make_tag_seeds.sh MAKE_FIXTURE_BINARY   (build/tests/support/lumora-make-fixture)
set -euo pipefail
MAKE=$1
DEST=$(cd "$(dirname "$0")" && pwd)/corpus/tags
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$DEST"
printf '[ti:晴天 Sunny]\n[00:00.00]第一句 line 1\n[00:00.10]第二句 line 2\n\n[00:00.00]译文一\n[00:00.10]译文二\n' >"$WORK/lyric.lrc"
"$MAKE" "$DEST/demo.mp3" --seconds 0.2 --title "Moonlight 月光" --artist Luna --artist "月光" --cover \
  --lyric-file "$WORK/lyric.lrc" >/dev/null
"$MAKE" "$DEST/demo.flac" --seconds 0.2 --title "晴天 Sunny" --artist "周末乐队" --author "作词人" --cover \
  --lyric-file "$WORK/lyric.lrc" >/dev/null
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=0.2:sample_rate=8000" -ac 1 "$WORK/tone.wav"
ffmpeg -v error -y -i "$WORK/tone.wav" -c:a libvorbis -metadata title="夜曲" -metadata artist="林间" "$DEST/demo.ogg"
ffmpeg -v error -y -i "$WORK/tone.wav" -c:a aac -b:a 16k -metadata title="Old Friends" -metadata artist="老友记" "$DEST/demo.m4a"
ffmpeg -v error -y -i "$WORK/tone.wav" -metadata title="风 Wind" "$DEST/demo.wav"
