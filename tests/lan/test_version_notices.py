#!/usr/bin/env python3
"""The version checks as a user meets them on a real X server (Xvfb with a window manager).

On the web: a Tovik whose settings name an upgrade page and a notice page on a small HTTP server fetches
both; the newer version the page announces slides in as the notice "Tovik检测到新版本提示" at the bottom
right of the screen, and the chat windows' notice page holds the cut-out notice. Three more Toviks
fetch the notice in the three other marker forms. Nothing is fetched when no address is set. The forum
folder, opened by a click on its caption at the bottom of the main window, shows the service's summary
page.

On the LAN: a plain client that announces a newer extension level is named in the same notice, and its
download button asks that client for the program (command 0xC3).

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import glob
import http.server
import os
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from ipmsg_peer import ANSENTRY, BR_ENTRY  # noqa: E402
from test_chat_window import MAIN_TITLE, Desktop, x_server  # noqa: E402
from test_hostile_files import memo_addresses, memo_names  # noqa: E402

NOTICE_TITLE = "Tovik检测到新版本提示"
GET_PROGRAM = 0xC3
PORT = 8089
MARKERS = (("[MYTOVIKGBTAGBEGIN]", "gbk"), ("[MYTOVIKUTFTAGBEGIN]", "utf-8"),
           ("MYTOVIKUTFTAGBEGIN</FONT>]", "utf-8"), ("MYTOVIKGBTAGBEGIN</FONT>]", "gbk"))
UPGRADE_PAGE = ("<html>[MYTOVIKGBTAGBEGIN]------------Upgrade Infomation------------<br/>"
                "[Upgrade URL]http://127.0.0.1:8089/tovik.deb<br/>[datetime:2099-01-01 08:00:00]<br/>"
                "更快的文件传送[MYTOVIKTAGEND]</html>").encode("gbk")


def notice_page(index):
    start, encoding = MARKERS[index]
    return b"<html>\r\n" + start.encode() + f"公告{index}：&lt;b&gt;欢迎&lt;/b&gt;".encode(encoding) + \
        b"\r\n[MYTOVIKTAGEND]</html>"


def write_settings(host, **values):
    data = os.path.join(host.home, ".local", "share", "tovik")
    os.makedirs(data, exist_ok=True)
    fields = b"".join(b"<%s>%s</%s>\r\n" % (k.encode(), str(v).encode("gbk"), k.encode()) for k, v in values.items())
    with open(os.path.join(data, "TovikCfg.xml"), "wb") as out:
        out.write(b'<?xml version="1.0" encoding="gb2312" ?><TovikConfig>\r\n' + fields + b"</TovikConfig>\r\n")


def serve_inside(host, pages):
    """An HTTP server on the host's loopback, in its namespace, answering from pages; returns (server, log)."""
    log = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            log.append(self.path)
            body = pages.get(self.path)
            self.send_response(200 if body is not None else 404)
            self.send_header("Content-Length", str(len(body or b"")))
            self.end_headers()
            self.wfile.write(body or b"")

        def log_message(self, *args):
            pass

    with host.inside():
        server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, log


def notice_page_written(host):
    """The chat windows' local notice page of the Tovik on host (in its private temporary folder)."""
    for path in glob.glob(os.path.join(host.folder, "runtime", "*", "tovikwebaccess.html")):
        with open(path, "rb") as file:
            return file.read().decode("gbk")
    return ""


