#!/usr/bin/env python3
"""How long the sandbox takes from the first byte of an answer to its last, against the time to
that first byte (the floor: an answer that leaves in one piece ends where it starts).

    python3 bench/sandbox_answer.py [--rounds 200]

Starts a sandbox of its own (in this process, on free ports) and asks for the ticker over one
kept-alive TLS connection, as the app does, timing every answer with the monotonic clock."""

import argparse
import os
import socket
import ssl
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from sandbox.runner import own_sandbox  # noqa: E402

REQUEST = (
    b"GET /api/1/BTCUSD/public/ticker HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    b"Connection: keep-alive\r\n\r\n"
)


def read_answer(conn):
    """Reads one answer; returns (seconds to its first byte, seconds to its last) from now."""
    start = time.perf_counter()
    data = conn.recv(65536)
    first = time.perf_counter()
    while b"\r\n\r\n" not in data:
        data += conn.recv(65536)
    head, _, body = data.partition(b"\r\n\r\n")
    length = next(
        int(line.split(b":", 1)[1])
        for line in head.split(b"\r\n")
        if line.lower().startswith(b"content-length:")
    )
    while len(body) < length:
        body += conn.recv(65536)
    return first - start, time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=200)
    args = parser.parse_args()
    with own_sandbox() as box:
        context = ssl.create_default_context(cafile=box.certs.ca)
        port = box.servers["exchange"].port
        with socket.create_connection(("127.0.0.1", port)) as raw:
            raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            with context.wrap_socket(raw, server_hostname="127.0.0.1") as conn:
                firsts, lasts, spans = [], [], []
                for _ in range(args.rounds):
                    conn.sendall(REQUEST)
                    first, last = read_answer(conn)
                    firsts.append(first)
                    lasts.append(last)
                    spans.append(last - first)
    ms = lambda s: f"{statistics.median(s) * 1000:.2f} ms"  # noqa: E731
    print(f"rounds: {args.rounds}")
    print(f"first byte (floor): {ms(firsts)}")
    print(f"last byte:          {ms(lasts)}")
    print(f"first to last byte: {ms(spans)} (max {max(spans) * 1000:.2f} ms)")
    print(f"ratio last byte / first byte: {statistics.median(lasts) / statistics.median(firsts):.2f}")


if __name__ == "__main__":
    main()
