#!/usr/bin/env python3
"""Writes LateAS2.swf: the late-registering test movie (Late.hx) as an ActionScript 2 movie,
which Haxe cannot build. It is assembled here from SWF tags and AVM1 actions.

At 30 frames a second: on frame 1 it raises ReadConfigData, GetPlayerList, ReadConfigData and
ReadHighScores; on frame 46 (1.5 s) it registers ConfigDataReadComplete, SwitchFullscreenMarker
and notifyGame with ExternalInterface.addCallback and raises "registered" "1"; on frame 91 it
registers PlayerLoadComplete, raises "registered" "2" and stops. It never registers
HSReadComplete. Every call it receives is raised back as "echo:" + the function's name.

Usage: late_as2.py OUTPUT"""

import struct
import sys

FRAME_RATE = 30
FIRST, SECOND = 46, 91


def tag(code, body=b""):
    if len(body) < 63:
        return struct.pack("<H", code << 6 | len(body)) + body
    return struct.pack("<HI", code << 6 | 0x3F, len(body)) + body


def string(text):
    return text.encode() + b"\0"


def action(code, body=b""):
    """An action record; codes from 0x80 carry a length."""
    if code < 0x80:
        return bytes([code])
    return bytes([code]) + struct.pack("<H", len(body)) + body


def push(*values):
    """ActionPush of strings, integers and None (null)."""
    body = b""
    for value in values:
        if value is None:
            body += b"\x02"
        elif isinstance(value, int):
            body += b"\x07" + struct.pack("<i", value)
        else:
            body += b"\x00" + string(value)
    return action(0x96, body)


GET_VARIABLE, GET_MEMBER, CALL_METHOD, POP, STOP = 0x1C, 0x4E, 0x52, 0x17, 0x07


def fscommand(command, argument=""):
    # fscommand(command, argument) is getURL("FSCommand:" + command, argument).
    return action(0x83, string("FSCommand:" + command) + string(argument))


def register(name):
    """ExternalInterface.addCallback(name, null, function (arg) {
    fscommand("echo:" + name, arg); })"""
    body = (push("FSCommand:echo:" + name, "arg") + action(GET_VARIABLE) +
            action(0x9A, b"\x00"))  # GetURL2: url, then target (the argument)
    function = action(0x9B, string("") + struct.pack("<H", 1) + string("arg") +
                      struct.pack("<H", len(body))) + body
    return (function + push(None, name, 3, "flash") + action(GET_VARIABLE) +
            push("external") + action(GET_MEMBER) + push("ExternalInterface") +
            action(GET_MEMBER) + push("addCallback") + action(CALL_METHOD) + action(POP))


def do_action(actions):
    return tag(12, actions + b"\0")


def rect(xmax, ymax, bits=16):
    fields = [0, xmax, 0, ymax]
    value = bits
    for field in fields:
        value = value << bits | field
    total = 5 + 4 * bits
    padded = (total + 7) // 8 * 8
    return (value << (padded - total)).to_bytes(padded // 8, "big")


def movie():
    frames = {
        1: b"".join(fscommand(c) for c in
                    ["ReadConfigData", "GetPlayerList", "ReadConfigData", "ReadHighScores"]),
        FIRST: b"".join(register(n) for n in
                        ["ConfigDataReadComplete", "SwitchFullscreenMarker", "notifyGame"]) +
        fscommand("registered", "1"),
        SECOND: register("PlayerLoadComplete") + fscommand("registered", "2") + action(STOP),
    }
    tags = tag(69, struct.pack("<I", 0))  # file attributes: ActionScript 1 and 2
    tags += tag(9, bytes([0x20, 0x20, 0x40]))  # background colour
    for frame in range(1, SECOND + 1):
        if frame in frames:
            tags += do_action(frames[frame])
        tags += tag(1)  # show the frame
    tags += tag(0)
    body = rect(1024 * 20, 768 * 20) + struct.pack("<HH", FRAME_RATE << 8, SECOND) + tags
    return b"FWS" + bytes([8]) + struct.pack("<I", 8 + len(body)) + body


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(movie())