class VersionNotices(unittest.TestCase):
    def test_the_upgrade_page_and_the_notice_page_from_the_web(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            hosts = [lan.add_host(label) for label in ("a", "b", "c", "d", "e")]
            servers = []
            for index, host in enumerate(hosts[:4]):
                pages = {f"/notice{index}.html": notice_page(index), "/up.html": UPGRADE_PAGE,
                         "/abstract.asp": "<html><body><h3>论坛首页</h3><p>本周话题</p></body></html>".encode("gbk")}
                servers.append(serve_inside(host, pages))
                write_settings(host, AutoCheckVersion=1, ChatShowWeb=1,
                               UpgradeUrl="http://127.0.0.1:8089/up.html" if index == 0 else "",
                               WebServiceUrl=f"http://127.0.0.1:{PORT}" if index == 0 else "",
                               WebNoticeUrl=f"http://127.0.0.1:{PORT}/notice{index}.html")
            # e names no address: nothing is fetched.
            e_server, e_log = serve_inside(hosts[4], {"/up.html": UPGRADE_PAGE})
            write_settings(hosts[4], AutoCheckVersion=1, ChatShowWeb=1)
            programs = [host.run([os.environ["TOVIK_BINARY"]],
                                 env={"DISPLAY": display} if index == 0 else {"QT_QPA_PLATFORM": "offscreen"})
                        for index, host in enumerate(hosts)]
            # The default page is there from the start.
            netlab.wait_until(lambda: "bgcolor=" in notice_page_written(hosts[0]), 15, "the default notice page")

            notice = desk.wait_visible(NOTICE_TITLE, timeout=45)
            time.sleep(1.5)  # the slide ends after a second
            x, y, width, height = desk.geometry(notice)
            desk.shot("upgrade-notice")
            self.assertGreater(x + width, 1280 - 40)
            self.assertGreater(y + height, 900 - 60)
            self.assertEqual(servers[0][1][0], "/up.html")

            # Closed by its right button, the notice uncovers the bottom of the main window, where the
            # forum folder's caption is the last one.
            desk.click(notice, width * 3 // 4, height - 16)
            netlab.wait_until(lambda: not desk.visible(NOTICE_TITLE), 10, "the notice to close")
            main = desk.wait_visible(MAIN_TITLE)
            _, _, main_width, main_height = desk.geometry(main)
            desk.click(main, main_width // 2, main_height - 10)
            netlab.wait_until(lambda: "/abstract.asp" in servers[0][1], 10, "the forum page asked for")
            time.sleep(1)
            desk.shot("forum-folder")

            for index, host in enumerate(hosts[:4]):
                page = netlab.wait_until(lambda: "公告" in notice_page_written(host) and notice_page_written(host),
                                         20, f"the notice of marker form {index}")
                self.assertEqual(page, f"公告{index}：<b>欢迎</b>")
            self.assertEqual(e_log, [])
            self.assertIn("bgcolor=", notice_page_written(hosts[4]))
            for program in programs:
                self.assertTrue(program.running(), program.errors())
            for server, _ in servers + [(e_server, e_log)]:
                server.shutdown()

    def test_a_newer_version_on_the_lan(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        with x_server() as display, netlab.Lan() as lan:
            desk = Desktop(display, shots)
            a, c = lan.add_host("a"), lan.add_host("c")
            carol = c.peer("carol", group="测试组")
            carol.version = b"1_qzh5_0#128#00E04C0000AB#0#0#0#2.6"
            # A newer version is offered only from a host the user marked: carol has a memo name at her address.
            write_settings(a, AutoCheckVersion=1, memoNickNames=memo_names({"00E04C0000AB": "卡罗尔"}),
                           memoAddresses=memo_addresses({"00E04C0000AB": c.address}))
            program = a.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display})
            carol.wait_command(BR_ENTRY, source=a.address, timeout=15)
            carol.broadcast_entry()
            carol.wait_command(ANSENTRY, source=a.address, timeout=10)

            notice = desk.wait_visible(NOTICE_TITLE, timeout=45)
            time.sleep(1.5)
            x, y, width, height = desk.geometry(notice)
            desk.shot("lan-version-notice")
            asked_after = time.monotonic()
            # The download button is the left one of the row at the bottom.
            desk.click(notice, width // 4, height - 16)
            carol.wait_command(GET_PROGRAM, source=a.address, timeout=5,
                               where=lambda packet: packet.received_at > asked_after)
            self.assertTrue(program.running(), program.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
