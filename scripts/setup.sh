#!/usr/bin/env bash
# Installs what building, testing and running need on Debian 12; installs
# nothing that is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config         # toolchain
  liblemon-dev coinor-libcbc-dev            # graph library and MIP solver
  graphviz                                  # dot, for the PDF drawings
  libgtest-dev libbenchmark-dev             # tests and benchmarks
  coinor-cbc glpk-utils libxml2-utils       # independent readers of our files in tests
  clang libclang-rt-14-dev                  # fuzzing (libFuzzer) and sanitizers
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
