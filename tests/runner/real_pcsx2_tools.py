#!/usr/bin/env python3
"""Helpers of the tests that run Debian's real PCSX2 on what the launcher writes.

  bios FILE idle|entry    a 4 MiB stand-in BIOS of our own (no byte of a real one)
  boot FOLDER             SYSTEM.CNF and the boot executable SLES_804.17 of the
                          game's disc (entry 0x00100008, word XOR 5D0C3A7E)
  ini-set FILE SECTION KEY VALUE ...   sets keys in an INI file (added when missing)
  ini-dump FILE           every key as "section/key=value", sorted, as SimpleIni
                          reads it (case-insensitive names, the last value of a key)
  pine SOCKET ADDRESS...  reads 32-bit words of EE memory over PINE, one per line
  wait-line FILE TEXT SECONDS   prints the clock (ns) when a line of FILE first
                          holds TEXT; fails after SECONDS
  windows REGEX           prints the ids (decimal, as xdotool gives them) of X
                          windows whose name matches REGEX
                          (Python's re.search), in the tree's order; fails
                          when there is none
  watch-gone WINDOW SECONDS   prints "watching" once it follows the X window,
                          then "gone" when that window is destroyed; fails
                          after SECONDS
"""

import ctypes
import os
import re
import select
import socket
import struct
import sys
import time

ELF_ENTRY = 0x00100008
GAME_CRC = 0x5D0C3A7E

# ---- The stand-in BIOS -------------------------------------------------------------

ZERO, T0, T1, T2, T3 = 0, 8, 9, 10, 11


def lui(rt, imm):
    return 0x3C000000 | rt << 16 | (imm & 0xFFFF)


def ori(rt, rs, imm):
    return 0x34000000 | rs << 21 | rt << 16 | (imm & 0xFFFF)


def sw(rt, base, offset=0):
    return 0xAC000000 | base << 21 | rt << 16 | (offset & 0xFFFF)


def li32(reg, value):
    return [lui(reg, value >> 16), ori(reg, reg, value & 0xFFFF)]


def j(target):
    return 0x08000000 | (target >> 2) & 0x3FFFFFF


def jal(target):
    return 0x0C000000 | (target >> 2) & 0x3FFFFFF


NOP = 0
SPIN = 0x1000FFFF  # b .


def entry_code():
    """Reaches the game's entry point through PCSX2's own fast-boot hooks: the
    words PCSX2 looks for where EELOAD would be, written to RAM by the EE; the
    IOP (processor id 0x1F, upper byte 0) spins."""
    words = {
        0x82000: j(0x82100), 0x82004: NOP,
        0x8209C: jal(0x82100), 0x820A0: NOP,
        0x82600: jal(0x822B8), 0x82604: NOP,
        0x82100: j(ELF_ENTRY), 0x82104: NOP,
        ELF_ENTRY: SPIN, ELF_ENTRY + 4: NOP,
    }
    code = [0x40000000 | T0 << 16 | 15 << 11, NOP,  # mfc0 t0, PRId
            T0 << 16 | T1 << 11 | 8 << 6 | 0x02]  # srl t1, t0, 8
    spin_branch = len(code)
    code += [0, NOP]  # beq t1, zero, spin (filled below)
    for address, word in words.items():
        code += li32(T2, 0x80000000 | address) + li32(T3, word) + [sw(T3, T2)]
    code += li32(T2, 0x80082000) + [T2 << 21 | 0x08, NOP]  # jr t2
    spin = len(code)
    code += [SPIN, NOP]
    code[spin_branch] = 0x10000000 | T1 << 21 | ZERO << 16 | (spin - spin_branch - 1) & 0xFFFF
    return code


