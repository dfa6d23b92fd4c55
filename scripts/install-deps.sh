#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run. Safe to run again.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build lld ccache pkg-config python3 \
  qtbase5-dev qtbase5-dev-tools libqt5xml5 libqt5network5 \
  qtdeclarative5-dev qtdeclarative5-dev-tools qtquickcontrols2-5-dev \
  qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts \
  qml-module-qtquick-controls qml-module-qtquick-controls2 qml-module-qtquick-dialogs \
  qml-module-qtquick-templates2 qml-module-qtgraphicaleffects qml-module-qttest \
  qml-module-qt-labs-settings qml-module-qtqml-models2 qml-module-qtqml libqt5quicktest5 \
  fonts-dejavu-core \
  libqt5opengl5-dev \
  xvfb xauth libgl1-mesa-dri curl \
  clang libclang-rt-14-dev
