"""The stand-in host comes in two copies: vishost.exe, large-address aware as
32-bit players commonly are, and vishost-2gb.exe without the flag, for
trying a plug-in in the 2 GiB a player without it has. Read from the PE
headers; nothing is run."""
import os

import pefile

LARGE_ADDRESS_AWARE = 0x0020  # IMAGE_FILE_LARGE_ADDRESS_AWARE
MACHINE_I386 = 0x014C


def header(path):
    pe = pefile.PE(path, fast_load=True)
    try:
        return pe.FILE_HEADER.Machine, pe.FILE_HEADER.Characteristics
    finally:
        pe.close()


def test_vishost_is_large_address_aware():
    machine, flags = header(os.environ["KELVARA_VISHOST"])
    assert machine == MACHINE_I386
    assert flags & LARGE_ADDRESS_AWARE


def test_the_2gb_copy_is_not():
    machine, flags = header(os.environ["KELVARA_VISHOST_2GB"])
    assert machine == MACHINE_I386
    assert not flags & LARGE_ADDRESS_AWARE
