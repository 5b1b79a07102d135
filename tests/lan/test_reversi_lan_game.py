#!/usr/bin/env python3
"""A Reversi game between two Toviks on two X servers (Xvfb with openbox), driven as users: A runs the
program as installed, with the game in the installation's plug-ins folder; B has the game in the data
folder's plug-ins folder. A first plays the computer from the tray menu's game item and leaves that
game unfinished, which must not hold up a later invitation. A opens the chat window with B and
chooses the game's invitation in the window's plug-in menu; B accepts it in the notice that shows; both game windows open, A plays black.
They make moves, chat, A asks to take a move back and B agrees, and B leaves the game by its menu,
which A is told. The two boards are compared, pixel by pixel, after every step.

Screenshots go to the folder TOVIK_SCREENSHOTS names (default: "screenshots" in the working folder)."""

import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netlab  # noqa: E402
from test_chat_window import MAIN_TITLE, TREE_TOP, Desktop, read_view, row_centre, x_server  # noqa: E402
from test_tray_host import Tray, docked_icons  # noqa: E402

GAME_TITLE = "^黑白棋$"
SCREEN_W, SCREEN_H = 1280, 900
BOARD = (11, 31)                # the board window's top-left corner in the game window's client area
BOARD_SIZE = 383
NOTICE_ACCEPT = (1280 - 170 + 109, 900 - 120 + 110)  # the notice's first button where the popup rests
CHAT_PLUGIN_BUTTON = (189, 15)  # x from the left, y from the bottom of the chat window's client area
CHAT_INPUT = (485, 402)         # the game window's chat input box
MESSAGE_BOX = (400, 140, 255, 220)  # the game window's message box: x, y, width, height


def cell_point(cell):
    """The centre of a cell's disc in the game window's client area (cells 11..88)."""
    row, column = divmod(cell, 10)
    return BOARD[0] + 24 + 45 * (column - 1) + 19, BOARD[1] + 24 + 45 * (row - 1) + 19


class Player:
    """One side: its desktop, its program and its windows."""

    def __init__(self, host, desk, view):
        self.host, self.desk, self.view = host, desk, view
        self.game = None

    def board(self, name):
        """The board as this player sees it, saved as a picture of its own."""
        path = os.path.join(self.desk.shots, name + ".png")
        subprocess.run(["import", "-display", self.desk.display, "-window", self.game, "-crop",
                        f"{BOARD_SIZE}x{BOARD_SIZE}+{BOARD[0]}+{BOARD[1]}", "+repage", path],
                       check=True, timeout=20)
        return path

    def new_window(self, title, before, timeout=10):
        """A window with the title that was not among before."""
        return netlab.wait_until(lambda: [w for w in self.desk.visible(title) if w not in before], timeout,
                                 f"a new window named {title!r}")[0]

    def answer_box(self, before, key="Return"):
        """Answers the message box that shows over the game (Return takes its first button)."""
        box = self.new_window(GAME_TITLE, before)
        self.desk.run("windowactivate", "--sync", box)
        self.desk.run("key", key)
        netlab.wait_until(lambda: box not in self.desk.visible(GAME_TITLE), 10, "the box to close")

    def click_cell(self, cell):
        self.desk.run("windowactivate", "--sync", self.game)
        self.desk.click(self.game, *cell_point(cell))


def differing_pixels(first, second):
    out = subprocess.run(["compare", "-metric", "AE", first, second, "null:"], capture_output=True, text=True,
                         timeout=20)
    return int(float((out.stderr or "0").split()[0]))


