#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on local defaults.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build

echo
echo "Built programs in build/bin:"
ls -1 build/bin

# The main job: Pexwell with a demo home folder and registry under ./demo/, fed by playersim.
echo
scripts/pexwell-demo.sh

echo
echo "Quillmark on the demo projects: QUILL_HOME=\"\$PWD/demo/quill\" build/bin/quillmark"
