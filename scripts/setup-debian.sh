#!/bin/sh
# Installs every Debian package the project builds, runs or tests with.
# Idempotent: packages already present are left as they are.
set -eu

PACKAGES="
build-essential cmake ninja-build ccache python3 pkg-config git
qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
libqt6opengl6-dev qt6-svg-dev qt6-pdf-dev qt6-webengine-dev qt6-webengine-dev-tools
libqt6webenginecore6-bin qt6-webchannel-dev qt6-5compat-dev qt6-networkauth-dev
libgl-dev libxkbcommon-dev
libssl-dev zlib1g-dev openssl
libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
libopenal-dev libqrcodegencpp-dev libtgowt-dev
libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxdamage-dev libxcomposite-dev libxtst-dev
libbenchmark-dev
shared-mime-info ffmpeg libimage-exiftool-perl dbus dbus-x11 xvfb xauth openbox xdotool libnss3-tools x11-utils x11-xserver-utils trayer fonts-open-sans zbar-tools
pulseaudio pulseaudio-utils sound-theme-freedesktop
coturn janus iproute2 gdb
clang-14 libclang-rt-14-dev clang-format-14
locales
unicode-data
fonts-noto-color-emoji qt6-image-formats-plugins
fonts-dejavu-core
python3-icalendar
"

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

# Locales used by the date-text tests.
if command -v locale-gen >/dev/null 2>&1; then
  need_gen=0
  for l in en_US.UTF-8 de_DE.UTF-8; do
    if ! locale -a 2>/dev/null | grep -qi "^$(echo "$l" | sed 's/UTF-8/utf8/')$"; then need_gen=1; fi
  done
  if [ "$need_gen" = "1" ]; then
    for l in en_US.UTF-8 de_DE.UTF-8; do
      if ! grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null; then
        echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
      fi
    done
    $SUDO locale-gen >/dev/null
  fi
fi
