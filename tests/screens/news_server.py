"""The news service of the news check, on 127.0.0.1 only: /news answers one item whose picture is
/spring.png (600x300, one colour) on the same server; reports (campaign_id=...) answer "ok". Every
request target is appended to LOG. It ends by itself after SECONDS.
Usage: news_server.py PORT_FILE LOG SECONDS"""
import http.server
import struct
import sys
import threading
import zlib

COLOUR = (200, 40, 160)


def png(width, height, colour):
    row = b"\x00" + bytes(colour) * width
    raw = zlib.compress(row * height, 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


PICTURE = png(600, 300, COLOUR)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(self.server.log, "a") as log:
            log.write(self.path + "\n")
        port = self.server.server_address[1]
        if "campaign_id=" in self.path:
            body, kind = b"ok", "text/plain"
        elif self.path.startswith("/news?"):
            body = ('{id="spring" image="http://127.0.0.1:%d/spring.png" link="https://example.org/spring" '
                    'variant="a" allowed_events="Before_KvornMetagame" skip_text="Later"}' % port).encode()
            kind = "text/plain"
        elif self.path == "/spring.png":
            body, kind = PICTURE, "image/png"
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.log = sys.argv[2]
    open(server.log, "a").close()
    with open(sys.argv[1], "w") as out:
        out.write("%d\n" % server.server_address[1])
    threading.Timer(float(sys.argv[3]), server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
