#!/usr/bin/env python3
"""A small HTTP/1.0 server for the downloader tests, on 127.0.0.1 and a port the system picks.

It prints the port on the first line of stdout and serves until stdin closes or it is killed.

  /hello               a short text body with Content-Length
  /missing, any other  a 404 page with a body
  /chain/N             a redirect to /chain/N-1; /chain/0 is a text body
  /loop                a redirect to itself
  /moved-content       a 200 answer whose Content-Location names /hello
  /files/NAME          the bytes of NAME in the folder given as the first argument
  /short, /long        a Content-Length of 100 with 10 bytes, or of 10 with 100 bytes
  /endless             no Content-Length, and bytes until the client goes (at most 30 s)
"""
import http.server
import os
import sys
import threading
import time

HELLO = b"Hello from the fixture.\n"
NOT_FOUND = b"<html><body><h1>404 Not Found</h1><p>No such resource.</p></body></html>\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, format, *args):  # noqa: A002 - the base class names it so
        pass

    def url_here(self, path):
        return "http://%s%s" % (self.headers.get("Host", ""), path)

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path == "/hello":
            self.answer(200, HELLO, [("Content-Type", "text/plain")])
        elif path.startswith("/chain/") and path[7:].isdigit():
            left = int(path[7:])
            if left == 0:
                self.answer(200, b"end of the chain\n")
            else:
                self.answer(302, b"", [("Location", self.url_here("/chain/%d" % (left - 1)))])
        elif path in ("/short", "/long"):
            announced, sent = (100, 10) if path == "/short" else (10, 100)
            self.send_response(200)
            self.send_header("Content-Length", str(announced))
            self.end_headers()
            self.wfile.write(b"x" * sent)
        elif path == "/endless":
            self.send_response(200)
            self.end_headers()
            chunk = b"x" * (1 << 20)
            deadline = time.monotonic() + 30
            try:
                while time.monotonic() < deadline:
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif path == "/loop":
            self.answer(302, b"", [("Location", self.url_here("/loop"))])
        elif path == "/moved-content":
            self.answer(200, b"the old place\n", [("Content-Location", self.url_here("/hello"))])
        elif path.startswith("/files/") and "/" not in path[7:] and len(sys.argv) > 1:
            try:
                with open(os.path.join(sys.argv[1], path[7:]), "rb") as f:
                    body = f.read()
            except OSError:
                self.answer(404, NOT_FOUND)
                return
            self.answer(200, body, [("Content-Type", "application/octet-stream")])
        else:
            self.answer(404, NOT_FOUND, [("Content-Type", "text/html")])


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # The test holds our stdin open; when it ends, for whatever reason, so do we.
    sys.stdin.buffer.read()
    server.shutdown()


if __name__ == "__main__":
    main()
