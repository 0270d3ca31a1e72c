#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Stand-ins for the servers the alert command's recipes talk to: an SMTP server, an HTTP
server (an ntfy topic, a webhook) and the journal's stream socket. Each writes what it was
sent to a file of its own in OUTDIR; the TCP ones write their port to PORTFILE once bound.

usage: stand_in_listeners.py smtp|http PORTFILE OUTDIR
       stand_in_listeners.py journal SOCKET OUTDIR
"""
import http.server
import json
import os
import socket
import socketserver
import sys
import uuid


def keep(outdir, record):
    name = os.path.join(outdir, uuid.uuid4().hex)
    with open(name + ".tmp", "w") as f:
        json.dump(record, f)
    os.rename(name + ".tmp", name + ".json")


class Smtp(socketserver.StreamRequestHandler):
    def reply(self, line):
        self.wfile.write(line.encode() + b"\r\n")

    def handle(self):
        self.reply("220 stand-in ESMTP")
        envelope = {"from": None, "to": [], "data": ""}
        while True:
            line = self.rfile.readline().decode("utf-8", "replace").rstrip("\r\n")
            verb = line[:4].upper()
            if not line and self.rfile.closed:
                return
            if verb in ("EHLO", "HELO"):
                self.reply("250-stand-in")
                self.reply("250 8BITMIME")
            elif verb == "MAIL":
                envelope["from"] = line[10:]
                self.reply("250 OK")
            elif verb == "RCPT":
                envelope["to"].append(line[8:])
                self.reply("250 OK")
            elif verb == "DATA":
                self.reply("354 go on")
                lines = []
                while True:
                    text = self.rfile.readline().decode("utf-8", "replace").rstrip("\r\n")
                    if text == ".":
                        break
                    lines.append(text[1:] if text.startswith("..") else text)
                envelope["data"] = "\n".join(lines)
                keep(self.server.outdir, envelope)
                self.reply("250 queued")
            elif verb == "QUIT":
                self.reply("221 bye")
                return
            elif line == "":
                return
            else:
                self.reply("250 OK")


class Http(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        keep(self.server.outdir, {"path": self.path, "headers": dict(self.headers.items()),
                                  "body": body.decode("utf-8", "replace")})
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")

    def log_message(self, *args):
        pass


def serve_tcp(handler, portfile, outdir):
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    server.outdir = outdir
    with open(portfile + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(portfile + ".tmp", portfile)
    server.serve_forever()


def serve_journal(path, outdir):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(8)
    while True:
        conn, _ = listener.accept()
        data = b""
        while chunk := conn.recv(65536):
            data += chunk
        conn.close()
        keep(outdir, {"stream": data.decode("utf-8", "replace")})


def main():
    kind, where, outdir = sys.argv[1:4]
    if kind == "journal":
        serve_journal(where, outdir)
    else:
        serve_tcp(Smtp if kind == "smtp" else Http, where, outdir)


if __name__ == "__main__":
    main()
