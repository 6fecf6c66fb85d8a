"""A TCP peer on 127.0.0.1 for the socket tests, in a process of its own.

It listens on an ephemeral port, prints the port on the first line, serves one connection
and prints what it saw on the last line:
  send-close N   sends N bytes (byte i is i mod 251) and closes; prints "sent N"
  sink           waits for a line on stdin (the test's go-ahead), reads to the end; prints
                 "received N FIRST LAST" (the count and the hex of the first and the last 8
                 bytes)
Every wait is bounded, so the peer ends by itself.
"""
import select
import socket
import sys


def main():
    mode = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(10)
    print(server.getsockname()[1], flush=True)
    conn, _ = server.accept()
    conn.settimeout(10)
    if mode == "send-close":
        n = int(sys.argv[2])
        conn.sendall(bytes(i % 251 for i in range(n)))
        conn.close()
        print("sent", n, flush=True)
    elif mode == "sink":
        # Nothing is read before the go-ahead, so the sender is sure to find the
        # connection full whatever the machine's load.
        if select.select([sys.stdin], [], [], 10)[0]:
            sys.stdin.readline()
        data = bytearray()
        while True:
            piece = conn.recv(65536)
            if not piece:
                break
            data += piece
        conn.close()
        print("received", len(data), data[:8].hex(), data[-8:].hex(), flush=True)
    server.close()


main()
