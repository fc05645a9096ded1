#!/usr/bin/env bash
# Pictures of Quillmark's pages for the README: starts build/bin/quillmark under Xvfb on the demo projects
# (QUILL_HOME, default ./demo/quill as the demo leaves it) and saves a PNG of each page into
# docs/screenshots/. Without demo projects it makes a small sample store of its own in a temporary folder.
# The program takes the pictures itself (QUILLMARK_SCREENSHOTS) once its window is up, then ends.
set -euo pipefail
cd "$(dirname "$0")/.."

bin=build/bin/quillmark
out=$PWD/docs/screenshots
home=${QUILL_HOME:-$PWD/demo/quill}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[[ -x $bin ]] || { echo "build $bin first (cmake --build build --target quillmark)" >&2; exit 1; }

crlf() { sed 's/$/\r/'; }

if [[ ! -f $home/main_profile.ini ]]; then
	home=$work/quill
	mkdir -p "$home/project/Mall screens" "$home/project/Station lobby"
	crlf >"$home/main_profile.ini" <<-INI
		[main_profile]
		version=0
		[Mall screens]
		log_rec_path=$work/mall
		content_expire=15
		[Station lobby]
		log_rec_path=/srv/pexwell/station
		content_expire=60
	INI
	{
		printf '[summary]\nproject=\nversion=1\ndescription_count=3\ndescription1=Site\ndescription2=Floor\ndescription3=Screen\n'
		for n in 01 02 03 04 05 06; do
			printf '[player-%s]\ndescription1=North mall\ndescription2=Level %d\ndescription3=Portrait 55"\n' $n $((10#$n % 3))
		done
	} | crlf >"$home/project/Mall screens/client_profile.ini"
	{
		printf '[content_summary]\nproject=Mall screens\nversion=1\ndescription_count=1\ndescription1=Campaign\n'
		printf '[C-1001]\nagent=Brightside\nname=spring_sale.mp4\nduration=15\ndescription1=Spring sale\n'
		printf '[C-1002]\nagent=Brightside\nname=coffee_loop.mp4\nduration=30\ndescription1=Morning coffee\n'
		printf '[C-2001]\nagent=Northwind\nname=cinema_trailer.mp4\nduration=45\ndescription1=Cinema\n'
	} | crlf >"$home/project/Mall screens/content_profile.ini"
	# A few days of plays and today's last visits, so that the previews and the status page show figures.
	now=$(date +%s)
	for back in 0 1 2 3 4 5 6; do
		day=$(LC_ALL=C date -d "@$((now - back * 86400))" +"%Y %B %d")
		mkdir -p "$work/mall/billing/$day"
		for n in 01 02 03 04 05 06; do
			for ((k = 0; k < 10#$n + back; ++k)); do
				printf '%02d:%02d:00 10.0.0.%d BILLING: spring_sale.mp4;15\r\n' $((8 + k % 10)) $((k % 60)) $((10#$n))
				((k % 2)) && printf '%02d:30:00 10.0.0.%d BILLING: coffee_loop.mp4;30\r\n' $((8 + k % 10)) $((10#$n))
				((k % 3)) || printf '%02d:45:00 10.0.0.%d BILLING: cinema_trailer.mp4;45\r\n' $((8 + k % 10)) $((10#$n))
			done >"$work/mall/billing/$day/player-$n.txt"
		done
	done
	today=$(LC_ALL=C date +"%Y %B %d")
	mkdir -p "$work/mall/log/$today"
	{
		printf '[last_visit]\r\n'
		for n in 01 02 03 05; do printf 'player-%s=%s\r\n' $n "$(date -d "-$((10#$n * 4)) minutes" +%H:%M:%S)"; done
	} >"$work/mall/log/$today/LAST_VISIT.TXT"
	echo "No demo projects in ${QUILL_HOME:-./demo/quill}: using a sample store."
fi

mkdir -p "$out" "$work/run"
chmod 700 "$work/run"
env QUILL_HOME="$home" NORVALE_REGISTRY_ROOT="${NORVALE_REGISTRY_ROOT:-$work/registry}" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" \
	QT_QPA_PLATFORM=xcb QUILLMARK_SCREENSHOTS="$out" \
	xvfb-run -a -s "-screen 0 1280x800x24" "$bin"
ls -1 "$out"
