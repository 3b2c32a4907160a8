#!/usr/bin/env python3
"""A stand-in for the dictionary site over HTTPS on 127.0.0.1, for tests.

fake_site.py CERT KEY FOLDER: serves FOLDER's files; "/slow/..." never answers in
time, "/redirect/..." points elsewhere. Prints the port on its first line.
"""
import http.server
import os
import ssl
import sys
import time

cert, key, folder = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith('/slow/'):
            time.sleep(30)
            return
        if self.path.startswith('/redirect/'):
            self.send_response(302)
            self.send_header('Location', 'https://elsewhere.invalid/pack.zip')
            self.end_headers()
            return
        path = os.path.normpath(os.path.join(folder, self.path.lstrip('/')))
        if not path.startswith(os.path.abspath(folder)) or not os.path.isfile(path):
            self.send_response(404)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        with open(path, 'rb') as f:
            body = f.read()
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
