#!/usr/bin/env python3
"""The update server of the tests: HTTP/1.0 on 127.0.0.1 and a port the system picks.

  update_server.py ANSWERS LOG [--base /kurvo/] [--port N]

It prints the port (the system picks one unless --port names it) on the first line of stdout
and serves until stdin closes or it is killed, so a test points the client's base URL at
http://127.0.0.1:PORT/kurvo/.

Every request line is appended to LOG, exactly as received and before the answer is sent, so
when the client has its answer the line is there. The answer to a path below the base is the
file of that path in the folder ANSWERS (percent-decoded as any server decodes it, the query
left aside): ANSWERS/checkuser.asp, ANSWERS/newver.asp, ANSWERS/1.0.1/about.asp,
ANSWERS/1.0.1/Kurvo.exe.bin. A missing file is a 404 page with a body. Change a file between
two requests to script the next answer. Beside an answer file NAME:

  NAME.hold    while it exists (at most 30 s) the request waits before anything is sent
  NAME.length  the Content-Length sent instead of the true one, "none" for no such header;
               one line per request, the last line serving every later request
  NAME.status  the status sent instead of 200, one line per request as for NAME.length
  NAME.pause   a number N: after N bytes of the body the answer waits (at most 30 s) while
               the file exists, then sends the rest
  NAME.endless the body is sent again and again until the client goes (at most 30 s)
"""
import http.server
import os
import sys
import threading
import time
import urllib.parse

NOT_FOUND = b"<html><body><h1>404 Not Found</h1></body></html>\n"
HOLD_LIMIT_S = 30


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    lock = threading.Lock()
    script_uses = {}

    def log_message(self, format, *args):  # noqa: A002 - the base class names it so
        pass

    def answer_file(self):
        path = self.path.split("?", 1)[0]
        base = self.server.base
        if not path.startswith(base):
            return None
        relative = os.fsdecode(urllib.parse.unquote_to_bytes(path[len(base):]))
        folder = os.path.realpath(self.server.answers)
        name = os.path.realpath(os.path.join(folder, relative))
        if os.path.commonpath([folder, name]) != folder:
            return None
        return name

    def scripted(self, name, ending, default):
        """This request's line of NAME.ending, or default when there is no such file."""
        try:
            with open(name + ending, encoding="utf-8") as f:
                lines = f.read().splitlines() or [default]
        except OSError:
            return default
        with Handler.lock:
            key = name + ending
            use = Handler.script_uses.get(key, 0)
            Handler.script_uses[key] = use + 1
        return lines[min(use, len(lines) - 1)].strip()

    def wait_while(self, path):
        deadline = time.monotonic() + HOLD_LIMIT_S
        while os.path.exists(path) and time.monotonic() < deadline:
            time.sleep(0.02)

    def send_body(self, name, body):
        try:
            with open(name + ".pause", encoding="utf-8") as f:
                at = int(f.read().strip() or "0")
        except (OSError, ValueError):
            at = None
        if at is not None:
            self.wfile.write(body[:at])
            self.wfile.flush()
            self.wait_while(name + ".pause")
            body = body[at:]
        self.wfile.write(body)
        if os.path.exists(name + ".endless") and body:
            deadline = time.monotonic() + HOLD_LIMIT_S
            while time.monotonic() < deadline:
                self.wfile.write(body)

    def do_GET(self):
        with Handler.lock, open(self.server.log, "ab") as log:
            log.write(self.requestline.encode("latin-1", "replace") + b"\n")
        name = self.answer_file()
        if name is not None:
            self.wait_while(name + ".hold")
        try:
            with open(name, "rb") as f:
                body = f.read()
        except (OSError, TypeError):
            self.send_response(404)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(NOT_FOUND)))
            self.end_headers()
            self.wfile.write(NOT_FOUND)
            return
        self.send_response(int(self.scripted(name, ".status", "200")))
        length = self.scripted(name, ".length", str(len(body)))
        if length != "none":
            self.send_header("Content-Length", length)
        self.end_headers()
        try:
            self.send_body(name, body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client went: an endless or refused body ends here


def main():
    args = sys.argv[1:]
    options = {"--base": "/", "--port": "0"}
    for name in options:
        if name in args:
            at = args.index(name)
            options[name] = args[at + 1]
            del args[at:at + 2]
    if len(args) != 2:
        sys.exit("usage: update_server.py ANSWERS LOG [--base /kurvo/] [--port N]")
    base = options["--base"]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(options["--port"])), Handler)
    server.daemon_threads = True
    server.answers, server.log, server.base = args[0], args[1], base
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # The test holds our stdin open; when it ends, for whatever reason, so do we.
    sys.stdin.buffer.read()
    server.shutdown()


if __name__ == "__main__":
    main()
