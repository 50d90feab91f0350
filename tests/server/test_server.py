#!/usr/bin/env python3
"""A scripted HTTP and HTTPS server for Kimzu's tests, on loopback only.

Every request is recorded exactly as received (request line, header lines in
their order and spelling, body). Requests are answered by scenario:

  /t/<tag>/<scenario>[?params]   a scenario below, recorded under <tag>
  /pc/upgrade/pc/...             the update query: the next queued answer
                                 (the last one stays), recorded under "update"
  /_control/update?status=&encoding=&delay_ms=   (POST) queue an update
                                 answer (encoding gzip, deflate, endless, bomb
                                 [&bomb_mib=N: inflates to N MiB, 100 by default],
                                 big [&bytes=N: N bytes of plain text instead of
                                 the body], drop: cut the connection without
                                 answering, or stall: keep it open and never answer)
                                 answer whose body is the request body
  /_control/records?tag=<tag>    the records of <tag> (see format below)
  /_control/reset[?tag=<tag>]    forget the records of <tag> ("update" also drops
                                 the queued answers); without a tag, everything

Record format, one block per request:
  REQUEST <request line>
  TIME <arrival, seconds since 1970 (UTC) with fractions>
  HEADER <header line>          (one per header line)
  BODY <hex of the body>
  END
"""
import argparse
import gzip
import os
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zlib

TEXT = ("VelmoTV test body line\n" * 200).encode()
NUMBERED = "".join("line %d\n" % i for i in range(20000)).encode()


