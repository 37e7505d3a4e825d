#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A pointer for a headless wlroots compositor, which has no input devices of its own.

Speaks the Wayland wire protocol directly (no client library is needed for these few
requests) and drives a virtual pointer of the compositor's virtual pointer manager:

    pointer.py WIDTH HEIGHT STEP...

Each STEP is "move X Y" (an absolute position on the WIDTH x HEIGHT output), "press",
"release" or "sleep SECONDS", given as separate words: pointer.py 1024 768 move 10 10 press.
"""
import os
import socket
import struct
import sys
import time


class Wire:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload)

    def events(self):
        """Reads what has arrived: (object, opcode, payload) for each whole message."""
        self.buffer += self.sock.recv(65536)
        out = []
        while len(self.buffer) >= 8:
            obj, word = struct.unpack_from("<II", self.buffer)
            size = word >> 16
            if len(self.buffer) < size:
                break
            out.append((obj, word & 0xFFFF, self.buffer[8:size]))
            self.buffer = self.buffer[size:]
        return out

    def roundtrip(self):
        """wl_display.sync; returns every event that came before its done."""
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))
        seen = []
        while True:
            for event in self.events():
                if event[0] == callback:
                    return seen
                if event[0] == 1 and event[1] == 0:  # wl_display.error
                    raise SystemExit("compositor error: %r" % (event[2],))
                seen.append(event)


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def main(args):
    width, height = int(args[0]), int(args[1])
    wire = Wire()
    registry = wire.new_id()
    wire.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    globals_ = {}
    for obj, opcode, payload in wire.roundtrip():
        if obj == registry and opcode == 0:  # wl_registry.global
            name, length = struct.unpack_from("<II", payload)
            interface = payload[8:8 + length - 1].decode()
            version = struct.unpack_from("<I", payload, 8 + length + (-length % 4))[0]
            globals_[interface] = (name, version)

    def bind(interface, version):
        if interface not in globals_:
            raise SystemExit("the compositor offers no " + interface)
        obj = wire.new_id()
        name = globals_[interface][0]
        wire.send(registry, 0, struct.pack("<I", name) + string(interface) + struct.pack("<II", version, obj))
        return obj

    seat = bind("wl_seat", 1)
    manager = bind("zwlr_virtual_pointer_manager_v1", 1)
    pointer = wire.new_id()
    wire.send(manager, 0, struct.pack("<II", seat, pointer))  # create_virtual_pointer
    wire.roundtrip()
    start = time.monotonic()

    def now():
        return int((time.monotonic() - start) * 1000) & 0xFFFFFFFF

    steps = list(args[2:])
    while steps:
        step = steps.pop(0)
        if step == "move":
            x, y = int(steps.pop(0)), int(steps.pop(0))
            wire.send(pointer, 1, struct.pack("<IIIII", now(), x, y, width, height))  # motion_absolute
        elif step in ("press", "release"):
            wire.send(pointer, 2, struct.pack("<III", now(), 0x110, 1 if step == "press" else 0))  # BTN_LEFT
        elif step == "sleep":
            time.sleep(float(steps.pop(0)))
            continue
        else:
            raise SystemExit("unknown step " + step)
        wire.send(pointer, 4)  # frame
        wire.roundtrip()
    wire.send(pointer, 8)  # destroy


if __name__ == "__main__":
    main(sys.argv[1:])
