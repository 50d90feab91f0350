#!/bin/bash
# Installs everything that building and testing Kimzu needs on Debian 12, as
# root. Safe to run again: every step checks whether it is already done.
#
#   scripts/setup.sh            install packages and build TinyXML
#
# Dependencies live outside the repository:
#   DEPS_DIR (default /opt/kimzu-deps)
#     include/   staging include folder: boost/, stb/, tinyxml.h only
#     lib/       libtinyxml.a for the win32 and posix thread models
set -euo pipefail

DEPS_DIR="${KIMZU_DEPS_DIR:-/opt/kimzu-deps}"
export DEBIAN_FRONTEND=noninteractive

log() { echo "[setup] $*"; }

need_root() {
    if [ "$(id -u)" != 0 ]; then
        echo "setup.sh must run as root" >&2
        exit 1
    fi
}

PACKAGES=(
    build-essential cmake ninja-build pkg-config dpkg-dev
    gcc-mingw-w64-i686 g++-mingw-w64-i686 binutils-mingw-w64-i686
    libz-mingw-w64-dev libboost1.81-dev libstb-dev googletest
    wine wine32 xvfb xauth python3 openssl curl
    fonts-wqy-microhei locales
)

install_packages() {
    local missing=()
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        log "enabling the i386 architecture"
        dpkg --add-architecture i386
        UPDATED=0
    fi
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ] || [ "${UPDATED:-1}" = 0 ]; then
        log "installing: ${missing[*]}"
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

have_deb_src() {
    grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
    grep -Eqs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources && return 0
    return 1
}

# TinyXML from Debian's source package, with Debian's patches applied by
# dpkg-source (among them the two security fixes). Built without its
# standard-library interface: the program reads the skin through the plain
# char interface only, and the STL one would bring the C++ streams (and their
# static initialisers) into the shipped program. Per-function sections let
# the linker drop what the program does not call.
build_tinyxml() {
    # The stamp names the build recipe, so a machine set up by an older recipe builds again.
    local stamp="$DEPS_DIR/lib/.tinyxml-built-plain-sections"
    if [ -f "$stamp" ] && [ -f "$DEPS_DIR/include/tinyxml.h" ]; then
        return 0
    fi
    if ! have_deb_src; then
        log "adding a deb-src entry for Debian bookworm"
        cat > /etc/apt/sources.list.d/kimzu-deb-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
        apt-get update -qq
    fi
    local work
    work="$(mktemp -d)"
    chmod 755 "$work"   # apt downloads as the _apt user
    (
        cd "$work"
        log "fetching the tinyxml source package"
        apt-get source --download-only -qq tinyxml >/dev/null
        dpkg-source -x ./tinyxml_*.dsc src >/dev/null
        cd src
        # Debian's header switches the STL interface on for every includer;
        # take that switch out so the library and its users agree on the
        # plain interface.
        sed -i '/^#ifndef TIXML_USE_STL$/{N;N;/#define TIXML_USE_STL/d}' tinyxml.h
        if grep -q '^[[:space:]]*#define TIXML_USE_STL' tinyxml.h; then
            echo "setup: could not take the STL switch out of tinyxml.h" >&2
            exit 1
        fi
        for model in win32 posix; do
            mkdir -p "obj-$model"
            for f in tinyxml.cpp tinystr.cpp tinyxmlerror.cpp tinyxmlparser.cpp; do
                "i686-w64-mingw32-g++-$model" -O2 -std=c++17 -ffunction-sections -fdata-sections \
                    -c "$f" -o "obj-$model/${f%.cpp}.o"
            done
            mkdir -p "$DEPS_DIR/lib/$model"
            rm -f "$DEPS_DIR/lib/$model/libtinyxml.a"
            i686-w64-mingw32-ar rcs "$DEPS_DIR/lib/$model/libtinyxml.a" obj-"$model"/*.o
        done
        mkdir -p "$DEPS_DIR/include"
        cp tinyxml.h tinystr.h "$DEPS_DIR/include/"
    )
    rm -rf "$work"
    touch "$stamp"
}

# The staging include folder: only the headers the project uses.
stage_headers() {
    mkdir -p "$DEPS_DIR/include"
    ln -sfn /usr/include/boost "$DEPS_DIR/include/boost"
    ln -sfn /usr/include/stb "$DEPS_DIR/include/stb"
}

# The users' locale, and a Western one, as real system locales: Wine takes its
# code page from LC_ALL, but file names with characters outside ASCII can only
# be mapped to host names when the locale itself exists.
LOCALES=(zh_CN.UTF-8 en_US.UTF-8)

generate_locales() {
    local missing=0 name short
    for name in "${LOCALES[@]}"; do
        short="${name%%.*}.utf8"
        locale -a 2>/dev/null | grep -qx "$short" && continue
        missing=1
        if grep -Eq "^[#[:space:]]*${name//./\\.} UTF-8" /etc/locale.gen; then
            sed -i -E "s/^[#[:space:]]*(${name//./\\.} UTF-8)/\\1/" /etc/locale.gen
        else
            echo "$name UTF-8" >> /etc/locale.gen
        fi
    done
    if [ "$missing" = 1 ]; then
        log "generating the locales ${LOCALES[*]}"
        locale-gen >/dev/null
    fi
}

need_root
install_packages
generate_locales
stage_headers
build_tinyxml
log "done; dependencies in $DEPS_DIR"
