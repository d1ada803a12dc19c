# Installs the Debian packages the project needs, skipping those already present.
# Sourced by the other scripts; runs apt-get through sudo when not root.

TAVELIN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
    libxvidcore-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    ffmpeg libavcodec-dev libavformat-dev libavutil-dev
    clang libclang-rt-14-dev
    help2man librsvg2-bin
    dpkg-dev file lintian desktop-file-utils appstream man-db bsdextrautils
    xvfb openbox dbus at-spi2-core python3-pyatspi
)

tavelin_install_dependencies() {
    local missing=()
    local package
    for package in "${TAVELIN_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]}" >&2
            echo "Run this script as root, or install sudo, to install them." >&2
            return 1
        fi
        sudo="sudo"
    fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
