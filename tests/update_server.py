#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A small HTTP server for the update check's tests: well-behaved and hostile replies.

    update_server.py [--log FILE] [--port N]

Listens on 127.0.0.1 (port N, or a free one), prints the port on its first line of output
and serves until it is killed. The first path segment of a request chooses the reply:

    newer     200, a version file of a newer release (2.70)
    same      200, our own release (2.60 build 181)
    minus1    200, a release whose minor number is written as -1
    short     200, a newer release in fewer than seven lines
    pieces    200, a newer release sent in many small pieces with pauses between them
    silent    accepts, reads the request, never answers
    drip      a newer release, one byte a second
    close     accepts and closes at once
    notfound  404 Not Found
    huge      200 and 10 MB of text
    junk      binary junk instead of a reply
    noblank   a header without the blank line that ends it, then closes

Every request is appended, raw, to the log file, each followed by a line "----".
"""
import argparse
import random
import socket
import socketserver
import sys
import threading
import time

VERSION_FILE = (
    "1 2 7 0\n"
    "Quiplark 2.70\n"
    "Quiplark 2.70 is here: a faster search, two new skins and a hundred new cookies. "
    "Your settings and cookie files stay as they are.\r\n"
    "Download Quiplark 2.70\n"
    "http://www.nookware.example/quiplark/download.html\n"
    "What is new in 2.70\n"
    "https://www.nookware.example/quiplark/news.html\n"
)
SAME = VERSION_FILE.replace("1 2 7 0", "1 2 6 181", 1)
MINUS1 = VERSION_FILE.replace("1 2 7 0", "1 2 -1 0", 1)
SHORT = "1 2 7 0\nQuiplark 2.70\nA newer release.\nDownload\n"


def ok(body):
    return ("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n"
            % len(body.encode("latin-1"))).encode("latin-1") + body.encode("latin-1")


log_lock = threading.Lock()


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        sock = self.request
        sock.settimeout(5)
        data = b""
        try:
            while b"\r\n\r\n" not in data and len(data) < 65536:
                chunk = sock.recv(4096)
                if not chunk:
                    break
                data += chunk
        except OSError:
            pass
        if self.server.log:
            with log_lock, open(self.server.log, "ab") as f:
                f.write(data + b"----\n")
        return data

    def mode(self, request):
        try:
            target = request.split(b" ", 2)[1].decode("latin-1")
        except IndexError:
            return ""
        if "://" in target:
            target = target.split("://", 1)[1]
            target = target[target.find("/"):] if "/" in target else "/"
        return target.lstrip("/").split("/", 1)[0]

    def handle(self):
        sock = self.request
        # Closing at once must not wait for the request.
        peek = b""
        try:
            sock.settimeout(5)
            peek = sock.recv(128, socket.MSG_PEEK)
        except OSError:
            pass
        if b"/close/" in peek or b"/close " in peek:
            sock.close()
            return
        mode = self.mode(self.read_request())
        try:
            if mode == "newer":
                sock.sendall(ok(VERSION_FILE))
            elif mode == "same":
                sock.sendall(ok(SAME))
            elif mode == "minus1":
                sock.sendall(ok(MINUS1))
            elif mode == "short":
                sock.sendall(ok(SHORT))
            elif mode == "pieces":
                reply = ok(VERSION_FILE)
                for i in range(0, len(reply), 23):
                    sock.sendall(reply[i:i + 23])
                    time.sleep(0.02)
            elif mode == "silent":
                time.sleep(120)
            elif mode == "drip":
                for b in ok(VERSION_FILE):
                    sock.sendall(bytes([b]))
                    time.sleep(1)
            elif mode == "notfound":
                sock.sendall(b"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n"
                             b"<html><body>Not here</body></html>\n")
            elif mode == "huge":
                sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n")
                line = b"x" * 1023 + b"\n"
                for _ in range(10 * 1024):
                    sock.sendall(line)
            elif mode == "junk":
                rng = random.Random(181)
                sock.sendall(bytes(rng.randrange(256) for _ in range(4096)))
            elif mode == "noblank":
                sock.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nX-Version: 1 2 7 0\r\n")
            else:
                sock.sendall(b"HTTP/1.0 400 Bad Request\r\n\r\n")
        except OSError:
            pass  # the client went away: it stops reading at its limit or its deadline


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", default="")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = Server(("127.0.0.1", args.port), Handler)
    server.log = args.log
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