def bios(path, form):
    rom = bytearray(4 * 1024 * 1024)
    code = [SPIN, NOP] if form == "idle" else entry_code()
    assert len(code) * 4 <= 0x400
    struct.pack_into("<%dI" % len(code), rom, 0, *code)
    # ROMDIR at 0x400: RESET (the code), ROMDIR itself, EXTINFO, ROMVER, end.
    records = [(b"RESET", 0, 0x400), (b"ROMDIR", 0, 0x50), (b"EXTINFO", 0, 0x20), (b"ROMVER", 0, 0x10)]
    for i, (name, ext, size) in enumerate(records):
        struct.pack_into("<10sHI", rom, 0x400 + 16 * i, name, ext, size)
    rom[0x460:0x468] = b"STAND-IN"  # EXTINFO: its serial 0x10 into the entry
    rom[0x470:0x480] = b"0220EC20260101\n\0"  # v02.20, Europe, console, 2026-01-01
    with open(path, "wb") as f:
        f.write(rom)


# ---- The game's boot files -----------------------------------------------------------

def boot(folder):
    elf = bytearray(4096)
    elf[0:4] = b"\x7fELF"
    elf[4:7] = bytes([1, 1, 1])  # 32-bit, little-endian, version 1
    struct.pack_into("<HHIIIIIHHHHHH", elf, 16, 2, 8, 1, ELF_ENTRY, 52, 0, 0, 52, 32, 1, 40, 0, 0)
    # One loadable segment: the whole file at 0x00100000. Should PCSX2 ever copy
    # it, the entry point (the padding of e_ident) spins too.
    struct.pack_into("<8I", elf, 52, 1, 0, 0x00100000, 0x00100000, len(elf), len(elf), 7, 16)
    struct.pack_into("<II", elf, ELF_ENTRY - 0x00100000, SPIN, NOP)
    for i in range(96, len(elf) - 4):
        elf[i] = (i * 131 + 7) & 0xFF
    xor = 0
    for (word,) in struct.iter_unpack("<I", bytes(elf)):
        xor ^= word
    struct.pack_into("<I", elf, len(elf) - 4, xor ^ GAME_CRC)
    with open(os.path.join(folder, "SLES_804.17"), "wb") as f:
        f.write(elf)
    with open(os.path.join(folder, "SYSTEM.CNF"), "wb") as f:
        f.write(b"BOOT2 = cdrom0:\\SLES_804.17;1\r\nVER = 1.00\r\nVMODE = PAL\r\n")


# ---- INI files as PCSX2 reads them ---------------------------------------------------

def ini_set(path, pairs):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for section, key, value in pairs:
        start = None
        for i, line in enumerate(lines):
            if line.strip().lower() == "[%s]" % section.lower():
                start = i
                break
        if start is None:
            lines += ["", "[%s]" % section, "%s = %s" % (key, value)]
            continue
        end = start + 1
        while end < len(lines) and not lines[end].strip().startswith("["):
            end += 1
        for i in range(start + 1, end):
            if lines[i].split("=", 1)[0].strip().lower() == key.lower() and "=" in lines[i]:
                lines[i] = "%s = %s" % (key, value)
                break
        else:
            lines.insert(end, "%s = %s" % (key, value))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def ini_dump(path):
    values = {}
    section = ""
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f.read().splitlines():
            text = line.strip()
            if not text or text[0] in ";#":
                continue
            if text.startswith("[") and "]" in text:
                section = text[1:text.index("]")].strip().lower()
            elif "=" in text:
                key, value = text.split("=", 1)
                values["%s/%s" % (section, key.strip().lower())] = value.strip()
    for name in sorted(values):
        print("%s=%s" % (name, values[name]))


# ---- PINE ------------------------------------------------------------------------------

MSG_READ32 = 2


def pine(path, addresses):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.settimeout(30)  # a guard against a PCSX2 that stopped answering, generous on a loaded machine
    s.connect(path)
    for address in addresses:
        s.sendall(struct.pack("<IBI", 9, MSG_READ32, address))
        reply = b""
        while len(reply) < 4 or len(reply) < struct.unpack_from("<I", reply)[0]:
            chunk = s.recv(64)
            if not chunk:
                raise SystemExit("PINE closed the connection")
            reply += chunk
        size, result = struct.unpack_from("<IB", reply)
        if result != 0 or size < 9:
            raise SystemExit("PINE refused reading %08X" % address)
        print("%08X=%08X" % (address, struct.unpack_from("<I", reply, 5)[0]))
    s.close()


