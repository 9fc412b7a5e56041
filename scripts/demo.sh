#!/usr/bin/env bash
# Builds the program and solves the shipped sample instance with p = 4.
# The run writes sortie.lp and examples/ring10.rs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target ringstar
mkdir -p demo-run
cd demo-run
../build/ringstar/ringstar ../examples/ring10 4
echo "--- examples/ring10.rs"
cat ../examples/ring10.rs