class ReversiLanGameOnTheDesktop(unittest.TestCase):
    def assert_boards_agree(self, a, b, step):
        # A flip turns over in eight frames of 50 ms per disc: the boards settle within a few seconds.
        def agree():
            return differing_pixels(a.board(f"a-{step}"), b.board(f"b-{step}")) == 0
        netlab.wait_until(agree, 15, f"the boards to agree after {step}")

    def test_invite_from_the_chat_menu_play_chat_take_back_and_leave(self):
        shots = os.environ.get("TOVIK_SCREENSHOTS", os.path.join(os.getcwd(), "screenshots"))
        game = os.environ["TOVIK_PELORIN_GAME"]
        with x_server() as display_a, x_server() as display_b, netlab.Lan() as lan:
            desk_a = Desktop(display_a, os.path.join(shots, "reversi-a"))
            desk_b = Desktop(display_b, os.path.join(shots, "reversi-b"))
            tray = Tray(display_a)
            tray.start()
            self.addCleanup(lambda: tray.process and tray.stop())
            a, b = lan.add_host("a"), lan.add_host("b")

            # A: the program and the game as an installation lays them out.
            prefix = os.path.join(a.folder, "prefix")
            os.makedirs(os.path.join(prefix, "bin"))
            os.makedirs(os.path.join(prefix, "lib", "tovik", "Plugins"))
            shutil.copy(os.environ["TOVIK_BINARY"], os.path.join(prefix, "bin", "tovik"))
            shutil.copy(game, os.path.join(prefix, "lib", "tovik", "Plugins", "PelorinGame.so"))
            # B: the game in its own plug-ins folder.
            plugins_b = os.path.join(b.home, ".local", "share", "tovik", "Plugins")
            os.makedirs(plugins_b)
            shutil.copy(game, os.path.join(plugins_b, "PelorinGame.so"))

            view_a, view_b = os.path.join(a.folder, "view.txt"), os.path.join(b.folder, "view.txt")
            program_a = a.run([os.path.join(prefix, "bin", "tovik")],
                              env={"DISPLAY": display_a, "TOVIK_BUDDY_VIEW_DUMP": view_a})
            program_b = b.run([os.environ["TOVIK_BINARY"]], env={"DISPLAY": display_b, "TOVIK_BUDDY_VIEW_DUMP": view_b})
            main_a = desk_a.wait_visible(MAIN_TITLE, timeout=15)
            desk_b.wait_visible(MAIN_TITLE, timeout=15)
            netlab.wait_until(lambda: row_centre(read_view(view_a), b.address) is not None, 15, "B in A's buddy tree")
            netlab.wait_until(lambda: row_centre(read_view(view_b), a.address) is not None, 15, "A in B's buddy tree")
            player_a, player_b = Player(a, desk_a, view_a), Player(b, desk_b, view_b)

            # A plays the computer from the tray menu (休闲游戏 > 黑白棋游戏, just above 退出), makes a
            # move and leaves the window (开始 > 退出) before the game ends, agreeing to leave it.
            x, y, w, h = netlab.wait_until(lambda: docked_icons(display_a), 15, "A's tray icon")[0]
            desk_a.run("mousemove", str(x + w // 2), str(y + h // 2))
            time.sleep(0.3)
            desk_a.run("click", "3")
            time.sleep(0.8)
            desk_a.shot("tray-menu")
            desk_a.run("key", "Up", "Up", "Right", "Return")
            player_a.game = desk_a.wait_visible(GAME_TITLE, timeout=15)
            desk_a.run("windowactivate", "--sync", player_a.game)
            desk_a.run("key", "alt+o", "n")
            time.sleep(0.5)
            before = player_a.board("a-computer-before")
            player_a.click_cell(34)
            netlab.wait_until(lambda: differing_pixels(before, player_a.board("a-computer-after")) > 0, 15,
                              "A's move on the board")
            time.sleep(2)  # the computer answers
            boxes_a = desk_a.visible(GAME_TITLE)
            desk_a.run("windowactivate", "--sync", player_a.game)
            desk_a.run("key", "alt+o", "x")  # 开始 > 退出
            player_a.answer_box(boxes_a)  # "您这局还没有结束，是否真的要退出吗?": yes
            netlab.wait_until(lambda: not desk_a.visible(GAME_TITLE), 10, "A's game window to close")
            player_a.game = None
            time.sleep(1)
            self.assertTrue(program_a.running(), program_a.errors())

            # No window of A is shown now (the main window slid away at its docking edge): the program
            # goes on, and the tray menu's "打开窗口" brings the main window back. A opens the chat with B
            # and chooses the invitation, the last item of the chat window's plug-in menu.
            x, y, w, h = netlab.wait_until(lambda: docked_icons(display_a), 15, "A's tray icon")[0]
            desk_a.run("mousemove", str(x + w // 2), str(y + h // 2))
            time.sleep(0.3)
            desk_a.run("click", "3")
            time.sleep(0.8)
            desk_a.run("key", "Down", "Return")
            main_a = desk_a.wait_visible(MAIN_TITLE, timeout=10)
            time.sleep(0.5)
            desk_a.click(main_a, 60, TREE_TOP + row_centre(read_view(view_a), b.address), repeat=2)
            chat = desk_a.wait_visible("^与 ")
            desk_a.run("windowactivate", "--sync", chat)
            _, _, _, chat_height = desk_a.geometry(chat)
            desk_a.click(chat, CHAT_PLUGIN_BUTTON[0], chat_height - CHAT_PLUGIN_BUTTON[1])
            time.sleep(0.8)
            desk_a.shot("chat-plugin-menu")
            desk_a.run("key", "Up", "Return")

            # B accepts in the notice: both game windows open.
            time.sleep(4)  # the notice popup has slid in at the bottom right
            desk_b.shot("invitation-notice")
            desk_b.run("mousemove", str(NOTICE_ACCEPT[0]), str(NOTICE_ACCEPT[1]))
            time.sleep(0.2)
            desk_b.run("click", "1")
            player_b.game = desk_b.wait_visible(GAME_TITLE, timeout=15)
            player_a.game = desk_a.wait_visible(GAME_TITLE, timeout=15)
            time.sleep(1)
            desk_a.shot("game-started")
            desk_b.shot("game-started")
            self.assert_boards_agree(player_a, player_b, "start")

            # Black (A) and white (B) each make a move; a click out of turn does nothing.
            player_b.click_cell(43)
            player_a.click_cell(34)
            self.assert_boards_agree(player_a, player_b, "black-34")
            player_b.click_cell(33)
            self.assert_boards_agree(player_a, player_b, "white-33")
            played = player_a.board("a-before-take-back")

            # A chats: the line shows in B's message box.
            before = desk_b.shot("before-chat")
            desk_a.run("windowactivate", "--sync", player_a.game)
            desk_a.click(player_a.game, *CHAT_INPUT)
            desk_a.run("type", "--delay", "60", "hello B")
            desk_a.run("key", "Return")
            x, y, _, _ = desk_b.geometry(player_b.game)
            message_box = (x + MESSAGE_BOX[0], y + MESSAGE_BOX[1], MESSAGE_BOX[2], MESSAGE_BOX[3])
            netlab.wait_until(lambda: desk_b.colours(desk_b.shot("after-chat"), message_box)
                              > desk_b.colours(before, message_box), 10, "A's line in B's message box")

            # A asks to take a move back (开始 > 悔棋); B agrees in the box that asks; both boards go back.
            boxes_b = desk_b.visible(GAME_TITLE)
            desk_a.run("windowactivate", "--sync", player_a.game)
            desk_a.run("key", "alt+o", "b")
            player_b.answer_box(boxes_b)
            self.assert_boards_agree(player_a, player_b, "take-back")
            self.assertNotEqual(differing_pixels(played, player_a.board("a-after-take-back")), 0)

            # B leaves by the menu (开始 > 退出; the take-back left no move on the board, so nothing is
            # asked); A is told in a box, as it is when the close box ends the game.
            boxes_a = desk_a.visible(GAME_TITLE)
            desk_b.run("windowactivate", "--sync", player_b.game)
            desk_b.run("key", "alt+o", "x")
            netlab.wait_until(lambda: player_b.game not in desk_b.visible(GAME_TITLE), 10, "B's game window to close")
            player_a.new_window(GAME_TITLE, boxes_a)
            desk_a.shot("opponent-left")
            player_a.answer_box(boxes_a)
            self.assertTrue(program_a.running(), program_a.errors())
            self.assertTrue(program_b.running(), program_b.errors())


if __name__ == "__main__":
    netlab.skip_unless_available()
    unittest.main()
