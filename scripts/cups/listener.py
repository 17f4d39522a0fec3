#!/usr/bin/env python3
# The printers' end of the test queues: accepts connections on loopback and
# keeps what each one brings, byte for byte, in OUT/NNNN.pdf (written as
# NNNN.part and renamed once the connection closes). Writes to PORTS the port
# it listens on and a second port, bound but never listening, where a
# printer that does not answer stands.
#   listener.py OUT PORTS
import os
import socket
import sys

out, ports = sys.argv[1], sys.argv[2]
server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(64)
dead = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
dead.bind(("127.0.0.1", 0))
with open(ports + ".part", "w") as f:
    f.write("%d %d\n" % (server.getsockname()[1], dead.getsockname()[1]))
os.rename(ports + ".part", ports)

count = 0
while True:
    conn, _ = server.accept()
    count += 1
    part = os.path.join(out, "%04d.part" % count)
    with open(part, "wb") as f:
        while True:
            data = conn.recv(1 << 16)
            if not data:
                break
            f.write(data)
    conn.close()
    os.rename(part, os.path.join(out, "%04d.pdf" % count))