def wait_line(path, text, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with open(path, "rb") as f:
                if text.encode() in f.read():
                    print(time.time_ns())
                    return
        except OSError:
            pass
        time.sleep(0.005)
    raise SystemExit("no '%s' in %s" % (text, path))


# ---- X windows ---------------------------------------------------------------------

DESTROY_NOTIFY = 17
STRUCTURE_NOTIFY_MASK = 1 << 17


def xlib():
    """libX11, with X errors ignored: a window that vanishes between two
    requests is passed over (xdotool and xwininfo end at such an error)."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    x.ignore_errors = handler_type(lambda display, error: 0)  # kept alive with the library
    x.XSetErrorHandler(x.ignore_errors)
    display = x.XOpenDisplay(None)
    if not display:
        raise SystemExit("no X display")
    return x, ctypes.c_void_p(display)


def window_name(x, display, window, atoms):
    """_NET_WM_NAME, else WM_NAME (Latin-1 unless UTF-8); "" when none or gone."""
    for atom in (atoms["_NET_WM_NAME"], atoms["WM_NAME"]):
        kind, form, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if x.XGetWindowProperty(display, window, atom, 0, 1024, 0, 0, ctypes.byref(kind), ctypes.byref(form),
                                ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) != 0:
            return ""
        raw = ctypes.string_at(data, count.value) if data.value and form.value == 8 else b""
        if data.value:
            x.XFree(data)
        if raw:
            return raw.decode("utf-8" if kind.value == atoms["UTF8_STRING"] else "latin-1", "replace")
    return ""


def windows(pattern):
    x, display = xlib()
    atoms = {name: x.XInternAtom(display, name.encode(), 0) for name in ("_NET_WM_NAME", "WM_NAME", "UTF8_STRING")}
    found = []
    stack = [x.XDefaultRootWindow(display)]
    while stack:
        window = stack.pop()
        if re.search(pattern, window_name(x, display, window, atoms)):
            found.append(window)
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if x.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                        ctypes.byref(count)) and children:
            stack += reversed(children[:count.value])
            x.XFree(children)
    if not found:
        raise SystemExit(1)
    for window in found:
        print(window)


def watch_gone(window, seconds):
    """Waits for this very window to be destroyed. The X server hands a freed
    window id to the next client that connects, and SDL opens a connection of
    its own for each message box: the next box often has the same id, so a
    window that is "still there" by its id proves nothing. Events selected on
    a window end with it."""
    x, display = xlib()  # errors ignored: the window may be gone already
    x.XSelectInput(display, ctypes.c_ulong(window), ctypes.c_long(STRUCTURE_NOTIFY_MASK))
    attributes = ctypes.create_string_buffer(256)
    alive = x.XGetWindowAttributes(display, ctypes.c_ulong(window), attributes)
    x.XSync(display, 0)
    if not alive:
        raise SystemExit("window 0x%x is not there" % window)
    print("watching", flush=True)
    event = ctypes.create_string_buffer(256)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while x.XPending(display):
            x.XNextEvent(display, event)
            if struct.unpack_from("<i", event.raw)[0] == DESTROY_NOTIFY:
                print("gone", flush=True)
                return
        select.select([x.XConnectionNumber(display)], [], [], 0.5)
    raise SystemExit("window 0x%x still there after %s s" % (window, seconds))


def main(argv):
    command = argv[1]
    if command == "bios":
        bios(argv[2], argv[3])
    elif command == "boot":
        boot(argv[2])
    elif command == "ini-set":
        rest = argv[3:]
        ini_set(argv[2], [tuple(rest[i:i + 3]) for i in range(0, len(rest), 3)])
    elif command == "ini-dump":
        ini_dump(argv[2])
    elif command == "wait-line":
        wait_line(argv[2], argv[3], float(argv[4]))
    elif command == "windows":
        windows(argv[2])
    elif command == "watch-gone":
        watch_gone(int(argv[2], 0), float(argv[3]))
    elif command == "pine":
        pine(argv[2], [int(a, 16) for a in argv[3:]])
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
