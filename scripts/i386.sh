# Sourced by `make test` and `make run`: can this machine run 32-bit (i386)
# Linux programs, and so 32-bit Wine?
#
#   native    the kernel runs them itself
#   emulated  they run through qemu-i386, registered with binfmt_misc
#   none      they cannot run (a kernel without IA-32 emulation)
#
# KELVARA_I386=native|emulated|none overrides what the probe finds. Choosing
# "emulated" on a machine that runs 32-bit programs natively registers the
# emulator for the length of the command: binfmt_misc entries are consulted
# before the kernel's own loader, so every 32-bit program then runs emulated.
#
# For the tests, KELVARA_BINFMT_DIR and KELVARA_I386_PROGRAM stand in for
# /proc/sys/fs/binfmt_misc and the 32-bit program that is tried.

i386_binfmt=${KELVARA_BINFMT_DIR:-/proc/sys/fs/binfmt_misc}
i386_program=${KELVARA_I386_PROGRAM:-/usr/lib/wine/wine}
# The emulator entry as Debian's qemu-user-static would register it: i386 ELF
# executables and shared objects, the interpreter opened once (F), so that it
# also serves programs in other mount namespaces.
i386_entry=':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F'
i386_registered_here=0

# Sets I386_MODE (native, emulated or none) and I386_WHY (one line).
i386_probe() {
  case "${KELVARA_I386:-}" in
    native | emulated | none)
      I386_MODE=$KELVARA_I386
      I386_WHY="set by KELVARA_I386"
      return 0
      ;;
    "") ;;
    *)
      echo "KELVARA_I386 must be native, emulated or none, not '$KELVARA_I386'" >&2
      return 1
      ;;
  esac
  if grep -qs '^enabled' "$i386_binfmt/qemu-i386"; then
    I386_MODE=emulated
    I386_WHY="qemu-i386 is registered in binfmt_misc"
  elif timeout 20 "$i386_program" --version >/dev/null 2>&1; then
    I386_MODE=native
    I386_WHY="the kernel runs them"
  else
    I386_MODE=none
    I386_WHY="$i386_program does not start: the kernel runs no 32-bit programs"
  fi
}

i386_describe() {
  case "$I386_MODE" in
    native) echo "32-bit programs: native ($I386_WHY)" ;;
    emulated) echo "32-bit programs: emulated ($I386_WHY)" ;;
    none) echo "32-bit programs: cannot run ($I386_WHY)" ;;
  esac
}

# What a user can do where 32-bit programs cannot run.
i386_remedies() {
  cat <<'EOF'
This machine's kernel runs no 32-bit (i386) programs, so 32-bit Wine cannot start. Either
  - boot the kernel with ia32_emulation=1 (where it was built with IA-32 emulation), or
  - as root, run 32-bit programs through an emulator (slow: minutes per Wine start):
      apt-get install -y qemu-user-static
      mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc   # when not mounted yet
      echo ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' > /proc/sys/fs/binfmt_misc/register
    and undo it with: echo -1 > /proc/sys/fs/binfmt_misc/qemu-i386
EOF
}

# Registers qemu-i386 with binfmt_misc when it is not registered yet: needs
# root (or sudo), a binfmt_misc that can be mounted and qemu-user-static.
# Says what it did. Returns non-zero, having changed nothing it could not
# undo, when the emulator cannot be set up here.
i386_setup_emulator() {
  if grep -qs '^enabled' "$i386_binfmt/qemu-i386"; then return 0; fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! sudo -n true 2>/dev/null; then
      echo "Cannot set up the i386 emulator: it needs root (or sudo without a password)." >&2
      return 1
    fi
    sudo="sudo"
  fi
  if [ ! -e "$i386_binfmt/register" ]; then
    $sudo mount -t binfmt_misc binfmt_misc "$i386_binfmt" 2>/dev/null || {
      echo "Cannot set up the i386 emulator: binfmt_misc cannot be mounted here." >&2
      return 1
    }
    echo "Mounted binfmt_misc on $i386_binfmt."
  fi
  if [ ! -x /usr/bin/qemu-i386-static ]; then
    echo "Installing qemu-user-static (the i386 emulator)..."
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
      qemu-user-static >/dev/null || {
      echo "Cannot set up the i386 emulator: qemu-user-static did not install." >&2
      return 1
    }
  fi
  # Debian's package may register the entry itself when binfmt-support runs.
  if ! grep -qs '^enabled' "$i386_binfmt/qemu-i386"; then
    printf '%s' "$i386_entry" | $sudo tee "$i386_binfmt/register" >/dev/null || {
      echo "Cannot set up the i386 emulator: binfmt_misc refused the entry." >&2
      return 1
    }
    i386_registered_here=1
    echo "Registered qemu-i386 in binfmt_misc for this run: 32-bit programs now run emulated."
    echo "It is removed when the run ends; by hand: echo -1 > $i386_binfmt/qemu-i386"
  fi
}

# Removes the emulator entry when i386_setup_emulator made it, so the machine
# is left as it was found.
i386_release_emulator() {
  if [ "$i386_registered_here" = 1 ] && [ -e "$i386_binfmt/qemu-i386" ]; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo -1 | $sudo tee "$i386_binfmt/qemu-i386" >/dev/null 2>&1 || true
    i386_registered_here=0
    echo "Removed the qemu-i386 entry from binfmt_misc."
  fi
}

# Settles how this command runs 32-bit programs: probes, sets up the emulator
# where they do not run natively (or where KELVARA_I386=emulated asks for it)
# and prints one line. Leaves I386_MODE as it will be for the rest of the run.
i386_prepare() {
  i386_probe || return 1
  if [ "$I386_MODE" = emulated ] || { [ "$I386_MODE" = none ] && [ -z "${KELVARA_I386:-}" ]; }; then
    if i386_setup_emulator; then
      [ "$I386_MODE" = none ] && I386_WHY="$I386_WHY; set up qemu-i386 for this run"
      I386_MODE=emulated
    elif [ "$I386_MODE" = emulated ]; then
      I386_MODE=none
      I386_WHY="the emulator could not be set up"
    fi
  fi
  # An emulator entry says nothing of whether Wine starts under it: try, so
  # that a run that cannot work says so here rather than failing later on.
  if [ "$I386_MODE" = emulated ] && ! timeout 300 "$i386_program" --version >/dev/null 2>&1; then
    I386_MODE=none
    I386_WHY="$i386_program does not start under the emulator"
  fi
  i386_describe
}