def deflate_raw(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.records = {}
        self.updates = []

    def record(self, tag, request_line, header_lines, body):
        with self.lock:
            self.records.setdefault(tag, []).append((request_line, header_lines, body, time.time()))

    def dump(self, tag):
        with self.lock:
            out = []
            for line, headers, body, arrival in self.records.get(tag, []):
                out.append("REQUEST " + line)
                out.append("TIME %.6f" % arrival)
                out.extend("HEADER " + h for h in headers)
                out.append("BODY " + body.hex())
                out.append("END")
            return ("\n".join(out) + "\n").encode() if out else b""

    def next_update(self):
        with self.lock:
            if not self.updates:
                return None
            return self.updates.pop(0) if len(self.updates) > 1 else self.updates[0]


STATE = State()


class Handler(socketserver.StreamRequestHandler):
    timeout = 30

    def read_request(self):
        line = self.rfile.readline(65537)
        if not line:
            return None
        request_line = line.decode("latin-1").rstrip("\r\n")
        headers = []
        while True:
            h = self.rfile.readline(65537)
            if not h or h in (b"\r\n", b"\n"):
                break
            headers.append(h.decode("latin-1").rstrip("\r\n"))
        length = 0
        for h in headers:
            name, _, value = h.partition(":")
            if name.strip().lower() == "content-length":
                length = int(value.strip() or 0)
        body = self.rfile.read(length) if length else b""
        return request_line, headers, body

    def send(self, status, headers, body=b"", length=True):
        reason = {200: "OK", 206: "Partial Content", 302: "Found", 404: "Not Found"}.get(status, "Status")
        out = ["HTTP/1.1 %d %s" % (status, reason)]
        out += headers
        if length:
            out.append("Content-Length: %d" % len(body))
        out.append("Connection: close")
        self.wfile.write(("\r\n".join(out) + "\r\n\r\n").encode("latin-1"))
        if body:
            self.wfile.write(body)
        self.wfile.flush()

    def handle(self):
        try:
            request = self.read_request()
        except (OSError, ValueError, ssl.SSLError):
            return
        if request is None:
            return
        request_line, headers, body = request
        parts = request_line.split(" ")
        target = parts[1] if len(parts) > 1 else "/"
        url = urllib.parse.urlsplit(target)
        query = dict(urllib.parse.parse_qsl(url.query))
        path = url.path
        try:
            if path.startswith("/_control/"):
                self.control(path[len("/_control/"):], query, body)
            elif path.startswith("/pc/upgrade/pc/"):
                STATE.record("update", request_line, headers, body)
                self.update()
            elif path.startswith("/t/"):
                pieces = path.split("/")
                tag = pieces[2] if len(pieces) > 2 else ""
                scenario = pieces[3] if len(pieces) > 3 else ""
                STATE.record(tag, request_line, headers, body)
                self.scenario(tag, scenario, query)
            else:
                self.send(404, [], b"unknown path")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass

    def control(self, what, query, body):
        if what == "reset":
            tag = query.get("tag")
            with STATE.lock:
                if tag is None:
                    STATE.records.clear()
                    STATE.updates.clear()
                else:
                    STATE.records.pop(tag, None)
                    if tag == "update":
                        STATE.updates.clear()
            self.send(200, [], b"ok")
        elif what == "records":
            self.send(200, ["Content-Type: text/plain"], STATE.dump(query.get("tag", "")))
        elif what == "update":
            with STATE.lock:
                STATE.updates.append(dict(query, body=body))
            self.send(200, [], b"ok")
        else:
            self.send(404, [], b"no such control")

    def update(self):
        answer = STATE.next_update()
        if answer is None:
            self.send(404, [], b"no answer queued")
            return
        time.sleep(int(answer.get("delay_ms", "0")) / 1000.0)
        body = answer["body"]
        headers = ["Content-Type: text/plain; charset=utf-8"]
        encoding = answer.get("encoding", "")
        if encoding == "gzip":
            body = gzip.compress(body)
            headers.append("Content-Encoding: gzip")
        elif encoding == "deflate":
            body = deflate_raw(body)
            headers.append("Content-Encoding: deflate")
        elif encoding == "endless":
            self.endless(headers)
            return
        elif encoding == "bomb":
            self.send(200, headers + ["Content-Encoding: gzip"], bomb(int(answer.get("bomb_mib", "100"))))
            return
        elif encoding == "big":
            body = big_text(int(answer.get("bytes", "1048576")))
        elif encoding == "drop":
            # No answer at all: the connection is cut as if the server were gone.
            sock = self.connection
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
            self.close_connection = True
            return
        elif encoding == "stall":
            self.stall()
            return
        self.send(int(answer.get("status", "200")), headers, body)

    def stall(self):
        """Says nothing until the client hangs up (or two minutes pass)."""
        sock = self.connection
        sock.settimeout(0.5)
        deadline = time.time() + 120
        while time.time() < deadline:
            try:
                if not sock.recv(1):
                    return
            except socket.timeout:
                continue
            except (OSError, ssl.SSLError):
                return

    def endless(self, headers):
        self.wfile.write(("HTTP/1.1 200 OK\r\n" + "".join(h + "\r\n" for h in headers) +
                          "Connection: close\r\n\r\n").encode())
        block = b"x" * 65536
        deadline = time.time() + 120
        while time.time() < deadline:
            self.wfile.write(block)

    def scenario(self, tag, name, query):
        delay = int(query.get("delay_ms", "0")) / 1000.0
        if name == "plain" or name == "echo":
            time.sleep(delay)
            self.send(200, ["Content-Type: text/plain"], TEXT)
        elif name in ("gzip", "GZIP", "deflate", "br"):
            data = {"gzip": gzip.compress(TEXT), "GZIP": gzip.compress(TEXT),
                    "deflate": deflate_raw(TEXT), "br": b"\x8b\x00not-really-brotli"}[name]
            self.send(200, ["Content-Type: text/plain", "Content-Encoding: " + name], data)
        elif name == "zlib":
            self.send(200, ["Content-Encoding: gzip"], zlib.compress(TEXT))
        elif name == "badgzip":
            self.send(200, ["Content-Encoding: gzip"], b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03" + b"\xff" * 64)
        elif name == "truncgzip":
            data = gzip.compress(NUMBERED)
            self.send(200, ["Content-Encoding: gzip"], data[: len(data) // 2])
        elif name == "206":
            self.send(206, ["Content-Range: bytes 1000-%d/%d" % (len(TEXT) + 999, len(TEXT) + 1000)], TEXT)
        elif name == "404":
            self.send(404, ["Content-Type: text/plain"], b"missing page body")
        elif name == "302":
            self.send(302, ["Location: /t/%s/plain" % tag], b"")
        elif name == "nolength":
            self.send(200, ["Content-Type: text/plain"], TEXT, length=False)
        elif name == "chunks" or name == "slowbody":
            blocks = int(query.get("blocks", "40"))
            pause = int(query.get("pause_ms", "10")) / 1000.0
            size = len(TEXT) // blocks
            data = TEXT[: size * blocks]
            length = name == "chunks" or query.get("length") == "1"
            head = ["HTTP/1.1 200 OK", "Content-Type: text/plain", "Connection: close"]
            if length:
                head.append("Content-Length: %d" % len(data))
            self.wfile.write(("\r\n".join(head) + "\r\n\r\n").encode())
            self.wfile.flush()
            for i in range(blocks):
                self.wfile.write(data[i * size:(i + 1) * size])
                self.wfile.flush()
                time.sleep(pause)
        elif name == "slow":
            time.sleep(delay or 5)
            self.send(200, [], TEXT)
        elif name == "reset":
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n")
            self.wfile.write(TEXT[:1000])
            self.wfile.flush()
            time.sleep(0.2)
            sock = self.connection
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            raw = sock.unwrap() if isinstance(sock, ssl.SSLSocket) else sock
            raw.close()
        elif name == "cookie":
            self.send(200, ["Set-Cookie: sid=7; path=/", "Set-Cookie: theme=dark"], b"cookies set")
        elif name == "big":
            size = int(query.get("bytes", "1048576"))
            if query.get("gzip") == "1":
                self.send(200, ["Content-Encoding: gzip"], big_gzip(size))
            else:
                self.send(200, [], big_text(size))
        elif name == "endless":
            self.endless([])
        elif name == "bomb":
            self.send(200, ["Content-Encoding: gzip"], bomb())
        else:
            self.send(404, [], b"unknown scenario")


_BOMB = {}
_BIG = {}
_TEXT = {}


def big_text(size):
    """Text that compresses about as well as a real document (roughly 4:1)."""
    if size not in _TEXT:
        _TEXT[size] = make_big_text(size)
    return _TEXT[size]


def make_big_text(size):
    lines = []
    total = 0
    i = 0
    while total < size:
        line = "%06d %08x velmo chapter %d page %d\n" % (i, (i * 2654435761) & 0xFFFFFFFF, i % 997, i % 31)
        lines.append(line)
        total += len(line)
        i += 1
    return "".join(lines).encode()[:size]


def big_gzip(size):
    if size not in _BIG:
        _BIG[size] = gzip.compress(big_text(size), 6)
    return _BIG[size]


def bomb(mib=100):
    """A small gzip body that inflates to |mib| MiB of zeros."""
    if mib not in _BOMB:
        c = zlib.compressobj(9, zlib.DEFLATED, 31)
        chunk = b"\0" * (1 << 20)
        _BOMB[mib] = b"".join(c.compress(chunk) for _ in range(mib)) + c.flush()
    return _BOMB[mib]


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, context=None):
        self.context = context
        super().__init__(address, Handler)

    def get_request(self):
        sock, addr = self.socket.accept()
        if self.context is not None:
            sock.settimeout(30)
            sock = self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, addr

    def finish_request(self, request, client_address):
        if isinstance(request, ssl.SSLSocket):
            try:
                request.do_handshake()
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--https-port", type=int, default=9090)
    parser.add_argument("--http-port", type=int, default=9091)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1
    try:
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
    except ssl.SSLError:
        pass
    context.load_cert_chain(args.cert, args.key)
    servers = [Server(("127.0.0.1", args.https_port), context), Server(("127.0.0.1", args.http_port))]
    for s in servers[1:]:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("ready", flush=True)
    servers[0].serve_forever()


if __name__ == "__main__":
    sys.exit(main())
